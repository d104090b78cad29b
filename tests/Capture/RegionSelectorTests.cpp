// The region selector on the offscreen platform: a fake two-display desktop,
// known display images and a scripted alert stand in for the real desktop.
#include "Capture/RegionSelector.h"

#include "Capture/BorderWindow.h"
#include "Capture/SelectionPanel.h"
#include "Capture/SelectionView.h"
#include "Capture/TimerWindow.h"
#include "Platform/Desktop.h"
#include "support/FakeHotkeyGrabber.h"
#include "support/FakeScreenGrabber.h"
#include "support/ScriptedAlert.h"
#include "support/TestEnvironment.h"

#include <QExposeEvent>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

constexpr DisplayID kPrimary = 11;
constexpr DisplayID kSecond = 22;

Desktop::QtScreen qtScreen(DisplayID id, QRectF geometry, double ratio = 1.0)
{
    return {id, geometry, QRectF(), ratio, QStringLiteral("screen-%1").arg(id)};
}

// An 800×600 primary screen and a 640×480 screen to its right, top edges
// aligned; the second one has twice as many pixels per point.
QList<Desktop::QtScreen> twoScreens()
{
    return {qtScreen(kPrimary, QRectF(0, 0, 800, 600)), qtScreen(kSecond, QRectF(800, 0, 640, 480), 2.0)};
}

struct Delivery {
    QImage image;
    GlobalRect rect;
    DisplayID displayID = 0;
};

class RegionSelectorTest : public ::testing::Test {
public:
    Desktop desktop{twoScreens()};
    FakeScreenGrabber grabber;
    FakeHotkeyGrabber keys;
    ScriptedAlert alerts;
    QImage primaryImage = TestEnvironment::patternImage(800, 600, 1);
    QImage secondImage = TestEnvironment::patternImage(1280, 960, 2);
    std::unique_ptr<RegionSelector> selector;
    QList<Delivery> deliveries;

    void SetUp() override
    {
        grabber.setImage(kPrimary, primaryImage);
        grabber.setImage(kSecond, secondImage);
    }

    void TearDown() override
    {
        if (selector)
            selector->close();
        selector.reset();
        // Let deferred deletions and queued deliveries run inside the test.
        TestEnvironment::waitFor([] { return false; }, std::chrono::milliseconds(20));
    }

    RegionSelector::Services services(bool freeze = false)
    {
        RegionSelector::Services s;
        s.desktop = &desktop;
        s.grabber = &grabber;
        s.alert = &alerts;
        s.keys = &keys;
        s.freezeScreenOnInstant = freeze;
        s.compositing = true;
        s.countdownTick = std::chrono::milliseconds(30);
        return s;
    }

    void begin(double delay = 0, bool freeze = false, bool compositing = true)
    {
        RegionSelector::Services s = services(freeze);
        s.compositing = compositing;
        selector = std::make_unique<RegionSelector>(
            delay,
            [this](const QImage& image, const GlobalRect& rect, DisplayID id) {
                deliveries.append({image, rect, id});
            },
            s);
        selector->beginSelection();
        ASSERT_TRUE(TestEnvironment::waitFor([this] { return selector->overlayWindows().size() == 2; }));
    }

    QWindow* panelWindow(int index) { return selector->overlayWindows().at(index)->windowHandle(); }

    // A drag in one panel's own (Qt, y-down) coordinates.
    void drag(int panel, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        QWindow* window = panelWindow(panel);
        QTest::mousePress(window, Qt::LeftButton, modifiers, from);
        QTest::mouseMove(window, (from + to) / 2);
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, modifiers, to);
    }

    // The same drag, but the release is handed over without a turn of the
    // event loop after it: the test acts before any step the release deferred.
    void dragWithoutSettling(int panel, QPoint from, QPoint to)
    {
        QWindow* window = panelWindow(panel);
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        QTest::mouseMove(window, to);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), window->mapToGlobal(QPointF(to)), Qt::LeftButton,
                            Qt::NoButton, {});
        QCoreApplication::sendEvent(window, &release);
    }

    bool delivered() { return TestEnvironment::waitFor([this] { return !deliveries.isEmpty(); }); }

    // Gives the deferred steps time to act; true when none delivered a capture.
    bool deliversNothing()
    {
        return TestEnvironment::staysFalseFor([this] { return !deliveries.isEmpty(); }, std::chrono::milliseconds(150));
    }
};

