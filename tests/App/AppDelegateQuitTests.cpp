// The Quit command's Save All: each capture is cached and closed as soon as it
// is saved, one panel after the other; the ones not saved stay open.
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
    // A pinned capture, with a stroke on it when `annotated`, registered
    // with `delegate`.
    OverlayWindow* annotatedCapture(AppDelegate& delegate, double y, bool annotated = true)
    {
        if (!desktop)
            desktop = makeDesktop();
        CaptureMetadata record(GlobalRect(50, y, 200, 100), 7);
        if (annotated)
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

// Two captures; Save All; the first panel saves, the second is cancelled.
// The saved one goes to the cache and closes while the second panel is still
// open; the unsaved one stays, and is asked about only when it carries
// annotations. Whatever the last answer, the saved one is not brought back
// as an open capture: it is on disk and in the cache.
TEST_F(AppDelegateQuitTest, SaveAllCachesAndClosesEachCaptureAsSoonAsItIsSaved)
{
    struct Case {
        const char* name;
        bool annotated;
        std::optional<int> lastAnswer;  // to "You have 1 Pelloquin with unsaved annotations": 1 Discard, 2 Cancel
        bool ends;
    };
    for (const Case& c : {Case{"cancelled at the last question", true, 2, false},
                          Case{"discarding the unsaved one", true, 1, true},
                          Case{"the unsaved one has no annotations", false, std::nullopt, true}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ScriptedAlert alerts;
        ScriptedSavePanel panel;
        panel.setManualFinish(true);
        AppDelegate delegate;
        const QList<QPointer<OverlayWindow>> captures{annotatedCapture(delegate, 50, c.annotated),
                                                      annotatedCapture(delegate, 300, c.annotated)};
        const QList<QUuid> ids{captures[0]->metadata().id, captures[1]->metadata().id};
        const int terminating = logCount(QStringLiteral("App Terminating"));

        alerts.answer(0);  // Save All
        panel.answer({SavePanel::Response::ok, folder.filePath(QStringLiteral("kept.png"))});
        panel.answer({SavePanel::Response::cancel, std::nullopt});
        if (c.lastAnswer)
            alerts.answer(*c.lastAnswer);
        delegate.confirmQuit();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return panel.shown().size() == 1; }));
        panel.finish();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return panel.shown().size() == 2; }, 10s)) << "no second panel";
        EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("kept.png"))));
        // The second panel is open: the capture of the first is cached and
        // closed (the chain goes through them in the registry's order).
        QList<QPointer<OverlayWindow>> open;
        QList<QUuid> closed;
        for (int i = 0; i < 2; ++i) {
            const QPointer<OverlayWindow>& capture = captures[i];
            if (capture && capture->isVisible() && delegate.registeredOverlays().contains(capture.data()))
                open << capture;
            else
                closed << ids[i];
        }
        ASSERT_EQ(closed.size(), 1) << "the saved capture is still open, or the unsaved one closed";
        ASSERT_EQ(open.size(), 1);
        const QUuid savedId = closed.first();
        // In the cache: in memory until written, then on disk. As with a
        // keyring that answers, it is written, not held waiting for its key.
        const QString record = CacheManager::shared().cacheURL() + u'/' + savedId.toString(QUuid::WithoutBraces).toUpper() +
                               QStringLiteral(".json");
        const std::optional<CacheEntry> inMemory = CacheManager::shared().restoreLastClosedFromMemory();
        EXPECT_TRUE((inMemory && inMemory->metadata.id == savedId) || QFile::exists(record)) << "the saved capture is not in the cache";
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return CacheManager::shared().heldCount() == 0 && QFile::exists(record); }, 10s))
            << "the saved capture was not written to the cache";

        panel.finish();
        ASSERT_TRUE(TestEnvironment::waitFor([&] {
            return logCount(QStringLiteral("App Terminating")) > terminating || alerts.count() == 2;
        }, 10s)) << "the chain did not reach its end";
        if (c.lastAnswer)
            EXPECT_EQ(alerts.last().informativeText, QStringLiteral("You have 1 Pelloquin with unsaved annotations."));
        else
            EXPECT_EQ(alerts.count(), 1) << "a capture without annotations was asked about";
        EXPECT_EQ(logCount(QStringLiteral("App Terminating")), terminating + (c.ends ? 1 : 0));
        if (!c.ends) {
            EXPECT_EQ(delegate.registeredOverlays(), QList<OverlayWindow*>{open.first().data()});
            EXPECT_TRUE(open.first() && open.first()->isVisible()) << "a cancelled quit closed the unsaved capture";
        }
        for (OverlayWindow* overlay : delegate.registeredOverlays())
            overlay->close();
    }
}

}  // namespace
