#include "Platform/LeadingNumberDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <optional>

namespace {

// The length of the number `text` starts with, its group and decimal marks
// included; 0 where it starts with none or holds nothing else.
qsizetype leadingNumberLength(const QString& text)
{
    static const QString marks = QStringLiteral(".,'\u00A0\u202F\u066B\u066C");
    qsizetype length = 0;
    while (length < text.size()) {
        const QChar ch = text.at(length);
        const bool markBeforeDigit = marks.contains(ch) && length > 0 && length + 1 < text.size() && text.at(length + 1).isDigit();
        if (!ch.isDigit() && !markBeforeDigit)
            break;
        ++length;
    }
    return length == text.size() ? 0 : length;
}

// The widths of the number and of the rest, each shaped on its own.
struct Parts {
    QString number;
    QString rest;
    int numberWidth = 0;
    int restWidth = 0;
};

std::optional<Parts> partsOf(const QStyleOptionViewItem& option)
{
    const qsizetype length = leadingNumberLength(option.text);
    if (length == 0)
        return std::nullopt;
    Parts parts{option.text.left(length), option.text.mid(length)};
    const QFontMetrics metrics(option.font);
    parts.numberWidth = metrics.horizontalAdvance(parts.number);
    parts.restWidth = metrics.horizontalAdvance(parts.rest);
    return parts;
}

}  // namespace

// The number is shaped on its own, so that Qt takes it for no script and
// draws it in the interface font, and the words beside it as before; the
// two are placed as the line would place them, the number first in the
// reading direction.
void LeadingNumberDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const std::optional<Parts> parts = partsOf(item);
    const QWidget* widget = item.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).adjusted(margin, 0, -margin, 0);
    if (!parts || parts->numberWidth + parts->restWidth > textRect.width()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    item.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    const int width = parts->numberWidth + parts->restWidth;
    const Qt::Alignment alignment = QStyle::visualAlignment(item.direction, item.displayAlignment);
    int left = textRect.left();
    if (alignment & Qt::AlignRight)
        left = textRect.right() + 1 - width;
    else if (alignment & Qt::AlignHCenter)
        left = textRect.left() + (textRect.width() - width) / 2;
    const bool rightToLeft = item.direction == Qt::RightToLeft;
    const QRect numberRect(rightToLeft ? left + parts->restWidth : left, textRect.top(), parts->numberWidth, textRect.height());
    const QRect restRect(rightToLeft ? left : left + parts->numberWidth, textRect.top(), parts->restWidth, textRect.height());

    QPalette::ColorGroup group = item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(item.state & QStyle::State_Active))
        group = QPalette::Inactive;
    painter->save();
    painter->setFont(item.font);
    painter->setPen(item.palette.color(group, item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    const int vertical = int(item.displayAlignment & Qt::AlignVertical_Mask);
    painter->drawText(numberRect, Qt::AlignAbsolute | Qt::AlignLeft | Qt::TextForceLeftToRight | vertical, parts->number);
    painter->drawText(restRect, Qt::AlignAbsolute | Qt::AlignLeft | (rightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight) | vertical,
                      parts->rest);
    painter->restore();
}

// As wide as the two parts drawn apart, which may be wider than the text
// shaped whole: the column that takes its contents' width shows them whole.
QSize LeadingNumberDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize hint = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    if (const std::optional<Parts> parts = partsOf(item))
        hint.rwidth() += std::max(0, parts->numberWidth + parts->restWidth - QFontMetrics(item.font).horizontalAdvance(item.text));
    return hint;
}
