#pragma once

#include "Platform/OtherApplicationsHider.h"

// Other programs' windows are the ordinary clients in _NET_CLIENT_LIST that
// are neither ours (by process id or window) nor minimised already. They are
// minimised as ICCCM asks (WM_CHANGE_STATE to IconicState) and brought back
// by mapping them again.
class X11OtherApplicationsHider : public OtherApplicationsHider {
public:
    int hideOthers() override;
    void showAll() override;
    bool hasHiddenWindows() const override { return !hidden_.isEmpty(); }

private:
    QList<std::uint32_t> hidden_;
};
