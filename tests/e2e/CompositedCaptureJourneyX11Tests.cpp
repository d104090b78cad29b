// Under a compositor the grab waits for the compositor's frame without the
// selection's panels, and only for that one: a frame that repaints another
// window somewhere else on the screen (a clock, a video, a blinking cursor)
// comes and goes all the time and says nothing about the panels. And the
// small windows of the selection (its size label, which at the display's
// edge stands inside the selection) are gone from that frame too. Every
// capture is checked to the pixel through the clipboard.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"
#include "support/WindowMapWatch.h"
#include "support/XTools.h"

#include <QHash>
#include <QJsonObject>
#include <QPainter>
#include <QTimer>

#include <memory>
#include <utility>

using namespace Journey;
using XTools::DesktopProgram;

namespace {

// Another program's window that repaints itself many times a second.
class BlinkingWindow : public QWidget {
public:
    explicit BlinkingWindow(const QRect& frame) : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setGeometry(frame);
        connect(&timer_, &QTimer::timeout, this, [this] {
            ++frames_;
            update();
        });
        timer_.start(4);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), frames_ % 2 ? QColor(0xff, 0x40, 0x20) : QColor(0x20, 0x40, 0xff));
    }

private:
    QTimer timer_;
    int frames_ = 0;
};

// How the selection's windows of program `pid` left the screen, as the X
// server saw them: the small ones on the display (the size label, the
// border, the timer) shown while its panels (each covering the display)
// were up, and those of them still up when the first panel went. Windows
// off the screen (a backing store warmed up out of sight) are no part of it.
struct PanelsGoing {
    int smallShown = 0;
    QList<QRect> smallStillUp;
    bool panelWent = false;
};

PanelsGoing whenThePanelsWent(const QList<WindowMapWatch::Change>& changes, qint64 pid, const QRect& display)
{
    PanelsGoing going;
    QHash<quint32, QRect> up;
    const auto small = [&](const QRect& frame) { return frame != display && frame.intersects(display); };
    for (const WindowMapWatch::Change& change : changes) {
        if (change.mapped) {
            if (change.pid != pid)
                continue;
            up.insert(change.window, change.frame);
            if (small(change.frame))
                ++going.smallShown;
            continue;
        }
        if (up.take(change.window) != display)
            continue;
        going.panelWent = true;
        for (const QRect& other : std::as_const(up))
            if (small(other))
                going.smallStillUp << other;
        break;
    }
    return going;
}

class CompositedCaptureJourney : public JourneyTest {
protected:
    void startPicom()
    {
        bool walled = false;
        TestEnvironment::runProgram("hsetroot", {"-solid", "#3a6ea5"}, &walled);
        ASSERT_TRUE(walled) << "hsetroot could not set the wallpaper";
        picom_ = std::make_unique<DesktopProgram>(QStringLiteral("picom"),
                                                  QStringList{"--backend", "xrender", "--config", "/dev/null"});
        ASSERT_TRUE(picom_->started() && TestEnvironment::waitFor(XTools::compositorRunning, 20s))
            << "picom is not installed or did not take the screen";
    }

    // The program with nothing of its own or of the desktop's on the screen
    // but the selection: no main window, the desktop's notifications held back.
    void startQuietProgram()
    {
        QJsonObject preferences = setUpDone();
        preferences.insert("ShowInDock", false);
        writePreferences(preferences);
        bool paused = false;
        TestEnvironment::runProgram("dunstctl", {"set-paused", "true"}, &paused);
        ASSERT_TRUE(paused) << "the notification daemon could not be paused";
        startReadyProgram();
    }

