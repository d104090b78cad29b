// The taskbar switch: with it on, the program has a main window carrying the
// menu bar and a taskbar entry; with it off, the tray icon alone.
#include "App/AppDelegate.h"

#include "Core/AppSettings.h"
#include "Core/Constants.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Platform/KeyMapping.h"
#include "UI/MainWindow.h"

#include <QTimer>

MainWindow* AppDelegate::mainWindow() const
{
    return dockWindow_.data();
}

// The window starts minimised, as a taskbar entry, so it never covers what
// the user wants to capture; turning the switch on brings it to the front.
void AppDelegate::applyDockVisibility(bool showInDock, bool activateApp)
{
    if (!showInDock) {
        if (dockWindow_) {
            dockWindow_->hide();  // gone at once; the object itself once this turn is over
            dockWindow_->deleteLater();
        }
        dockWindow_ = nullptr;
        toolsMenu = nullptr;
        return;
    }
    QPointer<AppDelegate> self(this);
    QTimer::singleShot(0, this, [self, activateApp] {
        if (!self || (!AppSettings::shared().showInDock() && self->isOnboardingComplete))
            return;  // switched off again before this turn
        const bool created = !self->dockWindow_;
        if (created) {
            auto* window = new MainWindow();
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            window->onCloseRequested = [self] {
                // Closing the window asks to quit, as the taskbar's own Quit does;
                // the question runs after the close event has returned.
                QTimer::singleShot(0, self, [self] {
                    if (self)
                        self->confirmQuit();
                });
            };
            window->onRestored = [self] {
                if (self)
                    self->unhideApplication();
            };
            self->dockWindow_ = window;
            self->trackWorkWindows();
        }
        self->setupMainMenu();
        self->dockWindow_->setShortcutText(LanguageManager::shared().string(QStringLiteral("menu.new")) + QStringLiteral(": ") +
                                           KeyMapping::displayText(Constants::Shortcut::newCapture));
        if (activateApp) {
            self->dockWindow_->showNormal();
            self->dockWindow_->raise();
            self->dockWindow_->activateWindow();
        } else if (created) {
            self->dockWindow_->showMinimized();
        }
    });
}

void AppDelegate::toggleShowInDock()
{
    const bool newValue = !AppSettings::shared().showInDock();
    AppSettings::shared().setShowInDock(newValue);
    applyDockVisibility(newValue, newValue);
    updateStatusMenu();
    Logger::shared().info(QStringLiteral("Dock Icon ") + (newValue ? QStringLiteral("enabled") : QStringLiteral("disabled")));
}
