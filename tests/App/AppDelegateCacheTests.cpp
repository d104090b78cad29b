// Closing captures into the cache and getting them back, through the
// delegate's commands, with the program's own cache in the test's profile.
#include "App/AppDelegate.h"

#include "Cache/CacheManager.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Capture/CaptureMetadata.h"
#include "Overlay/OverlayWindow.h"
#include "support/FullDisk.h"
#include "support/ScriptedAlert.h"
#include "support/RecordingNotifications.h"
#include "App/UserNotices.h"
#include "Platform/SoundPlayer.h"
#include "support/TestEnvironment.h"
#include "support/RecordingSoundPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTextLayout>
#include <QThread>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class AppDelegateCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SoundPlayer::setShared(&sounds);
        CacheManager::shared().clearAll();
        delegate.requestCacheKey();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return delegate.hasCacheKey(); }, 20s));
    }
    void TearDown() override
    {
        for (OverlayWindow* overlay : delegate.registeredOverlays())
            overlay->close();
        CacheManager::shared().clearAll();
        SoundPlayer::setShared(nullptr);
    }

    OverlayWindow* pin(int seed = 0)
    {
        auto* overlay = new OverlayWindow(TestEnvironment::patternImage(64, 40, seed), CaptureMetadata(GlobalRect(100, 100, 64, 40), 1));
        overlay->setAttribute(Qt::WA_DeleteOnClose);
        overlay->setOverlayDelegate(&delegate);
        overlay->show();
        delegate.registerOverlay(overlay);
        return overlay;
    }
    bool isOpen(const QUuid& id) const { return delegate.activeOverlays().value(id) != nullptr; }

    ScriptedAlert alerts;
    RecordingSoundPlayer sounds;
    AppDelegate delegate;
};

// The line of each letter of `text` laid out `width` wide in `font`, as a
// label wraps its words.
QList<int> lineOfEachLetter(QString text, const QFont& font, int width)
{
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<int> lines(text.size(), -1);
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        for (int at = line.textStart(); at < line.textStart() + line.textLength(); ++at)
            lines[at] = line.lineNumber();
    }
    layout.endLayout();
    return lines;
}

}  // namespace

// A capture whose cache write failed (read-only folder, full disk) opens
// again, and a notice gives the reason without an alert, which would take the
// keys the user types into a note. Captures closed by one command are told
// once; a later close that fails is told again.
TEST_F(AppDelegateCacheTest, AFailedCacheWriteBringsTheCaptureBackAndSaysWhy)
{
    RecordingNotifications service;
    delegate.setNotices(std::make_unique<UserNotices>(service, UserNotices::Fallback()));
    FullDisk disk(1024, CacheManager::shared().cacheURL());  // a small disk of its own, under the program's cache
    ASSERT_TRUE(disk.mounted());
    ASSERT_TRUE(disk.fill());
    OverlayWindow* overlay = pin(3);
    const QUuid id = overlay->metadata().id;
    delegate.cacheAndCloseOverlay(overlay);
    EXPECT_FALSE(isOpen(id));

    ASSERT_TRUE(TestEnvironment::waitFor([&] { return isOpen(id) && service.posted.size() == 1; }, 10s));
    // The same pixels; an opaque capture is kept without its alpha byte.
    EXPECT_EQ(delegate.activeOverlays().value(id)->capturedImage().convertToFormat(QImage::Format_ARGB32),
              TestEnvironment::patternImage(64, 40, 3));
    EXPECT_EQ(service.posted.last().title, QStringLiteral("A closed Pelloquin could not be kept"));
    EXPECT_TRUE(service.posted.last().body.contains(QStringLiteral("No space left on device"))) << service.posted.last().body.toStdString();
    EXPECT_EQ(alerts.count(), 0) << "an alert took the keyboard";

    // Two captures closed by one command, both failing: one notice.
    pin(4);
    delegate.closeAllScreenshots();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return delegate.registeredOverlays().size() == 2; }, 10s));
    EXPECT_FALSE(TestEnvironment::waitFor([&] { return service.posted.size() > 2; }, std::chrono::milliseconds(500)));
    EXPECT_EQ(service.posted.size(), 2);
    EXPECT_EQ(alerts.count(), 0);
}

