// A pinned capture's menu opened near either edge of the screen, in English
// and in Arabic, through the real X server: each submenu's arrow points to
// the side its submenu opens on, before it opens and while it is open, also
// where the screen's edge sends the submenu to the other side.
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

    // Pins a capture against the screen's left or right edge and opens its
    // menu with a right click a few pixels from that edge.
    QMenu* openMenuNear(bool leftEdge)
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QSize size(300, 200);
        const int x = leftEdge ? 0 : screen.width() - size.width();
        const int yDown = 300;
        overlay = std::make_unique<OverlayWindow>(
            TestEnvironment::patternImage(size.width(), size.height(), 3),
            CaptureMetadata(GlobalRect(x, screen.height() - yDown - size.height(), size.width(), size.height()), 0));
        overlay->setOverlayDelegate(&owner);
        overlay->show();
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return overlay->windowHandle() && overlay->windowHandle()->isExposed(); }));
        const QPoint press(leftEdge ? x + 4 : x + size.width() - 5, yDown + 100);
        EXPECT_TRUE(XTools::clickAt(press, 3));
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

TEST_F(SubmenuArrowX11Test, EachSubmenuArrowPointsWhereItsSubmenuOpensNearEitherEdge)
{
    for (const char* language : {"en", "ar"}) {
        for (const bool leftEdge : {true, false}) {
            SCOPED_TRACE(std::string(language) + (leftEdge ? " near the left edge" : " near the right edge"));
            LanguageManager::shared().setLanguage(QString::fromLatin1(language));
            QMenu* menu = openMenuNear(leftEdge);
            ASSERT_NE(menu, nullptr) << "the menu did not open";
            int submenus = 0;
            for (QAction* item : menu->actions()) {
                QMenu* submenu = item->menu();
                if (!submenu || !item->isVisible() || !item->isEnabled())
                    continue;
                SCOPED_TRACE(item->text().toStdString());
                ++submenus;
                const std::optional<Qt::ArrowType> before = arrowOf(*menu, item);
                const QPoint centre = menu->mapToGlobal(menu->actionGeometry(item).center());
                ASSERT_TRUE(XTools::xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y())}));
                ASSERT_TRUE(TestEnvironment::waitFor([&] { return submenu->isVisible(); })) << "the submenu did not open";
                const Qt::ArrowType opensTo =
                    submenu->geometry().center().x() > menu->geometry().center().x() ? Qt::RightArrow : Qt::LeftArrow;
                EXPECT_EQ(before, opensTo) << "before it opened";
                EXPECT_EQ(arrowOf(*menu, item), opensTo) << "while it is open";
            }
            EXPECT_GE(submenus, 3);
            menu->close();
            ASSERT_TRUE(TestEnvironment::waitFor([] { return QApplication::activePopupWidget() == nullptr; }));
            overlay.reset();
        }
    }
}
