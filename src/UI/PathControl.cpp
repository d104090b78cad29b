/*
 * Paints one line made of an icon and a path that is shortened to fit. setPath() stores the path
 * and asks for both a new layout and a repaint; the shortened text is worked out from the current
 * width at each paint, so no shortened copy has to be kept in step with a resize.
 */
#include "UI/PathControl.h"

#include "Core/BidiText.h"

#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace {
constexpr int narrowest = 180;
constexpr int gap = 6;
}  // namespace

PathControl::PathControl(QWidget* parent)
    : QWidget(parent)
    , icon_(QIcon::fromTheme(QStringLiteral("folder"), QIcon(QStringLiteral(":/icons/folder.svg"))))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

void PathControl::setPath(const QString& path)
{
    path_ = QDir::toNativeSeparators(path);
    setAccessibleName(path_);
    updateGeometry();
    update();
}

int PathControl::iconExtent() const
{
    return style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
}

QString PathControl::shownText() const
{
    const int room = width() - iconExtent() - gap;
    return fontMetrics().elidedText(path_, Qt::ElideMiddle, std::max(room, 0));
}

QSize PathControl::sizeHint() const
{
    // With a 16-pixel icon, a 100-pixel path wants 122 and gets the least, 180, while a 500-pixel
    // one wants 522 and stops at 360.
    const int wanted = iconExtent() + gap + fontMetrics().horizontalAdvance(path_);
    return {std::clamp(wanted, narrowest, 2 * narrowest), std::max(iconExtent(), fontMetrics().height()) + 4};
}

QSize PathControl::minimumSizeHint() const
{
    return {narrowest, sizeHint().height()};
}

void PathControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int extent = iconExtent();
    // The icon leads, on the right in a right-to-left window; the path beside
    // it reads left to right whatever the language.
    const QRect iconRect = QStyle::visualRect(layoutDirection(), rect(), QRect(0, (height() - extent) / 2, extent, extent));
    icon_.paint(&painter, iconRect);
    const QRect textRect = QStyle::visualRect(layoutDirection(), rect(), QRect(extent + gap, 0, width() - extent - gap, height()));
    painter.setPen(palette().color(QPalette::WindowText));
    // AlignAbsolute is needed because the side is already chosen here: without it Qt would mirror
    // the alignment again in a right-to-left window.
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignAbsolute | (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft),
                     BidiText::leftToRight(shownText(), layoutDirection()));
}
