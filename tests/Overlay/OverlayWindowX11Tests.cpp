// A pinned capture on a real X desktop, driven by xdotool as the user's hand.
#include "Annotation/AnnotationLayer.h"
#include "FakeToolState.h"
#include "Capture/CaptureMetadata.h"
#include "Core/AppSettings.h"
#include "Core/Logger.h"
#include "Overlay/OverlayContentView.h"
#include "Overlay/OverlayTextField.h"
#include "Overlay/OverlayWindow.h"
#include "Overlay/OverlayWindowDelegate.h"
#include "Platform/Desktop.h"
#include "support/CountingOverlayOwner.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include <xcb/xfixes.h>

#include <memory>

namespace {

void xdotool(const QStringList& arguments)
{
    ASSERT_TRUE(XTools::xdotool(arguments)) << arguments.join(' ').toStdString();
}

QString number(double value)
{
    return QString::number(qRound(value));
}

// Screen pixels of a rectangle in Qt's screen coordinates.
QImage grab(const QRect& rect)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The cursor the X server shows now, as XFixes reports it.
struct ShownCursor {
    QSize size;
    QPoint hotspot;
    QList<quint32> pixels;
    bool operator==(const ShownCursor&) const = default;
};

ShownCursor shownCursor()
{
    xcb_connection_t* c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    static const bool versioned = [c] {
        free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
        return true;
    }();
    Q_UNUSED(versioned);
    ShownCursor shown;
    if (xcb_xfixes_get_cursor_image_reply_t* reply =
            xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr)) {
        shown.size = QSize(reply->width, reply->height);
        shown.hotspot = QPoint(reply->xhot, reply->yhot);
        const quint32* data = xcb_xfixes_get_cursor_image_cursor_image(reply);
        shown.pixels = QList<quint32>(data, data + xcb_xfixes_get_cursor_image_cursor_image_length(reply));
        free(reply);
    }
    return shown;
}

class OverlayX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestEnvironment::hasX11Display());
        OverlayWindow::setToolState(&tools);
        AppSettings::shared().setCloseClickBehavior(QStringLiteral("single"));
    }
    void TearDown() override
    {
        overlay.reset();
        OverlayWindow::setToolState(nullptr);
    }

    // Pins a 300 x 200 pattern at global (400, 500) y up: Qt's (400, 380).
    OverlayWindow& pin()
    {
        image = TestEnvironment::patternImage(300, 200, 3);
        overlay = std::make_unique<OverlayWindow>(image, CaptureMetadata(GlobalRect(400, 500, 300, 200), 0));
        overlay->setOverlayDelegate(&owner);
        overlay->show();
        EXPECT_TRUE(TestEnvironment::waitFor([&] {
            return overlay->windowHandle() && overlay->windowHandle()->isExposed()
                && overlay->geometry() == QRect(400, 380, 300, 200);
        }));
        return *overlay;
    }
    // A screen point over the capture, from a point in its own widget pixels.
    QPoint at(int x, int y) const { return overlay->mapToGlobal(QPoint(x, y)); }
    void moveTo(QPoint p) { xdotool({"mousemove", number(p.x()), number(p.y())}); }
    void activate()
    {
        overlay->activateWindow();
        overlay->raise();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return overlay->isActiveWindow(); }));
    }

    QImage image;
    FakeToolState tools;
    CountingOverlayOwner owner;
    std::unique_ptr<OverlayWindow> overlay;
};

TEST_F(OverlayX11Test, ShowsTheCaptureUnchangedAtItsPlaceWithClearCorners)
{
    // A green window underneath: the cut-off corners must show it, not black.
    QWidget backdrop(nullptr, Qt::FramelessWindowHint);
    backdrop.setAutoFillBackground(true);
    QPalette palette = backdrop.palette();
    palette.setColor(QPalette::Window, QColor(0, 200, 0));
    backdrop.setPalette(palette);
    backdrop.setGeometry(350, 330, 400, 300);
    backdrop.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return backdrop.windowHandle()->isExposed(); }));

    pin();
    const QImage expected = image.convertToFormat(QImage::Format_RGB32).copy(8, 8, 284, 184);
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return grab(QRect(408, 388, 284, 184)) == expected; }));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return grab(QRect(400, 380, 1, 1)).pixelColor(0, 0) == QColor(0, 200, 0); }));
    // No compositor draws a shadow here: a thin dark line at the edge sets the
    // capture off from what lies behind it; the pixels inside it are the capture's.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QColor under = rgb.pixelColor(150, 0);
    const QColor edge = grab(QRect(550, 380, 1, 1)).pixelColor(0, 0);
    const double kept = 1 - 110 / 255.0;
    EXPECT_NEAR(edge.red(), under.red() * kept, 2);
    EXPECT_NEAR(edge.green(), under.green() * kept, 2);
    EXPECT_NEAR(edge.blue(), under.blue() * kept, 2);
    EXPECT_EQ(grab(QRect(550, 381, 1, 1)).pixel(0, 0), rgb.pixel(150, 1));
}

