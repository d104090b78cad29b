#include "UI/MenuStyle.h"

#include "Core/BidiText.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionMenuItem>

#include <algorithm>

int MenuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                         QStyleHintReturn* returnData) const
{
    if (hint == SH_Menu_Scrollable)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void MenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    if (!option || !painter) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    QStyleOptionMenuItem withKey;
    const QStyleOption* drawn = option;
    if (element == CE_MenuItem && option->direction == Qt::RightToLeft) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            item && item->text.contains(QLatin1Char('\t'))) {
            withKey = *item;
            withKey.text = withKeyLeftToRight(item->text);
            drawn = &withKey;
        }
    }
    // Qt lays a text out in the program's direction, whatever its widget's.
    // A menu or window keeps the direction of the language it was built in
    // until it is built again, and a folder list stays left to right: after
    // a change to Arabic an English menu read "…Settings" and About's button
    // "…Check for Updates", and after one from Arabic the Arabic titles
    // stood away from their pictures.
    const bool ownDirection = (element == CE_MenuItem || element == CE_MenuBarItem || element == CE_ComboBoxLabel ||
                               element == CE_PushButtonLabel || element == CE_CheckBoxLabel ||
                               element == CE_RadioButtonLabel || element == CE_ToolButtonLabel) &&
                              painter->layoutDirection() != option->direction;
    if (ownDirection) {
        painter->save();
        painter->setLayoutDirection(option->direction);
    }
    QStyleOptionMenuItem withoutArrow;
    const std::optional<Qt::ArrowType> arrow =
        element == CE_MenuItem ? turnedSubmenuArrow(drawn, widget) : std::nullopt;
    if (arrow) {
        withoutArrow = *qstyleoption_cast<const QStyleOptionMenuItem*>(drawn);
        withoutArrow.menuItemType = QStyleOptionMenuItem::Normal;
        drawn = &withoutArrow;
    }
    QProxyStyle::drawControl(element, drawn, painter, widget);
    if (arrow)
        drawSubmenuArrow(*arrow, withoutArrow, painter, widget);
    if (ownDirection)
        painter->restore();
}

// Qt draws a submenu's arrow towards the end of the line (left in a
// right-to-left menu), but opens the submenu elsewhere where that side has
// no room for it: on the other side, or, where neither side has room, over
// its parent against the screen's far edge (a German menu at 2x on a small
// screen). The arrow is turned to the side the submenu is on while open,
// else to the side Qt will open it on, reckoned as Qt places it.
std::optional<Qt::ArrowType> MenuStyle::turnedSubmenuArrow(const QStyleOption* option, const QWidget* widget)
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    const auto* menu = qobject_cast<const QMenu*>(widget);
    if (!item || !menu || item->menuItemType != QStyleOptionMenuItem::SubMenu)
        return std::nullopt;
    QAction* action = menu->actionAt(item->rect.center());
    const QMenu* submenu = action ? action->menu() : nullptr;
    if (!submenu)
        return std::nullopt;
    const QRect parent = menu->geometry();
    const int opensAt = submenu->isVisible() ? submenu->geometry().left() : submenuLeft(*menu, *action, *submenu);
    const int width = submenu->isVisible() ? submenu->width() : submenu->sizeHint().width();
    const bool opensRight = 2 * opensAt + width > parent.left() + parent.right();
    const bool pointsRight = item->direction == Qt::LeftToRight;
    if (opensRight == pointsRight)
        return std::nullopt;
    return opensRight ? Qt::RightArrow : Qt::LeftArrow;
}

// Where QMenu puts the left edge of `submenu`, opened from `action` of `menu`:
// beside the item on the side the submenu's direction reads towards, else
// on the other side, else against the screen's edge on the reading side,
// over the menu. A menu with no room beside it at all (it and the submenu
// together wider than the screen) only keeps the submenu on the screen.
int MenuStyle::submenuLeft(const QMenu& menu, QAction& action, const QMenu& submenu)
{
    const QScreen* screen = menu.screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(menu.geometry().left() - 100000, 0, 200000, 1);
    const QRect item = menu.actionGeometry(&action).translated(menu.geometry().topLeft());
    const int overlap = menu.style()->pixelMetric(PM_SubMenuOverlap, nullptr, &menu);
    const int width = std::min(submenu.sizeHint().width(), area.width());
    const bool rightToLeft = submenu.layoutDirection() == Qt::RightToLeft;
    const int besideRight = item.right() + overlap + 1;
    int left = besideRight;
    // Kept on the screen.
    if (rightToLeft) {
        if (left < area.left())
            left = std::max(besideRight, area.left());
        if (left + width - 1 > area.right())
            left = std::max(besideRight - width, area.right() - width + 1);
    } else {
        if (left + width - 1 > area.right())
            left = area.right() - width + 1;
        left = std::max(left, area.left());
    }
    if (menu.width() + width + overlap >= area.width())
        return left;
    // Moved off the item, where it would cover it.
    if (rightToLeft) {
        if (left + width > item.left() - overlap && left <= item.right()) {
            left = item.left() - width;
            if (left < area.left())
                left = item.right();
            if (left + width > area.left() + area.width())
                left = area.left();
        }
    } else if (left < item.right() + overlap && left + width > item.left()) {
        left = item.right();
        if (left + width > area.left() + area.width())
            left = item.left() - width;
        if (left < area.left())
            left = area.left() + area.width() - width;
    }
    return left;
}

// Where the style draws the arrow, at the line's end.
void MenuStyle::drawSubmenuArrow(Qt::ArrowType arrow, const QStyleOptionMenuItem& item, QPainter* painter,
                                 const QWidget* widget) const
{
    const int dim = (item.rect.height() - 4) / 2;
    const int x = item.rect.left() + item.rect.width() - 3 - dim;
    QStyleOptionMenuItem arrowOption = item;
    arrowOption.rect = visualRect(item.direction, item.rect, QRect(x, item.rect.top() + item.rect.height() / 2 - dim / 2, dim, dim));
    const bool enabled = item.state.testFlag(State_Enabled);
    arrowOption.state = enabled ? State_Enabled : State_None;
    if (item.state.testFlag(State_Selected))
        arrowOption.palette.setColor(QPalette::WindowText, item.palette.highlightedText().color());
    proxy()->drawPrimitive(arrow == Qt::RightArrow ? PE_IndicatorArrowRight : PE_IndicatorArrowLeft, &arrowOption, painter,
                           widget);
}

QString MenuStyle::withKeyLeftToRight(const QString& itemText)
{
    const qsizetype tab = itemText.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return itemText;
    return itemText.left(tab + 1) + BidiText::leftToRight(itemText.mid(tab + 1), Qt::RightToLeft);
}