    // Drags from `from` to `to` (the pointer's last pixel is left out), pins
    // the capture and copies it; the pixels of the selection `area` it holds
    // that differ from `source`, shown at the screen's top-left corner.
    int differingPixels(QPoint from, QPoint to, const QImage& source, const QString& step)
    {
        const QRect area = QRect(from, to).normalized().adjusted(0, 0, -1, -1);
        const int pinned = logCount(QStringLiteral("OverlayWindow presented"));
        if (!startCaptureByHotkey() || !drag(from, to, 6)
            || !waitForLog(QStringLiteral("OverlayWindow presented"), pinned + 1, 30s)) {
            ADD_FAILURE() << "nothing was pinned";
            return -1;
        }
        screenshot(step);
        // Captures of one size follow one another: the clipboard still holds
        // the last one's until this copy arrives.
        const QImage before = clipboardImage();
        QImage copied;
        pressKeys(QStringLiteral("super+shift+c"));
        if (!TestEnvironment::waitFor([&] { return (copied = clipboardImage()).size() == area.size() && copied != before; }, 20s)) {
            ADD_FAILURE() << "the capture did not reach the clipboard at its size";
            return -1;
        }
        pressKeys(QStringLiteral("super+w"));
        TestEnvironment::waitFor([&] { return windowCovering(area).isEmpty(); });
        return mismatches(copied, QRect(QPoint(0, 0), area.size()), source.copy(area), QPoint(0, 0));
    }

private:
    std::unique_ptr<DesktopProgram> picom_;
};

}  // namespace

// Each capture of several in a row, while another window blinks far from the
// selection, holds the pixels under the selection and none of its dimming.
TEST_F(CompositedCaptureJourney, AnotherWindowRepaintingElsewhereDoesNotHurryTheGrab)
{
    ASSERT_NO_FATAL_FAILURE(startPicom());
    const QImage source = TestEnvironment::patternImage(1920, 1080, 13);
    PictureWindow wallpaper(source, QPoint(0, 0));
    ASSERT_TRUE(wallpaper.showAndWait());
    ASSERT_NO_FATAL_FAILURE(startQuietProgram());
    BlinkingWindow blinking(QRect(60, 700, 160, 120));
    blinking.show();
    // A grab taken a frame early is a matter of timing: several rounds.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const QPoint from(700 + 30 * round, 250 + 20 * round);
        EXPECT_EQ(differingPixels(from, from + QPoint(420, 300), source, QStringLiteral("blinking-%1").arg(round)), 0)
            << "the capture holds pixels that were not under the selection";
    }
}

// At the display's edges and corners the size label stands inside the
// selection; it is no part of the capture, even on a busy machine. The grab
// waits for the compositor's frame without the panels, so the label and the
// other small windows leave the screen before the panels do: seen at the X
// server, that order holds whenever the compositor happens to paint.
TEST_F(CompositedCaptureJourney, TheSizeLabelIsNoPartOfACaptureAtTheDisplaysEdge)
{
    ASSERT_NO_FATAL_FAILURE(startPicom());
    const QImage source = TestEnvironment::patternImage(1920, 1080, 17);
    PictureWindow wallpaper(source, QPoint(0, 0));
    ASSERT_TRUE(wallpaper.showAndWait());
    ASSERT_NO_FATAL_FAILURE(startQuietProgram());
    const struct {
        const char* place;
        QPoint from, to;  // the pointer stops at 1919, 1079
    } drags[] = {
        {"bottom-right-corner", QPoint(1560, 840), QPoint(1919, 1079)},
        {"bottom-edge", QPoint(800, 860), QPoint(1200, 1079)},
        {"right-edge", QPoint(1540, 400), QPoint(1919, 700)},
    };
    // On a busy machine the compositor may paint between one of our windows
    // going and the next: four times round, every core busy.
    XTools::BusyCores load;
    for (int round = 0; round < 4; ++round)
        for (const auto& d : drags) {
            SCOPED_TRACE(QStringLiteral("%1, round %2").arg(QString::fromLatin1(d.place)).arg(round).toStdString());
            WindowMapWatch watch;
            ASSERT_TRUE(watch.ok()) << "the X server's reports of windows going could not be watched";
            EXPECT_EQ(differingPixels(d.from, d.to, source, QStringLiteral("%1-%2").arg(QString::fromLatin1(d.place)).arg(round)), 0)
                << "the capture holds pixels that were not under the selection";
            const PanelsGoing going = whenThePanelsWent(watch.changes(), pid(), source.rect());
            ASSERT_TRUE(going.panelWent) << "no panel of the selection was seen going";
            EXPECT_GT(going.smallShown, 0) << "no size label was seen";
            EXPECT_TRUE(going.smallStillUp.isEmpty())
                << going.smallStillUp.size() << " small window(s) still up when the panels went, the first at "
                << going.smallStillUp.value(0).x() << "," << going.smallStillUp.value(0).y();
        }
}
