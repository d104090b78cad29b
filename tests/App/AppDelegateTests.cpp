#include "App/AppDelegate.h"

#include <QDateTime>
#include <QSet>
#include <gtest/gtest.h>

TEST(AutoSaveName, FormatsAndNeverOverwrites)
{
    const QDateTime when = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::LocalTime);
    const struct { const char* format; const char* name; bool jpeg; } table[] = {
        {"png", "Pelloquin 2026-03-04 at 05.06.07.png", false},
        {"jpg", "Pelloquin 2026-03-04 at 05.06.07.jpg", true},
        {"JPG", "Pelloquin 2026-03-04 at 05.06.07.JPG", true},
        {"jpeg", "Pelloquin 2026-03-04 at 05.06.07.jpeg", true},
        {"gif", "Pelloquin 2026-03-04 at 05.06.07.png", false},
        {"../../etc/x", "Pelloquin 2026-03-04 at 05.06.07.png", false},
        {"png/evil", "Pelloquin 2026-03-04 at 05.06.07.png", false},
        {"", "Pelloquin 2026-03-04 at 05.06.07.png", false},
    };
    for (const auto& row : table) {
        const QString name = AppDelegate::autoSaveFileName(when, QString::fromLatin1(row.format), {});
        EXPECT_EQ(name, QString::fromLatin1(row.name)) << row.format;
        EXPECT_FALSE(name.contains('/')) << row.format;
        EXPECT_EQ(AppDelegate::autoSaveWritesJPEG(QString::fromLatin1(row.format)), row.jpeg) << row.format;
    }

    QSet<QString> folder;
    for (int i = 0; i < 3; ++i)
        folder.insert(AppDelegate::autoSaveFileName(when, "png", [&](const QString& n) { return folder.contains(n); }));
    EXPECT_TRUE(folder.contains("Pelloquin 2026-03-04 at 05.06.07.png"));
    EXPECT_TRUE(folder.contains("Pelloquin 2026-03-04 at 05.06.07 (2).png"));
    EXPECT_TRUE(folder.contains("Pelloquin 2026-03-04 at 05.06.07 (3).png"));
}

TEST(StrandedWindows, AreCentredOnThePreferredScreenOnlyWhenOffEveryScreen)
{
    const QList<GlobalRect> screens = {GlobalRect(0, 0, 1920, 1080), GlobalRect(1920, 0, 1280, 1024)};
    const GlobalRect preferred(0, 0, 1920, 1050);

    // Partly on a screen, by a single point of area: stays.
    EXPECT_EQ(AppDelegate::rescuedOriginIfNeeded(GlobalRect(-99, 500, 100, 100), screens, preferred), std::nullopt);
    // Wholly off every screen: centred in the preferred one.
    const auto centred = AppDelegate::rescuedOriginIfNeeded(GlobalRect(5000, 5000, 200, 100), screens, preferred);
    ASSERT_TRUE(centred);
    EXPECT_EQ(*centred, (GlobalPoint{860, 475}));
    // Larger than the target: pinned to its lower-left corner.
    EXPECT_EQ(AppDelegate::centeredAndClampedOrigin(GlobalRect(0, 0, 3000, 2000), preferred), (GlobalPoint{0, 0}));
    // No screens: nothing to do.
    EXPECT_EQ(AppDelegate::rescuedOriginIfNeeded(GlobalRect(5000, 5000, 10, 10), {}, preferred), std::nullopt);
    // Without a preferred screen the first one is the target.
    EXPECT_EQ(AppDelegate::rescuedOriginIfNeeded(GlobalRect(-500, -500, 20, 20), screens, std::nullopt), (GlobalPoint{950, 530}));
}

#include "Core/AppSettings.h"
#include "Hotkeys/HotkeyManager.h"
#include "Overlay/OverlayWindow.h"
#include "Platform/Desktop.h"
#include "Platform/HotkeyGrabber.h"
#include "support/ScriptedAlert.h"
#include "support/RecordingNotifications.h"
#include "App/UserNotices.h"
#include "support/FakeHotkeyGrabber.h"
#include "support/FakeTextRecognizer.h"
#include "support/OrdinaryFileAccess.h"
#include "Platform/PreferencesStore.h"
#include "support/TestEnvironment.h"
#include "Utilities/CrashHandler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QDir>
#include <QTemporaryDir>

#include <QKeySequence>
#include <QMenu>

