#include "Overlay/FloatingToast.h"
#include "Platform/Desktop.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace {

Desktop::QtScreen screen()
{
    Desktop::QtScreen s;
    s.displayID = 1;
    s.geometry = QRectF(0, 0, 1920, 1080);
    return s;
}

}  // namespace

TEST(FloatingToast, PanelSizeKeepsItsMinimumAndPadsTheText)
{
    struct Case {
        QSizeF text, panel;
    } cases[] = {
        {{0, 0}, {80, 30}},       // empty message: the minimum panel
        {{14, 17}, {80, 30}},     // two letters
        {{150, 17}, {170, 30}},   // wider than the minimum
        {{190, 34}, {210, 44}},   // two lines
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatingToast::panelSize(c.text), c.panel) << c.text.width() << "x" << c.text.height();
    EXPECT_EQ(FloatingToast::measuredTextSize(QString()), QSizeF(0, 0));
}

TEST(FloatingToast, ShowsAtThePointAboveEverythingAndLetsClicksThrough)
{
    Desktop desktop({screen()});
    QObject owner;
    QPointer<QWidget> slot;
    FloatingToast* toast = FloatingToast::present(&owner, slot, "Copied!", GlobalPoint{1900, 10}, desktop);
    ASSERT_TRUE(toast);
    EXPECT_EQ(slot.data(), toast);
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->message(), "Copied!");
    const GlobalRect frame = desktop.frame(toast);
    EXPECT_EQ(frame.x, 1900);  // not pulled back onto the screen
    EXPECT_EQ(frame.y, 10);
    // A word this short takes the smallest panel.
    EXPECT_NEAR(frame.width, 80, 1.0);
    EXPECT_NEAR(frame.height, 30, 1.0);
    EXPECT_TRUE(toast->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(toast->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(toast->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(toast->isActiveWindow());
    // It starts fading at once and is gone when the fade ends.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return toast->windowOpacity() < 1.0; }, std::chrono::seconds(3)));
    QPointer<FloatingToast> watched(toast);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return watched.isNull(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(slot.isNull());
}

// A message too long for one line wraps at the panel's widest and grows it
// by whole lines: wider and taller than the smallest panel, never wider than
// its widest text plus the padding.
TEST(FloatingToast, ALongMessageWrapsInsideTheWidestPanel)
{
    Desktop desktop({screen()});
    QObject owner;
    QPointer<QWidget> slot;
    const QString message = "The capture could not be saved because the folder is gone";
    FloatingToast* toast = FloatingToast::present(&owner, slot, message, GlobalPoint{10, 10}, desktop);
    ASSERT_TRUE(toast);
    const GlobalRect frame = desktop.frame(toast);
    EXPECT_GT(frame.width, 180);
    EXPECT_LE(frame.width, 220);
    // The toast's bold 14-pixel type: two lines at the least.
    QFont font;
    font.setPixelSize(14);
    font.setBold(true);
    EXPECT_GE(frame.height, 2 * QFontMetricsF(font).lineSpacing() + 10 - 2);
    toast->close();
}

TEST(FloatingToast, ANewToastReplacesTheOldOneWhoseLateEndLeavesTheNewOne)
{
    Desktop desktop({screen()});
    QObject owner;
    QPointer<QWidget> slot;
    QPointer<FloatingToast> first = FloatingToast::present(&owner, slot, "one", GlobalPoint{10, 10}, desktop);
    QPointer<FloatingToast> second = FloatingToast::present(&owner, slot, "two", GlobalPoint{10, 10}, desktop);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->isVisible());  // closed at once
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(slot.data(), second.data());
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return first.isNull(); }, std::chrono::seconds(10)));
    EXPECT_EQ(slot.data(), second.data());
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return second.isNull(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(slot.isNull());
}

TEST(FloatingToast, ToastsOfTwoOwnersAreIndependentAndOutliveNoOwner)
{
    Desktop desktop({screen()});
    QObject a;
    QPointer<QWidget> slotA;
    FloatingToast::present(&a, slotA, "a", GlobalPoint{10, 10}, desktop);

    struct Owner : QObject {
        QPointer<QWidget> slot;
    };
    auto* b = new Owner;
    QPointer<FloatingToast> toastB = FloatingToast::present(b, b->slot, "b", GlobalPoint{100, 10}, desktop);
    EXPECT_TRUE(slotA && slotA->isVisible());
    EXPECT_TRUE(toastB && toastB->isVisible());

    // The owner closes its toast as it goes; the toast's later end must not
    // touch the slot that went with it.
    b->slot->close();
    delete b;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return toastB.isNull(); }, std::chrono::seconds(10)));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return slotA.isNull(); }, std::chrono::seconds(10)));
}
