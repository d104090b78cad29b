/*
 * Counts every call, one with a null window too, but records only real windows.
 */
#include "support/FakeClickThrough.h"

void FakeClickThrough::setClickThrough(QWindow* window, bool enabled)
{
    ++calls_;
    if (!window)
        return;
    window->setFlag(Qt::WindowTransparentForInput, enabled);
    states_.insert(window, enabled);
}
