#include "UI/MenuStyle.h"

#include "Core/BidiText.h"

#include <QPainter>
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
    // A menu keeps the direction of the language it was built in until it is
    // built again, and a folder list stays left to right: after a change to
    // Arabic an English menu read "…Settings", and after one from Arabic the
    // Arabic titles stood away from their pictures.
    const bool ownDirection = (element == CE_MenuItem || element == CE_MenuBarItem || element == CE_ComboBoxLabel) &&
                              painter->layoutDirection() != option->direction;
    if (ownDirection) {
        painter->save();
        painter->setLayoutDirection(option->direction);
    }
    QProxyStyle::drawControl(element, drawn, painter, widget);
    if (ownDirection)
        painter->restore();
}

QString MenuStyle::withKeyLeftToRight(const QString& itemText)
{
    const qsizetype tab = itemText.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return itemText;
    return itemText.left(tab + 1) + BidiText::leftToRight(itemText.mid(tab + 1), Qt::RightToLeft);
}
