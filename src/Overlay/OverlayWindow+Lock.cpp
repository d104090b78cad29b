// The two locks of a capture and their badges: the lock keeps a click from
// closing it (and flashes instead); lock to display keeps it on the workspace
// it is on instead of every workspace.
#include "Overlay/OverlayWindow.h"

#include "Core/SymbolIcons.h"
#include "Overlay/NeonFeedbackLayer.h"
#include "Overlay/OverlayContentView.h"
#include "Platform/ImageLayer.h"
#include "Platform/Layer.h"
#include "Platform/WorkspacePresence.h"

#include <QApplication>
#include <QEasingCurve>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

namespace {

// Each lock setter stores its flag first, then adds or removes a badge, which is a sublayer of the
// content view's layer. No pointer to a badge is kept: it is found again by name for moving and
// removal, so the names must stay distinct. Showing a badge removes the old one, adds a new one
// and then places it. The display lock also passes its flag on to the window's workspace presence.
// Without a content view the flags still change, but no badge or flash appears.
const QString lockIconName = QStringLiteral("LockIcon");
const QString displayLockIconName = QStringLiteral("DisplayLockIcon");
const QString lockedFeedbackName = QStringLiteral("LockedFeedback");
// Shared by the fade and the timer that removes the flash, so the border goes just as it reaches
// zero opacity.
constexpr int flashMilliseconds = 500;

std::shared_ptr<Layer> firstSublayerNamed(const Layer& parent, const QString& name)
{
    for (const std::shared_ptr<Layer>& layer : parent.sublayers()) {
        if (layer->name() == name)
            return layer;
    }
    return nullptr;
}

void removeSublayersNamed(Layer& parent, const QString& name)
{
    // A copy of the list, since taking a layer out changes the parent's own list during the loop.
    const std::vector<std::shared_ptr<Layer>> sublayers = parent.sublayers();
    for (const std::shared_ptr<Layer>& layer : sublayers) {
        // An empty name removes nothing; otherwise it would match every unnamed layer.
        if (!name.isEmpty() && layer->name() == name)
            layer->removeFromSuperlayer();
    }
}

// A round dark badge with one of our symbols in white: pictures of our own,
// since an emoji glyph shows as an empty box where no emoji font is installed.
std::shared_ptr<ImageLayer> makeBadge(const QString& name, const QString& symbol)
{
    constexpr int side = 40;  // drawn at twice the badge's 20 points, sharp on 2x screens
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels, so it is cleared before the glyph goes on.
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        const QPixmap glyph = SymbolIcons::icon(symbol, Qt::white).pixmap(QSize(26, 26), 1.0);
        // Centred by the size the icon really came in: a 26 pixel glyph starts at (40 - 26) / 2 =
        // 7.
        painter.drawPixmap((side - glyph.width()) / 2, (side - glyph.height()) / 2, glyph);
    }
    auto badge = std::make_shared<ImageLayer>();
    badge->setName(name);
    badge->setImage(picture);
    badge->setBackgroundColor(QColor(0, 0, 0, 128));
    // Half the 20 point side the badge gets when placed, which makes it round.
    badge->setCornerRadius(10);
    badge->setShadowOpacity(0.5);
    badge->setShadowRadius(2);
    badge->setShadowOffset(QSizeF(0, -1));
    return badge;
}

}  // namespace

void OverlayWindow::setLocked(bool locked)
{
    isLocked_ = locked;
    if (locked)
        showLockedIndicator();
    else
        hideLockedIndicator();
}

void OverlayWindow::setLockToDisplay(bool locked)
{
    // Set before the call below, which reads it.
    lockToDisplay_ = locked;
    applyWorkspacePresence();
    if (locked)
        showDisplayLockedIndicator();
    else
        hideDisplayLockedIndicator();
}

void OverlayWindow::applyWorkspacePresence()
{
    // Unlocked captures follow the user to every workspace; a capture locked
    // to its display stays on the one it is on.
    if (QWindow* handle = windowHandle())
        WorkspacePresence::shared().setOnAllWorkspaces(handle, !lockToDisplay_);
}

void OverlayWindow::showLockedIndicator()
{
    if (!overlayView_)
        return;
    hideLockedIndicator();
    overlayView_->layer().addSublayer(makeBadge(lockIconName, QStringLiteral("lock")));
    updateLockIndicatorPosition();
}

void OverlayWindow::hideLockedIndicator()
{
    if (!overlayView_)
        return;
    removeSublayersNamed(overlayView_->layer(), lockIconName);
    // Unlocking in mid-flash takes the yellow border away at once.
    removeSublayersNamed(overlayView_->layer(), lockedFeedbackName);
    overlayView_->update();
}

void OverlayWindow::showDisplayLockedIndicator()
{
    if (!overlayView_)
        return;
    hideDisplayLockedIndicator();
    overlayView_->layer().addSublayer(makeBadge(displayLockIconName, QStringLiteral("pin")));
    updateDisplayLockIndicatorPosition();
}

void OverlayWindow::hideDisplayLockedIndicator()
{
    if (!overlayView_)
        return;
    removeSublayersNamed(overlayView_->layer(), displayLockIconName);
    overlayView_->update();
}

void OverlayWindow::updateLockIndicatorPosition()
{
    if (!overlayView_)
        return;
    if (const auto badge = firstSublayerNamed(overlayView_->layer(), lockIconName)) {
        // Measured from the view's width, so this has to run again after a resize: at 300 wide the
        // badge spans 270 to 290, 10 points short of the edge.
        badge->setFrame(QRectF(overlayView_->width() - 30, 10, 20, 20));
        overlayView_->update();
    }
}

void OverlayWindow::updateDisplayLockIndicatorPosition()
{
    if (!overlayView_)
        return;
    if (const auto badge = firstSublayerNamed(overlayView_->layer(), displayLockIconName)) {
        badge->setFrame(QRectF(overlayView_->width() - 30, overlayView_->height() - 30, 20, 20));
        overlayView_->update();
    }
}

void OverlayWindow::flashLockedIndicator()
{
    if (!overlayView_)
        return;
    auto flash = std::make_shared<Layer>();
    flash->setName(lockedFeedbackName);
    flash->setBorderWidth(4);
    QColor yellow = NeonFeedbackLayer::systemYellow();
    yellow.setAlphaF(0.8);
    flash->setBorderColor(yellow);
    flash->setCornerRadius(overlayView_->cornerRadius());
    flash->setFrame(QRectF(0, 0, overlayView_->width(), overlayView_->height()));
    overlayView_->layer().addSublayer(flash);

    QPointer<OverlayContentView> view = overlayView_;
    auto* fade = new QVariantAnimation(overlayView_);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setDuration(flashMilliseconds);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    // The captured pointer keeps the layer alive for the fade, even if unlocking has already taken
    // it out. OutCubic drops fast at first: halfway, at 250 ms, the opacity is down to 0.125.
    QObject::connect(fade, &QVariantAnimation::valueChanged, overlayView_, [flash, view](const QVariant& value) {
        flash->setOpacity(value.toDouble());
        if (view)
            view->update();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    QApplication::beep();
    // Fading only makes the layer invisible; this takes it out. Each flash removes its own layer
    // by pointer, not by name, so an earlier click's timer leaves a later flash alone.
    QTimer::singleShot(flashMilliseconds, overlayView_, [flash, view] {
        flash->removeFromSuperlayer();
        if (view)
            view->update();
    });
}
