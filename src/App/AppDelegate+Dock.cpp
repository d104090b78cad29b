// The taskbar switch: with it on, the program has a main window carrying the
// menu bar and a taskbar entry; with it off, the tray icon alone.
#include "App/AppDelegate.h"

#include "Core/AppSettings.h"
#include "Core/Constants.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Overlay/OverlayWindow.h"
#include "Platform/Desktop.h"
#include "Platform/KeyMapping.h"
#include "UI/MainWindow.h"

#include <QTimer>

MainWindow* AppDelegate::mainWindow() const
{
    return dockWindow_.data();
}

// The window is small and shows without taking the keyboard at launch;
// turning the switch on brings it to the front.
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
        if (created) {
            // Centred on the pointer's screen and inside its free area, at any scale.
            Desktop& desktop = Desktop::shared();
            if (const auto screen = desktop.screenContaining(desktop.pointerLocation())) {
                const QSize size = self->dockWindow_->size();
                const GlobalRect frame(GlobalPoint{0, 0}, GlobalSize{double(size.width()), double(size.height())});
                desktop.setFrame(self->dockWindow_, GlobalRect(OverlayWindow::centeredAndClampedOrigin(frame, screen->visibleFrame),
                                                               frame.size()));
            }
        }
        if (activateApp) {
            self->dockWindow_->showNormal();
            self->dockWindow_->raise();
            self->dockWindow_->activateWindow();
        } else if (created) {
            self->dockWindow_->setAttribute(Qt::WA_ShowWithoutActivating);
            self->dockWindow_->show();
            self->dockWindow_->setAttribute(Qt::WA_ShowWithoutActivating, false);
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
