// The Quit command's Save All: captures saved on the way out stay open until
// every question of the quit has been answered, so a quit cancelled at the
// last question leaves every capture where it was.
#include "App/AppDelegate.h"

#include "Cache/CacheManager.h"
#include "Core/Logger.h"
#include "Overlay/OverlayFixture.h"
#include "support/ScriptedAlert.h"
#include "support/ScriptedSavePanel.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

int logCount(const QString& line)
{
    Logger::shared().waitForPendingWrites();
    QFile file(Logger::shared().getLogFileURL());
    return file.open(QIODevice::ReadOnly) ? int(QString::fromUtf8(file.readAll()).count(line)) : 0;
}

class AppDelegateQuitTest : public OverlayTest {
protected:
    // A pinned capture with a stroke on it, registered with `delegate`.
    OverlayWindow* annotatedCapture(AppDelegate& delegate, double y)
    {
        if (!desktop)
            desktop = makeDesktop();
        CaptureMetadata record(GlobalRect(50, y, 200, 100), 7);
        record.annotations << Stroke::line(ToolType::pen, {{0.1, 0.1}, {0.9, 0.9}});
        auto* window = new OverlayWindow(TestEnvironment::patternImage(200, 100), record,
                                         OverlayWindow::Environment{desktop.get(), &keyboard, &compositor});
        delegate.registerOverlay(window);
        window->show();
        captures_ << window;
        return window;
    }

    void TearDown() override
    {
        // A closed capture asks the keyring for the cache key off the GUI
        // thread and is written on the cache's queue; work still running
        // when the program ends died with the program's statics under it,
        // now and then.
        QThreadPool::globalInstance()->waitForDone();
        CacheManager::shared().waitForPendingWrites();
        Logger::shared().waitForPendingWrites();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<OverlayWindow>& capture : captures_)
            delete capture.data();
        OverlayTest::TearDown();
    }

    QList<QPointer<OverlayWindow>> captures_;
};

// Two annotated captures; Save All; the first panel saves, the second is
// cancelled; the question about the unsaved one is then answered.
TEST_F(AppDelegateQuitTest, ACaptureSavedOnTheWayOutStaysOpenUntilTheQuitIsCertain)
{
    struct Case {
        const char* name;
        int lastAnswer;  // to "You have 1 Pelloquin with unsaved annotations": 1 Discard, 2 Cancel
        bool ends;
    };
    for (const Case& c : {Case{"cancelled at the last question", 2, false}, Case{"discarding the unsaved one", 1, true}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ScriptedAlert alerts;
        ScriptedSavePanel panel;
        AppDelegate delegate;
        QList<QPointer<OverlayWindow>> captures{annotatedCapture(delegate, 50), annotatedCapture(delegate, 300)};
        const int terminating = logCount(QStringLiteral("App Terminating"));

        alerts.answer(0);  // Save All
        panel.answer({SavePanel::Response::ok, folder.filePath(QStringLiteral("kept.png"))});
        panel.answer({SavePanel::Response::cancel, std::nullopt});
        alerts.answer(c.lastAnswer);
        delegate.confirmQuit();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return alerts.count() == 2; }, 10s)) << "the chain did not reach its question";
        EXPECT_EQ(alerts.last().informativeText, QStringLiteral("You have 1 Pelloquin with unsaved annotations."))
            << "the saved capture was asked about again";
        EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("kept.png"))));

        if (!c.ends) {
            EXPECT_EQ(logCount(QStringLiteral("App Terminating")), terminating);
            EXPECT_EQ(delegate.registeredOverlays().size(), 2);
            for (const QPointer<OverlayWindow>& capture : captures) {
                ASSERT_TRUE(capture);
                EXPECT_TRUE(capture->isVisible()) << "a cancelled quit closed a capture";
            }
        } else {
            EXPECT_EQ(logCount(QStringLiteral("App Terminating")), terminating + 1);
            // The saved one went to the cache and closed; the discarded one
            // simply ends with the program.
            EXPECT_EQ(delegate.registeredOverlays().size(), 1);
        }
        for (OverlayWindow* overlay : delegate.registeredOverlays())
            overlay->close();
    }
}

}  // namespace