TEST_F(OverlayX11Test, FollowsTheZoomSteps)
{
    OverlayWindow& window = pin();
    const QPoint centre = window.geometry().center();
    struct Step { double zoom; QSize size; };
    for (const Step& step : {Step{1.5, {450, 300}}, Step{2.0, {600, 400}}, Step{3.0, {900, 600}}, Step{0.5, {150, 100}},
                            Step{1.0, {300, 200}}}) {
        window.toggleZoom();
        EXPECT_EQ(window.metadata().zoom, step.zoom);
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return window.geometry().size() == step.size; })) << step.zoom;
        EXPECT_LE((window.geometry().center() - centre).manhattanLength(), 2);
    }
    // Back at zoom 1 the pixels are the capture's again.
    const QImage expected = image.convertToFormat(QImage::Format_RGB32).copy(8, 8, 284, 184);
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        const QRect g = window.geometry();
        return grab(QRect(g.x() + 8, g.y() + 8, 284, 184)) == expected;
    }));
}

TEST_F(OverlayX11Test, DraggedPenStrokeIsRecordedThenErased)
{
    OverlayWindow& window = pin();
    tools.setCurrentTool(ToolType::pen);
    moveTo(at(30, 50));
    xdotool({"mousedown", "1"});
    moveTo(at(90, 100));
    moveTo(at(150, 150));
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.metadata().annotations.size() == 1; }));
    const Stroke stroke = window.metadata().annotations.first();
    EXPECT_EQ(stroke.toolType, ToolType::pen);
    // Widget (30, 50) of 300 x 200 is (0.1, 0.75) normalised with y up.
    EXPECT_EQ(stroke.points.first(), QPointF(0.1, 0.75));
    EXPECT_EQ(stroke.points.last(), QPointF(0.5, 0.25));
    EXPECT_EQ(window.annotationLayer()->getAllStrokes(), window.metadata().annotations);

    tools.setCurrentTool(ToolType::eraser);
    moveTo(at(90, 100));
    xdotool({"click", "1"});
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return window.metadata().annotations.isEmpty(); }));
    EXPECT_FALSE(window.hasAnnotations());
    EXPECT_EQ(owner.closes, 0);
}

// With the space bar held a press moves the capture whatever the tool: the
// pen chosen draws nothing.
TEST_F(OverlayX11Test, SpaceHeldDragMovesTheCaptureInsteadOfDrawing)
{
    OverlayWindow& window = pin();
    tools.setCurrentTool(ToolType::pen);
    const QPoint middle = at(150, 100);
    moveTo(middle);
    xdotool({"keydown", "space"});
    xdotool({"mousedown", "1"});
    moveTo(middle + QPoint(60, 0));
    moveTo(middle + QPoint(80, 10));
    // The keys stay down until the capture has followed, as a hand holds
    // them: the press may be taken in only after the last move.
    const bool followed = TestEnvironment::waitFor([&] { return window.geometry().topLeft() == QPoint(480, 390); });
    xdotool({"mouseup", "1"});
    xdotool({"keyup", "space"});
    ASSERT_TRUE(followed) << "moved to " << window.geometry().x() << "," << window.geometry().y();
    EXPECT_TRUE(window.metadata().annotations.isEmpty());
    EXPECT_TRUE(window.annotationLayer()->getAllStrokes().isEmpty());
    EXPECT_EQ(owner.closes, 0);
}

// Escape in the middle of a selection drag leaves crop mode: the rubber band
// goes at once and the release crops nothing.
TEST_F(OverlayX11Test, EscapeDuringACropSelectionLeavesTheCaptureWhole)
{
    OverlayWindow& window = pin();
    window.startCropMode();
    activate();
    // Inside the edge bars and the edge line: only the capture and the band.
    const QImage whole = image.convertToFormat(QImage::Format_RGB32).copy(20, 20, 260, 160);
    const auto shown = [&] { return grab(QRect(420, 400, 260, 160)); };
    moveTo(at(40, 40));
    xdotool({"mousedown", "1"});
    moveTo(at(150, 120));
    moveTo(at(260, 170));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return shown() != whole; })) << "no rubber band while dragging";
    xdotool({"key", "Escape"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !window.isCropMode(); }));
    xdotool({"mouseup", "1"});
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return shown() == whole; }));
    EXPECT_EQ(window.capturedImage().size(), QSize(300, 200));
    EXPECT_EQ(owner.closes, 0);
}

TEST_F(OverlayX11Test, TakesTypedText)
{
    OverlayWindow& window = pin();
    tools.setCurrentTool(ToolType::text);
    moveTo(at(40, 60));
    xdotool({"click", "1"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.activeTextField() != nullptr; }));
    activate();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.activeTextField()->hasFocus(); }));
    xdotool({"type", "--delay", "20", "Hello"});
    xdotool({"key", "Return"});
    xdotool({"type", "--delay", "20", "you"});
    xdotool({"key", "ctrl+Return"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.metadata().annotations.size() == 1; }));
    EXPECT_EQ(window.metadata().annotations.first().text, QString("Hello\nyou"));
    EXPECT_EQ(window.activeTextField(), nullptr);

    // The sealed cache record is the only place the typed words are kept: the
    // log, which is plain text and goes into crash reports, names no word.
    Logger::shared().waitForPendingWrites();
    QFile log(Logger::shared().getLogFileURL());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.contains("Committed text annotation"));
    EXPECT_FALSE(logged.contains("Hello"));
}

