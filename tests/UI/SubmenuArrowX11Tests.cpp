// A pinned capture's menu opened through the real X server near either edge
// of the screen and in its middle, in English and in Arabic, and in German at
// 2x on a small screen, where a submenu has room on neither side and opens
// over its parent: each submenu's arrow points to the side its submenu opens
// on, before it opens and while it is open.
#include "Capture/CaptureMetadata.h"
#include "Core/AppSettings.h"
#include "Core/LanguageManager.h"
#include "Overlay/OverlayWindow.h"
#include "UI/MenuStyle.h"
#include "UI/OverlayContextMenuInstruments.h"
#include "UI/TextSelectionOverlay.h"
#include "support/CountingOverlayOwner.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>

namespace {

// Where a menu is opened: the right click's x on the screen, in its pixels
// (from the right edge where negative), in a language at a scale.
struct Opening {
    const char* language;
    int scale;
    QSize screen;  // in its pixels
    const char* where;
    int x;
    bool overItsParent;  // a submenu finds room on neither side
};

const Opening openings[] = {
    {"en", 1, {1920, 1080}, "near the left edge", 4, false},
    {"en", 1, {1920, 1080}, "near the right edge", -5, false},
    {"en", 1, {1920, 1080}, "in the middle", 960, false},
    {"ar", 1, {1920, 1080}, "near the left edge", 4, false},
    {"ar", 1, {1920, 1080}, "near the right edge", -5, false},
    {"ar", 1, {1920, 1080}, "in the middle", 960, false},
    {"de", 2, {1366, 768}, "at x 200", 200, true},
};

// Which way the arrow drawn at the end of a menu item's line points, read
// from its pixels: a triangle is heavier on its base's side than on its
// tip's. None where the item's end shows no arrow.
std::optional<Qt::ArrowType> arrowOf(QMenu& menu, QAction* item)
{
    const QImage shot = menu.grab(menu.actionGeometry(item)).toImage().convertToFormat(QImage::Format_Grayscale8);
    // The arrow's box at the line's end, inside the menu's frame.
    const int edge = 3;
    const int side = shot.height() - edge;
    const int from = menu.layoutDirection() == Qt::RightToLeft ? edge : shot.width() - edge - side;
    std::array<int, 256> counts{};
    for (int y = edge; y < shot.height() - edge; ++y)
        for (int x = from; x < from + side; ++x)
            ++counts[qGray(shot.pixel(x, y))];
    const int ground = int(std::max_element(counts.begin(), counts.end()) - counts.begin());
    double inkX = 0;
    int ink = 0, left = side, right = -1;
    for (int y = edge; y < shot.height() - edge; ++y)
        for (int x = from; x < from + side; ++x)
            if (std::abs(qGray(shot.pixel(x, y)) - ground) > 60) {
                inkX += x;
                ++ink;
                left = std::min(left, x - from);
                right = std::max(right, x - from);
            }
    if (ink < 6 || right <= left)
        return std::nullopt;
    return inkX / ink - from < (left + right) / 2.0 ? Qt::RightArrow : Qt::LeftArrow;
}

class SubmenuArrowX11Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QApplication::setStyle(new MenuStyle); }

    void SetUp() override
    {
        ASSERT_TRUE(TestEnvironment::hasX11Display());
        OverlayWindow::setInstruments(&OverlayContextMenuInstruments::shared());
        OverlayWindow::setTextSelectionViewFactory(TextSelectionOverlay::overlayViewFactory());
        OverlayWindow::setToolState(nullptr);
        AppSettings::shared().setSmartRestoreEnabled(false);
    }
    void TearDown() override
    {
        for (int i = 0; i < 4 && QApplication::activePopupWidget(); ++i)
            QApplication::activePopupWidget()->close();
        overlay.reset();
        OverlayWindow::setInstruments(nullptr);
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
    }

    // Pins a capture under the screen's pixel `x` (from the right edge where
    // negative) and opens its menu there with a right click.
    QMenu* openMenuAt(int x)
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen->geometry();
        const double scale = screen->devicePixelRatio();
        const int pressX = int((x < 0 ? area.width() * scale + x : x) / scale);
        const QSize size(300, 200);
        const int left = std::clamp(pressX - size.width() / 2, 0, area.width() - size.width());
        const int yDown = std::min(300, area.height() - size.height());
        overlay = std::make_unique<OverlayWindow>(
            TestEnvironment::patternImage(size.width(), size.height(), 3),
            CaptureMetadata(GlobalRect(left, area.height() - yDown - size.height(), size.width(), size.height()), 0));
        overlay->setOverlayDelegate(&owner);
        overlay->show();
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return overlay->windowHandle() && overlay->windowHandle()->isExposed(); }));
        EXPECT_TRUE(XTools::clickAt(QPoint(pressX, yDown + size.height() / 2) * scale, 3));
        QMenu* menu = nullptr;
        TestEnvironment::waitFor([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        });
        return menu;
    }

    CountingOverlayOwner owner;
    std::unique_ptr<OverlayWindow> overlay;
};

}  // namespace

