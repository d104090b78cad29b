// A capture's floating confirmation: one at a time, and never left behind by
// a capture that closes.
#include "OverlayFixture.h"

#include "Overlay/FloatingToast.h"

#include <QPointer>

// Raises two toasts on one capture, then closes it, watching each toast through a QPointer that
// turns null if its widget is destroyed.
TEST_F(OverlayTest, FloatingToastReplacesTheEarlierOneAndClosesWithTheCapture)
{
    OverlayWindow& window = makeOverlay();
    window.show();
    window.showFloatingToast("one", GlobalPoint{300, 300});
    QPointer<QWidget> first = window.activeToastWindow;
    window.showFloatingToast("two", GlobalPoint{330, 270});
    QPointer<QWidget> second = window.activeToastWindow;
    // The replaced toast must still exist at this point, only hidden, since the checks below
    // dereference both pointers.
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(qobject_cast<FloatingToast*>(second.data())->message(), "two");
    EXPECT_EQ(desktop->frame(second).origin(), (GlobalPoint{330, 270}));

    window.close();
    // Passes whether closing destroyed the toast or merely hid it.
    EXPECT_FALSE(second && second->isVisible());
    EXPECT_EQ(window.activeToastWindow, nullptr);
}
