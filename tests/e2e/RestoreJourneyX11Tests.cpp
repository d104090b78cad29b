// A closed capture survives the program's end: after a restart the tray
// brings it back, pixel for pixel, from the encrypted cache whose key the
// desktop's keyring keeps, its image decoded ahead after the start.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace Journey;

namespace {
class RestoreJourney : public JourneyTest {
protected:
    // Starts the program over `pattern` shown by `wallpaper`, pins `area`
    // of it, hides the wallpaper and closes the pin into the cache.
    void startAndCloseAPinIntoTheCache(PictureWindow& wallpaper, const QImage& pattern, const QRect& area)
    {
        ASSERT_TRUE(wallpaper.showAndWait());
        startReadyProgram();
        ASSERT_TRUE(pin(area));
        wallpaper.hide();
        ASSERT_TRUE(waitForPixels(area, pattern, wallpaper.pos()));
        ASSERT_TRUE(pressCapture(area));
        ASSERT_TRUE(pressKeys(QStringLiteral("super+w")));
        ASSERT_TRUE(waitForLog(QStringLiteral("Cached screenshot: "))) << "the closed capture was not cached";
    }
};

// A compositor shows a window only in its own next frame, whatever the
// window holds at its map.
bool compositorRuns()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const QByteArray name = "_NET_WM_CM_S0";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr), &std::free);
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        atom ? xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr) : nullptr, &std::free);
    const bool runs = owner && owner->owner != XCB_NONE;
    xcb_disconnect(c);
    return runs;
}

// What the screen showed over `area` the moment a window covering it was
// mapped: from a connection of its own, on a thread of its own, the screen
// is read as soon as the X server reports the map, before the mapped
// window's owner has even heard of it. A window that is blank until its
// first paint is caught blank.
class FirstFrameWatch {
public:
    explicit FirstFrameWatch(const QRect& area)
        : area_(area)
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &events);
        xcb_flush(connection_);
        thread_ = std::thread([this] { watch(); });
    }
    ~FirstFrameWatch()
    {
        stop_ = true;
        if (thread_.joinable()) {
            // Wakes the watch's wait with an event of its own.
            xcb_connection_t* waker = xcb_connect(nullptr, nullptr);
            xcb_window_t window = xcb_generate_id(waker);
            xcb_create_window(waker, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                              XCB_COPY_FROM_PARENT, 0, nullptr);
            xcb_map_window(waker, window);
            xcb_destroy_window(waker, window);
            xcb_flush(waker);
            thread_.join();
            xcb_disconnect(waker);
        }
        xcb_disconnect(connection_);
    }
    // The area as the screen showed it at that first map; null until then.
    QImage firstFrame(std::chrono::milliseconds timeout = 10s)
    {
        TestEnvironment::waitFor([&] { return seen_.load(); }, timeout);
        return seen_ ? frame_ : QImage();
    }

private:
    void watch()
    {
        while (!stop_) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_wait_for_event(connection_), &std::free);
            if (!event)
                return;
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY || seen_)
                continue;
            const auto* mapped = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
                xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, mapped->window), nullptr), &std::free);
            if (!geometry || !QRect(geometry->x, geometry->y, geometry->width, geometry->height).contains(area_))
                continue;
            std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
                xcb_get_image_reply(connection_,
                                    xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(area_.x()),
                                                  int16_t(area_.y()), uint16_t(area_.width()),
                                                  uint16_t(area_.height()), ~0u),
                                    nullptr),
                &std::free);
            if (!image)
                continue;
            // Where the area lies on the screen, the rest black.
            QImage screen(area_.right() + 1, area_.bottom() + 1, QImage::Format_RGB32);
            screen.fill(Qt::black);
            const QImage part(xcb_get_image_data(image.get()), area_.width(), area_.height(), area_.width() * 4,
                              QImage::Format_RGB32);
            for (int y = 0; y < area_.height(); ++y)
                std::memcpy(screen.scanLine(area_.top() + y) + area_.left() * 4, part.constScanLine(y),
                            std::size_t(area_.width()) * 4);
            frame_ = screen;
            seen_ = true;
        }
    }

    QRect area_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> seen_{false};
    QImage frame_;
};

}  // namespace

