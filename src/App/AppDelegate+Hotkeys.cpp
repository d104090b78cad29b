/*
 * Claims system-wide key combinations and ties each to a command of the delegate. setupHotkeys()
 * builds the manager, then registerHotkeys() walks the table from hotkeyBindings() and hands it
 * over entry by entry, gathering the refused combinations for a single warning. The stored
 * preference decides whether registration happens at all, so the menu switch has to write it
 * before it registers.
 */
#include "App/AppDelegate.h"

#include "Core/AppSettings.h"
#include "Core/BidiText.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Hotkeys/HotkeyBinding.h"
#include "Hotkeys/HotkeyManager.h"
#include "Platform/Alert.h"
#include "Platform/KeyMapping.h"

void AppDelegate::setupHotkeys()
{
    hotkeyManager_.reset();  // the old manager gives its keys back first
    hotkeyManager_ = hotkeyGrabber_ ? std::make_unique<HotkeyManager>(*hotkeyGrabber_) : std::make_unique<HotkeyManager>();
    registerHotkeys();
}

QList<HotkeyBinding> AppDelegate::hotkeyBindings()
{
    // The handlers go to the manager and run later, so they hold a guarded pointer: once the
    // delegate is destroyed it reads null and a key press does nothing.
    QPointer<AppDelegate> self(this);
    auto run = [self](void (AppDelegate::*command)()) {
        return [self, command] {
            if (self)
                (self.data()->*command)();
        };
    };
    using S = Constants::Shortcut;
    return {
        {S::newCapture, [self] {
             // Takes an argument, so it does not fit run(), which accepts only commands without
             // parameters.
             if (self)
                 self->startNewCapture(0);
         }},
        {S::delayedCapture, run(&AppDelegate::startLastUsedDelayedCapture)},
        {S::restoreLast, run(&AppDelegate::restoreLastClosed)},
        {S::saveCurrent, run(&AppDelegate::saveCurrentOverlay)},
        {S::closeCurrent, run(&AppDelegate::closeCurrentOverlay)},
        {S::copyCurrent, run(&AppDelegate::copyCurrentOverlay)},
        {S::lockCurrent, run(&AppDelegate::toggleLockCurrentOverlay)},
        {S::findPelloquins, run(&AppDelegate::findPelloquins)},
        {S::ocrSelectText, run(&AppDelegate::selectTextCurrentOverlay)},
    };
}

// A combination another program holds (a desktop's own lock or launcher
// key, a key binder) is skipped and the pass goes on, so every free hotkey
// still works; one alert afterwards names the combinations that could not be had.
void AppDelegate::registerHotkeys(bool asked)
{
    if (!AppSettings::shared().globalHotkeysEnabled()) {
        Logger::shared().info(QStringLiteral("Global hotkeys disabled by user preference"));
        return;
    }
    QStringList held;
    for (const HotkeyBinding& binding : hotkeyBindings()) {
        // A shortcut with no hotkey form is only logged. It does not enter the held list, so the
        // alert never names it.
        const auto hotkey = asHotkey(binding.shortcut);
        if (!hotkey) {
            Logger::shared().warning(QStringLiteral("Skipping unsupported hotkey: ") + binding.shortcut.displayString());
            continue;
        }
        if (!hotkeyManager_)
            continue;
        // An error comes back only on failure; it goes to the log, while the alert gets the
        // combination as the user reads it.
        if (const auto error = hotkeyManager_->registerHotkey(*hotkey, binding.handler)) {
            Logger::shared().info(QStringLiteral("Hotkey registration failed: ") + error->errorDescription());
            held << KeyMapping::displayText(binding.shortcut);
        }
    }
    if (!held.isEmpty()) {
        // The list is captured by value because the alert may run after this method has returned.
        // Switching hotkeys on from the menu passes asked as true, so that alert is marked as not
        // raised unasked.
        showAlertInTurn(QStringLiteral("hotkeys held"), [this, held, asked] { showHotkeyConflictAlert(held, !asked); });
        return;
    }
    Logger::shared().info(QStringLiteral("All hotkeys registered successfully"));
}

void AppDelegate::unregisterHotkeys()
{
    if (hotkeyManager_)
        hotkeyManager_->unregisterAll();
    Logger::shared().info(QStringLiteral("Hotkeys unregistered"));
}

void AppDelegate::toggleGlobalHotkeys()
{
    // Read before the write below: wasOn picks the branch, and registerHotkeys() reads the setting
    // again and would return early if it were still off.
    const bool wasOn = AppSettings::shared().globalHotkeysEnabled();
    AppSettings::shared().setGlobalHotkeysEnabled(!wasOn);
    if (wasOn)
        unregisterHotkeys();
    else
        registerHotkeys(true);
    updateStatusMenu();
}

void AppDelegate::showHotkeyConflictAlert(const QStringList& held, bool raisedUnasked)
{
    LanguageManager& texts = LanguageManager::shared();
    Alert::Request request;
    request.style = Alert::Style::Warning;
    request.raisedUnasked = raisedUnasked;
    request.messageText = texts.string("error_hotkey_conflict");
    // Key combinations read left to right inside a right-to-left sentence.
    QStringList keys;
    for (const QString& key : held)
        keys << BidiText::leftToRight(key);
    request.informativeText = texts.string("alert_hotkey_conflict").arg(keys.join(QStringLiteral(", ")));
    request.buttons = {texts.string("ok")};
    Alert::shared().run(request);
}
