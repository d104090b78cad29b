#pragma once

#include "Annotation/ToolType.h"
#include "App/DeepLinkRouter.h"
#include "Cache/CacheEntry.h"
#include "Overlay/OverlayWindowDelegate.h"
#include "Platform/GlobalGeometry.h"
#include "Platform/SymmetricKey.h"
#include "UI/OnboardingWindowController.h"
#include "UI/WelcomeWindowController.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class HotkeyGrabber;
class HotkeyManager;
class MonitoringService;
class OverlayWindow;
class PermissionRecoveryCoordinator;
class QMenu;
class QSystemTrayIcon;
class RegionSelector;
class SleepWatcher;
struct CaptureMetadata;
struct HotkeyBinding;
class QAction;

// The application's controller: launch and first run, the tray menu, global
// hotkeys and links, the registry of pinned captures, the capture road,
// commands on captures, caching and restoring, and quitting. One instance,
// created by PelloquinApp. Everything runs on the GUI thread.
//
// Implementation by concern:
//   AppDelegate.cpp             fields, launch sequence, first run, set-up
//   AppDelegate+Registry.cpp    the registry, the current capture, owner callbacks
//   AppDelegate+Capture.cpp     the capture road and the auto-saved copy
//   AppDelegate+StatusMenu.cpp  the tray icon and its menu
//   AppDelegate+Lifecycle.cpp   screen changes, window closing, sleep and wake
//   AppDelegate+Hotkeys.cpp     global hotkey bindings
//   AppDelegate+DeepLinks.cpp   pelloquin: links
//   AppDelegate+Commands.cpp    commands on the current capture or on all
//   AppDelegate+Cache.cpp       caching, restoring and clearing captures
//   AppDelegate+Quit.cpp        quitting
//   AppDelegate+Stubs.cpp       commands of windows this program does not have yet
class AppDelegate : public QObject,
                    public OverlayWindowDelegate,
                    public WelcomeWindowDelegate,
                    public OnboardingWindowDelegate {
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    static AppDelegate* shared();  // the running program's delegate, if any

    // --- Launch and first run (AppDelegate.cpp)
    void applicationDidFinishLaunching();
    bool shouldShowOnboarding();
    void showWelcomeWindow();
    void showOnboardingWindow();
    void welcomeWindowDidClickGetStarted() override;
    void onboardingDidComplete() override;
    void completeSetup();
    void showStartupNotification();
    void applyDockVisibility(bool showInDock, bool activateApp = false);
    void toggleShowInDock();
    bool isOnboardingComplete = false;
    QPointer<WelcomeWindowController> welcomeWindow;
    QPointer<OnboardingWindowController> onboardingWindow;

    // --- Registry and current capture (AppDelegate+Registry.cpp)
    OverlayWindow* currentActiveOverlay() const;
    void registerOverlay(OverlayWindow* overlay);
    void updateMenuStateForHiddenWindows();
    const QHash<QUuid, QPointer<OverlayWindow>>& activeOverlays() const { return activeOverlays_; }
    QList<OverlayWindow*> registeredOverlays() const;
    std::optional<QUuid> lastInteractedOverlayID;

    void overlayWindowDidRequestClose(OverlayWindow* overlay) override;
    void overlayWindowDidRequestNewCapture(OverlayWindow* overlay) override;
    void overlayWindowDidMove(OverlayWindow* overlay, GlobalPoint delta) override;
    void overlayWindowDidStartDrag(OverlayWindow* overlay) override;
    void overlayWindowWasTouched(OverlayWindow* overlay) override;

    // --- The capture road (AppDelegate+Capture.cpp)
    void startNewCaptureAction();
    void startDelayedCapture(int seconds);
    void startLastUsedDelayedCapture();
    void startNewCapture(double delay = 0);
    void handleCaptureComplete(const QImage& image, const GlobalRect& rect, DisplayID displayID);
    void showScreenRecordingPermissionAlert();
    RegionSelector* regionSelector() const { return regionSelector_.get(); }
    // The auto-saved file's name; separated out so its rules are testable.
    // `taken` says whether a name is already used in the folder.
    static QString autoSaveFileName(const QDateTime& timestamp, const QString& format,
                                    const std::function<bool(const QString&)>& taken);
    static bool autoSaveWritesJPEG(const QString& format);

    // --- Tray icon and menu (AppDelegate+StatusMenu.cpp)
    void setupStatusBarItem();
    void updateStatusMenu();
    std::unique_ptr<QMenu> createStatusMenu();
    QAction* buildTimerCaptureMenuItem(QMenu* parent);
    QAction* buildGlobalHotkeysMenuItem(QMenu* parent);
    QAction* buildAutoCopyMenuItem(QMenu* parent);
    QAction* buildShowInDockMenuItem(QMenu* parent);
    QSystemTrayIcon* statusItem() const { return statusItem_; }
    QMenu* statusMenu() const { return statusMenu_.get(); }
    void toggleAutoCopy();

    // --- Lifecycle (AppDelegate+Lifecycle.cpp)
    void setupLifecycleObservers();
    void handleScreenConfigurationChange();
    void handleSystemWillSleep();
    void handleSystemDidWake();
    static std::optional<GlobalPoint> rescuedOriginIfNeeded(const GlobalRect& windowFrame, const QList<GlobalRect>& screenRects,
                                                            const std::optional<GlobalRect>& preferredScreen);
    static GlobalPoint centeredAndClampedOrigin(const GlobalRect& windowFrame, const GlobalRect& targetScreen);

    // --- Global hotkeys (AppDelegate+Hotkeys.cpp)
    void setupHotkeys();
    QList<HotkeyBinding> hotkeyBindings();
    void registerHotkeys();
    void unregisterHotkeys();
    void toggleGlobalHotkeys();
    void showHotkeyConflictAlert();
    HotkeyManager* hotkeyManager() const { return hotkeyManager_.get(); }
    // The grabber new hotkey managers use; nullptr means this desktop's (tests).
    void setHotkeyGrabber(HotkeyGrabber* grabber) { hotkeyGrabber_ = grabber; }

    // --- Links (AppDelegate+DeepLinks.cpp)
    void configureDeepLinkHandling();
    DeepLinkContext makeDeepLinkContext();
    // A link handed over by a later start of the program, or given on the
    // command line of this one.
    void handleDeepLink(const QString& link);

    // --- Commands on captures (AppDelegate+Commands.cpp)
    void saveCurrentOverlay();
    void copyCurrentOverlay();
    void closeCurrentOverlay();
    void saveAllScreenshots();
    void toggleLockCurrentOverlay();
    void selectTextCurrentOverlay();
    void selectPenTool();
    void selectHighlighterTool();
    void selectEraserTool();
    void selectTextTool();
    void selectBlurTool();
    void selectMoveTool();
    void selectCropTool();
    void toggleLockDisplay();
    void toggleRuler();
    void toggleGrayscale();
    void toggleGhostMode();
    void toggleLoupe();
    void toggleColorPicker();
    void toggleLoupeGlobal() { toggleLoupe(); }
    void toggleColorPickerGlobal() { toggleColorPicker(); }
    void turnOnGhostMode();
    void turnOffGhostMode();
    void findPelloquins();
    void hideAllScreenshots();
    void unhideAllScreenshots();
    void groupAllScreenshots();
    void ungroupAllScreenshots();
    bool areScreenshotsStacked = false;

    // --- Cache (AppDelegate+Cache.cpp)
    void cacheAndCloseOverlay(OverlayWindow* overlay);
    void restoreLastClosed();
    void restoreAllCached();
    void closeAllScreenshots();
    void confirmClearCache();
    void startCacheCleanupScheduler() {}
    // Asks the key source for the cache key off the GUI thread, again and
    // again while it gives none; held captures are written once it comes.
    void requestCacheKey();
    bool hasCacheKey() const { return cacheKey_.has_value(); }

    // --- Quitting (AppDelegate+Quit.cpp)
    void confirmQuit();
    // The answer to any request to end the program (the session's logout too).
    bool applicationShouldTerminate();
    void applicationWillTerminate();
    // SIGTERM, SIGINT, SIGHUP: the teardown without its questions, then the end.
    void terminateWithoutQuestions(int signalNumber);
    // How long the teardown waits for closed captures to reach the disk.
    static constexpr std::chrono::milliseconds pendingWritesLimit{10000};

    // --- Windows this program does not have (AppDelegate+Stubs.cpp)
    void showPreferences();
    void openSettings();
    void showAboutWindow();
    void startNewStickyNote();
    void restoreLastStickyNote();
    void openPrivacyPolicy();
    void openTermsOfUse();
    // Opens an address in the user's browser or mail program: http, https and
    // mailto only. False when it was refused or could not be opened.
    bool openExternalURL(const QUrl& url);

private:
    void saveNextOverlay(QList<QPointer<OverlayWindow>> overlays, int index);
    void saveNextOverlayAndQuit(QList<QPointer<OverlayWindow>> overlays, int index);
    void saveAllAndQuit();
    void closeAllAndQuit();
    void terminate();
    void saveAutoCopy(const QImage& image, const CaptureMetadata& metadata);
    void openOverlay(const QImage& image, const CaptureMetadata& metadata);
    void installCacheWriteFailureHandler();
    void keepUnwrittenCapture(const CacheEntry& entry, const QString& reason);
    void showRestoredCapture(const std::optional<CacheEntry>& entry);
    void applyToAllOverlays(const std::function<bool(OverlayWindow*)>& stateOf,
                            const std::function<void(OverlayWindow*)>& toggle, bool requireCurrent);
    void selectToolForAll(std::optional<ToolType> tool, Qt::CursorShape cursor, const QString& logLine);
    void noteWindowOrder(OverlayWindow* overlay);

    QPointer<QWidget> dockWindow_;  // the "Dock icon": a small window with the menu bar
    QSystemTrayIcon* statusItem_ = nullptr;
    std::unique_ptr<QMenu> statusMenu_;
    std::unique_ptr<HotkeyManager> hotkeyManager_;
    HotkeyGrabber* hotkeyGrabber_ = nullptr;
    std::unique_ptr<RegionSelector> regionSelector_;
    QHash<QUuid, QPointer<OverlayWindow>> activeOverlays_;
    QHash<QUuid, quint64> registrationSerials_;  // which registration of an identifier is current
    quint64 lastRegistrationSerial_ = 0;
    QList<QPointer<OverlayWindow>> windowOrder_;  // front to back, as the user last raised them
    DeepLinkRouter deepLinkRouter;
    std::unique_ptr<PermissionRecoveryCoordinator> permissionRecoveryCoordinator;
    MonitoringService* monitoringService = nullptr;
    SleepWatcher* sleepWatcher_ = nullptr;
    bool lifecycleObserversInstalled_ = false;
    bool trayMissingReported_ = false;
    bool terminating_ = false;
    std::optional<SymmetricKey> cacheKey_;
    bool cacheKeyRequested_ = false;
    QStringList unwrittenReasons_;  // cache writes that failed, told in one alert
};