// Combinations other programs hold are skipped, every free one is still
// taken, and one alert names exactly the held ones.
TEST(AppDelegateHotkeys, HeldCombinationsAreSkippedAndNamedInOneAlert)
{
    ScriptedAlert alerts;
    FakeHotkeyGrabber grabber;
    grabber.refuse(QKeyCombination(Qt::MetaModifier | Qt::ShiftModifier, Qt::Key_N));  // delayed capture, the second binding
    grabber.refuse(QKeyCombination(Qt::MetaModifier, Qt::Key_L));  // lock, the seventh
    AppDelegate delegate;
    delegate.setHotkeyGrabber(&grabber);
    AppSettings::shared().setGlobalHotkeysEnabled(true);
    delegate.setupHotkeys();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return alerts.count() == 1; }));
    QList<QKeyCombination> taken;
    for (const auto& grab : grabber.grabs())
        taken << grab.second;
    EXPECT_EQ(taken.size(), 7);
    for (const QKeyCombination later : {QKeyCombination(Qt::MetaModifier, Qt::Key_W), QKeyCombination(Qt::MetaModifier, Qt::Key_F),
                                        QKeyCombination(Qt::MetaModifier | Qt::ShiftModifier, Qt::Key_T)})
        EXPECT_TRUE(taken.contains(later)) << QKeySequence(later).toString().toStdString() << " was not registered after a held one";
    const QString said = alerts.last().informativeText;
    EXPECT_TRUE(said.contains(QStringLiteral("Super+Shift+N"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Super+L"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("Super+W"))) << "a hotkey that was had is named: " << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("%1")));

    // Switching off and on again registers under new ids; this time nothing is refused.
    FakeHotkeyGrabber clean;
    delegate.setHotkeyGrabber(&clean);
    delegate.setupHotkeys();
    EXPECT_EQ(clean.grabs().size(), 9);
    delegate.toggleGlobalHotkeys();
    EXPECT_FALSE(AppSettings::shared().globalHotkeysEnabled());
    EXPECT_TRUE(clean.grabs().isEmpty());
    delegate.toggleGlobalHotkeys();
    EXPECT_EQ(clean.grabs().size(), 9);
    EXPECT_EQ(delegate.hotkeyManager()->registeredIDs().first(), 10u);
    EXPECT_EQ(alerts.count(), 1);
}

// A crash record and a held hotkey at the same start: each alert waits until
// the one before it is answered, however long the user takes (a real alert
// runs the event loop while it waits), instead of opening over it.
TEST(AppDelegateAlerts, AlertsAtStartComeOneAfterAnother)
{
    QTemporaryDir crashes;
    CrashHandler handler(crashes.path());
    QFile marker(crashes.filePath(".crash_marker"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("crash_occurred");
    marker.close();
    FakeHotkeyGrabber grabber;
    grabber.refuse(QKeyCombination(Qt::MetaModifier, Qt::Key_L));

    ScriptedAlert alerts;
    alerts.setDefaultAnswer(1);  // Don't Send
    int open = 0;
    int mostOpen = 0;
    alerts.setOnShow([&](const Alert::Request&) {
        mostOpen = std::max(mostOpen, ++open);
        for (int turn = 0; turn < 20; ++turn)  // the user reads; the loop runs meanwhile
            QCoreApplication::processEvents();
        --open;
    });
    AppDelegate delegate;
    delegate.setCrashHandler(&handler);
    delegate.setHotkeyGrabber(&grabber);
    AppSettings::shared().setGlobalHotkeysEnabled(true);
    delegate.checkForPreviousCrash();
    delegate.setupHotkeys();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return alerts.count() == 2; }));
    EXPECT_EQ(mostOpen, 1) << "an alert opened over another";
    EXPECT_EQ(alerts.shown().at(0).messageText, "Pelloquin Quit Unexpectedly");
    EXPECT_EQ(alerts.shown().at(1).messageText, "Shortcut Conflict");
}

TEST(AppDelegateStatusMenu, WithNoCaptureListsTheFixedItems)
{
    AppDelegate delegate;
    const auto menu = delegate.createStatusMenu();
    QStringList rows;
    for (QAction* action : menu->actions())
        rows << (action->isSeparator() ? QStringLiteral("-") : action->menu() ? QStringLiteral("submenu") : QStringLiteral("item"));
    // new capture, sticky note, delayed submenu, hotkeys, -, restore, restore all, clear, -, restore sticky, -, settings, -, about, -, quit
    EXPECT_EQ(rows, (QStringList{"item", "item", "submenu", "item", "-", "item", "item", "item", "-", "item", "-", "item", "-", "item", "-", "item"}));
    QAction* delayed = menu->actions().at(2);
    QList<int> delays;
    for (QAction* item : delayed->menu()->actions())
        delays << item->data().toInt();
    EXPECT_EQ(delays, (QList<int>{3, 5, 10}));
    EXPECT_TRUE(menu->actions().at(3)->isCheckable());
    // Every item and submenu shows its picture, ours, on any desktop.
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) {
            EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
        }
}

