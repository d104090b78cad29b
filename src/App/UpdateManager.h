#pragma once

#include "Core/AppConfig.h"
#include "Utilities/UpdateChecker.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The update check behind Check for Updates. With an update signing key and
// a feed address in the build, our updater fetches the signed feed and offers
// the download page of a newer version; without them, the download page is
// opened in the browser instead. Nothing is ever downloaded or run.
class UpdateManager {
public:
    // Opens an address; true when the desktop took it.
    using Opener = std::function<bool(const QString&)>;

    explicit UpdateManager(AppConfig::InfoDictionary info = AppConfig::bundleInfo());
    ~UpdateManager();

    // Creates the updater when the build configured a usable key and feed;
    // says in the log, once, why not otherwise. A second call does nothing.
    void configure();

    // With the updater: asks it, and what the user sees is its dialogs.
    // Without: opens the first of the two addresses that `openExternalURL`
    // accepts, else tries the download page once more. A check without the
    // updater never reports a failure of its own: it returns false when no
    // address opened, and the caller decides what else to show.
    bool checkForUpdates(const std::optional<QString>& fallbackDirectURL, const std::optional<QString>& fallbackFeedURL,
                         const Opener& openExternalURL);

    UpdateChecker* updaterController() const { return updaterController_.get(); }

    // The check's answer comes from the network, seconds after the request,
    // maybe while the user types in a note: its alert goes through `inTurn`
    // (which shows it once no text field of ours has the keyboard) when set.
    // `inTurn` takes the alert's cause, one alert per cause at a time.
    using AlertQueue = std::function<void(const QString& cause, std::function<void()> alert)>;
    void setAlertQueue(AlertQueue inTurn) { inTurn_ = std::move(inTurn); }

private:
    void present(const UpdateChecker::Outcome& outcome);
    void showUnableToOpenDownloadPage();

    AppConfig::InfoDictionary info_;
    std::unique_ptr<UpdateChecker> updaterController_;
    AlertQueue inTurn_;
};
