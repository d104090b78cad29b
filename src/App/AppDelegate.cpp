#include "App/AppDelegate.h"

#include "App/UpdateManager.h"
#include "App/UserNotices.h"
#include "Cache/CacheManager.h"
#include "Capture/RegionSelector.h"
#include "Core/AppSettings.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Hotkeys/HotkeyManager.h"
#include "Overlay/OverlayWindow.h"
#include "Platform/DesktopNotifications.h"
#include "Platform/PlatformServices.h"
#include "Platform/ScreenGrabber.h"
#include "UI/MainWindow.h"
#include "UI/NoticeWindow.h"
#include "UI/OverlayContextMenuInstruments.h"
#include "UI/TextSelectionOverlay.h"
#include "UI/StickyNoteManager.h"
#include "Utilities/CrashHandler.h"
#include "Utilities/MonitoringServiceRegistry.h"
#include "Utilities/PermissionManager.h"
#include "Utilities/PermissionRecoveryCoordinator.h"
#include "Utilities/SupportPages.h"

#include <QApplication>
#include <QTimer>

namespace {
AppDelegate* runningDelegate = nullptr;
}

AppDelegate::AppDelegate()
    : updateManager(std::make_unique<UpdateManager>())
    , supportResourceRoots(SupportPages::defaultRoots())
    , permissionRecoveryCoordinator(std::make_unique<PermissionRecoveryCoordinator>())
    , monitoringService(&MonitoringServiceRegistry::shared().current())
{
    runningDelegate = this;
    // Where no notification service answers, our own window says it.
    notices_ = std::make_unique<UserNotices>(
        DesktopNotifications::shared(),
        [](const QString& title, const QString& body) {
            if (!PlatformServices::shared().isX11())
                return false;  // offscreen: nobody would see it
            NoticeWindow::present(title, body);
            return true;
        },
        [this] { return terminating_; });
    installCacheWriteFailureHandler();
    updateManager->setAlertQueue([this](const QString& cause, std::function<void()> alert) { showAlertInTurn(cause, std::move(alert)); });
}

void AppDelegate::setNotices(std::unique_ptr<UserNotices> notices)
{
    notices_ = std::move(notices);
}

AppDelegate::~AppDelegate()
{
    delete dockWindow_.data();  // the main window lives no longer than its menus' commands
    if (runningDelegate == this) {
        runningDelegate = nullptr;
        CacheManager::shared().setWriteFailureHandler({});
    }
}

AppDelegate* AppDelegate::shared()
{
    return runningDelegate;
}