TEST_F(OverlayX11Test, ClosesByThePreferredClickOnly)
{
    OverlayWindow& window = pin();
    const QPoint middle = at(150, 100);

    // "single": a drag moves the capture without asking to close it.
    moveTo(middle);
    xdotool({"mousedown", "1"});
    moveTo(middle + QPoint(60, 0));
    moveTo(middle + QPoint(80, 10));
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.geometry().topLeft() == QPoint(480, 390); }));
    // A double click then asks once (its first click) and steps the zoom: had
    // the drag counted as a click, there would be two requests.
    xdotool({"click", "--repeat", "2", "--delay", "60", "1"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.metadata().zoom == 1.5; }));
    EXPECT_EQ(owner.closes, 1);

    // "double": one click asks nothing, a double click asks once.
    window.setZoom(1.0);
    AppSettings::shared().setCloseClickBehavior(QStringLiteral("double"));
    owner.closes = 0;
    const int touches = owner.touches;
    moveTo(window.mapToGlobal(QPoint(100, 100)));
    xdotool({"click", "1"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return owner.touches > touches; }));
    // Far enough from the first click that the next two make a double click of their own.
    moveTo(window.mapToGlobal(QPoint(200, 100)));
    xdotool({"click", "--repeat", "2", "--delay", "60", "1"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return owner.closes == 1; }));
    EXPECT_EQ(window.metadata().zoom, 1.0);
}

TEST_F(OverlayX11Test, KeysChooseToolsAndEscapeClearsThem)
{
    pin();
    activate();
    xdotool({"key", "super+alt+p"});
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return tools.currentTool() == ToolType::pen; }));
    xdotool({"key", "super+alt+h"});
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return tools.currentTool() == ToolType::highlighter; }));
    xdotool({"key", "Escape"});
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !tools.currentTool().has_value(); }));
    xdotool({"key", "super+alt+t"});
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return tools.currentTool() == ToolType::text; }));
    xdotool({"key", "super+alt+m"});
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !tools.currentTool().has_value(); }));
}

}  // namespace

namespace {

// What the X server shows over a window of ours wearing `shape`.
ShownCursor systemCursor(Qt::CursorShape shape)
{
    QWidget probe(nullptr, Qt::FramelessWindowHint);
    probe.setCursor(shape);
    probe.setGeometry(1300, 700, 120, 120);
    probe.show();
    TestEnvironment::waitFor([&] { return probe.windowHandle()->isExposed(); });
    TestEnvironment::runProgram("xdotool", {"mousemove", "--sync", "1360", "760"});
    TestEnvironment::waitFor([&] { return probe.underMouse(); });
    ShownCursor cursor;
    TestEnvironment::waitFor([&] { return (cursor = shownCursor()).size.isValid() && cursor == shownCursor(); });
    return cursor;
}

}  // namespace

// Over a capture the pointer wears the chosen tool's cursor: our own symbols
// for pen, highlighter and eraser (32 x 32 with the tool's tip as hotspot),
// the system's I-beam for text and its arrow with no tool.
TEST_F(OverlayX11Test, EachToolChosenByKeyShowsItsCursorOverTheCapture)
{
    const ShownCursor ibeam = systemCursor(Qt::IBeamCursor);
    const ShownCursor arrow = systemCursor(Qt::ArrowCursor);
    ASSERT_NE(ibeam, arrow);
    pin();
    activate();
    moveTo(at(150, 100));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return overlay->overlayView()->underMouse(); }));

    struct Case {
        const char* keys;
        QSize size;
        QPoint hotspot;
        const ShownCursor* system;
    };
    const Case cases[] = {
        {"super+alt+p", {32, 32}, {22, 22}, nullptr},
        {"super+alt+h", {32, 32}, {22, 22}, nullptr},
        {"super+alt+e", {32, 32}, {16, 16}, nullptr},
        {"super+alt+t", {}, {}, &ibeam},
        {"super+alt+m", {}, {}, &arrow},
    };
    ShownCursor previous = shownCursor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        xdotool({"key", c.keys});
        ShownCursor shown;
        // Each tool's cursor differs from the one before it (pen and highlighter share size and hotspot).
        EXPECT_TRUE(TestEnvironment::waitFor([&] {
            shown = shownCursor();
            return shown != previous
                && (c.system ? shown == *c.system : (shown.size == c.size && shown.hotspot == c.hotspot));
        })) << shown.size.width() << "x" << shown.size.height() << " at " << shown.hotspot.x() << "," << shown.hotspot.y();
        previous = shown;
    }
}
