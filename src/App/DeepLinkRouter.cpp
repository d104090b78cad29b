/*
 * Turns a link into one of a fixed set of commands and runs the matching callback of the context
 * it is given. Text goes through a length check and a strict parse, then takes the same path as a
 * ready-made URL: command() decides without side effects, and handle() acts or logs the refusal.
 * No state is kept between links.
 */
#include "App/DeepLinkRouter.h"

#include "Core/Logger.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <cmath>

namespace {
// A plain decimal number, nothing else: no spaces, no hexadecimal, no "inf".
bool parseSeconds(const QString& text, double* value)
{
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    // The length is checked first, so the pattern never runs over long text.
    if (text.size() > 32 || !decimal.match(text).hasMatch())
        return false;
    bool ok = false;
    *value = text.toDouble(&ok);
    // The pattern lets exponents through, so "1e1" gives 10, while "1e999" matches but overflows
    // and is refused here.
    return ok && std::isfinite(*value);
}
}  // namespace

std::optional<QString> DeepLinkRouter::queryValue(const QString& name, const QUrl& url)
{
    if (!url.hasQuery())
        return std::nullopt;
    const QUrlQuery query(url);
    // The first match wins: "seconds=5&seconds=90" gives "5". An empty value is returned as an
    // empty string, not as nullopt.
    for (const auto& item : query.queryItems(QUrl::FullyDecoded))
        if (item.first == name)
            return item.second;
    return std::nullopt;
}

std::optional<DeepLinkCommand> DeepLinkRouter::command(const QUrl& url) const
{
    if (!url.isValid() || url.scheme().toLower() != allowedScheme)
        return std::nullopt;
    // Measured again in encoded form, since escaping lengthens a link: one "é" becomes the six
    // characters "%C3%A9".
    if (url.toEncoded().size() > maximumLinkLength)
        return std::nullopt;
    const QString host = url.host().toLower();
    if (host == QLatin1String("capture"))
        return DeepLinkCommand::capture();
    if (host == QLatin1String("capture-delayed")) {
        const auto value = queryValue(QStringLiteral("seconds"), url);
        double seconds = 0;
        // Both ends are allowed, 0 and 60; a missing or unreadable value rejects the link instead
        // of falling back to a default delay.
        if (!value || !parseSeconds(*value, &seconds) || seconds < 0 || seconds > 60)
            return std::nullopt;
        return DeepLinkCommand::captureDelayed(seconds);
    }
    if (host == QLatin1String("open-settings"))
        return DeepLinkCommand::openSettings();
    if (host == QLatin1String("permission-recovery"))
        return DeepLinkCommand::permissionRecovery();
    return std::nullopt;
}

bool DeepLinkRouter::handle(const QUrl& url, const DeepLinkContext& context) const
{
    const auto parsed = command(url);
    if (!parsed) {
        Logger::shared().warning(QStringLiteral("Rejected deep link: ") + loggable(QString::fromUtf8(url.toEncoded())));
        return false;
    }
    switch (parsed->kind) {
    case DeepLinkCommand::Kind::capture:
        if (context.startCapture)
            context.startCapture();
        break;
    case DeepLinkCommand::Kind::captureDelayed:
        if (context.startDelayedCapture)
            context.startDelayedCapture(parsed->seconds);
        break;
    case DeepLinkCommand::Kind::openSettings:
        if (context.openSettings)
            context.openSettings();
        break;
    case DeepLinkCommand::Kind::permissionRecovery:
        if (context.openPermissionRecovery)
            context.openPermissionRecovery();
        break;
    }
    // True means the link was recognised, even when the context has no callback for it.
    return true;
}

bool DeepLinkRouter::handle(const QString& link, const DeepLinkContext& context) const
{
    if (link.size() > maximumLinkLength) {
        Logger::shared().warning(QStringLiteral("Rejected deep link: ") + loggable(link));
        return false;
    }
    const QUrl url(link, QUrl::StrictMode);
    // Plain text such as "capture" can parse as a relative URL, hence the separate scheme check.
    if (!url.isValid() || url.scheme().isEmpty()) {
        Logger::shared().warning(QStringLiteral("Received malformed URL apple event"));
        return false;
    }
    return handle(url, context);
}

QString DeepLinkRouter::loggable(const QString& link)
{
    // Cutting first bounds the encoding work; escaping turns a line break into "%0A", so a link
    // stays on one log line.
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(link.left(400), ":/?&=#"));
    if (encoded.size() > 200)
        encoded = encoded.left(200) + QStringLiteral("...");
    return encoded;
}
