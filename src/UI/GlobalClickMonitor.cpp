/*
 * Passes left and right presses from a shared button monitor to a handler, dropping those on the
 * program's own windows.
 */
#include "UI/GlobalClickMonitor.h"

#include "Platform/GlobalButtonMonitor.h"

GlobalClickMonitor::GlobalClickMonitor(GlobalButtonMonitor& buttons, Handler handler, QObject* parent)
    : QObject(parent)
    , buttons_(buttons)
    , handler_(std::move(handler))
{
    connect(&buttons_, &GlobalButtonMonitor::buttonPressed, this,
            [this](Qt::MouseButton button, QPoint globalPos, bool onOwnWindow) {
                if (onOwnWindow || (button != Qt::LeftButton && button != Qt::RightButton))
                    return;
                if (handler_)
                    handler_(button, globalPos);
            });
    // Paired with the release in the destructor, so each instance holds the shared monitor exactly
    // once.
    buttons_.retain();
}

GlobalClickMonitor::~GlobalClickMonitor()
{
    buttons_.release();
}
