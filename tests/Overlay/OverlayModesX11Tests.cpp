// The capture's modes on a real desktop, with xdotool as the user's hand:
// ghost mode lets clicks through to the window below, the lock refuses a
// closing click, lock to display keeps a capture on its own workspace, a
// selection crop keeps the strokes in place, and smart restore follows the
// window manager's active application.
#include "Annotation/AnnotationLayer.h"
#include "Annotation/ToolManager.h"
#include "Capture/CaptureMetadata.h"
#include "Core/AppNotifications.h"
#include "Core/AppSettings.h"
#include "Overlay/CropHandle.h"
#include "Overlay/OverlayContentView.h"
#include "Overlay/OverlayWindow.h"
#include "Overlay/OverlayWindowDelegate.h"
#include "Platform/Desktop.h"
#include "Utilities/SmartRestoreManager.h"
#include "support/CountingOverlayOwner.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <QUuid>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

bool run(const QString& program, const QStringList& arguments)
{
    bool ok = false;
    TestEnvironment::runProgram(program, arguments, &ok);
    return ok;
}

bool moveTo(QPoint p)
{
    return run("xdotool", {"mousemove", QString::number(p.x()), QString::number(p.y())});
}

// Clicks at `p` once the pointer is seen over `target`, so the click cannot
// land while the window manager is still placing a window.
bool clickOver(QWidget& target, QPoint p)
{
    return moveTo(p) && TestEnvironment::waitFor([&] { return target.underMouse(); }) && run("xdotool", {"click", "1"});
}

bool exposed(QWidget& widget)
{
    return TestEnvironment::waitFor([&] { return widget.windowHandle() && widget.windowHandle()->isExposed(); });
}

bool isViewable(WId window)
{
    return TestEnvironment::runProgram("xwininfo", {"-id", QString::number(window)}).contains("IsViewable");
}

// A window of another program, found by a name of its own.
struct ForeignWindow {
    ForeignWindow(const QString& program, const QStringList& arguments, const QString& searchFlag, const QString& name)
    {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(program, arguments);
        TestEnvironment::waitFor([&] {
            id = TestEnvironment::runProgram("xdotool", {"search", "--onlyvisible", searchFlag, name}).trimmed();
            return !id.isEmpty() && !id.contains('\n');
        });
    }
    ~ForeignWindow()
    {
        process.kill();
        process.waitForFinished();
    }
    bool activate() const { return run("xdotool", {"windowactivate", "--sync", QString::fromLatin1(id)}); }
    QProcess process;
    QByteArray id;
};

// Switches the workspace and waits until the window manager is on it.
bool switchToDesktop(int desktop)
{
    return run("xdotool", {"set_desktop", QString::number(desktop)}) && TestEnvironment::waitFor([&] {
        return TestEnvironment::runProgram("xprop", {"-root", "_NET_CURRENT_DESKTOP"})
            .contains("= " + QByteArray::number(desktop));
    });
}

QString uniqueName()
{
    return "w" + QUuid::createUuid().toString(QUuid::Id128);
}

class OverlayModesX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestEnvironment::hasX11Display());
        ToolManager::shared().setCurrentTool(std::nullopt);
        AppSettings::shared().setCloseClickBehavior(QStringLiteral("single"));
    }

    // A scale-1 capture of `pixels` with its lower-left corner at `origin` (global, y up).
    OverlayWindow& pin(QSize pixels, GlobalPoint origin)
    {
        CaptureMetadata record(GlobalRect(origin.x, origin.y, pixels.width(), pixels.height()),
                               0);
        overlay = std::make_unique<OverlayWindow>(TestEnvironment::patternImage(pixels.width(), pixels.height()), record);
        overlay->setOverlayDelegate(&owner);
        overlay->show();
        const QRect expected = Desktop::shared().toQt(overlay->frame()).toRect();
        EXPECT_TRUE(TestEnvironment::waitFor([&] {
            return overlay->windowHandle() && overlay->windowHandle()->isExposed() && overlay->geometry() == expected;
        })) << "at " << overlay->geometry().x() << "," << overlay->geometry().y() << " " << overlay->width() << "x"
            << overlay->height() << ", expected " << expected.x() << "," << expected.y();
        return *overlay;
    }
    QPoint globalOf(QPointF viewPoint) const
    {
        OverlayContentView& view = *overlay->overlayView();
        return view.mapToGlobal(view.toWidgetPoint(viewPoint)).toPoint();
    }

    CountingOverlayOwner owner;
    std::unique_ptr<OverlayWindow> overlay;
};

}  // namespace