// A capture whose write failed counts as not kept, so the end names it as
// lost, also when its closed window goes only after the failure, as on a
// busy machine: the failure is waited for here before the GUI thread runs
// again, and the closed window goes before the capture opens again.
TEST_F(AppDelegateCacheTest, ACaptureWhoseWriteFailedStaysNotKeptWhenItsClosedWindowGoesLater)
{
    FullDisk disk(1024, CacheManager::shared().cacheURL());
    ASSERT_TRUE(disk.mounted());
    ASSERT_TRUE(disk.fill());
    OverlayWindow* overlay = pin(6);
    const QUuid id = overlay->metadata().id;
    delegate.cacheAndCloseOverlay(overlay);
    const auto noted = [&] { return delegate.capturesNotKept().contains(id); };
    QElapsedTimer waited;
    waited.start();
    while (!noted() && waited.elapsed() < 10000)
        QThread::msleep(10);  // the cache's thread notes it; this one runs nothing meanwhile
    ASSERT_TRUE(noted()) << "the failed write was not noted";

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return isOpen(id); }, 10s));
    EXPECT_TRUE(noted()) << "the capture open again no longer counts as not kept";
}

// The disk is read off the GUI thread: Restore All returns before the
// captures are read back, and their windows open when the read has finished.
// The capture closed last, which the cache still holds in memory, opens at
// once: its restore opens no file, and waits for no turn of the thread pool.
TEST_F(AppDelegateCacheTest, RestoringReadsTheDiskOffTheGuiThreadAndTheLastClosedAtOnce)
{
    OverlayWindow* overlay = pin(5);
    const QUuid id = overlay->metadata().id;
    delegate.cacheAndCloseOverlay(overlay);
    CacheManager::shared().waitForPendingWrites();

    const struct {
        void (AppDelegate::*restore)();
        bool atOnce;
    } cases[] = {{&AppDelegate::restoreLastClosed, true}, {&AppDelegate::restoreAllCached, false}};
    for (const auto& [restore, atOnce] : cases) {
        (delegate.*restore)();
        EXPECT_EQ(isOpen(id), atOnce) << (atOnce ? "the capture closed last waited for a read" : "read on the GUI thread");
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return isOpen(id); }, 10s));
        EXPECT_EQ(delegate.activeOverlays().value(id)->capturedImage().convertToFormat(QImage::Format_ARGB32),
                  TestEnvironment::patternImage(64, 40, 5));
        delegate.cacheAndCloseOverlay(delegate.activeOverlays().value(id));
        CacheManager::shared().waitForPendingWrites();
    }
}

// Restore Last or Restore All pressed just after a start, while the keyring
// is still handing over the key (nothing on disk opens without it), waits
// for the key and then opens the capture.
TEST_F(AppDelegateCacheTest, ARestoreAskedForBeforeTheKeyCameWaitsForIt)
{
    OverlayWindow* overlay = pin(7);
    const QUuid id = overlay->metadata().id;
    delegate.cacheAndCloseOverlay(overlay);
    CacheManager::shared().waitForPendingWrites();

    for (auto restore : {&AppDelegate::restoreLastClosed, &AppDelegate::restoreAllCached}) {
        AppDelegate started;  // a program just started: its key is on its way
        started.requestCacheKey();
        ASSERT_FALSE(started.hasCacheKey());
        (started.*restore)();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return started.activeOverlays().value(id) != nullptr; }, 10s))
            << "the restore did not wait for the key";
        EXPECT_TRUE(started.hasCacheKey());
        started.cacheAndCloseOverlay(started.activeOverlays().value(id));
        CacheManager::shared().waitForPendingWrites();
    }
}

