// The application's side of the settings window: one window for the run, the
// Dock switch, and the restart after a language change, which starts a new
// instance only once the quit is certain.
#include "App/AppDelegate.h"

#include "Core/AppSettings.h"
#include "Core/Logger.h"
#include "Overlay/OverlayFixture.h"
#include "Platform/InstanceLauncher.h"
#include "support/ScriptedAlert.h"
#include "UI/PreferencesWindowController.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Takes the place of the shared launcher for as long as it lives and starts no process. The tests
// declare it before the delegate, so it is destroyed after the delegate and is still in place
// while the delegate goes away.
class FakeInstanceLauncher : public InstanceLauncher {
public:
    FakeInstanceLauncher() { previous_ = setShared(this); }
    ~FakeInstanceLauncher() override { setShared(previous_); }
    std::optional<qint64> launchAfterExit(qint64 pid) override
    {
        // Recorded before the outcome is decided, so a failed launch counts too: one failure
        // followed by one success leaves two entries.
        waitedFor << pid;
        // The pid is made up; the restart test looks for the same 4242 in the log. An empty result
        // is how a launch reports failure.
        return succeed ? std::optional<qint64>(4242) : std::nullopt;
    }
    QList<qint64> waitedFor;
    bool succeed = true;

private:
    InstanceLauncher* previous_ = nullptr;
};

// Counts occurrences of the text in the whole log, which also holds what earlier tests wrote, so
// callers take a count first and compare against it. A log that cannot be opened counts as 0.
int logCount(const QString& line)
{
    Logger::shared().waitForPendingWrites();
    QFile file(Logger::shared().getLogFileURL());
    return file.open(QIODevice::ReadOnly) ? int(QString::fromUtf8(file.readAll()).count(line)) : 0;
}

class AppDelegateSettingsTest : public OverlayTest {
protected:
    // A pinned capture with a stroke on it, registered with `delegate`.
    OverlayWindow* annotatedCapture(AppDelegate& delegate)
    {
        // Call this once per test: the window keeps a plain pointer to this desktop, and a second
        // call would replace it.
        desktop = makeDesktop();
        CaptureMetadata record(GlobalRect(50, 50, 200, 100), 7);
        // The stroke is what makes a quit ask about unsaved annotations.
        record.annotations << Stroke::line(ToolType::pen, {{0.1, 0.1}, {0.9, 0.9}});
        auto* window = new OverlayWindow(TestEnvironment::patternImage(200, 100), record,
                                         OverlayWindow::Environment{desktop.get(), &keyboard, &compositor});
        delegate.registerOverlay(window);
        captures_ << window;
        return window;
    }

    // A capture the quit left open (or only scheduled to close) must not
    // outlive the desktop and keyboard of this test: the next test's set-up
    // reaches every capture there is.
    void TearDown() override
    {
        // Windows already scheduled for deletion go first, which empties their entries in the
        // list; the loop then deletes only those still alive. The base fixture is torn down last
        // because the windows point into it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<OverlayWindow>& capture : captures_)
            delete capture.data();
        OverlayTest::TearDown();
    }

    // A QPointer becomes null when its window is deleted elsewhere, so nothing is deleted twice.
    QList<QPointer<OverlayWindow>> captures_;
};

TEST_F(AppDelegateSettingsTest, EveryRequestShowsTheOneSettingsWindow)
{
    AppDelegate delegate;
    EXPECT_EQ(delegate.preferencesWindow(), nullptr) << "made on the first request only";
    delegate.showPreferences();
    PreferencesWindowController* window = delegate.preferencesWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // Closing only hides the window; the deep link below must bring back the same object.
    window->close();
    EXPECT_FALSE(window->isVisible());
    delegate.handleDeepLink(QStringLiteral("pelloquin://open-settings"));
    EXPECT_EQ(delegate.preferencesWindow(), window);
    EXPECT_TRUE(window->isVisible());
    delegate.showPreferences();
    EXPECT_EQ(delegate.preferencesWindow(), window);
}

