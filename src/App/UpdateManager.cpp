/*
 * Runs an update check in one of two modes, which configure() settles from the build's signing key
 * and feed address. When both are usable it creates an UpdateChecker, and the outcome comes back
 * through a callback to present(), by way of the alert queue if one is set. Until then
 * checkForUpdates() only tries to open addresses in the browser, so configure() has to run before
 * the first check for the signed feed to be used.
 */
#include "App/UpdateManager.h"

#include <algorithm>

#include "App/UnopenedPageAlert.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Platform/Alert.h"
#include "Platform/UpdateSignature.h"
#include "Platform/WorkspaceOpener.h"

namespace {

QString text(const char* key)
{
    return LanguageManager::shared().string(QString::fromLatin1(key));
}

// A missing or empty address counts as not opened, without calling `open`, so the caller can chain
// its candidates with ||.
bool opens(const std::optional<QString>& address, const UpdateManager::Opener& open)
{
    return address && !address->isEmpty() && open(*address);
}

}  // namespace

UpdateManager::UpdateManager(AppConfig::InfoDictionary info)
    : info_(std::move(info))
{
}

UpdateManager::~UpdateManager() = default;

void UpdateManager::configure()
{
    // A missing key and an empty one take the same path: value_or turns the first into the second.
    const QString key = AppConfig::infoString(AppInfoKey::updatePublicKey, info_).value_or(QString());
    if (key.isEmpty()) {
        Logger::shared().warning(QStringLiteral("Update signing key is not configured; URL-based updates are used instead"));
        return;
    }
    if (updaterController_)
        return;
    // A key or feed that cannot work would turn every check into an error
    // dialog; the download page serves the user better.
    const auto decoded = QByteArray::fromBase64Encoding(key.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Decoding is strict, so one stray character rejects the key instead of being skipped. The
    // length is checked as well: an Ed25519 public key has 32 bytes, so Base64 text that decodes
    // cleanly to 31 is still refused.
    if (!decoded || (*decoded).size() != UpdateSignature::publicKeySize) {
        Logger::shared().warning(QStringLiteral("Update signing key is not a valid Ed25519 public key; URL-based updates are used instead"));
        return;
    }
    // StrictMode leaves a malformed address invalid rather than repairing it, and a missing one
    // becomes an empty URL; the check below has to turn down both.
    const QUrl feed(AppConfig::infoString(AppInfoKey::updateFeedURL, info_).value_or(QString()), QUrl::StrictMode);
    if (!UpdateChecker::isAcceptableFeedURL(feed)) {
        Logger::shared().warning(QStringLiteral("Update feed address is missing or not https; URL-based updates are used instead"));
        return;
    }
    updaterController_ = std::make_unique<UpdateChecker>(feed, *decoded, AppConfig::appVersion(info_), AppConfig::appBuild(info_));
    Logger::shared().info(QStringLiteral("Updater initialized"));
}

bool UpdateManager::checkForUpdates(const std::optional<QString>& fallbackDirectURL,
                                    const std::optional<QString>& fallbackFeedURL, const Opener& openExternalURL)
{
    if (updaterController_) {
        // Both lambdas hold a bare `this`, and the queued one carries its own copy of the outcome
        // because the callback has returned by the time it runs. A queue set with setAlertQueue()
        // must not run the alert after this manager is gone.
        updaterController_->checkForUpdates([this](const UpdateChecker::Outcome& outcome) {
            if (inTurn_)
                inTurn_(QStringLiteral("update check"), [this, outcome] { present(outcome); });
            else
                present(outcome);
        });
        // True here means that the check was handed to the updater, not that it succeeded; the
        // fallback addresses are left unused.
        return true;
    }
    // Stops at the first address accepted: with no direct address and a feed address that opens,
    // only the latter is opened.
    if (opens(fallbackDirectURL, openExternalURL) || opens(fallbackFeedURL, openExternalURL))
        return true;
    if (openExternalURL(AppConfig::link(AppLink::updateDownload, info_)))
        return true;
    // A build without an update key has no check of its own to fail: an
    // alert here would blame the user's desktop for what the build left out.
    Logger::shared().warning(QStringLiteral("No download page could be opened for the update check"));
    return false;
}

void UpdateManager::present(const UpdateChecker::Outcome& outcome)
{
    Alert::Request request;
    // The answer comes from the network, seconds after the click, while the
    // user may be at work elsewhere.
    request.raisedUnasked = true;
    switch (outcome.kind) {
    case UpdateChecker::Outcome::Kind::updateAvailable: {
        request.messageText = text("update_available_title");
        // The two-argument arg() fills both places in one pass, so a "%1" inside the feed's
        // version text is not replaced in turn.
        request.informativeText = text("update_available_message").arg(outcome.feed.version, AppConfig::appVersion(info_));
        if (!outcome.feed.notes.isEmpty())
            request.informativeText += QStringLiteral("\n\n") + outcome.feed.notes.left(2000);
        request.buttons = {text("btn_download"), text("btn_later")};
        // Buttons count from 0 in the order listed, so anything but the download button ends here.
        if (Alert::shared().run(request) != 0)
            return;
        const QUrl page = outcome.feed.downloadPage.isEmpty() ? QUrl(AppConfig::link(AppLink::updateDownload, info_))
                                                              : outcome.feed.downloadPage;
        // An open can fail in two ways: refused at once, which the alert below tells, or given up
        // later, which the callback tells. The callback keeps its own copy of `page` because this
        // method has returned by then.
        if (!WorkspaceOpener::shared().open(page, [page] { UnopenedPageAlert::show(page); }))
            showUnableToOpenDownloadPage();
        return;
    }
    case UpdateChecker::Outcome::Kind::upToDate:
        request.messageText = text("update_up_to_date_title");
        request.informativeText = text("update_up_to_date_message").arg(AppConfig::appVersion(info_));
        break;
    case UpdateChecker::Outcome::Kind::failed:
        request.style = Alert::Style::Warning;
        request.messageText = text("update_check_failed_title");
        // Whole seconds, rounded down but never below one: a deadline of 2500 ms is told as 2, and
        // one of 400 ms as 1 instead of 0.
        request.informativeText = outcome.timedOut && updaterController_
            ? LanguageManager::shared().counted(QStringLiteral("update_check_timed_out_message"),
                                                std::max(1, updaterController_->deadlineMilliseconds() / 1000))
            : text("update_check_failed_message");
        break;
    }
    // Only the up-to-date and failed outcomes get here; an available update has its own buttons
    // and returns inside its case.
    request.buttons = {text("ok")};
    Alert::shared().run(request);
}

void UpdateManager::showUnableToOpenDownloadPage()
{
    Alert::Request request;
    request.style = Alert::Style::Warning;
    request.messageText = text("alert_unable_open_link_title");
    request.informativeText = text("alert_update_link_unavailable");
    request.buttons = {text("ok")};
    Alert::shared().run(request);
}