// Clearing the cache when something could not be deleted tells the user
// what stayed, never "Cache cleared", and no success sound plays.
TEST_F(AppDelegateCacheTest, ClearingTheCacheSaysWhatCouldNotBeDeleted)
{
    FullDisk disk(1024, CacheManager::shared().cacheURL());
    ASSERT_TRUE(disk.mounted());
    OverlayWindow* overlay = pin(1);
    const QString stuck = overlay->metadata().id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
    delegate.cacheAndCloseOverlay(overlay);
    CacheManager::shared().waitForPendingWrites();
    ASSERT_TRUE(disk.makeReadOnly());

    alerts.answer(0);  // clear
    delegate.confirmClearCache();
    ASSERT_EQ(alerts.count(), 2);
    EXPECT_TRUE(alerts.last().informativeText.contains(stuck)) << alerts.last().informativeText.toStdString();
    EXPECT_FALSE(sounds.played.contains(QStringLiteral("Funk")));

    ASSERT_TRUE(disk.makeWritable());
    alerts.answer(0);
    delegate.confirmClearCache();
    EXPECT_EQ(alerts.count(), 3);
    EXPECT_TRUE(sounds.played.contains(QStringLiteral("Funk")));
}

// A restore that meets damaged records names where each is kept: joined as
// the language joins a list ("、" in Japanese and Chinese), each path whole
// on one line where a line holds it, and never parted from its leading "/"
// where it must break.
TEST_F(AppDelegateCacheTest, TheNoticeOfDamagedRecordsJoinsThemAsTheLanguageDoesAndBreaksNoPath)
{
    const struct {
        const char* code;
        const char* separator;
    } languages[] = {{"ja", "、"}, {"zh-Hans", "、"}, {"en", ", "}};
    const QString cache = CacheManager::shared().cacheURL();
    for (const auto& language : languages) {
        SCOPED_TRACE(language.code);
        LanguageManager::shared().setLanguage(QString::fromLatin1(language.code));
        RecordingNotifications service;
        delegate.setNotices(std::make_unique<UserNotices>(service, UserNotices::Fallback()));
        // Two closed captures whose records are cut short.
        QStringList ids;
        for (int seed : {1, 2}) {
            OverlayWindow* overlay = pin(seed);
            ids << overlay->metadata().id.toString(QUuid::WithoutBraces).toUpper();
            delegate.cacheAndCloseOverlay(overlay);
        }
        CacheManager::shared().waitForPendingWrites();
        for (const QString& id : ids) {
            QFile record(cache + u'/' + id + QStringLiteral(".json"));
            ASSERT_TRUE(record.open(QIODevice::WriteOnly | QIODevice::Truncate));
            record.write("\x01\x02\x03");
        }
        delegate.restoreAllCached();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return !service.posted.isEmpty(); }, 10s)) << "no notice";
        const QString body = service.posted.last().body;
        QStringList kept;
        for (const QString& id : ids)
            for (const QString& name : QDir(cache).entryList({id + QStringLiteral(".json.damaged-*")}, QDir::Files))
                kept << cache + u'/' + name;
        ASSERT_EQ(kept.size(), 2);

        // The text as read: without the marks that only steer where lines
        // break and which way they run, each letter's place in the text.
        QString read;
        QList<int> placeOf;
        for (int at = 0; at < body.size(); ++at)
            if (body.at(at).category() != QChar::Other_Format) {
                read += body.at(at);
                placeOf << at;
            }
        const QString separator = QString::fromUtf8(language.separator);
        EXPECT_TRUE(read.contains(kept[0] + separator + kept[1]) || read.contains(kept[1] + separator + kept[0]))
            << read.toStdString();

        const QFont font = QGuiApplication::font();
        const QFontMetrics metrics(font);
        for (const QString& path : kept) {
            const qsizetype start = read.indexOf(path);
            ASSERT_GE(start, 0);
            const int first = placeOf[start];
            const int second = placeOf[start + 1];
            const int last = placeOf[start + path.size() - 1];
            const int pathWidth = metrics.horizontalAdvance(path);
            // Lines just wide enough for the path, and lines too narrow for it.
            for (const int width : {pathWidth + 2, pathWidth + pathWidth / 3, pathWidth * 2 / 3}) {
                const QList<int> lines = lineOfEachLetter(body, font, width);
                if (width > pathWidth)
                    EXPECT_EQ(lines[first], lines[last]) << "at " << width << " px the path is broken: " << path.toStdString();
                EXPECT_EQ(lines[first], lines[second]) << "at " << width << " px a line ends with its leading slash";
            }
        }
        for (OverlayWindow* overlay : delegate.registeredOverlays())
            overlay->close();
        for (const QString& path : kept)
            QFile::remove(path);
    }
    LanguageManager::shared().setLanguage(QStringLiteral("en"));
}