void expectRect(const GlobalRect& actual, const GlobalRect& expected)
{
    EXPECT_DOUBLE_EQ(actual.x, expected.x);
    EXPECT_DOUBLE_EQ(actual.y, expected.y);
    EXPECT_DOUBLE_EQ(actual.width, expected.width);
    EXPECT_DOUBLE_EQ(actual.height, expected.height);
}

}  // namespace

TEST(RegionSelectorRule, TurnsTwoPointsAndShiftIntoARectangle)
{
    const GlobalPoint start{100, 100};
    const struct {
        const char* what;
        GlobalPoint end;
        Qt::KeyboardModifiers modifiers;
        GlobalRect expected;
    } cases[] = {
        {"up and right: origin at the start", {150, 130}, {}, {100, 100, 50, 30}},
        {"down and left: origin at the pointer", {60, 20}, {}, {60, 20, 40, 80}},
        {"Shift squares on the longer side, below and right", {130, 90}, Qt::ShiftModifier, {100, 70, 30, 30}},
        {"Shift with a purely vertical drag grows right", {100, 140}, Qt::ShiftModifier, {100, 100, 40, 40}},
        {"other modifiers change nothing", {150, 130}, Qt::ControlModifier | Qt::AltModifier, {100, 100, 50, 30}},
        {"no movement", {100, 100}, {}, {100, 100, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectRect(RegionSelector::selectionRect(start, c.end, c.modifiers), c.expected);
    }
}

TEST_F(RegionSelectorTest, DragDeliversThePixelsRectangleAndDisplay)
{
    begin();
    EXPECT_FALSE(selector->overlayWindows().at(0)->testAttribute(Qt::WA_DeleteOnClose));
    drag(0, {100, 100}, {300, 250});

    ASSERT_TRUE(delivered());
    ASSERT_EQ(deliveries.size(), 1);
    EXPECT_TRUE(selector->isClosed());
    EXPECT_TRUE(selector->overlayWindows().isEmpty());
    EXPECT_EQ(deliveries[0].displayID, kPrimary);
    expectRect(deliveries[0].rect, {100, 350, 200, 150});  // y up from the primary screen's bottom
    EXPECT_EQ(deliveries[0].image, primaryImage.copy(100, 100, 200, 150));
    EXPECT_EQ(alerts.count(), 0);
}

TEST_F(RegionSelectorTest, SecondDisplayIsCutAtItsOwnScale)
{
    begin();
    drag(1, {10, 20}, {110, 70});  // 100 × 50 points on the 2× display

    ASSERT_TRUE(delivered());
    EXPECT_EQ(deliveries[0].displayID, kSecond);
    expectRect(deliveries[0].rect, {810, 530, 100, 50});
    EXPECT_EQ(deliveries[0].image, secondImage.copy(20, 40, 200, 100));
}

TEST_F(RegionSelectorTest, SelectionPastTheDisplayEdgeDeliversWhatWasCaptured)
{
    begin();
    // From the primary screen across onto the second: only the primary's
    // part is in its image, and the rectangle says exactly that.
    drag(0, {700, 500}, {900, 580});

    ASSERT_TRUE(delivered());
    EXPECT_EQ(deliveries[0].displayID, kPrimary);
    expectRect(deliveries[0].rect, {700, 20, 100, 80});
    EXPECT_EQ(deliveries[0].image, primaryImage.copy(700, 500, 100, 80));
}

TEST_F(RegionSelectorTest, EndsWithoutCallback)
{
    const struct {
        const char* what;
        std::function<void(RegionSelectorTest&)> act;
    } cases[] = {
        {"a click without a drag", [](RegionSelectorTest& t) { t.drag(0, {50, 50}, {50, 50}); }},
        {"a selection exactly 5 points wide", [](RegionSelectorTest& t) { t.drag(0, {50, 50}, {55, 150}); }},
        {"a selection exactly 5 points high", [](RegionSelectorTest& t) { t.drag(0, {50, 50}, {150, 55}); }},
        {"Escape", [](RegionSelectorTest& t) { QTest::keyClick(t.panelWindow(0), Qt::Key_Escape); }},
        {"Escape on a selection view", [](RegionSelectorTest& t) {
             t.selector->overlayWindows().at(1)->selectionView()->setFocus();
             QTest::keyClick(t.selector->overlayWindows().at(1)->selectionView(), Qt::Key_Escape);
         }},
        {"a screen change", [](RegionSelectorTest& t) { t.desktop.setScreens(twoScreens()); }},
        {"a new request closing it", [](RegionSelectorTest& t) { t.selector->close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        deliveries.clear();
        begin();
        c.act(*this);
        EXPECT_TRUE(deliversNothing());
        EXPECT_TRUE(selector->isClosed());
        EXPECT_TRUE(selector->overlayWindows().isEmpty());
        EXPECT_EQ(alerts.count(), 0);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        selector.reset();
    }
}

TEST_F(RegionSelectorTest, ASixPointSelectionIsCaptured)
{
    begin();
    drag(0, {50, 50}, {56, 56});
    ASSERT_TRUE(delivered());
    EXPECT_EQ(deliveries[0].image.size(), QSize(6, 6));
}

TEST_F(RegionSelectorTest, ClosedBeforeTheGrabNeverDelivers)
{
    begin();
    dragWithoutSettling(0, {100, 100}, {300, 250});
    // Between the mouse-up and the grab: a screen change, Escape or a new
    // request closes the selector; its scheduled capture must not run.
    selector->close();
    EXPECT_TRUE(deliversNothing());
    EXPECT_EQ(grabber.grabCount(), 0);
}

TEST_F(RegionSelectorTest, ClosedWhileFreezingPutsNothingUp)
{
    selector = std::make_unique<RegionSelector>(0, [this](const QImage& i, const GlobalRect& r, DisplayID d) {
        deliveries.append({i, r, d});
    }, services(true));
    selector->beginSelection();
    selector->close();
    EXPECT_TRUE(TestEnvironment::staysFalseFor(
        [this] { return !selector->overlayWindows().isEmpty() || !selector->frozenScreenshots().isEmpty(); },
        std::chrono::milliseconds(150)))
        << "a selection closed while freezing put panels or frozen screens up";
    // Its event filter is gone too: a click elsewhere is not swallowed.
    QWidget other;
    other.setGeometry(10, 10, 50, 50);
    other.show();
    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, {5, 5});
    EXPECT_TRUE(deliveries.isEmpty());
}

TEST_F(RegionSelectorTest, FreezeFrameCutsFromTheImageTakenBeforeThePanels)
{
    begin(0, true);
    EXPECT_EQ(selector->frozenScreenshots().size(), 2);
    EXPECT_EQ(selector->backgroundWindows().size(), 2);
    const int grabsBefore = grabber.grabCount();

    // What the display shows later must not matter.
    grabber.setImage(kPrimary, TestEnvironment::patternImage(800, 600, 9));
    drag(0, {100, 100}, {300, 250});

    ASSERT_TRUE(delivered());
    EXPECT_EQ(deliveries[0].image, primaryImage.copy(100, 100, 200, 150));
    EXPECT_EQ(grabber.grabCount(), grabsBefore);
}

// What the display shows after the selection went up reaches the capture
// only where the panel was see-through or a countdown ran.
TEST_F(RegionSelectorTest, TheCaptureIsWhatTheUserSawUnlessLiveAfterwards)
{
    struct Case {
        const char* name;
        double delay;
        bool compositing;
        bool cutFromBackdrop;
    };
    for (const Case& c : {Case{"opaque panel, at once", 0, false, true}, Case{"see-through panel", 0, true, false},
                          Case{"opaque panel, after a countdown", 1, false, false}}) {
        SCOPED_TRACE(c.name);
        deliveries.clear();
        grabber.setImage(kPrimary, primaryImage);
        begin(c.delay, false, c.compositing);
        EXPECT_EQ(selector->overlayWindows().at(0)->selectionView()->hasBackdrop(), !c.compositing);
        const QImage later = TestEnvironment::patternImage(800, 600, 9);
        grabber.setImage(kPrimary, later);
        drag(0, {100, 100}, {300, 250});
        ASSERT_TRUE(delivered());
        EXPECT_EQ(deliveries[0].image, (c.cutFromBackdrop ? primaryImage : later).copy(100, 100, 200, 150));
        selector.reset();
    }
}

TEST_F(RegionSelectorTest, FreezeFrameWithOneFailedGrabFallsBackToLiveForThatDisplay)
{
    grabber.removeImage(kSecond);
    begin(0, true);
    EXPECT_EQ(selector->frozenScreenshots().keys(), QList<DisplayID>{kPrimary});
    EXPECT_EQ(selector->backgroundWindows().size(), 1);

    grabber.setImage(kSecond, secondImage);
    drag(1, {10, 20}, {110, 70});
    ASSERT_TRUE(delivered());
    EXPECT_EQ(deliveries[0].image, secondImage.copy(20, 40, 200, 100));
}

TEST_F(RegionSelectorTest, AFailedGrabShowsTheErrorAlertInsteadOfDelivering)
{
    grabber.removeImage(kPrimary);
    begin();
    drag(0, {100, 100}, {300, 250});

    ASSERT_TRUE(TestEnvironment::waitFor([this] { return alerts.count() == 1; }));
    EXPECT_EQ(alerts.last().style, Alert::Style::Critical);
    EXPECT_EQ(alerts.last().informativeText,
              "Screen capture did not return an image. Check Screen Recording permission or try again.");
    EXPECT_EQ(alerts.last().buttons.size(), 1);
    EXPECT_TRUE(selector->isClosed());
    EXPECT_TRUE(deliveries.isEmpty());
}

TEST_F(RegionSelectorTest, AVanishedDisplayFailsInsteadOfCuttingAnotherOne)
{
    begin();
    dragWithoutSettling(1, {10, 20}, {110, 70});
    // The second display goes away before the grab, and the change has not
    // been announced (yet): the capture must not be cut from the primary.
    desktop.blockSignals(true);
    desktop.setScreens({qtScreen(kPrimary, QRectF(0, 0, 800, 600))});
    desktop.blockSignals(false);

    ASSERT_TRUE(TestEnvironment::waitFor([this] { return alerts.count() == 1; }));
    EXPECT_EQ(alerts.last().informativeText, "The target display was not found.");
    EXPECT_TRUE(deliveries.isEmpty());
}

TEST_F(RegionSelectorTest, CountdownShowsEachSecondThenCaptures)
{
    begin(3);
    drag(0, {100, 100}, {300, 250});

    ASSERT_TRUE(selector->isCountingDown());
    ASSERT_NE(selector->timerWindow(), nullptr);
    EXPECT_EQ(selector->timerWindow()->text(), "3");
    EXPECT_TRUE(selector->borderWindow()->isVisible());
    EXPECT_EQ(desktop.frame(selector->borderWindow()), GlobalRect(100, 350, 200, 150));
    // The bubble sits on the middle of the selection.
    EXPECT_EQ(desktop.frame(selector->timerWindow()).center(), GlobalPoint(200, 425));
    for (const auto& panel : selector->overlayWindows())
        EXPECT_FALSE(panel->isVisible());

    QStringList shown;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        if (selector->timerWindow() && (shown.isEmpty() || shown.last() != selector->timerWindow()->text()))
            shown.append(selector->timerWindow()->text());
        return !deliveries.isEmpty();
    }));
    EXPECT_EQ(shown, (QStringList{"3", "2", "1"}));
    EXPECT_EQ(deliveries[0].image, primaryImage.copy(100, 100, 200, 150));
}

