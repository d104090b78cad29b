#pragma once

#include "Annotation/ToolType.h"
#include "App/DeepLinkRouter.h"
#include "Cache/CacheEntry.h"
#include "Overlay/OverlayWindowDelegate.h"
#include "Platform/GlobalGeometry.h"
#include "UI/AboutWindowController.h"
#include "Platform/SymmetricKey.h"
#include "UI/OnboardingWindowController.h"
#include "UI/PreferencesWindowController.h"
#include "UI/PreferencesWindowDelegate.h"
#include "UI/WelcomeWindowController.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class CrashHandler;
class HotkeyGrabber;
class HotkeyManager;
class MonitoringService;
class OverlayWindow;
class PermissionRecoveryCoordinator;
class PreferencesStore;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class StatusNotifierItem;
class RegionSelector;
class SleepWatcher;
class TextRecognizer;
class UpdateManager;
class UserNotices;
struct CaptureMetadata;
struct HotkeyBinding;
class QAction;
class MainWindow;
class QAbstractAnimation;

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
//   AppDelegate+Dock.cpp        the taskbar switch and the main window
//   AppDelegate+MainMenu.cpp    the main menu bar and its eight menus
//   AppDelegate+MenuCommands.cpp  the Edit, Window and application commands
//   AppDelegate+ToolsMenu.cpp   the Tools menu and menu validation
//   AppDelegate+ToolSubmenus.cpp  the stand-alone tool submenus and their commands
//   AppDelegate+Arrange.cpp     hiding, finding and stacking captures
//   AppDelegate+Lifecycle.cpp   screen changes, window closing, sleep and wake
//   AppDelegate+Hotkeys.cpp     global hotkey bindings
//   AppDelegate+DeepLinks.cpp   pelloquin: links
//   AppDelegate+Commands.cpp    commands on the current capture or on all
//   AppDelegate+Cache.cpp       caching, restoring and clearing captures
//   AppDelegate+Quit.cpp        quitting (and the restart after a language change)
//   AppDelegate+StickyNotes.cpp the sticky-note commands
//   AppDelegate+Settings.cpp    the settings window
//   AppDelegate+CrashReport.cpp the crash-report offer at the next start
//   AppDelegate+Support.cpp     About, help, privacy, terms and the update check
class AppDelegate : public QObject,
                    public OverlayWindowDelegate,
                    public WelcomeWindowDelegate,
                    public OnboardingWindowDelegate,
                    public PreferencesWindowDelegate,
                    public AboutWindowDelegate {
    Q_OBJECT
Q_SIGNALS:
    // The program has decided to end: nothing more should reach it (a link
    // from a later start would never be acted on).
    void terminationStarted();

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
    // --- Taskbar switch and main window (AppDelegate+Dock.cpp)
    void applyDockVisibility(bool showInDock, bool activateApp = false);
    void toggleShowInDock();
    // The main window that carries the menu bar while the switch is on.
    MainWindow* mainWindow() const;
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
    void overlayWindowWasHidden(OverlayWindow* overlay) override;

    // --- The capture road (AppDelegate+Capture.cpp)
    void startNewCaptureAction();
    void startDelayedCapture(int seconds);
    void startLastUsedDelayedCapture();
    // `fromMenu`: a menu item asked, and its menu has only just gone from the screen.
    void startNewCapture(double delay = 0, bool fromMenu = false);
    void handleCaptureComplete(const QImage& image, const GlobalRect& rect, DisplayID displayID);
    void showScreenRecordingPermissionAlert();
    // The recognizer whose models the first pinned capture starts loading;
    // nullptr means the program's own on an X11 desktop, none elsewhere (tests).
    void setTextRecognizer(TextRecognizer* recognizer) { textRecognizer_ = recognizer; }
    // How long after the latest pinned capture the text models load: they
    // then compete with neither the pin nor the user's next steps.
    static constexpr std::chrono::milliseconds textModelsIdleDelay{1500};
    // How long the program rests, once its start's own work (the newest
    // capture read ahead among it) is done, before it prepares the first
    // selection: a command given right after the start runs first.
    static constexpr std::chrono::milliseconds firstCaptureRestDelay{300};
    static constexpr std::chrono::milliseconds firstCaptureLatestDelay{1500};
    RegionSelector* regionSelector() const { return regionSelector_.get(); }
    // The auto-saved file's name; separated out so its rules are testable.
    // `taken` says whether a name is already used in the folder.
    static QString autoSaveFileName(const QDateTime& timestamp, const QString& format,
                                    const std::function<bool(const QString&)>& taken);
    static bool autoSaveWritesJPEG(const QString& format);

    // --- Tray icon and menu (AppDelegate+StatusMenu.cpp)
    void setupStatusBarItem();
    void updateStatusMenu();
    void scheduleStatusMenuUpdate();  // once, on the next turn of the event loop
    std::unique_ptr<QMenu> createStatusMenu();
    QAction* buildTimerCaptureMenuItem(QMenu* parent);
    QAction* buildGlobalHotkeysMenuItem(QMenu* parent);
    QAction* buildAutoCopyMenuItem(QMenu* parent);
    QAction* buildShowInDockMenuItem(QMenu* parent);
    QSystemTrayIcon* statusItem() const { return statusItem_; }
    StatusNotifierItem* notifierItem() const { return notifierItem_; }
    QMenu* statusMenu() const { return statusMenu_.get(); }
    void toggleAutoCopy();

    // --- Main menu (AppDelegate+MainMenu.cpp)
    void setupMainMenu();
    QPointer<QMenu> toolsMenu;  // the Tools menu of the latest main menu

    // --- Standard commands of the main menu (AppDelegate+MenuCommands.cpp)
    // The Edit commands act on the text field that has, or last had, the
    // keyboard in one of our other windows (a capture's text box, a note).
    void performEditCommand(const char* command);
    QWidget* editTarget() const;
    // The window commands act on the window the user last worked in.
    QWidget* keyWindow() const;
    void minimizeKeyWindow();
    void zoomKeyWindow();
    void arrangeInFront();
    // Hide and show the program's windows as one, as the desktop hides an
    // application.
    void hideApplication();
    void unhideApplication();
    // Other programs' windows, minimised and restored.
    void hideOtherApplications();
    void unhideAllApplications();

    // --- Tools menu and menu validation (AppDelegate+ToolsMenu.cpp)
    void populateToolsMenu(QMenu* menu);
    void menuNeedsUpdate(QMenu* menu);
    // Enables and checks an item by the command it sends (its "selector").
    bool validateMenuItem(QAction* item);
    // The Tools menu's items built by the context menu's builder answer to
    // their own targets, not to validateMenuItem().
    static bool isValidatedByItsTarget(const QAction* item);
    // Validates a menu's items each time it opens; once it closes they are
    // enabled again, so their shortcuts reach the commands, which check for
    // themselves.
    void installMenuValidation(QMenu* menu);
    void connectToolsMenu(QMenu* menu);

    // --- Stand-alone tool submenus (AppDelegate+ToolSubmenus.cpp)
    QMenu* createPenSubmenu();
    QMenu* createHighlighterSubmenu();
    QMenu* createEraserSubmenu();
    void menuSetPenColor(const QAction* sender);
    void menuSetPenSize(const QAction* sender);
    void menuSetHighlighterColor(const QAction* sender);
    void menuSetEraserSize(const QAction* sender);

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
    // `asked`: the user turned the hotkeys on just now, and an alert about
    // held combinations answers that click; else it comes on its own.
    void registerHotkeys(bool asked = false);
    void unregisterHotkeys();
    void toggleGlobalHotkeys();
    // Tells the user which combinations (as the menus show them) other programs hold.
    void showHotkeyConflictAlert(const QStringList& held, bool raisedUnasked = true);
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
    // Hiding, finding and stacking (AppDelegate+Arrange.cpp)
    void groupAllScreenshots();
    void ungroupAllScreenshots();
    bool areScreenshotsStacked = false;
    std::optional<GlobalPoint> lastStackGroupOrigin;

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
    // The answer to any request to end the program (the session's logout
    // too). `settled`: captures the user has already discarded in
    // this quit, not asked about again.
    bool applicationShouldTerminate(const QList<QPointer<OverlayWindow>>& settled = {});
    // The teardown; it first says so through terminationStarted(). It
    // leaves what is still written (the closed captures, the open notes) on
    // its way and waits for none of it: the program's end does (see
    // FinalWrites), within its limits, whatever the disk does.
    void applicationWillTerminate();
    // SIGTERM, SIGINT, SIGHUP: the teardown without its questions, then the end.
    void terminateWithoutQuestions(int signalNumber);
    // Closed captures whose write failed and that are open again or were
    // never opened again (the event loop had ended), each with the reason:
    // at the end they are lost with the process.
    QHash<QUuid, QString> capturesNotKept();

    // --- Sticky notes (AppDelegate+StickyNotes.cpp). The formatting commands
    // act on the frontmost note and do nothing without one; a command with a
    // value takes what its menu item carries (a FontSize, a ListStyle, a
    // colour as "#RRGGBB").
    void startNewStickyNote();
    void showAllStickyNotes();
    void hideAllStickyNotes();
    void unhideAllStickyNotes();
    void closeAllStickyNotes();
    void restoreLastStickyNote();
    void stickyNoteBold();
    void stickyNoteUnderline();
    void stickyNoteStrikethrough();
    void stickyNoteSetFontSize(const QVariant& representedObject);
    void stickyNoteSetListStyle(const QVariant& representedObject);
    void stickyNoteSetColor(const QVariant& representedObject);
    void stickyNoteToggleLockToDisplay();
    // What the notes offer the menus at this moment.
    struct StickyNoteMenuState {
        bool hasHistory = false;
        bool hasFrontmostNote = false;
        bool frontmostLockedToDisplay = false;
        bool hasActiveNotes = false;
        bool hasVisibleNotes = false;
        bool hasHiddenNotes = false;
    };
    StickyNoteMenuState stickyNoteMenuState() const;

    // --- The settings window (AppDelegate+Settings.cpp)
    void showPreferences();
    void openSettings();
    PreferencesWindowController* preferencesWindow() const { return preferencesWindow_.get(); }
    void preferencesDidToggleShowInDock(bool showInDock) override;
    void preferencesDidRequestRestart() override;
    // A settings change could not be written: one notice (see notices()) with
    // the reason (the store calls for the first failure of a run only).
    void reportSettingsNotSaved(const QString& reason);

    // --- Alerts nobody clicked for (AppDelegate+Alerts.cpp)
    // Shows `alert` (a function that runs one alert) once every alert queued
    // before it has been answered: alerts raised at start or by a timer come
    // one after another instead of stacked over each other, and none comes
    // while the user types in a text field of ours: it waits until that
    // field loses the keyboard. One alert per `cause` at a time: a cause
    // already shown or waiting is not queued again.
    void showAlertInTurn(const QString& cause, std::function<void()> alert);
    // What the program tells on its own, without taking the keyboard; it
    // decides what is told once.
    UserNotices& notices();
    // Tests tell through a recording service.
    void setNotices(std::unique_ptr<UserNotices> notices);
    // At start: `store`'s file could not be read, so settings are not kept.
    void reportUnreadablePreferences(const PreferencesStore& store);
    // A sticky note could not be written, for `reason`: the notes say so in
    // themselves; with none on screen, one notice, not repeated until a write
    // has worked (`reason` empty).
    void reportStickyNoteSaveFailure(const QString& reason);
    // A note with text closed before its text was written: one notice at
    // every such close, whatever was told before.
    void reportNoteClosedUnsaved(const QString& reason);
    // How an auto-save into `folder` ended (`failure` holds why it failed):
    // the first failure of a run is told.
    void reportAutoSaveResult(const QString& folder, const std::optional<QString>& failure);

    // --- Crash-report offer (AppDelegate+CrashReport.cpp)
    // Queues the offer to mail the last crash's report when one was recorded.
    void checkForPreviousCrash();
    // The mail to support with the log and the newest crash record attached.
    void sendCrashReport();
    // The handler whose marker and folder are used; the shared one unless a test set another.
    CrashHandler& crashHandler() const;
    void setCrashHandler(CrashHandler* handler) { crashHandler_ = handler; }

    // --- Support pages, About and updates (AppDelegate+Support.cpp)
    void showAboutWindow();
    void showHelp() override;
    void openHelp() { showHelp(); }
    void openPrivacyPolicy() override;
    void openTermsOfUse() override;
    void checkForUpdates() override;
    // Opens an http, https or file address; false when it does not parse, has
    // another scheme, or the desktop did not take it.
    bool openExternalURL(const QString& address);
    // The address, else the shipped page, else an alert with `fallbackMessage`.
    bool openSupportLink(const QString& primaryURL, const QString& bundledResource, const QString& fallbackMessage);
    // The text for `key`, or `fallback` when there is no translation.
    QString localizedString(const QString& key, const QString& fallback) const;
    // Opens a shipped page, at `section` (an anchor in it) when one is named.
    bool openBundledSupportResource(const QString& name, const QString& section = {});
    QPointer<AboutWindowController> aboutWindow;
    QString aboutWindowLanguage;  // the table it was built in
    std::unique_ptr<UpdateManager> updateManager;
    QStringList supportResourceRoots;  // where the shipped pages are looked up

private:
    void saveNextOverlay(QList<QPointer<OverlayWindow>> overlays, int index);
    void saveNextOverlayAndQuit(QList<QPointer<OverlayWindow>> overlays, int index);
    void saveAllAndQuit();
    void closeAllAndQuit();
    // Asks every question of a quit first; only when none was cancelled does
    // `settle` run (what the user chose for the `settled` captures) and the
    // program end.
    void terminate(const QList<QPointer<OverlayWindow>>& settled = {}, const std::function<void()>& settle = {});
    bool startReplacementInstance();
    void saveAutoCopy(const QImage& image, const CaptureMetadata& metadata);
    // `takeKeyboard` false: a capture the program opens on its own, while the
    // user may be typing elsewhere. `fromGrab` false: an image that is no
    // screen grab (read back from the cache), whose window is painted before
    // it is mapped, as a new capture's shows the grab at once.
    void openOverlay(const QImage& image, const CaptureMetadata& metadata, bool takeKeyboard = true, bool fromGrab = true);
    void loadTextRecognitionAhead();
    // What the first selection and the first pin would otherwise set up while
    // the user waits, done once while the program rests after its start.
    void prepareFirstCapture();
    void runPreparationSteps(QList<std::function<void()>> steps);
    TextRecognizer& textRecognizer();
    void installCacheWriteFailureHandler();
    void installSettingsWriteFailureHandler();
    void keepUnwrittenCapture(const CacheEntry& entry, const QString& reason);
    void forgetNotKept(const QUuid& id);
    void showRestoredCapture(const std::optional<CacheEntry>& entry);
    bool waitForCacheKeyThen(std::function<void()> restore);
    // Damaged files set aside, told once each (AppDelegate+DamagedFiles.cpp).
    void watchDamagedFiles();
    void scheduleDamagedFilesNotice();
    void tellDamagedFiles();
    void tellUnreadableCaptures(int count, const QStringList& setAsideAs);
    void applyToAllOverlays(const std::function<bool(OverlayWindow*)>& stateOf,
                            const std::function<void(OverlayWindow*)>& toggle, bool requireCurrent);
    void selectToolForAll(std::optional<ToolType> tool, Qt::CursorShape cursor, const QString& logLine);
    void showCommandCursor(Qt::CursorShape cursor);
    void noteWindowOrder(OverlayWindow* overlay);
    void offerCrashReport();
    void showNextAlertInTurn();
    void holdAlertsWhileTyping();
    bool openTellingWhereItIs(const QUrl& page);
    void offerSupportAddress();
    void finishArrangeAnimation();
    void animateOrigins(const QList<QPair<QPointer<OverlayWindow>, GlobalPoint>>& moves);
    void trackWorkWindows();

    QPointer<MainWindow> dockWindow_;  // the "Dock icon": a small window with the menu bar
    QPointer<QWidget> lastWorkWindow_;  // the last of our windows, but the main one, to have the keyboard
    QList<QPointer<QWidget>> hiddenByHideApplication_;
    QPointer<QAbstractAnimation> arrangeAnimation_;
    bool workWindowsTracked_ = false;
    QSystemTrayIcon* statusItem_ = nullptr;  // the embedded tray icon, where no panel hosts D-Bus items
    StatusNotifierItem* notifierItem_ = nullptr;  // the D-Bus tray item, where a panel hosts them
    std::unique_ptr<QMenu> statusMenu_;
    std::unique_ptr<HotkeyManager> hotkeyManager_;
    HotkeyGrabber* hotkeyGrabber_ = nullptr;
    TextRecognizer* textRecognizer_ = nullptr;
    QTimer* textModelsTimer_ = nullptr;  // the text models' load, once the program is idle after a pin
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
    bool statusMenuUpdatePending_ = false;
    bool terminating_ = false;
    bool firstCapturePrepared_ = false;  // prepareFirstCapture() has run
    std::unique_ptr<PreferencesWindowController> preferencesWindow_;  // one for the whole run
    bool restartRequested_ = false;  // the next certain quit starts a new instance
    bool replacementStarted_ = false;
    CrashHandler* crashHandler_ = nullptr;
    std::optional<SymmetricKey> cacheKey_;
    std::mutex notKeptLock_;  // the cache's disk queue reports failures
    QHash<QUuid, QString> notKept_;  // under notKeptLock_: failed writes whose capture is not closed again
    bool cacheKeyRequested_ = false;
    QList<std::function<void()>> waitingForCacheKey_;  // restores asked for before the key came
    bool damagedFilesNoticePending_ = false;
    struct AlertInTurn {
        QString cause;
        std::function<void()> show;
    };
    QList<AlertInTurn> alertsInTurn_;
    QString alertInTurnShowing_;  // the cause of the alert on screen, empty when none is
    QMetaObject::Connection alertHold_;  // alerts wait while the user types
    QMetaObject::Connection alertHoldWindow_;
    std::unique_ptr<UserNotices> notices_;
};
