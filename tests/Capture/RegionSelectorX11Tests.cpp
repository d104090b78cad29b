// The region selector on a real X server, driven the way a user drives it:
// xdotool presses, drags and types over a window that shows a known pattern.
#include "Capture/RegionSelector.h"

#include "Capture/SelectionPanel.h"
#include "Capture/TimerWindow.h"
#include "Platform/CompositorDetector.h"
#include "Platform/Desktop.h"
#include "Platform/QtScreenGrabber.h"
#include "support/PatternWindow.h"
#include "support/RecordingScreenGrabber.h"
#include "support/ScriptedAlert.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <memory>

namespace {

struct Delivery {
    QImage image;
    GlobalRect rect;
    DisplayID displayID = 0;
};

using XTools::xdotool;

bool dragWithXdotool(QPoint from, QPoint to)
{
    const QPoint middle = (from + to) / 2;
    return xdotool({"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1",
                    "mousemove", QString::number(middle.x()), QString::number(middle.y()),
                    "mousemove", QString::number(to.x()), QString::number(to.y()), "mouseup", "1"});
}

bool screenShows(const PatternWindow& window)
{
    QScreen* screen = QGuiApplication::screenAt(window.geometry().center());
    if (!screen)
        return false;
    const QPoint local = window.geometry().topLeft() - screen->geometry().topLeft();
    const QImage shown = screen->grabWindow(0, local.x(), local.y(), window.width(), window.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    return shown == window.image;
}

void idle(int ms)
{
    TestEnvironment::waitFor([] { return false; }, std::chrono::milliseconds(ms));
}

class RegionSelectorX11 : public ::testing::Test {
public:
    ScriptedAlert alerts;
    std::unique_ptr<RegionSelector> selector;
    QList<Delivery> deliveries;

    void SetUp() override
    {
        ASSERT_TRUE(TestEnvironment::hasX11Display()) << "X11 tests need the desktop from scripts/test";
    }

    void TearDown() override
    {
        if (selector)
            selector->close();
        selector.reset();
        idle(50);
    }

    std::unique_ptr<PatternWindow> showPattern(QRect geometry, int seed = 1)
    {
        auto window = std::make_unique<PatternWindow>(geometry, seed);
        window->show();
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return screenShows(*window); }));
        return window;
    }

    void begin(double delay, bool freeze, ScreenGrabber* grabber = nullptr)
    {
        RegionSelector::Services services;
        services.alert = &alerts;
        services.grabber = grabber;
        services.freezeScreenOnInstant = freeze;
        selector = std::make_unique<RegionSelector>(
            delay,
            [this](const QImage& image, const GlobalRect& rect, DisplayID displayID) {
                deliveries.append({image, rect, displayID});
            },
            services);
        selector->beginSelection();
        const int screens = int(Desktop::shared().screens().size());
        ASSERT_TRUE(TestEnvironment::waitFor([&] {
            const QList<SelectionPanel*> panels = selector->overlayWindows();
            return panels.size() == screens
                && std::all_of(panels.begin(), panels.end(), [](SelectionPanel* panel) {
                       return panel->windowHandle() && panel->windowHandle()->isExposed();
                   });
        }));
    }

    void expectDelivered(const PatternWindow& pattern, QRect selectionInQt)
    {
        ASSERT_TRUE(TestEnvironment::waitFor([this] { return !deliveries.isEmpty(); }));
        ASSERT_EQ(deliveries.size(), 1);
        const Desktop& desktop = Desktop::shared();
        const QRect inPattern = selectionInQt.translated(-pattern.geometry().topLeft());
        EXPECT_EQ(deliveries[0].image.convertToFormat(QImage::Format_RGB32), pattern.image.copy(inPattern));
        EXPECT_EQ(deliveries[0].rect, desktop.fromQt(QRectF(selectionInQt)));
        const std::optional<DesktopScreen> screen = desktop.screenContaining(desktop.fromQt(QPointF(selectionInQt.center())));
        ASSERT_TRUE(screen.has_value());
        EXPECT_EQ(deliveries[0].displayID, screen->displayID);
        EXPECT_NE(deliveries[0].displayID, 0u);
        EXPECT_EQ(alerts.count(), 0);
    }
};