// While the countdown runs the selector holds Escape, and only Escape, on the
// whole desktop: a press of it from any program ends the capture. The key is
// given back however the countdown ends, so Escape is everyone's again.
TEST_F(RegionSelectorTest, TheCountdownHoldsEscapeAloneAndGivesItBack)
{
    begin(3);
    EXPECT_TRUE(keys.grabs().isEmpty()) << "Escape taken before the countdown";
    drag(0, {100, 100}, {300, 250});
    ASSERT_TRUE(selector->isCountingDown());
    const auto held = keys.grabs();
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(held.first().second, QKeyCombination(Qt::Key_Escape));

    keys.press(held.first().first + 1);  // someone else's key: nothing happens
    EXPECT_FALSE(selector->isClosed());
    keys.press(held.first().first);
    EXPECT_TRUE(selector->isClosed());
    EXPECT_TRUE(keys.grabs().isEmpty());
    EXPECT_TRUE(TestEnvironment::staysFalseFor([this] { return !deliveries.isEmpty() || grabber.grabCount() > 0; },
                                               std::chrono::milliseconds(250)))
        << "a cancelled countdown still captured";

    // A countdown that runs out gives the key back before it captures.
    selector.reset();
    begin(1);
    drag(0, {100, 100}, {300, 250});
    EXPECT_EQ(keys.grabs().size(), 1);
    ASSERT_TRUE(TestEnvironment::waitFor([this] { return !deliveries.isEmpty(); }));
    EXPECT_TRUE(keys.grabs().isEmpty());
}

