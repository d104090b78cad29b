// The taskbar switch: with it on, the program has a main window carrying the
// menu bar and a taskbar entry; with it off, the tray icon alone.
#include "App/AppDelegate.h"

#include "Core/AppSettings.h"
#include "Core/BidiText.h"
#include "Core/Constants.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Platform/Desktop.h"
#include "Platform/KeyMapping.h"
#include "UI/MainWindow.h"
#include "UI/OnboardingWindowController.h"
#include "UI/WelcomeWindowController.h"

#include <QTimer>

#include <algorithm>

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
        const LanguageManager& language = LanguageManager::shared();
        // Its texts stay in this language until it is next set up.
        self->dockWindow_->setLayoutDirection(language.layoutDirection());
        self->dockWindow_->setShortcutText(language.string(QStringLiteral("label_value_format"))
                                               .arg(language.string(QStringLiteral("menu.new")),
                                                    BidiText::leftToRight(KeyMapping::displayText(Constants::Shortcut::newCapture))));
        if (created) {
            // In the lower left corner of the pointer's screen, inside its free
            // area: away from the middle, where selections and the first-run
            // windows are, and from the corners on the right, where trays and
            // notifications usually sit.
            Desktop& desktop = Desktop::shared();
            if (const auto screen = desktop.screenContaining(desktop.pointerLocation())) {
                constexpr double margin = 24;
                const QSize size = self->dockWindow_->size();
                const GlobalRect area = screen->visibleFrame;
                const GlobalPoint origin{std::max(area.minX(), std::min(area.minX() + margin, area.maxX() - size.width())),
                                         std::max(area.minY(), std::min(area.minY() + margin, area.maxY() - size.height()))};
                desktop.setFrame(self->dockWindow_, GlobalRect(origin, GlobalSize{double(size.width()), double(size.height())}));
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
            // Shown after the first-run windows, it must not cover them: window
            // managers that stack a new window on top would put it there.
            for (QWidget* firstRun : {static_cast<QWidget*>(self->welcomeWindow), static_cast<QWidget*>(self->onboardingWindow)})
                if (firstRun && firstRun->isVisible())
                    firstRun->raise();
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
