#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// What a pelloquin: link asks for.
struct DeepLinkCommand {
    enum class Kind { capture, captureDelayed, openSettings, permissionRecovery };
    Kind kind = Kind::capture;
    double seconds = 0;  // captureDelayed only: 0 to 60 inclusive

    static DeepLinkCommand capture() { return {Kind::capture, 0}; }
    static DeepLinkCommand captureDelayed(double seconds) { return {Kind::captureDelayed, seconds}; }
    static DeepLinkCommand openSettings() { return {Kind::openSettings, 0}; }
    static DeepLinkCommand permissionRecovery() { return {Kind::permissionRecovery, 0}; }

    friend bool operator==(const DeepLinkCommand& a, const DeepLinkCommand& b)
    {
        return a.kind == b.kind && (a.kind != Kind::captureDelayed || a.seconds == b.seconds);
    }
};

// The callbacks a link can run, built by the application delegate per link.
struct DeepLinkContext {
    std::function<void()> startCapture;
    std::function<void(double)> startDelayedCapture;
    std::function<void()> openSettings;
    std::function<void()> openPermissionRecovery;
};

// Parses links of the pelloquin: scheme and runs the matching callback. A link
// is outside input: only the four command words and a delay from 0 to 60
// seconds are accepted; nothing of a link ever becomes a path or a command.
class DeepLinkRouter {
public:
    // Longer links are refused outright; no real link comes near this.
    static constexpr int maximumLinkLength = 2048;

    DeepLinkRouter() = default;

    std::optional<DeepLinkCommand> command(const QUrl& url) const;
    // True when a command was recognised and its callback run.
    bool handle(const QUrl& url, const DeepLinkContext& context) const;
    // The same for link text as it arrives from outside (a command line or a
    // second start of the program).
    bool handle(const QString& link, const DeepLinkContext& context) const;

    // How a link appears in the log: percent-encoded and cut to 200 characters,
    // so a hostile link can neither forge log lines nor flood the file.
    static QString loggable(const QString& link);

private:
    static std::optional<QString> queryValue(const QString& name, const QUrl& url);

    const QString allowedScheme = QStringLiteral("pelloquin");
};
