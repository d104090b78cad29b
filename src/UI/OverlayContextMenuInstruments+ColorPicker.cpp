// The colour picker: the loupe's 5 x 5 view, a HUD with the colour under the
// pointer, and a click that copies it.
#include "UI/OverlayContextMenuInstruments.h"

#include "Core/LanguageManager.h"
#include "Overlay/OverlayContentView.h"
#include "Overlay/OverlayWindow.h"
#include "Platform/Desktop.h"
#include "Platform/DisplaySampler.h"
#include "Platform/SoundPlayer.h"
#include "UI/ColorPickerHUD.h"
#include "UI/DisplaySampling.h"
#include "UI/GlobalClickMonitor.h"
#include "UI/LocalClickMonitor.h"
#include "UI/LoupeWindow.h"
#include "UI/PickedColor.h"
#include "UI/RulerOverlay.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int pickerIntervalMs = 50;

}  // namespace

void OverlayContextMenuInstruments::toggleColorPicker(OverlayWindow& overlay)
{
    overlay.isColorPickerMode = !overlay.isColorPickerMode;
    if (overlay.isColorPickerMode) {
        // The picker answers right clicks itself.
        removeLoupeRightClickMonitor(overlay);
        if (!overlay.isLoupeActive())
            openLoupePanel(overlay);
        setRulerTooltip(overlay, false);
        if (OverlayContentView* view = overlay.overlayView())
            view->resetCursorRects();
        dropTimer(overlay.colorPickerTimer);
        auto* timer = new QTimer(&overlay);
        timer->setInterval(pickerIntervalMs);
        QPointer<OverlayWindow> target(&overlay);
        QObject::connect(timer, &QTimer::timeout, &overlay, [this, target] {
            if (target)
                updateColorPickerState(*target);
        });
        overlay.colorPickerTimer = timer;
        timer->start();
        installColorPickerClickMonitor(overlay);
        return;
    }
    if (OverlayContentView* view = overlay.overlayView())
        view->resetCursorRects();
    setRulerTooltip(overlay, true);
    dropTimer(overlay.colorPickerTimer);
    overlay.colorPickerBitmapRep = QImage();
    if (QWidget* hud = overlay.colorPickerHUDWindow.data()) {
        hud->hide();
        hud->deleteLater();
    }
    overlay.colorPickerHUDWindow = nullptr;
    overlay.colorPickerHUD = nullptr;
    // Ending the picker closes the loupe too, whoever opened it.
    if (overlay.isLoupeActive()) {
        closeLoupePanel(overlay);
        removeLoupeRightClickMonitor(overlay);
    }
    removeColorPickerClickMonitor(overlay);
}

void OverlayContextMenuInstruments::setRulerTooltip(OverlayWindow& overlay, bool shows)
{
    if (auto* ruler = qobject_cast<RulerOverlay*>(overlay.rulerOverlay.data()))
        ruler->setShowsMeasurementTooltip(shows);
}

std::optional<PickedColor> OverlayContextMenuInstruments::sampleColor(GlobalPoint m)
{
    const std::optional<DesktopScreen> context = DisplaySampling::displayContext(desktop(), m);
    if (!context)
        return std::nullopt;
    // The exact device pixel where the platform can tell it; the pixel of
    // the pointer's point otherwise.
    if (const std::optional<QColor> exact = sampler().colorUnderPointer())
        return PickedColor::fromColor(*exact);
    const QPointF p = DisplaySampling::pixelPointOnDisplay(m, *context);
    const QImage image = captureDisplaySample(*context, DisplaySampling::colorSampleRect(p));
    if (image.isNull())
        return std::nullopt;
    return PickedColor::fromColor(image.pixelColor(image.width() / 2, image.height() / 2));
}

void OverlayContextMenuInstruments::updateColorPickerState(OverlayWindow& overlay)
{
    // The timer and the throttle share one interval: a step that comes a
    // little early is skipped.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (overlay.lastColorSampleTime.isValid() && overlay.lastColorSampleTime.msecsTo(now) <= pickerIntervalMs)
        return;
    overlay.lastColorSampleTime = now;

    const GlobalPoint m = desktop().pointerLocation();
    const std::optional<PickedColor> color = sampleColor(m);
    auto* hud = qobject_cast<ColorPickerHUD*>(overlay.colorPickerHUDWindow.data());
    if (!color) {
        if (hud)
            hud->hide();
        return;
    }
    LanguageManager& language = sources_.language ? *sources_.language : LanguageManager::shared();
    if (!hud) {
        hud = new ColorPickerHUD(&overlay);
        overlay.colorPickerHUDWindow = hud;
        overlay.colorPickerHUD = hud;
    }
    const QSizeF size = hud->setColorText(color->text(language, false));

    const std::optional<DesktopScreen> context = DisplaySampling::displayContext(desktop(), m);
    std::optional<GlobalRect> loupe;
    if (QWidget* panel = overlay.loupeWindow.data())
        loupe = desktop().frame(panel);
    const GlobalRect frame = DisplaySampling::hudFrame(m, size, loupe, context->frame, context->visibleFrame);
    desktop().setFrame(hud, frame);
    hud->show();
    hud->raise();
    // The read-out is raised on every step to stay above the window under the
    // pointer; the "copied" toast beside it must not end up beneath it.
    if (QWidget* toast = overlay.activeToastWindow.data())
        toast->raise();
}

void OverlayContextMenuInstruments::pickColor(OverlayWindow& overlay, QPointF)
{
    const GlobalPoint m = desktop().pointerLocation();
    const std::optional<PickedColor> color = sampleColor(m);
    if (!color)
        return;
    LanguageManager& language = sources_.language ? *sources_.language : LanguageManager::shared();
    QGuiApplication::clipboard()->setText(color->text(language, true), QClipboard::Clipboard);
    sound().play(QStringLiteral("Tink"));
    overlay.showFloatingToast(language.string("msg_copied"), GlobalPoint{m.x + 30, m.y - 30});
}

// Clicks while the picker runs: a left click copies the colour wherever it
// lands; on this program's windows it is swallowed, except on menus, the
// tray icon and pop-ups, which keep working. A right click anywhere ends the
// picker; on our windows it then goes on as usual.
void OverlayContextMenuInstruments::installColorPickerClickMonitor(OverlayWindow& overlay)
{
    removeColorPickerClickMonitor(overlay);
    QPointer<OverlayWindow> target(&overlay);
    overlay.colorPickerClickMonitor = new GlobalClickMonitor(
        buttons(),
        [this, target](Qt::MouseButton button, QPoint) {
            if (!target || !target->isColorPickerMode)
                return;
            if (button == Qt::RightButton) {
                // Later, and only if still on: never switches the picker back on.
                QTimer::singleShot(0, target.data(), [this, target] {
                    if (target && target->isColorPickerMode)
                        toggleColorPicker(*target);
                });
                return;
            }
            pickColor(*target, {});
        },
        &overlay);
    overlay.colorPickerLocalMonitor = new LocalClickMonitor(
        [this, target](const LocalClickMonitor::Press& press) {
            if (!target || !target->isColorPickerMode)
                return false;
            if (press.button == Qt::RightButton) {
                toggleColorPicker(*target);
                return false;
            }
            if (press.onMenuOrPopup)
                return false;
            pickColor(*target, {});
            return true;
        },
        &overlay);
}

void OverlayContextMenuInstruments::removeColorPickerClickMonitor(OverlayWindow& overlay)
{
    dropMonitor(overlay.colorPickerClickMonitor);
    dropMonitor(overlay.colorPickerLocalMonitor);
}
