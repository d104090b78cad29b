#pragma once

#include "Overlay/OverlayInstruments.h"
#include "Platform/GlobalGeometry.h"
#include "UI/ContextMenuBuilder.h"

#include <QImage>
#include <QPointer>
#include <QTimer>

#include <optional>

class Desktop;
class DisplaySampler;
class GlobalButtonMonitor;
class QClipboard;
class SoundPlayer;
struct DesktopScreen;
struct PickedColor;

// The platform services the instruments use; null members mean the shared ones.
struct OverlayInstrumentServices {
    Desktop* desktop = nullptr;
    DisplaySampler* sampler = nullptr;
    GlobalButtonMonitor* buttons = nullptr;
    SoundPlayer* sound = nullptr;
};

// The program's instruments for every capture: the context menu, built from
// the capture's state on each right click, whose chosen command runs once the
// menu has closed; the loupe and the colour picker, which read the display
// under the pointer; and the rulers laid over the capture. Their state lives
// in the capture's instrument fields. Implementation by concern:
//   OverlayContextMenuInstruments.cpp              the menu and the rulers
//   OverlayContextMenuInstruments+Loupe.cpp        the loupe and its sampling
//   OverlayContextMenuInstruments+ColorPicker.cpp  the colour picker
class OverlayContextMenuInstruments : public OverlayInstruments {
public:
    using Services = OverlayInstrumentServices;

    static OverlayContextMenuInstruments& shared();
    explicit OverlayContextMenuInstruments(ContextMenuBuilder::Sources sources = {}, Services services = {});

    // What the menu shows of `overlay`, read now.
    static ContextMenuState stateOf(const OverlayWindow& overlay);

    // --- The menu and the rulers
    std::unique_ptr<QMenu> buildMenu(OverlayWindow& overlay) override;
    void setRulerPixelsPerPoint(OverlayWindow& overlay, double pixelsPerPoint) override;

    // --- The loupe (+Loupe.cpp)
    void toggleLoupe(OverlayWindow& overlay) override;
    void setMagnification(OverlayWindow& overlay, double level) override;
    // One step of the loupe's timer: place the panel by the pointer and show
    // what the display holds under it.
    void updateLoupeState(OverlayWindow& overlay);
    void removeLoupeRightClickMonitor(OverlayWindow& overlay) override;

    // --- The colour picker (+ColorPicker.cpp)
    void toggleColorPicker(OverlayWindow& overlay) override;
    void pickColor(OverlayWindow& overlay, QPointF viewPoint) override;
    // One step of the picker's timer: the HUD shows the colour under the pointer.
    void updateColorPickerState(OverlayWindow& overlay);
    void removeColorPickerClickMonitor(OverlayWindow& overlay) override;

private:
    Desktop& desktop() const;
    DisplaySampler& sampler() const;
    GlobalButtonMonitor& buttons() const;
    SoundPlayer& sound() const;

    // Loupe
    void openLoupePanel(OverlayWindow& overlay);
    void closeLoupePanel(OverlayWindow& overlay);
    void installLoupeRightClickMonitor(OverlayWindow& overlay);
    // Sampling, shared by the loupe and the picker
    static void dropTimer(QPointer<QTimer>& timer);
    // Later, not now: a monitor may be in the middle of reporting the press
    // that ends its own watch.
    static void dropMonitor(QPointer<QObject>& monitor);
    QImage captureDisplaySample(const DesktopScreen& screen, const QRectF& localRect);
    std::optional<PickedColor> sampleColor(GlobalPoint pointer);
    // Picker
    void installColorPickerClickMonitor(OverlayWindow& overlay);
    void setRulerTooltip(OverlayWindow& overlay, bool shows);

    ContextMenuBuilder::Sources sources_;
    Services services_;
};
