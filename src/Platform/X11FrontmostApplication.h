#pragma once

#include "Platform/FrontmostApplication.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>

// Follows the EWMH _NET_ACTIVE_WINDOW property of the root window that the
// window manager keeps up to date, and names the active window's application
// by the class part of its WM_CLASS ("XTerm", "firefox").
class X11FrontmostApplication : public FrontmostApplication, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit X11FrontmostApplication(QObject* parent = nullptr);
    ~X11FrontmostApplication() override;

    std::optional<Application> frontmostApplication() const override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void activeWindowChanged();

    std::uint32_t activeWindowAtom_ = 0;
    std::uint32_t rootWindow_ = 0;
    std::optional<Application> lastReported_;
};
