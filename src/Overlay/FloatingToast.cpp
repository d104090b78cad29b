/*
 * Shows a short message in a panel sized to its text and fades it out. present closes the toast in
 * the caller's slot, builds and places the new one, then starts an opacity animation whose end
 * closes and deletes it. The slot is shared with the caller, so it is cleared only while the owner
 * lives and the slot still holds this toast.
 */
#include "Overlay/FloatingToast.h"

#include "Platform/Desktop.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

#include <algorithm>

namespace {

QFont toastFont()
{
    QFont font;
    font.setPixelSize(14);  // one design point is one logical pixel
    font.setBold(true);
    return font;
}

}  // namespace

FloatingToast::FloatingToast(const QString& message)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                  | Qt::WindowTransparentForInput | Qt::X11BypassWindowManagerHint)
    , message_(message)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // A provisional size; present sets the real frame before showing the panel.
    resize(200, 40);
}

QSizeF FloatingToast::measuredTextSize(const QString& message)
{
    if (message.isEmpty())
        return {0, 0};
    const QFontMetricsF metrics(toastFont());
    return metrics.boundingRect(QRectF(0, 0, 200, 30), Qt::AlignCenter | Qt::TextWordWrap, message).size();
}

QSizeF FloatingToast::panelSize(QSizeF textSize)
{
    // Adds 10 points at each side and 5 above and below, with a minimum size: text of 100 x 17
    // gives 120 x 30, since 27 is under the minimum height.
    return {std::max(80.0, textSize.width() + 20), std::max(30.0, textSize.height() + 10)};
}

FloatingToast* FloatingToast::present(QObject* owner, QPointer<QWidget>& slot, const QString& message,
                                   GlobalPoint point, Desktop& desktop)
{
    if (slot)
        slot->close();
    slot = nullptr;

    auto* toast = new FloatingToast(message);
    const QSizeF size = panelSize(measuredTextSize(message));
    desktop.setFrame(toast, GlobalRect{point.x, point.y, size.width(), size.height()});
    slot = toast;
    toast->setWindowOpacity(1.0);
    toast->show();
    toast->raise();

    // The toast is the animation's parent, so deleting the toast ends the fade too.
    auto* fade = new QPropertyAnimation(toast, "windowOpacity", toast);
    fade->setDuration(fadeMilliseconds);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    // The owner is watched, never kept: a capture that closed meanwhile has
    // already closed its toast, and its slot no longer exists.
    QPointer<QObject> weakOwner(owner);
    // A plain address, read only after the owner is found alive, so the slot must live as long as
    // its owner.
    QPointer<QWidget>* slotAddress = &slot;
    QObject::connect(fade, &QPropertyAnimation::finished, toast, [toast, weakOwner, slotAddress] {
        toast->close();
        // A replaced toast's fade can still finish later; the comparison stops it from clearing
        // the newer toast's slot.
        if (weakOwner && *slotAddress == toast)
            *slotAddress = nullptr;
        // Deferred because this runs inside a signal from the toast's own child, which a direct
        // delete would destroy in mid-call.
        toast->deleteLater();
    });
    // A toast lives no longer than its capture, even one that goes before the
    // fade has ended (a top-level window is not deleted with the program).
    if (owner)
        QObject::connect(owner, &QObject::destroyed, toast, [toast] { delete toast; });
    fade->start();
    return toast;
}

void FloatingToast::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath backdrop;
    backdrop.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(backdrop, QColor(30, 30, 30, 220));
    // The same font as in measuredTextSize; a different one would make the panel's size wrong for
    // the text.
    painter.setFont(toastFont());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextWordWrap, message_);
}