// Window ids of the root's children, bottom to top.
QList<quint32> stackingOrder()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    QList<quint32> order;
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr)) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            order.append(children[i]);
        free(tree);
    }
    return order;
}

}  // namespace

TEST_F(RegionSelectorX11, DragDeliversThePixelsUnderTheSelection)
{
    // Frozen or not, the capture is what the user saw while selecting: the
    // frozen image, or without a compositor the opaque panel's picture of the
    // display. With a compositor the panel is see-through and the grab live.
    const bool compositing = CompositorDetector::shared().isCompositing();
    for (const bool freeze : {true, false}) {
        SCOPED_TRACE(freeze ? "freeze-frame" : "live");
        deliveries.clear();
        auto pattern = showPattern(QRect(200, 200, 400, 300), freeze ? 2 : 1);
        const QImage before = pattern->image;
        begin(0, freeze);
        // The window changes under the panels between the hotkey and the mouse-up.
        pattern->setSeed(7);
        ASSERT_TRUE(dragWithXdotool({250, 230}, {450, 380}));
        if (freeze || !compositing)
            pattern->image = before;
        expectDelivered(*pattern, QRect(250, 230, 200, 150));
        EXPECT_TRUE(selector->isClosed());
        EXPECT_TRUE(selector->overlayWindows().isEmpty());
        selector.reset();
    }
}

// The root's children that are mapped (viewable), by id.
static QSet<quint32> viewableWindows()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    QSet<quint32> viewable;
    for (const quint32 window : stackingOrder()) {
        if (xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, window), nullptr)) {
            if (attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                viewable.insert(window);
            free(attributes);
        }
    }
    return viewable;
}

// Runs whatever the event loop holds so far (a zero timer started now fires
// after everything queued before it) and has the X server answer a request
// sent after all of ours: a window anything so far asked to map is mapped.
bool settled()
{
    bool turned = false;
    QObject marker;
    QTimer::singleShot(0, &marker, [&turned] { turned = true; });
    if (!TestEnvironment::waitFor([&turned] { return turned; }))
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return true;
}

TEST_F(RegionSelectorX11, PreparingAtRestShowsNothingAndTheFirstSelectionStillWorks)
{
    // What the program prepares after its start (the panels, their backing
    // stores read once by the X server through an unseen window, the grab's
    // memory) leaves the screen as it was and no window of ours up; the
    // selection after it delivers what the user selected.
    auto pattern = showPattern(QRect(300, 250, 400, 300), 5);
    const QSet<quint32> before = viewableWindows();
    for (const std::function<void()>& step : RegionSelector::firstSelectionSteps())
        step();
    ASSERT_TRUE(settled());
    EXPECT_EQ(viewableWindows(), before);
    EXPECT_TRUE(screenShows(*pattern));

    begin(0, false);
    ASSERT_TRUE(dragWithXdotool({350, 300}, {550, 450}));
    expectDelivered(*pattern, QRect(350, 300, 200, 150));
}

TEST_F(RegionSelectorX11, TwoMonitorsOnOneScreen)
{
    XTools::TwoMonitors monitors;
    ASSERT_TRUE(monitors.ok()) << "could not split the screen into two monitors";
    ASSERT_TRUE(TestEnvironment::waitFor([] { return Desktop::shared().screens().size() == 2; }));
    const QList<DesktopScreen> screens = Desktop::shared().screens();
    EXPECT_NE(screens[0].displayID, screens[1].displayID);

    auto pattern = showPattern(QRect(1000, 300, 400, 300), 3);
    begin(0, false);
    ASSERT_EQ(selector->overlayWindows().size(), 2);
    ASSERT_TRUE(dragWithXdotool({1050, 350}, {1250, 500}));
    expectDelivered(*pattern, QRect(1050, 350, 200, 150));
    EXPECT_EQ(deliveries[0].displayID, Desktop::shared().screenContaining(Desktop::shared().fromQt(QPointF(1100, 400)))->displayID);
    EXPECT_NE(deliveries[0].displayID, screens[0].displayID);
    selector.reset();

    // Freeze-frame over both monitors: each is grabbed once, on the GUI
    // thread (the X connection's own), whole and untorn; the selection on the
    // right one is cut from its frozen image.
    deliveries.clear();
    RecordingScreenGrabber grabber;
    begin(0, true, &grabber);
    ASSERT_EQ(selector->backgroundWindows().size(), 2);
    EXPECT_EQ(grabber.threads(), (QList<QThread*>{QThread::currentThread(), QThread::currentThread()}));
    for (const DesktopScreen& screen : screens)
        EXPECT_EQ(selector->frozenScreenshots().value(screen.displayID).size(), QSize(960, 1080));
    ASSERT_TRUE(dragWithXdotool({1050, 350}, {1250, 500}));
    expectDelivered(*pattern, QRect(1050, 350, 200, 150));
}