// Preferences this user may not read, in a folder that may not be entered
// or in a file that may not be read: one notice names the file and the
// system's reason, without an alert that would take the keyboard. Readable
// preferences, or none yet, say nothing.
TEST(AppDelegateAlerts, UnreadablePreferencesNameTheFileAndTheReason)
{
    QTemporaryDir root;
    const QString folder = root.filePath("prefs");
    const QString path = folder + "/preferences.json";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"ShowInDock\": false}");
    file.close();
    const struct {
        const char* what;
        QString locked;  // made unreadable before the start
        bool told;
    } cases[] = {{"readable", {}, false}, {"file unreadable", path, true}, {"folder closed", folder, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.locked.isEmpty()) {
            ASSERT_TRUE(QFile::setPermissions(c.locked, QFileDevice::Permissions()));
        }
        std::unique_ptr<PreferencesStore> store;
        {
            OrdinaryFileAccess ordinary;
            if (!ordinary.active())
                GTEST_SKIP() << "cannot drop root's file access here";
            store = std::make_unique<PreferencesStore>(path);
        }
        if (!c.locked.isEmpty()) {
            ASSERT_TRUE(QFile::setPermissions(c.locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }
        ScriptedAlert alerts;
        AppDelegate delegate;
        RecordingNotifications service;
        delegate.setNotices(std::make_unique<UserNotices>(service, UserNotices::Fallback()));
        delegate.reportUnreadablePreferences(*store);
        const bool shown = TestEnvironment::waitFor([&] { return !service.posted.isEmpty(); },
                                                    std::chrono::milliseconds(c.told ? 5000 : 300));
        ASSERT_EQ(shown, c.told);
        EXPECT_EQ(alerts.count(), 0) << "an alert took the keyboard";
        if (!c.told)
            continue;
        EXPECT_EQ(service.posted.size(), 1);
        EXPECT_EQ(service.posted.last().title, "Settings Cannot Be Kept");
        EXPECT_TRUE(service.posted.last().body.contains(path + ": Permission denied")) << service.posted.last().body.toStdString();
    }
}

// The text models load neither at start (a user who never selects text
// never pays for them) nor beside the first pinned capture's showing, which
// they slowed down, but once the program has rested a moment after the
// latest pin. Every load the delegate starts goes through the recognizer it
// was given, so this one sees them all.
TEST(AppDelegateTextRecognition, ModelsLoadOnceTheProgramRestsAfterAPinNeverAtStartOrBesideIt)
{
    AppSettings::shared().setHasSeenWelcomeFlow(true);
    AppSettings::shared().setHasCompletedOnboarding(true);
    FakeTextRecognizer recognizer;
    FakeHotkeyGrabber grabber;
    ScriptedAlert alerts;
    AppDelegate delegate;
    delegate.setTextRecognizer(&recognizer);
    delegate.setHotkeyGrabber(&grabber);
    delegate.applicationDidFinishLaunching();
    // The launch's deferred work runs meanwhile, for longer than a pin's rest.
    const bool loadedAtStart = TestEnvironment::waitFor([&] { return recognizer.loadsAhead() > 0; },
                                                        2 * AppDelegate::textModelsIdleDelay);
    EXPECT_FALSE(loadedAtStart) << "the launch loaded the text models";

    const DisplayID display = Desktop::shared().primaryScreen()->displayID;
    QElapsedTimer sincePin;
    sincePin.start();
    delegate.handleCaptureComplete(TestEnvironment::patternImage(200, 120, 1), GlobalRect(100, 100, 200, 120), display);
    ASSERT_EQ(delegate.registeredOverlays().size(), 1);
    EXPECT_EQ(recognizer.loadsAhead(), 0) << "the text models loaded beside the pin";
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return recognizer.loadsAhead() > 0; }, std::chrono::seconds(10)))
        << "the text models never loaded after the pin";
    EXPECT_GE(sincePin.elapsed(), AppDelegate::textModelsIdleDelay.count()) << "they loaded before the program rested";
    EXPECT_EQ(recognizer.loadsAhead(), 1);
    EXPECT_EQ(recognizer.calls(), 0) << "pinning read the capture's text unasked";
    for (OverlayWindow* overlay : delegate.registeredOverlays())
        overlay->close();
}