TEST_F(OverlayModesX11Test, GhostModeLetsARealClickReachTheWindowBelow)
{
    PressCounter below;
    below.setGeometry(100, 100, 700, 500);
    below.show();
    ASSERT_TRUE(exposed(below));
    OverlayWindow& window = pin({300, 200}, Desktop::shared().fromQt(QPointF(250, 450)));
    const QPoint centre = globalOf({150, 100});
    ASSERT_TRUE(below.geometry().contains(centre));

    window.setGhostMode(true);
    ASSERT_TRUE(clickOver(below, centre));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return below.presses == 1; }));
    EXPECT_EQ(owner.closes, 0);
    EXPECT_TRUE(window.isVisible());

    window.setGhostMode(false);
    ASSERT_TRUE(moveTo(centre + QPoint(20, 20)));
    ASSERT_TRUE(clickOver(*window.overlayView(), centre));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return owner.closes == 1; }));
    EXPECT_EQ(below.presses, 1);
}

TEST_F(OverlayModesX11Test, LockedCaptureRefusesAClosingClickButStillMoves)
{
    OverlayWindow& window = pin({300, 200}, Desktop::shared().fromQt(QPointF(400, 500)));
    window.setLocked(true);
    ASSERT_TRUE(clickOver(*window.overlayView(), globalOf({150, 100})));
    // The refused click shows the yellow flash; only then is it certain the click arrived.
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        for (const auto& layer : window.overlayView()->layer().sublayers())
            if (layer->name() == "LockedFeedback")
                return true;
        return false;
    }));
    EXPECT_EQ(owner.closes, 0);

    // The lock guards against closing, not moving: a drag still moves it.
    const GlobalRect before = window.frame();
    const QPoint grip = globalOf({150, 100});
    ASSERT_TRUE(run("xdotool", {"mousemove", QString::number(grip.x()), QString::number(grip.y()), "mousedown", "1"}));
    for (int step = 1; step <= 4; ++step)
        ASSERT_TRUE(moveTo(grip + QPoint(15 * step, 10 * step)));
    ASSERT_TRUE(run("xdotool", {"mouseup", "1"}));
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        return window.frame().origin() == GlobalPoint(before.x + 60, before.y - 40);
    }));
    EXPECT_EQ(owner.closes, 0);

    window.setLocked(false);
    // Far from the first click, so the two never make a double click.
    ASSERT_TRUE(clickOver(*window.overlayView(), globalOf({30, 30})));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return owner.closes == 1; }));
}

TEST_F(OverlayModesX11Test, LockToDisplayKeepsTheCaptureOnItsWorkspace)
{
    ASSERT_TRUE(run("xdotool", {"set_num_desktops", "2"}));
    ASSERT_TRUE(switchToDesktop(0));
    // A new capture is on every workspace.
    OverlayWindow& window = pin({300, 200}, Desktop::shared().fromQt(QPointF(400, 300)));
    const auto desktopOf = [&] {
        return TestEnvironment::runProgram("xprop", {"-id", QString::number(window.winId()), "_NET_WM_DESKTOP"});
    };
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return desktopOf().contains("= 4294967295"); })) << desktopOf().toStdString();

    ASSERT_TRUE(switchToDesktop(1));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return isViewable(window.winId()); }));  // follows the user
    ASSERT_TRUE(switchToDesktop(0));

    window.setLockToDisplay(true);
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return desktopOf().contains("= 0"); }));
    ASSERT_TRUE(switchToDesktop(1));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !isViewable(window.winId()); }));  // stays behind
    ASSERT_TRUE(switchToDesktop(0));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return isViewable(window.winId()); }));
}

