// The loupe: a magnifier that follows the pointer over every display while it
// is open, and the display sampling it shares with the colour picker.
#include "UI/OverlayContextMenuInstruments.h"

#include "Overlay/OverlayWindow.h"
#include "Platform/Desktop.h"
#include "Platform/DisplaySampler.h"
#include "UI/DisplaySampling.h"
#include "UI/GlobalClickMonitor.h"
#include "UI/LocalClickMonitor.h"
#include "UI/LoupeWindow.h"

#include <QPointer>
#include <QTimer>

namespace {

// About sixty steps a second, only while a loupe is open: no timer exists
// otherwise, so a closed loupe never wakes the program.
constexpr int loupeIntervalMs = 16;

LoupeWindow* loupeOf(const OverlayWindow& overlay)
{
    return qobject_cast<LoupeWindow*>(overlay.loupeWindow.data());
}

}  // namespace

void OverlayContextMenuInstruments::toggleLoupe(OverlayWindow& overlay)
{
    if (!overlay.isLoupeActive() && overlay.isColorPickerMode)
        toggleColorPicker(overlay);
    if (overlay.isLoupeActive()) {
        closeLoupePanel(overlay);
        removeLoupeRightClickMonitor(overlay);
        return;
    }
    openLoupePanel(overlay);
    installLoupeRightClickMonitor(overlay);
}

void OverlayContextMenuInstruments::setMagnification(OverlayWindow& overlay, double level)
{
    if (!(level > 0))
        return;
    if (overlay.isLoupeActive() && overlay.magnificationLevel == level) {
        toggleLoupe(overlay);
        return;
    }
    overlay.magnificationLevel = level;
    if (overlay.isLoupeActive())
        updateLoupeState(overlay);
    else
        toggleLoupe(overlay);
}

void OverlayContextMenuInstruments::openLoupePanel(OverlayWindow& overlay)
{
    // The panel belongs to the capture, so it can never outlive it.
    auto* loupe = new LoupeWindow(desktop(), &overlay);
    overlay.loupeWindow = loupe;
    // Until the first step it waits out of sight, as a panel made at the
    // screen's corner would; the first step brings it to the pointer.
    loupe->updatePosition(DisplaySampling::loupeCenter(desktop().pointerLocation(),
                                                       QSizeF(LoupeWindow::side, LoupeWindow::side), std::nullopt));
    loupe->show();
    loupe->raise();
    dropTimer(overlay.loupeTimer);
    auto* timer = new QTimer(&overlay);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(loupeIntervalMs);
    QPointer<OverlayWindow> target(&overlay);
    QObject::connect(timer, &QTimer::timeout, &overlay, [this, target] {
        if (target)
            updateLoupeState(*target);
    });
    overlay.loupeTimer = timer;
    timer->start();
}

void OverlayContextMenuInstruments::closeLoupePanel(OverlayWindow& overlay)
{
    dropTimer(overlay.loupeTimer);
    if (QWidget* loupe = overlay.loupeWindow.data()) {
        loupe->hide();
        loupe->deleteLater();
    }
    overlay.loupeWindow = nullptr;
}

void OverlayContextMenuInstruments::updateLoupeState(OverlayWindow& overlay)
{
    LoupeWindow* loupe = loupeOf(overlay);
    if (!loupe)
        return;
    Desktop& screens = desktop();
    const GlobalPoint m = screens.pointerLocation();
    const std::optional<DesktopScreen> context = DisplaySampling::displayContext(screens, m);
    if (!context)
        return;

    std::optional<GlobalRect> visibleFrame;
    if (const std::optional<DesktopScreen> screen = screens.screenFor(context->displayID))
        visibleFrame = screen->visibleFrame;
    loupe->updatePosition(DisplaySampling::loupeCenter(m, QSizeF(loupe->width(), loupe->height()), visibleFrame));

    const QPointF p = DisplaySampling::pixelPointOnDisplay(m, *context);
    const QRectF wanted = overlay.isColorPickerMode
                              ? DisplaySampling::pickerSampleRect(p)
                              : DisplaySampling::loupeSampleRect(p, overlay.magnificationLevel, context->devicePixelRatio);
    const QImage image = captureDisplaySample(*context, wanted);
    if (image.isNull())
        return;
    if (overlay.isColorPickerMode)
        loupe->updateContent(image, 5);
    else
        loupe->updateContent(image, image.rect());
}

QImage OverlayContextMenuInstruments::captureDisplaySample(const DesktopScreen& screen, const QRectF& localRect)
{
    const QRect clamped = DisplaySampling::clampedDisplayRect(localRect, screen);
    if (clamped.width() < 1 || clamped.height() < 1)
        return {};
    return sampler().sample(screen, clamped);
}

// A right click anywhere closes the loupe, unless the colour picker runs (it
// answers right clicks itself). On this program's windows the click is seen
// before the window gets it, and then goes on as usual; elsewhere it is seen
// through the desktop's button monitor and acted on a moment later.
void OverlayContextMenuInstruments::installLoupeRightClickMonitor(OverlayWindow& overlay)
{
    removeLoupeRightClickMonitor(overlay);
    QPointer<OverlayWindow> target(&overlay);
    overlay.loupeRightClickMonitor = new LocalClickMonitor(
        [this, target](const LocalClickMonitor::Press& press) {
            if (press.button == Qt::RightButton && target && target->isLoupeActive() && !target->isColorPickerMode)
                toggleLoupe(*target);
            return false;
        },
        &overlay);
    overlay.loupeGlobalRightClickMonitor = new GlobalClickMonitor(
        buttons(),
        [this, target](Qt::MouseButton button, QPoint) {
            if (button != Qt::RightButton || !target || !target->isLoupeActive() || target->isColorPickerMode)
                return;
            // Acted on later, so it only closes what is still open then: two
            // quick presses, or an Escape in between, never open it again.
            QTimer::singleShot(0, target.data(), [this, target] {
                if (target && target->isLoupeActive() && !target->isColorPickerMode)
                    toggleLoupe(*target);
            });
        },
        &overlay);
}

void OverlayContextMenuInstruments::removeLoupeRightClickMonitor(OverlayWindow& overlay)
{
    dropMonitor(overlay.loupeRightClickMonitor);
    dropMonitor(overlay.loupeGlobalRightClickMonitor);
}