// A stored delay of billions of seconds counts down from sixty at most, never
// from 2147483646.
TEST_F(RegionSelectorTest, AnOutOfRangeDelayCountsDownFromSixtyAtMost)
{
    begin(3e9);
    drag(0, {100, 100}, {300, 250});
    ASSERT_TRUE(selector->isCountingDown());
    ASSERT_NE(selector->timerWindow(), nullptr);
    EXPECT_EQ(selector->timerWindow()->text(), "60");
}

TEST_F(RegionSelectorTest, MouseInputIsIgnoredDuringTheCountdownAndEscapeStopsIt)
{
    begin(2);
    drag(0, {100, 100}, {300, 250});
    ASSERT_TRUE(selector->isCountingDown());
    drag(0, {10, 10}, {20, 20});  // no new selection
    expectRect(selector->selectionRect(), {100, 350, 200, 150});

    QTest::keyClick(panelWindow(0), Qt::Key_Escape);
    EXPECT_TRUE(selector->isClosed());
    EXPECT_EQ(selector->timerWindow(), nullptr);
    EXPECT_EQ(selector->borderWindow(), nullptr);
    EXPECT_TRUE(TestEnvironment::staysFalseFor([this] { return !deliveries.isEmpty() || grabber.grabCount() > 0; },
                                               std::chrono::milliseconds(250)))
        << "a cancelled countdown still captured";
}