TEST_F(OverlayModesX11Test, DraggedSelectionCropKeepsTheStrokesInPlace)
{
    OverlayWindow& window = pin({600, 400}, Desktop::shared().fromQt(QPointF(300, 600)));
    // A red dot at pixel (300, 200) of the capture, top-left based.
    const QPointF at(300.0 / 600, 1 - 200.0 / 400);
    window.addStroke(Stroke::line(ToolType::pen, {at, at + QPointF(0.001, 0)},
                                  CodableColor::fromHex(QStringLiteral("#FF0000")), 12, 1));
    window.startCropMode();

    // Drag from view point (200, 100) to (500, 350): pixels 200..500 x 50..300.
    const QPoint from = globalOf({200, 100});
    const QPoint to = globalOf({500, 350});
    ASSERT_TRUE(run("xdotool", {"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"}));
    ASSERT_TRUE(run("xdotool", {"mousemove", QString::number((from.x() + to.x()) / 2),
                                QString::number((from.y() + to.y()) / 2)}));
    ASSERT_TRUE(run("xdotool", {"mousemove", QString::number(to.x()), QString::number(to.y()), "mouseup", "1"}));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !window.isCropMode(); }));

    ASSERT_EQ(window.capturedImage().size(), QSize(300, 250));
    EXPECT_EQ(window.frame().size(), GlobalSize(300, 250));
    window.updateMetadataAnnotations();
    const QImage flat = window.renderFlattenedImage();
    const QColor dot = flat.pixelColor(100, 150);  // (300, 200) - (200, 50)
    EXPECT_GT(dot.red(), 200);
    EXPECT_LT(dot.green(), 60);
}

TEST_F(OverlayModesX11Test, DraggingAnEdgeHandleTrimsThatSideAndAClickOutsideEndsCropMode)
{
    OverlayWindow& window = pin({600, 400}, Desktop::shared().fromQt(QPointF(300, 600)));
    const QImage whole = window.capturedImage();
    const GlobalRect before = window.frame();
    window.startCropMode();
    CropHandle* right = nullptr;
    for (CropHandle* handle : window.cropHandles())
        if (handle->edge() == CropEdge::right)
            right = handle;
    ASSERT_NE(right, nullptr);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return right->isVisible(); }));

    // Press on the bar, pull it 100 points to the left and let go.
    const QPoint grip = right->mapToGlobal(right->rect().center());
    ASSERT_TRUE(moveTo(grip));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return right->underMouse(); }));
    ASSERT_TRUE(run("xdotool", {"mousedown", "1"}));
    for (int step = 1; step <= 4; ++step)
        ASSERT_TRUE(moveTo(grip - QPoint(25 * step, 0)));
    ASSERT_TRUE(run("xdotool", {"mouseup", "1"}));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.capturedImage().width() == 500; }))
        << window.capturedImage().width();
    // The same pixels, whichever form each is kept in.
    EXPECT_EQ(window.capturedImage().convertToFormat(QImage::Format_RGB32),
              whole.copy(0, 0, 500, 400).convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(window.frame(), GlobalRect(before.x, before.y, 500, 400));
    EXPECT_TRUE(window.isCropMode());

    // A click on another window of ours leaves crop mode on. The next press
    // on the capture is the barrier: presses arrive in order, so a wrong end
    // of crop mode would come before it.
    PressCounter ours;
    ours.setGeometry(1200, 700, 200, 150);
    ours.show();
    ASSERT_TRUE(exposed(ours));
    ASSERT_TRUE(clickOver(ours, {1300, 775}));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return ours.presses == 1; }));
    EXPECT_TRUE(window.isCropMode());
    EXPECT_TRUE(right->isVisible());

    // A click on the bare desktop ends crop mode; the trim stays.
    ASSERT_TRUE(run("xdotool", {"mousemove", "--sync", "60", "1000", "click", "1"}));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !window.isCropMode(); })) << "a click on the desktop";
    EXPECT_FALSE(right->isVisible());
    EXPECT_EQ(window.capturedImage().size(), QSize(500, 400));

    // So does a click into the program already in front, which no activation reports.
    const QString name = uniqueName();
    ForeignWindow message("xmessage", {"-name", name, "-geometry", "+1300+50", "elsewhere"}, "--classname", name);
    ASSERT_TRUE(message.activate());
    window.startCropMode();  // builds the handles afresh
    const auto anyHandleShown = [&] {
        const QList<CropHandle*>& handles = window.cropHandles();
        return std::any_of(handles.begin(), handles.end(), [](CropHandle* handle) { return handle->isVisible(); });
    };
    ASSERT_TRUE(TestEnvironment::waitFor(anyHandleShown));
    const QByteArray geometry = TestEnvironment::runProgram("xdotool", {"getwindowgeometry", "--shell", QString::fromLatin1(message.id)});
    const auto value = [&](const char* key) {
        for (const QByteArray& line : geometry.split('\n'))
            if (line.startsWith(key))
                return line.mid(int(qstrlen(key))).toInt();
        return 0;
    };
    ASSERT_TRUE(run("xdotool", {"mousemove", "--sync", QString::number(value("X=") + 10), QString::number(value("Y=") + 10),
                                "click", "1"}));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !window.isCropMode(); })) << "a click in the program in front";
    EXPECT_FALSE(anyHandleShown());
}

