#pragma once
// Shared by the overlay's offscreen tests: a fixed desktop, fake platform
// services, a recording owner and pointer events with chosen global positions.

#include "FakeToolState.h"
#include "Capture/CaptureMetadata.h"
#include "Core/AppSettings.h"
#include "Overlay/OverlayContentView.h"
#include "Overlay/OverlayWindow.h"
#include "Overlay/OverlayWindowDelegate.h"
#include "Platform/CompositorDetector.h"
#include "Platform/Desktop.h"
#include "Platform/KeyboardState.h"
#include "Platform/PlatformServices.h"
#include "support/FakeClickThrough.h"
#include "support/FakeCompositorDetector.h"
#include "support/FakeFrontmostApplication.h"
#include "support/FakeKeyboardState.h"
#include "support/FakeWorkspacePresence.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QStyleHints>

#include <gtest/gtest.h>

#include <memory>

class RecordingOverlayDelegate : public OverlayWindowDelegate {
public:
    QStringList calls;
    QList<GlobalPoint> deltas;

    void overlayWindowDidRequestClose(OverlayWindow*) override { calls << "close"; }
    void overlayWindowDidRequestNewCapture(OverlayWindow*) override { calls << "newCapture"; }
    void overlayWindowDidMove(OverlayWindow*, GlobalPoint delta) override
    {
        calls << "move";
        deltas << delta;
    }
    void overlayWindowDidStartDrag(OverlayWindow*) override { calls << "startDrag"; }
    void overlayWindowWasTouched(OverlayWindow*) override { ++touches; }
    int touches = 0;
    int closeRequests() const { return int(calls.count("close")); }
};

// One 1920 x 1080 screen (y down in Qt) at the given backing scale.
inline std::unique_ptr<Desktop> makeDesktop(double devicePixelRatio = 1.0)
{
    Desktop::QtScreen screen;
    screen.displayID = 7;
    screen.geometry = QRectF(0, 0, 1920, 1080);
    screen.devicePixelRatio = devicePixelRatio;
    screen.name = QStringLiteral("fake");
    return std::make_unique<Desktop>(QList<Desktop::QtScreen>{screen});
}

// The desktop services a capture reaches through their `shared()`, as
// doubles the tests can read. One set serves the whole program: a service
// that listens (smart restore) connects to the first one it sees.
struct PlatformDoubles {
    FakeClickThrough clickThrough;
    FakeWorkspacePresence workspaces;
    FakeFrontmostApplication* frontmost = new FakeFrontmostApplication();  // lives until exit
};

inline PlatformDoubles& platformDoubles()
{
    static PlatformDoubles* doubles = [] {
        auto* installed = new PlatformDoubles;
        PlatformServices& services = PlatformServices::shared();
        services.useClickThrough(&installed->clickThrough);
        services.useWorkspacePresence(&installed->workspaces);
        services.useFrontmostApplication(installed->frontmost);
        return installed;
    }();
    return *doubles;
}

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platformDoubles();
        OverlayWindow::setToolState(&tools);
        AppSettings::shared().setCloseClickBehavior(QStringLiteral("single"));
        OverlayWindow::setGlobalGhostMode(false);
    }
    void TearDown() override
    {
        overlay.reset();
        OverlayWindow::setToolState(nullptr);
    }

    OverlayWindow& makeOverlay(QSize pixels = {800, 600}, GlobalRect captureRect = {100, 100, 800, 600},
                               double zoom = 1.0, double devicePixelRatio = 1.0)
    {
        desktop = makeDesktop(devicePixelRatio);
        CaptureMetadata metadata(captureRect, 7);
        metadata.zoom = zoom;
        overlay = std::make_unique<OverlayWindow>(TestEnvironment::patternImage(pixels.width(), pixels.height()),
                                                  metadata,
                                                  OverlayWindow::Environment{desktop.get(), &keyboard, &compositor});
        overlay->setOverlayDelegate(&owner);
        return *overlay;
    }

    OverlayContentView& view() { return *overlay->overlayView(); }

    // Sends a left-button event to the content view at a view point (y up);
    // the global position follows the window unless given.
    void mouse(QEvent::Type type, QPointF viewPoint, std::optional<QPointF> global = std::nullopt,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF local = view().toWidgetPoint(viewPoint);
        const QPointF globalPos = global.value_or(view().mapToGlobal(local));
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, globalPos, button, buttons, modifiers);
        clock += type == QEvent::MouseMove ? 5 : 20;
        event.setTimestamp(clock);
        QApplication::sendEvent(&view(), &event);
    }
    void click(QPointF viewPoint)
    {
        mouse(QEvent::MouseButtonPress, viewPoint);
        mouse(QEvent::MouseButtonRelease, viewPoint);
    }
    void doubleClick(QPointF viewPoint)
    {
        click(viewPoint);
        mouse(QEvent::MouseButtonDblClick, viewPoint);
        mouse(QEvent::MouseButtonRelease, viewPoint);
    }
    // A press, steps to each point in turn and a release at the last one.
    void drag(const QList<QPointF>& viewPoints)
    {
        mouse(QEvent::MouseButtonPress, viewPoints.first());
        for (const QPointF& p : viewPoints.mid(1))
            mouse(QEvent::MouseMove, p);
        mouse(QEvent::MouseButtonRelease, viewPoints.last());
    }
    // Moves the clock past the double-click interval.
    void pause() { clock += QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100; }

    std::unique_ptr<Desktop> desktop;
    FakeToolState tools;
    FakeKeyboardState keyboard;
    FakeCompositorDetector compositor{false};
    RecordingOverlayDelegate owner;
    std::unique_ptr<OverlayWindow> overlay;
    quint64 clock = 100000;
};
