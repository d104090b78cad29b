// Menus taller than their screen: a capture's menu at twice the size on a
// small screen, the tray menu with captures pinned, a note's menu. They stay
// one column and scroll, as desktop menus do, instead of splitting into
// columns whose submenus then open over the second one; the keyboard still
// reaches every item, the last one too.
#include "UI/MenuStyle.h"

#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>

#include <memory>

#include <gtest/gtest.h>

namespace {

// A menu of `count` items, some with a key text and some with a submenu.
std::unique_ptr<QMenu> tallMenu(int count)
{
    auto menu = std::make_unique<QMenu>();
    for (int i = 0; i < count; ++i) {
        QAction* action = menu->addAction(QStringLiteral("Item number %1").arg(i));
        if (i % 5 == 0)
            action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+%1").arg(i % 10)));
        if (i % 7 == 3 && i + 1 < count)
            menu->addSeparator();
        if (i % 11 == 4)
            action->setMenu(new QMenu(menu.get()));
    }
    return menu;
}

void press(QWidget* widget, Qt::Key key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &up);
}

}  // namespace

TEST(MenuStyle, AMenuTallerThanItsScreenStaysOneColumnAndScrollsToItsLastItem)
{
    // As the program does at start, before any menu exists: a menu learns
    // whether it may scroll when it is made.
    QApplication::setStyle(new MenuStyle);  // the application owns it
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* what;
        Qt::LayoutDirection direction;
    } cases[] = {{"left to right", Qt::LeftToRight}, {"right to left", Qt::RightToLeft}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto menu = tallMenu(screen.height() / 10);  // far more than fit
        menu->setLayoutDirection(c.direction);
        menu->popup(screen.topLeft() + QPoint(20, 20));
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return menu->isVisible(); }));

        EXPECT_LE(menu->height(), screen.height()) << "the menu runs off its screen";
        QAction* first = menu->actions().constFirst();
        for (QAction* action : menu->actions())
            EXPECT_EQ(menu->actionGeometry(action).x(), menu->actionGeometry(first).x())
                << action->text().toStdString() << " is in another column";

        // End selects the last item, which scrolls into view.
        QAction* last = menu->actions().constLast();
        press(menu.get(), Qt::Key_End);
        EXPECT_EQ(menu->activeAction(), last);
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return menu->rect().contains(menu->actionGeometry(last)); }))
            << "the last item is out of view: " << menu->actionGeometry(last).y() << " in a menu " << menu->height()
            << " tall";
        // And back to the first, which scrolls back.
        press(menu.get(), Qt::Key_Home);
        EXPECT_EQ(menu->activeAction(), first);
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return menu->rect().contains(menu->actionGeometry(first)); }));
        menu->close();
    }
}