TEST_F(OverlayModesX11Test, SmartRestoreFollowsTheActivatedApplication)
{
    // Each program gets an application name of its own, so no activation an
    // earlier test left behind can pass for one of these.
    const QString pinnedApp = uniqueName();
    const QString otherApp = uniqueName();
    const QString messageName = uniqueName();
    ForeignWindow message("xmessage", {"-name", messageName, "-geometry", "+50+50", "pinned"}, "--classname",
                          messageName);
    ASSERT_FALSE(message.id.isEmpty());
    ASSERT_TRUE(run("xdotool", {"set_window", "--class", pinnedApp, QString::fromLatin1(message.id)}));
    const QString evName = uniqueName();
    ForeignWindow other("xev", {"-name", evName, "-geometry", "200x200+1200+50"}, "--name", evName);
    ASSERT_FALSE(other.id.isEmpty());
    ASSERT_TRUE(run("xdotool", {"set_window", "--class", otherApp, QString::fromLatin1(other.id)}));

    OverlayWindow& window = pin({300, 200}, Desktop::shared().fromQt(QPointF(600, 500)));
    SmartRestoreManager& manager = SmartRestoreManager::shared();
    manager.setEnabled(true);
    QStringList checks;  // the applications each visibility check was made for
    QObject::connect(&AppNotifications::shared(), &AppNotifications::smartRestoreCheckVisibility, &window,
                     [&](const QString& activeBundleID) { checks << activeBundleID; });
    // An activation is seen by its effect on the active-window property, read
    // when the event arrives: wait until this one has been seen before the
    // next, or the two would read as one.
    ASSERT_TRUE(message.activate());
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return checks.contains(pinnedApp); }));
    manager.pinOverlay(window.metadata().id, pinnedApp);
    EXPECT_TRUE(window.isVisible());

    ASSERT_TRUE(other.activate());
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !window.isVisible(); }));
    const QRect place = window.geometry();
    ASSERT_TRUE(message.activate());
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return window.isVisible(); }));
    EXPECT_TRUE(exposed(window));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return window.geometry() == place; }));

    manager.clearPins(window.metadata().id);
    manager.setEnabled(false);
}