// A panel appearing (a dock taking a strip of the screen) changes the
// screen's available area, not the screens: the selection goes on.
TEST_F(RegionSelectorX11, APanelAppearingDoesNotEndTheSelection)
{
    auto pattern = showPattern(QRect(200, 200, 400, 300), 6);
    begin(0, false);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();

    QWidget panel(nullptr, Qt::FramelessWindowHint);
    panel.setGeometry(0, screen->geometry().bottom() - 39, screen->geometry().width(), 40);
    panel.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return panel.windowHandle()->isExposed(); }));
    const QString strut = QString("0,0,0,40,0,0,0,0,0,0,0,%1").arg(screen->geometry().width() - 1);
    const auto setStrut = [&] {
        bool ok = false;
        TestEnvironment::runProgram("xprop", {"-id", QString::number(panel.winId()), "-f", "_NET_WM_STRUT_PARTIAL",
                                              "32c", "-set", "_NET_WM_STRUT_PARTIAL", strut}, &ok);
        return ok;
    };
    ASSERT_TRUE(TestEnvironment::waitFor(setStrut));
    // The window manager, then Qt, must notice: slow on a busy machine. A
    // strut set while the window manager was still taking the panel on can
    // go unread, so it is set again now and then while waiting.
    QElapsedTimer sinceSet;
    sinceSet.start();
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        if (sinceSet.elapsed() > 3000) {
            setStrut();
            sinceSet.restart();
        }
        return screen->availableGeometry() != available;
    }, std::chrono::seconds(30)))
        << "the window manager did not take the panel's strip off the available area";
    // Qt reported the change to the selector before it reached this check.
    EXPECT_FALSE(selector->isClosed()) << "the change of available area ended the selection";

    ASSERT_TRUE(dragWithXdotool({250, 230}, {450, 380}));
    expectDelivered(*pattern, QRect(250, 230, 200, 150));
    panel.hide();
    TestEnvironment::waitFor([&] { return screen->availableGeometry() == available; });
}

