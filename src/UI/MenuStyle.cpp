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
    if (element == CE_MenuItem && option && option->direction == Qt::RightToLeft) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            if (item->text.contains(QLatin1Char('\t'))) {
                QStyleOptionMenuItem copy(*item);
                copy.text = withKeyLeftToRight(item->text);
                QProxyStyle::drawControl(element, &copy, painter, widget);
                return;
            }
        }
    }
    if (element == CE_ComboBoxLabel && option && painter && painter->layoutDirection() != option->direction) {
        painter->save();
        painter->setLayoutDirection(option->direction);
        QProxyStyle::drawControl(element, option, painter, widget);
        painter->restore();
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QString MenuStyle::withKeyLeftToRight(const QString& itemText)
{
    const qsizetype tab = itemText.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return itemText;
    return itemText.left(tab + 1) + BidiText::leftToRight(itemText.mid(tab + 1), Qt::RightToLeft);
}
