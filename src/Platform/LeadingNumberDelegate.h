#pragma once

#include <QStyledItemDelegate>

// Draws a cell whose text starts with a number and goes on in words of
// another script ("303 बाइट", "303 バイト") with its number in the face the
// column's other numbers are drawn in ("4.88 KiB"). Qt shapes the number
// with the words after it, in the font it chooses for their script, whose
// digits are smaller and lighter than the interface font's. Any other cell
// is drawn as the style draws it.
class LeadingNumberDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