TEST_F(RestoreJourney, AClosedCaptureComesBackAfterARestart)
{
    writePreferences(setUpDone());
    const QImage pattern = TestEnvironment::patternImage(400, 300, 12);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    ASSERT_TRUE(wallpaper.showAndWait());
    startReadyProgram();
    ASSERT_TRUE(startCaptureByHotkey());
    const QRect area(340, 280, 220, 160);
    ASSERT_TRUE(dragAndPin(area));
    wallpaper.hide();
    ASSERT_TRUE(waitForPixels(area, pattern, wallpaper.pos()));

    QString why;
    ASSERT_TRUE(chooseFromCaptureMenu(area, QStringLiteral("Close"), &why)) << why.toStdString();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return windowCovering(area).isEmpty(); })) << "Close left the capture up";
    ASSERT_TRUE(waitForLog(QStringLiteral("Cached screenshot: "))) << "the closed capture was not cached";
    stopProgram();

    startReadyProgram();
    // Its image is decoded ahead after the start, and nothing more.
    ASSERT_TRUE(waitForLog(QStringLiteral("Read ahead cached capture "))) << logText().toStdString();
    EXPECT_TRUE(windowCovering(area).isEmpty()) << "a closed capture came back by itself";
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("Restore Last Closed"), &why)) << why.toStdString();
    ASSERT_TRUE(waitForLog(QStringLiteral("Restored screenshot: "))) << "nothing was restored";
    EXPECT_TRUE(waitForPixels(area, pattern, wallpaper.pos())) << "the restored capture differs from the closed one";
    screenshot(QStringLiteral("restored"));
    EXPECT_EQ(logCount(QStringLiteral("Failed to")), 0) << logText().toStdString();
}

// Without a compositor, where the screen shows what a window holds the
// moment it is mapped: a restored capture shows its pixels from its very
// first frame, as a new capture does (the screen grab's pixels are already there): never a blank
// window, or what lay under it, until its own first paint comes. Within the
// run that took it (its picture still a part of the screen grab's), after a
// restart (its image read back from the disk, the first capture window of
// the run) and again from memory in the same run.
TEST_F(RestoreJourney, ARestoredCaptureShowsItsPixelsTheMomentItIsMapped)
{
    if (compositorRuns())
        GTEST_SKIP() << "under a compositor the screen shows a window only in the compositor's next frame";
    writePreferences(setUpDone());
    const QImage pattern = TestEnvironment::patternImage(400, 300, 7);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    const QRect area(340, 280, 220, 160);
    ASSERT_NO_FATAL_FAILURE(startAndCloseAPinIntoTheCache(wallpaper, pattern, area));

    const auto restoreAndClose = [&](const char* when) {
        SCOPED_TRACE(when);
        const int restored = logCount(QStringLiteral("Restored screenshot: "));
        const int cached = logCount(QStringLiteral("Cached screenshot: "));
        FirstFrameWatch watch(area);
        ASSERT_TRUE(pressKeys(QStringLiteral("super+z")));
        const QImage first = watch.firstFrame();
        ASSERT_FALSE(first.isNull()) << "no window came over the capture's place";
        ASSERT_TRUE(waitForLog(QStringLiteral("Restored screenshot: "), restored + 1));
        EXPECT_TRUE(waitForPixels(area, pattern, wallpaper.pos()));
        // Where the server takes the window's own first paint quickly (over
        // its socket, without shared memory), that paint, edge line and all,
        // may be on the screen by the time the map is reported: the first
        // frame is the picture as it is, or the window as it paints itself.
        const QImage painted = grabScreen();
        const int asPicture = mismatches(first, area, pattern, wallpaper.pos(), pinnedCorner);
        const int asPainted = mismatches(first, area, painted, QPoint(0, 0), pinnedCorner);
        EXPECT_TRUE(asPicture == 0 || asPainted == 0)
            << "the restored window was first shown without its pixels: " << asPicture << " pixels differ from the picture, "
            << asPainted << " from the window as it paints itself";
        QString why;
        ASSERT_TRUE(chooseFromCaptureMenu(area, QStringLiteral("Close"), &why)) << why.toStdString();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return windowCovering(area).isEmpty(); })) << "Close left the capture up";
        ASSERT_TRUE(waitForLog(QStringLiteral("Cached screenshot: "), cached + 1)) << "the closed capture was not cached";
    };
    ASSERT_NO_FATAL_FAILURE(restoreAndClose("within the run that took it"));
    stopProgram();
    startReadyProgram();
    ASSERT_TRUE(waitForLog(QStringLiteral("Read ahead cached capture ")));
    ASSERT_NO_FATAL_FAILURE(restoreAndClose("after a restart"));
    ASSERT_NO_FATAL_FAILURE(restoreAndClose("from memory in the same run"));
}

