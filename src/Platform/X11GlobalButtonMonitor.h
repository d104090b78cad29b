#pragma once

#include "Platform/GlobalButtonMonitor.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>

// Raw button presses from the XInput 2 extension, selected on the root
// window. Raw events reach every client that asks for them, whatever window
// is under the pointer and whichever client holds a grab, so a click on the
// desktop or in another program is seen without taking it from that program.
class X11GlobalButtonMonitor : public GlobalButtonMonitor, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit X11GlobalButtonMonitor(QObject* parent = nullptr);
    ~X11GlobalButtonMonitor() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    void startWatching() override;
    void stopWatching() override;

private:
    void selectRawPresses(bool on);
    void reportPress(std::uint32_t detail);

    std::uint8_t inputOpcode_ = 0;
    std::uint32_t rootWindow_ = 0;
};
