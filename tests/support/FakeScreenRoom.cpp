#include "support/FakeScreenRoom.h"

namespace FakeScreenRoom {
namespace {

class FixedScreen : public ScreenRoom::Source {
public:
    ScreenRoom::Screen shown;

    std::optional<ScreenRoom::Screen> screen() const override { return shown; }
    std::optional<QMargins> drawnFrame() const override { return std::nullopt; }
    // Given exactly, not rounded as Qt rounds a real screen's area.
    bool inWholeLogicalPixels() const override { return false; }
};

}  // namespace

void set(std::optional<QSize> visible, double devicePixelRatio)
{
    static FixedScreen fixed;
    if (!visible) {
        ScreenRoom::useSource(nullptr);
        return;
    }
    fixed.shown = ScreenRoom::Screen{*visible, devicePixelRatio};
    ScreenRoom::useSource(&fixed);
}

}  // namespace FakeScreenRoom