TEST_F(AppDelegateSettingsTest, TheDockSwitchFlipsThePreferenceOnlyWhenItDiffers)
{
    AppSettings::shared().setShowInDock(true);
    AppDelegate delegate;
    const int before = logCount(QStringLiteral("Dock Icon disabled"));
    // The setting is already on, so this must change nothing. A blind toggle would switch it off
    // here and back on at the next call.
    delegate.preferencesDidToggleShowInDock(true);
    EXPECT_TRUE(AppSettings::shared().showInDock());
    delegate.preferencesDidToggleShowInDock(false);
    EXPECT_FALSE(AppSettings::shared().showInDock());
    EXPECT_EQ(logCount(QStringLiteral("Dock Icon disabled")), before + 1);
    AppSettings::shared().setShowInDock(true);
}

TEST_F(AppDelegateSettingsTest, ARestartStartsOneNewInstanceOnceTheQuitIsCertain)
{
    FakeInstanceLauncher launcher;
    ScriptedAlert alerts;
    AppDelegate delegate;
    const int terminating = logCount(QStringLiteral("App Terminating"));
    delegate.preferencesDidRequestRestart();
    // The launcher is given this process's own pid, the one whose exit the new instance waits for.
    EXPECT_EQ(launcher.waitedFor, QList<qint64>{QCoreApplication::applicationPid()});
    EXPECT_EQ(logCount(QStringLiteral("App Terminating")), terminating + 1);
    // At least one, not an exact count, because no earlier count was taken and other tests can log
    // the same line.
    EXPECT_GE(logCount(QStringLiteral("Restarting: started a new instance (pid 4242)")), 1);
    EXPECT_EQ(alerts.count(), 0);

    delegate.preferencesDidRequestRestart();
    EXPECT_EQ(launcher.waitedFor.size(), 1) << "never a second new instance";
}

TEST_F(AppDelegateSettingsTest, ACancelledQuitStartsNothingAndALaterQuitDoesNotRestart)
{
    FakeInstanceLauncher launcher;
    ScriptedAlert alerts;
    AppDelegate delegate;
    annotatedCapture(delegate);
    // Answers are button indexes and must be queued before the call that raises the alert.
    alerts.answer(2);  // Cancel, on the question about unsaved annotations
    delegate.preferencesDidRequestRestart();
    EXPECT_EQ(alerts.count(), 1);
    EXPECT_TRUE(launcher.waitedFor.isEmpty());

    // The ordinary Quit afterwards (discarding the capture) is no restart.
    alerts.answer(1);
    // If the cancelled restart were still remembered, this quit would reach the launcher.
    delegate.confirmQuit();
    EXPECT_TRUE(launcher.waitedFor.isEmpty());
}

TEST_F(AppDelegateSettingsTest, ANewInstanceThatCannotStartLeavesTheProgramRunning)
{
    FakeInstanceLauncher launcher;
    launcher.succeed = false;
    ScriptedAlert alerts;
    AppDelegate delegate;
    const int terminating = logCount(QStringLiteral("App Terminating"));
    delegate.preferencesDidRequestRestart();
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_EQ(alerts.last().messageText, QStringLiteral("Restart Failed"));
    EXPECT_EQ(alerts.last().informativeText, QStringLiteral("Pelloquin could not relaunch automatically. Please reopen it manually."));
    EXPECT_EQ(alerts.last().style, Alert::Style::Warning);
    EXPECT_EQ(logCount(QStringLiteral("App Terminating")), terminating) << "the program keeps running";

    // The failed attempt must not block a new one, unlike a restart that succeeded.
    launcher.succeed = true;
    delegate.preferencesDidRequestRestart();
    EXPECT_EQ(launcher.waitedFor.size(), 2);
    EXPECT_EQ(logCount(QStringLiteral("App Terminating")), terminating + 1);
}

}  // namespace