// The first selection is prepared once the newest capture has been read
// ahead and the program has rested a moment; a read-ahead that hangs (a
// disk that stops answering) holds the preparation back a moment at most,
// and its end, come late, leaves the selection prepared once, not again.
// Here the newest capture's picture is a pipe that nobody writes to, so its
// reading waits until the journey lets it go.
TEST_F(RestoreJourney, AReadAheadThatHangsHoldsTheFirstSelectionsPreparationBackAMomentAtMost)
{
    writePreferences(setUpDone());
    const QImage pattern = TestEnvironment::patternImage(400, 300, 9);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    const QRect area(340, 280, 220, 160);
    ASSERT_NO_FATAL_FAILURE(startAndCloseAPinIntoTheCache(wallpaper, pattern, area));
    stopProgram();

    QDirIterator pictures(profilePath(), {QStringLiteral("*.png"), QStringLiteral("*.heic")}, QDir::Files | QDir::Hidden,
                          QDirIterator::Subdirectories);
    ASSERT_TRUE(pictures.hasNext()) << "no cached picture in the profile";
    const QString picture = pictures.next();
    ASSERT_FALSE(pictures.hasNext()) << "more than one cached picture";
    const QString kept = picture + QStringLiteral(".kept");
    const QString pipe = picture + QStringLiteral(".pipe");
    ASSERT_TRUE(QFile::rename(picture, kept));
    ASSERT_EQ(::mkfifo(QFile::encodeName(picture).constData(), 0600), 0);

    const int prepared = logCount(QStringLiteral("Preparing the first selection"));
    const int readAhead = logCount(QStringLiteral("Read ahead cached capture "));
    startReadyProgram();
    EXPECT_TRUE(waitForLog(QStringLiteral("Preparing the first selection"), prepared + 1, 10s))
        << "the first selection waits for a read-ahead that hangs";
    EXPECT_EQ(logCount(QStringLiteral("Read ahead cached capture ")), readAhead) << "the read-ahead was not held";

    // Let go: the picture back in its place, and the reader waiting at the
    // pipe given an end; it then reads the picture itself.
    ASSERT_EQ(::rename(QFile::encodeName(picture).constData(), QFile::encodeName(pipe).constData()), 0);
    ASSERT_TRUE(QFile::rename(kept, picture));
    QFile writer(pipe);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
    writer.close();
    EXPECT_TRUE(waitForLog(QStringLiteral("Read ahead cached capture "), readAhead + 1)) << logText().toStdString();
    // The read-ahead's end asks for the preparation a moment (a third of a
    // second) after it: that moment passes many times over in this wait.
    EXPECT_TRUE(TestEnvironment::staysFalseFor(
        [&] { return logCount(QStringLiteral("Preparing the first selection")) > prepared + 1; }, 5s))
        << "the first selection was prepared again once the read-ahead ended";
}
