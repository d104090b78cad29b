/*
 * Sets up and paints a small frameless window holding one line of white text. The constructor
 * fixes the window flags, font and label place, paintEvent fills the rounded background behind the
 * label, and resizeEvent keeps the window's outline in step with its size when the window is
 * opaque.
 */
#include "Capture/SizeTooltipWindow.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr double kRadius = 6;
}

SizeTooltipWindow::SizeTooltipWindow(bool seeThrough)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
                           | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                           | Qt::WindowTransparentForInput)
    , label_(new QLabel(QStringLiteral("0 × 0"), this))
    , seeThrough_(seeThrough)
{
    setAttribute(Qt::WA_TranslucentBackground, seeThrough_);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Pelloquin selection size"));
    resize(100, 28);

    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    label_->setFont(font);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label_->setPalette(palette);
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(false);
    // Centred by hand in the 100×28 window (4 above, 20 high, 4 below). No layout follows a
    // resize, so code that resizes the window must move the label too.
    label_->setGeometry(0, 4, 100, 20);
}

void SizeTooltipWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Alpha 204 of 255 is 80% black.
    painter.setBrush(seeThrough_ ? QColor(0, 0, 0, 204) : QColor(20, 20, 20));
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

void SizeTooltipWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (seeThrough_)
        return;
    // A mask keeps the size it was made with, so without a new one a grown window would stay
    // clipped to its old shape.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}