void AppDelegate::applicationDidFinishLaunching()
{
    Logger::shared().info(QStringLiteral("App Launched"));
    requestCacheKey();  // the keyring may be slow: asked now, off the GUI thread
    OverlayWindow::setInstruments(&OverlayContextMenuInstruments::shared());
    OverlayWindow::setTextSelectionViewFactory(TextSelectionOverlay::overlayViewFactory());
    MonitoringServiceRegistry::shared().start();
    updateManager->configure();
    configureDeepLinkHandling();
    crashHandler().setup();
    checkForPreviousCrash();
    reportUnreadablePreferences(AppSettings::shared().store());
    watchDamagedFiles();
    connect(&StickyNoteManager::shared(), &StickyNoteManager::saveStateChanged, this, &AppDelegate::reportStickyNoteSaveFailure,
            Qt::UniqueConnection);
    connect(&StickyNoteManager::shared(), &StickyNoteManager::closedBeforeSaved, this, &AppDelegate::reportNoteClosedUnsaved,
            Qt::UniqueConnection);
    installSettingsWriteFailureHandler();

    const bool needsOnboarding = shouldShowOnboarding();
    applyDockVisibility(needsOnboarding ? true : AppSettings::shared().showInDock(), false);
    setupStatusBarItem();
    StickyNoteManager::shared().reopenNotesLeftOpen();
    if (needsOnboarding) {
        if (AppSettings::shared().hasSeenWelcomeFlow()) {
            Logger::shared().info(QStringLiteral("Showing Onboarding Window"));
            showOnboardingWindow();
        } else {
            Logger::shared().info(QStringLiteral("Showing Welcome Window"));
            showWelcomeWindow();
        }
    } else {
        Logger::shared().info(QStringLiteral("Skipping Onboarding - Completing Setup"));
        completeSetup();
    }
    setupLifecycleObservers();
    // Nothing is restored at start, but the newest capture's image is decoded
    // ahead on the cache's own thread, so a restore asked for later shows at
    // once. The first selection is prepared once that is done and the program
    // has rested a moment, so the first hotkey and the first pin are as quick
    // as the next ones; preparing it right away (a tenth of a second and more
    // of the GUI thread's time, mostly fresh memory's first touch) held back a
    // restore asked for just after the start by as much.
    QPointer<AppDelegate> self(this);
    const bool x11 = PlatformServices::shared().isX11();
    // The shared memory through which grabs come in and restored pictures go
    // out to the X server is made now and touched off the GUI thread, ready
    // for a restore asked for right after the start.
    if (x11)
        ScreenGrabber::shared().prepareMemory();
    CacheManager::shared().readAheadNewest([self, x11] {
        if (!x11)
            return;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self] {
            if (self)
                QTimer::singleShot(firstCaptureRestDelay, self.data(), &AppDelegate::prepareFirstCapture);
        }, Qt::QueuedConnection);
    });
    // A read-ahead held up by a slow disk does not hold the preparation back for long.
    if (x11)
        QTimer::singleShot(firstCaptureLatestDelay, this, &AppDelegate::prepareFirstCapture);
    // The text models wait for the first pinned capture (loadTextRecognitionAhead()).
}

bool AppDelegate::shouldShowOnboarding()
{
    AppSettings& settings = AppSettings::shared();
    if (!settings.hasSeenWelcomeFlow())
        return true;
    const bool completed = settings.hasCompletedOnboarding();
    const bool granted = PermissionManager::shared().allRequiredPermissionsGranted();
    return completed ? !granted : true;
}

void AppDelegate::showWelcomeWindow()
{
    Logger::shared().info(QStringLiteral("Initializing WelcomeWindowController"));
    welcomeWindow = new WelcomeWindowController();
    welcomeWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    welcomeWindow->delegate = this;
    welcomeWindow->show();
}

void AppDelegate::showOnboardingWindow()
{
    if (welcomeWindow) {
        welcomeWindow->dismiss();
        welcomeWindow->deleteLater();
    }
    welcomeWindow = nullptr;
    AppSettings::shared().setHasSeenWelcomeFlow(true);
    onboardingWindow = new OnboardingWindowController();
    onboardingWindow->delegate = this;
    onboardingWindow->show();
}

void AppDelegate::welcomeWindowDidClickGetStarted()
{
    showOnboardingWindow();
}

void AppDelegate::onboardingDidComplete()
{
    completeSetup();
}

void AppDelegate::completeSetup()
{
    Logger::shared().info(QStringLiteral("completeSetup() started"));
    if (welcomeWindow) {
        welcomeWindow->dismiss();
        welcomeWindow->deleteLater();
    }
    welcomeWindow = nullptr;
    if (onboardingWindow) {
        onboardingWindow->dismiss();
        onboardingWindow->deleteLater();
    }
    onboardingWindow = nullptr;

    AppSettings& settings = AppSettings::shared();
    settings.setHasCompletedOnboarding(true);
    settings.setHasSeenWelcomeFlow(true);
    isOnboardingComplete = true;

    applyDockVisibility(settings.showInDock(), false);
    setupStatusBarItem();
    setupHotkeys();
    startCacheCleanupScheduler();

    QPointer<AppDelegate> self(this);
    DesktopNotifications::shared().requestAuthorization([self](bool granted) {
        if (self && granted)
            self->showStartupNotification();
    });
}

void AppDelegate::showStartupNotification()
{
    DesktopNotifications::shared().post(LanguageManager::shared().string(QStringLiteral("title_app_running")),
                                        LanguageManager::shared().string(QStringLiteral("notification_app_running_msg")),
                                        QStringLiteral("message"));
}
