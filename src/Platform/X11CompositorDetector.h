#pragma once

#include "Platform/CompositorDetector.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>

// Asks the X server whether the compositing-manager selection of the default
// screen (_NET_WM_CM_S<n>) has an owner, on every call, since a compositor may
// start or stop while we run. Watchers hear of a change of that owner from
// the server (XFixes selection-owner events), so nothing wakes while the
// desktop stays as it is.
class X11CompositorDetector : public CompositorDetector, public QAbstractNativeEventFilter {
public:
    ~X11CompositorDetector() override;
    bool isCompositing() const override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    void startWatching() override;

private:
    bool filterInstalled_ = false;
    std::uint32_t selection_ = 0;
    std::uint8_t selectionNotifyEvent_ = 0;
};