TEST_F(RegionSelectorX11, EndsWithoutCallback)
{
    auto pattern = showPattern(QRect(200, 200, 400, 300));
    const struct {
        const char* what;
        std::function<void(RegionSelectorX11&)> act;
    } cases[] = {
        {"Escape", [](RegionSelectorX11&) { xdotool({"key", "Escape"}); }},
        {"a selection of 5 points", [](RegionSelectorX11&) { dragWithXdotool({300, 300}, {305, 400}); }},
        {"a click", [](RegionSelectorX11&) { dragWithXdotool({300, 300}, {300, 300}); }},
        {"a new request", [](RegionSelectorX11& t) { t.selector->close(); }},
        {"a screen change", [](RegionSelectorX11&) {
             TestEnvironment::runProgram("xrandr", {"--setmonitor", "pelloquin-all", "1920/508x1080/286+0+0", "screen"});
             TestEnvironment::waitFor([] { return QGuiApplication::screens().first()->name() == "pelloquin-all"; });
             TestEnvironment::runProgram("xrandr", {"--delmonitor", "pelloquin-all"});
             TestEnvironment::waitFor([] { return QGuiApplication::screens().first()->name() != "pelloquin-all"; });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        deliveries.clear();
        begin(0, false);
        c.act(*this);
        EXPECT_TRUE(TestEnvironment::waitFor([this] { return selector->isClosed(); }));
        EXPECT_TRUE(TestEnvironment::staysFalseFor([this] { return !deliveries.isEmpty(); }, std::chrono::milliseconds(150)))
            << "a cancelled selection still delivered";
        EXPECT_EQ(alerts.count(), 0);
        selector.reset();
    }
    // The pointer and keyboard are the user's again: a later selection works.
    begin(0, false);
    ASSERT_TRUE(dragWithXdotool({250, 230}, {450, 380}));
    expectDelivered(*pattern, QRect(250, 230, 200, 150));
}

TEST_F(RegionSelectorX11, SizeTooltipStaysAboveTheFrozenImages)
{
    auto pattern = showPattern(QRect(200, 200, 400, 300));
    begin(0, true);
    ASSERT_FALSE(selector->backgroundWindows().isEmpty());
    ASSERT_TRUE(xdotool({"mousemove", "250", "230", "mousedown", "1", "mousemove", "350", "330"}));
    ASSERT_TRUE(TestEnvironment::waitFor([this] { return selector->sizeTooltipWindow()->isVisible(); }));

    // Asked of the X server until it holds (the window manager restacks
    // asynchronously), instead of after a fixed pause.
    const auto tooltipAboveTheRest = [this] {
        const QList<quint32> order = stackingOrder();
        const qsizetype tooltip = order.indexOf(quint32(selector->sizeTooltipWindow()->winId()));
        if (tooltip < 0)
            return false;
        for (QWidget* frozen : selector->backgroundWindows())
            if (order.indexOf(quint32(frozen->winId())) >= tooltip)
                return false;
        for (QWidget* panel : selector->overlayWindows())
            if (order.indexOf(quint32(panel->winId())) >= tooltip)
                return false;
        return true;
    };
    EXPECT_TRUE(TestEnvironment::waitFor(tooltipAboveTheRest)) << "the size label is below the frozen images or the panels";
    EXPECT_EQ(selector->sizeTooltipText(), QString::fromUtf8("100 × 100"));

    xdotool({"mouseup", "1"});
    ASSERT_TRUE(TestEnvironment::waitFor([this] { return !deliveries.isEmpty(); }));
}

TEST_F(RegionSelectorX11, CountdownShowsThenCaptures)
{
    auto pattern = showPattern(QRect(200, 200, 400, 300), 4);
    begin(1, false);
    ASSERT_TRUE(dragWithXdotool({250, 230}, {450, 380}));
    ASSERT_TRUE(TestEnvironment::waitFor([this] { return selector->isCountingDown(); }));
    ASSERT_NE(selector->timerWindow(), nullptr);
    EXPECT_TRUE(selector->timerWindow()->isVisible());
    EXPECT_EQ(selector->timerWindow()->text(), "1");
    EXPECT_TRUE(deliveries.isEmpty());
    // A delayed capture shows what the screen shows once the countdown ends,
    // not what it showed during the selection.
    pattern->setSeed(5);
    // The frame is never part of the capture.
    expectDelivered(*pattern, QRect(250, 230, 200, 150));
}

// Dragged into the screen's corner, the size label keeps its place beside the
// pointer, past the screen's edges, and is gone once the capture is taken.
TEST_F(RegionSelectorX11, SizeTooltipReachesPastTheScreenInItsCorner)
{
    begin(0, false);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint corner = screen.bottomRight();
    ASSERT_TRUE(xdotool({"mousemove", QString::number(corner.x() - 300), QString::number(corner.y() - 200),
                         "mousedown", "1", "mousemove", QString::number(corner.x()), QString::number(corner.y())}));
    ASSERT_TRUE(TestEnvironment::waitFor([this] { return selector->sizeTooltipWindow()->isVisible(); }));
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        const QRect label = selector->sizeTooltipWindow()->geometry();
        return label.left() >= corner.x() + 14 && label.top() >= corner.y() + 1;
    })) << "the size label lies at " << selector->sizeTooltipWindow()->geometry().x() << ","
        << selector->sizeTooltipWindow()->geometry().y();
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(TestEnvironment::waitFor([this] { return !deliveries.isEmpty(); }));
    EXPECT_FALSE(selector && selector->sizeTooltipWindow() && selector->sizeTooltipWindow()->isVisible());
}
