/*
 * Shows a number in a small rounded window that stays on top and can be moved over a given
 * rectangle. The constructor does all the set-up: it fills the label, sizes the window through the
 * desktop object and, when opaque, cuts it to shape. After that updateSeconds changes only the
 * text and centerIn only the position, while paintEvent draws the background under the label. The
 * desktop object is held by reference and must outlive the window.
 */
#include "Capture/TimerWindow.h"

#include "Platform/Desktop.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr double kSide = 50;
constexpr double kRadius = 12;
}

TimerWindow::TimerWindow(int seconds, const Desktop& desktop, bool seeThrough)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
                           | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
    , desktop_(desktop)
    , label_(new QLabel(this))
    , seeThrough_(seeThrough)
{
    setAttribute(Qt::WA_TranslucentBackground, seeThrough_);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Pelloquin countdown"));

    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(24);
    font.setBold(true);
    label_->setFont(font);
    label_->setAlignment(Qt::AlignCenter);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label_->setPalette(palette);
    // The layout has no margins, so the label fills the window and its centred text sits in the
    // middle of the bubble.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);

    updateSeconds(seconds);
    // The size has to be set before the mask below, which is cut from rect(). The mask is made
    // only here, so a later change of size would need a new one.
    desktop_.setFrame(this, GlobalRect(0, 0, kSide, kSide));
    if (!seeThrough_) {
        // Clear corners would paint black: the window takes the bubble's shape.
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(rect()), kRadius, kRadius);
        setMask(QRegion(bubble.toFillPolygon().toPolygon()));
    }
}

void TimerWindow::updateSeconds(int seconds)
{
    label_->setText(QString::number(seconds));
}

QString TimerWindow::text() const
{
    // The label is the only place the number is kept, so this returns what is on screen.
    return label_->text();
}

void TimerWindow::centerIn(const GlobalRect& rect)
{
    // The current frame supplies the size and only the origin is new: a 50×50 bubble centred on a
    // 200×100 rectangle at (0, 0) goes to (75, 25).
    const GlobalRect frame = desktop_.frame(this);
    desktop_.setFrame(this, GlobalRect(rect.midX() - frame.width / 2, rect.midY() - frame.height / 2, frame.width,
                                       frame.height));
}

void TimerWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Black at 0.2 over the screen; solid, a dark grey that keeps the white
    // digits readable on any background.
    painter.setBrush(seeThrough_ ? QColor(0, 0, 0, 51) : QColor(48, 48, 48));
    painter.drawRoundedRect(rect(), kRadius, kRadius);
}
