#include "UI/MenuStyle.h"

#include "Core/BidiText.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionMenuItem>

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
// right-to-left menu), but opens the submenu on the other side where that
// side has no room for it: an Arabic menu near the screen's left edge
// pointed left at a submenu that opened to its right. The arrow is turned
// where the submenu opens elsewhere: to the side it is on while open, else
// to the side Qt will choose, which is the line's end unless the submenu
// would cross the screen's edge there.
std::optional<Qt::ArrowType> MenuStyle::turnedSubmenuArrow(const QStyleOption* option, const QWidget* widget)
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    const auto* menu = qobject_cast<const QMenu*>(widget);
    if (!item || !menu || item->menuItemType != QStyleOptionMenuItem::SubMenu)
        return std::nullopt;
    const QAction* action = menu->actionAt(item->rect.center());
    const QMenu* submenu = action ? action->menu() : nullptr;
    if (!submenu)
        return std::nullopt;
    const QRect parent = menu->geometry();
    bool opensRight = false;
    if (submenu->isVisible()) {
        opensRight = submenu->geometry().center().x() > parent.center().x();
    } else {
        const QScreen* screen = menu->screen();
        const QRect area = screen ? screen->geometry() : QRect(parent.left() - 1e6, 0, 2e6, 1);
        const int width = submenu->sizeHint().width();
        opensRight = submenu->layoutDirection() == Qt::RightToLeft ? parent.left() - width < area.left()
                                                                     : parent.right() + width <= area.right();
    }
    const bool pointsRight = item->direction == Qt::LeftToRight;
    if (opensRight == pointsRight)
        return std::nullopt;
    return opensRight ? Qt::RightArrow : Qt::LeftArrow;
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
