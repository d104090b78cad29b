// The highlight border: saving and restoring a view's border across
// overlapping highlights, and the choice of the highlight colour.
#include "Overlay/NeonFeedbackLayer.h"
#include "support/TestEnvironment.h"

#include <QObject>
#include <gtest/gtest.h>

#include <memory>

namespace {

using Border = NeonFeedbackLayer::Border;

// A highlight target whose border is a plain value the tests can read. The view's identity is a
// separate object, so a test can destroy the view and keep the target.
class FakeView : public NeonFeedbackLayer::Target {
public:
    explicit FakeView(Border border = {}) : border_(border) {}
    QObject* view() const override { return object_.get(); }
    Border border() const override { return border_; }
    void setBorder(const Border& border) override { border_ = border; }
    // The colour a highlight takes when show is given no explicit one.
    QColor highlightColor() const override { return Qt::red; }

    std::unique_ptr<QObject> object_ = std::make_unique<QObject>();
    Border border_;
};

const Border cyan4{QColor(Qt::cyan), 4};

QImage filled(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

}  // namespace

TEST(NeonFeedbackLayer, HidingGivesTheViewItsOwnBorderBack)
{
    // The second round starts from a default border, which must come back just like a visible one.
    for (const Border& original : {cyan4, Border{}}) {
        FakeView view(original);
        NeonFeedbackLayer::show(view, std::nullopt, 6);
        EXPECT_EQ(view.border_, (Border{QColor(Qt::red), 6}));
        // This second show must not save the red border as the view's own. Two shows need two
        // hides, and the original returns with the last.
        NeonFeedbackLayer::show(view, QColor(Qt::blue), 8);  // an explicit colour wins
        EXPECT_EQ(view.border_, (Border{QColor(Qt::blue), 8}));
        NeonFeedbackLayer::hide(view);
        NeonFeedbackLayer::hide(view);
        EXPECT_EQ(view.border_, original);
        EXPECT_EQ(NeonFeedbackLayer::activeHighlights(view.view()), 0);
    }
}

TEST(NeonFeedbackLayer, OverlappingHighlightsNeverLeaveAStuckOrForeignBorder)
{
    FakeView saving(cyan4);
    // A border unlike the first view's, so that restoring the wrong view's border would show.
    FakeView other(Border{QColor(Qt::green), 2});

    // The save highlight is on while a copy flashes and another capture blinks.
    NeonFeedbackLayer::show(saving, std::nullopt);
    NeonFeedbackLayer::show(other, std::nullopt);
    NeonFeedbackLayer::show(saving, std::nullopt);
    NeonFeedbackLayer::hide(saving);  // the flash ends: the save highlight stays
    // 6 is the width show uses when none is given.
    EXPECT_EQ(saving.border_.width, 6);
    NeonFeedbackLayer::hide(other);
    EXPECT_EQ(other.border_, (Border{QColor(Qt::green), 2}));
    NeonFeedbackLayer::hide(saving);  // the save panel closes
    EXPECT_EQ(saving.border_, cyan4);

    // A hide without a highlight on changes nothing.
    NeonFeedbackLayer::hide(saving);
    EXPECT_EQ(saving.border_, cyan4);
}

TEST(NeonFeedbackLayer, FlashEndsByItselfAndTwoQuickFlashesEndClean)
{
    // Shared ownership, because a flash ends later, from the event loop, and still needs the view
    // then.
    auto view = std::make_shared<FakeView>(cyan4);
    NeonFeedbackLayer::flash(view, std::nullopt, 0.05);
    NeonFeedbackLayer::flash(view, std::nullopt, 0.1);
    // No event loop has run yet, so both flashes still count. The shorter one ends first and must
    // leave the border to the longer one.
    EXPECT_EQ(NeonFeedbackLayer::activeHighlights(view->view()), 2);
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return NeonFeedbackLayer::activeHighlights(view->view()) == 0; }));
    EXPECT_EQ(view->border_, cyan4);
}

TEST(NeonFeedbackLayer, AViewThatGoesAwayLeavesNothingBehind)
{
    FakeView first(cyan4);
    // Kept only as a lookup key, since the object is gone when it is used. A new object could get
    // the same address, so an entry left behind would be taken for its own.
    const QObject* address = first.view();
    NeonFeedbackLayer::show(first, std::nullopt);
    first.object_.reset();
    EXPECT_EQ(NeonFeedbackLayer::activeHighlights(address), 0);
}

TEST(NeonFeedbackLayer, HighlightIsYellowOnlyWhenHalfTheEdgeSamplesAreStrongRed)
{
    const QColor red = NeonFeedbackLayer::systemRed();
    const QColor yellow = NeonFeedbackLayer::systemYellow();
    EXPECT_EQ(NeonFeedbackLayer::chooseHighlightColor(filled(40, 30, QColor(200, 0, 0))), yellow);
    EXPECT_EQ(NeonFeedbackLayer::chooseHighlightColor(filled(40, 30, QColor(0, 0, 200))), red);
    // In a single-pixel image all the samples fall on that pixel.
    EXPECT_EQ(NeonFeedbackLayer::chooseHighlightColor(filled(1, 1, QColor(200, 0, 0))), yellow);
    EXPECT_EQ(NeonFeedbackLayer::chooseHighlightColor(QImage()), red);

    // Red top half of an even height: samples 1, 2 and 5 only.
    QImage top = filled(40, 30, Qt::white);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 40; ++x)
            top.setPixelColor(x, y, QColor(200, 0, 0));
    // Three red samples are fewer than half, so the highlight stays red. The fourth, added below,
    // reaches the half and turns it yellow.
    EXPECT_EQ(NeonFeedbackLayer::chooseHighlightColor(top), red);
    // One lower corner more: exactly four red samples.
    top.setPixelColor(0, 29, QColor(200, 0, 0));
    EXPECT_EQ(NeonFeedbackLayer::chooseHighlightColor(top), yellow);

    // The thresholds: strictly above 120, and both products strictly below.
    struct Case { QColor pixel; bool strongRed; };
    // With red at 121, green and blue may each be 93 but not 94. With red at 120, even a pixel
    // without green or blue fails. Each image has a single colour, so its samples all agree.
    const Case cases[] = {{{120, 0, 0}, false}, {{121, 93, 93}, true}, {{121, 94, 93}, false}, {{121, 93, 94}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(NeonFeedbackLayer::chooseHighlightColor(filled(3, 3, c.pixel)), c.strongRed ? yellow : red)
            << c.pixel.name().toStdString();
}

TEST(NeonFeedbackLayer, HugeCapturesAreRedWithoutSampling)
{
    EXPECT_EQ(NeonFeedbackLayer::chooseHighlightColor(filled(4000, 2500, QColor(200, 0, 0))),
              NeonFeedbackLayer::systemRed());
    // The limit is on the pixel count, not on a side's length. 4000 x 2500 is 10,000,000 pixels
    // and already counts as huge, while 3 x 3333333 is 9,999,999 and is still sampled.
    EXPECT_EQ(NeonFeedbackLayer::chooseHighlightColor(filled(3, 3333333, QColor(200, 0, 0))),
              NeonFeedbackLayer::systemYellow());
}