TEST_F(SubmenuArrowX11Test, EachSubmenuArrowPointsWhereItsSubmenuOpens)
{
    const int scale = qRound(QGuiApplication::primaryScreen()->devicePixelRatio());
    for (const Opening& opening : openings) {
        if (opening.scale != scale)
            continue;
        SCOPED_TRACE(std::string(opening.language) + ", " + opening.where + ", " + std::to_string(scale) + "x");
        std::optional<XTools::ScreenSize> screen;
        if (QGuiApplication::primaryScreen()->size() * scale != opening.screen) {
            screen.emplace(opening.screen);
            ASSERT_TRUE(screen->ok()) << "the screen could not be resized";
        }
        LanguageManager::shared().setLanguage(QString::fromLatin1(opening.language));
        QMenu* menu = openMenuAt(opening.x);
        ASSERT_NE(menu, nullptr) << "the menu did not open";
        int submenus = 0;
        bool overItsParent = false;
        for (QAction* item : menu->actions()) {
            QMenu* submenu = item->menu();
            if (!submenu || !item->isVisible() || !item->isEnabled())
                continue;
            SCOPED_TRACE(item->text().toStdString());
            ++submenus;
            const std::optional<Qt::ArrowType> before = arrowOf(*menu, item);
            const QPoint centre = menu->mapToGlobal(menu->actionGeometry(item).center()) * scale;
            ASSERT_TRUE(XTools::xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y())}));
            ASSERT_TRUE(TestEnvironment::waitFor([&] { return submenu->isVisible(); })) << "the submenu did not open";
            const QRect opened = submenu->geometry();
            const Qt::ArrowType opensTo = opened.center().x() > menu->geometry().center().x() ? Qt::RightArrow : Qt::LeftArrow;
            overItsParent |= opened.left() < menu->geometry().right() && opened.right() > menu->geometry().left();
            EXPECT_EQ(before, opensTo) << "before it opened";
            EXPECT_EQ(arrowOf(*menu, item), opensTo) << "while it is open";
        }
        EXPECT_GE(submenus, 3);
        EXPECT_EQ(overItsParent, opening.overItsParent) << "no submenu opened over its parent";
        menu->close();
        ASSERT_TRUE(TestEnvironment::waitFor([] { return QApplication::activePopupWidget() == nullptr; }));
        overlay.reset();
    }
}

// The same at 2x: a program is drawn at one scale from its start, so this
// one starts itself again with the scale set.
TEST_F(SubmenuArrowX11Test, EachSubmenuArrowPointsWhereItsSubmenuOpensAtTwiceTheScale)
{
    if (TestEnvironment::atTwiceTheScale())
        GTEST_SKIP() << "this run is the one at 2x";
    std::string output;
    EXPECT_TRUE(TestEnvironment::passesAtTwiceTheScale(QStringLiteral("SubmenuArrowX11Test.EachSubmenuArrowPointsWhereItsSubmenuOpens"),
                                                       &output))
        << output;
}
