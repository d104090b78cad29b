#pragma once

#include "Platform/GlobalGeometry.h"

class SelectionView;

// What a selection view reports when it tracks a press itself. Points are
// global (y up), whichever display's view reports them.
class SelectionViewDelegate {
public:
    virtual ~SelectionViewDelegate() = default;

    virtual void selectionDidStart(GlobalPoint point, SelectionView* view) = 0;
    virtual void selectionDidChange(GlobalPoint point, SelectionView* view) = 0;
    virtual void selectionDidEnd(GlobalPoint point, SelectionView* view) = 0;
    virtual void selectionDidCancel() = 0;
};