TEST_F(RegionSelectorTest, ADelayUnderOneSecondCapturesWithoutCountdownOrFreeze)
{
    selector = std::make_unique<RegionSelector>(0.5, [this](const QImage& i, const GlobalRect& r, DisplayID d) {
        deliveries.append({i, r, d});
    }, services(true));
    selector->beginSelection();
    EXPECT_EQ(selector->overlayWindows().size(), 2);  // no freeze: up at once
    EXPECT_TRUE(selector->frozenScreenshots().isEmpty());
    drag(0, {100, 100}, {300, 250});
    EXPECT_FALSE(selector->isCountingDown());
    ASSERT_TRUE(delivered());
}

TEST_F(RegionSelectorTest, ArrowKeysNudgeWithinTheActiveDisplay)
{
    begin();
    QWindow* window = panelWindow(0);
    // Hold the button so the selection is not captured yet.
    QTest::mousePress(window, Qt::LeftButton, {}, {3, 100});
    QTest::mouseMove(window, {103, 150});
    expectRect(selector->selectionRect(), {3, 450, 100, 50});

    const struct {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        GlobalRect expected;
    } steps[] = {
        {"Shift-left stops at the display's left edge", Qt::Key_Left, Qt::ShiftModifier, {0, 450, 100, 50}},
        {"right by one point", Qt::Key_Right, {}, {1, 450, 100, 50}},
        {"up by ten, stopped by the top edge", Qt::Key_Up, Qt::ShiftModifier, {1, 460, 100, 50}},
        {"and again", Qt::Key_Up, Qt::ShiftModifier, {1, 470, 100, 50}},
        {"down by one", Qt::Key_Down, {}, {1, 469, 100, 50}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        QTest::keyClick(window, step.key, step.modifiers);
        expectRect(selector->selectionRect(), step.expected);
    }
    EXPECT_EQ(selector->sizeTooltipText(), QString::fromUtf8("100 × 50"));

    // Any other key passes on, and the drag picks up from the pointer again.
    QTest::keyClick(window, Qt::Key_A);
    QTest::mouseMove(window, {203, 150});
    expectRect(selector->selectionRect(), {3, 450, 200, 50});
    QTest::mouseRelease(window, Qt::LeftButton, {}, {203, 150});
    ASSERT_TRUE(delivered());
}

TEST_F(RegionSelectorTest, OnlyThePanelWhereTheDragBeganShowsTheSelection)
{
    begin();
    QWindow* window = panelWindow(0);
    QTest::mousePress(window, Qt::LeftButton, {}, {700, 100});
    QTest::mouseMove(window, {900, 200});  // across onto the second display

    SelectionView* first = selector->overlayWindows().at(0)->selectionView();
    SelectionView* second = selector->overlayWindows().at(1)->selectionView();
    expectRect(first->selectionRect(), {700, 400, 200, 100});
    EXPECT_TRUE(second->selectionRect().isEmpty());
    EXPECT_EQ(first->selectionInView(), QRectF(700, 100, 200, 100));
    QTest::mouseRelease(window, Qt::LeftButton, {}, {900, 200});
}

TEST_F(RegionSelectorTest, SizeTooltipFollowsThePointerAndAvoidsTheSelection)
{
    begin();
    QWindow* window = panelWindow(0);
    EXPECT_FALSE(selector->sizeTooltipWindow()->isVisible());  // not before the first change

    QTest::mousePress(window, Qt::LeftButton, {}, {100, 100});
    QTest::mouseMove(window, {220, 180});  // down and right: 120 × 80
    EXPECT_EQ(selector->sizeTooltipText(), QString::fromUtf8("120 × 80"));
    EXPECT_TRUE(selector->sizeTooltipWindow()->isVisible());
    GlobalRect frame = desktop.frame(selector->sizeTooltipWindow());
    EXPECT_NEAR(frame.x, 220 + 15, 1);       // right of the pointer
    EXPECT_EQ(frame.maxY(), 420 - 30 + 28);  // top edge 2 points below it

    QTest::mouseMove(window, {40, 30});  // up and left: the default place lies in the selection
    frame = desktop.frame(selector->sizeTooltipWindow());
    EXPECT_NEAR(frame.maxX(), 40 - 15, 1);  // left of the pointer (the frame is rounded once)
    EXPECT_EQ(frame.y, 570 + 15);      // above it
    QTest::mouseRelease(window, Qt::LeftButton, {}, {40, 30});
}

// The size label is never kept inside a screen: it keeps its place beside the
// pointer past the edge of the rightmost screen, onto the neighbouring screen
// and below the bottom edge.
TEST_F(RegionSelectorTest, SizeTooltipReachesPastTheScreensEdges)
{
    const struct {
        const char* name;
        int panel;
        QPoint from, to;    // in the panel's own coordinates
        GlobalPoint pointer;
    } cases[] = {
        {"right edge of the rightmost screen", 1, {500, 100}, {635, 200}, {800 + 635, 600 - 200}},
        {"bottom-right corner of the primary, beside the second screen", 0, {600, 450}, {795, 595}, {795, 600 - 595}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        QWindow* window = panelWindow(c.panel);
        QTest::mousePress(window, Qt::LeftButton, {}, c.from);
        QTest::mouseMove(window, c.to);
        ASSERT_TRUE(selector->sizeTooltipWindow()->isVisible());
        const GlobalRect frame = desktop.frame(selector->sizeTooltipWindow());
        EXPECT_NEAR(frame.x, c.pointer.x + 15, 1);
        EXPECT_NEAR(frame.maxY(), c.pointer.y - 2, 1);
        if (c.panel == 1)
            EXPECT_GT(frame.maxX(), 1440) << "kept inside the rightmost screen";
        else
            EXPECT_LT(frame.minY(), 0) << "kept above the bottom edge";
        QTest::keyClick(window, Qt::Key_Escape);
        selector->close();
        selector.reset();
    }
}

// A panel's first showing paints a fresh backing store of the whole display;
// until that paint lands the grabber puts the same picture up at the X
// server: the panel's backdrop under the dimming. A see-through panel (under
// a compositor) has no backdrop and is left to its paint.
TEST_F(RegionSelectorTest, APanelsFirstShowingPutsItsBackdropUpDimmedAtOnce)
{
    begin(0, false, true);
    EXPECT_TRUE(TestEnvironment::staysFalseFor([this] { return !grabber.veiledPuts().isEmpty(); },
                                               std::chrono::milliseconds(50)));
    selector->close();
    selector.reset();

    begin(0, false, false);
    ASSERT_TRUE(TestEnvironment::waitFor([this] { return grabber.veiledPuts().size() == 2; }));
    for (int index = 0; index < 2; ++index) {
        const SelectionPanel* panel = selector->overlayWindows().at(index);
        const auto put = std::find_if(grabber.veiledPuts().cbegin(), grabber.veiledPuts().cend(),
                                      [&](const auto& each) { return each.window == panel->windowHandle(); });
        ASSERT_NE(put, grabber.veiledPuts().cend()) << "panel " << index;
        EXPECT_EQ(put->imageKey, panel->selectionView()->backdrop().cacheKey());
        EXPECT_EQ(put->veil, SelectionView::dimming());
    }
    // Exposed again (covered and uncovered), a panel paints as usual.
    QExposeEvent again(QRegion(0, 0, 10, 10));
    QCoreApplication::sendEvent(panelWindow(0), &again);
    EXPECT_EQ(grabber.veiledPuts().size(), 2);
}
