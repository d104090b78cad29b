/*
 * Picks an implementation for each desktop service and keeps it in a function-local static, so it
 * is built at the first request. The accessors with an override look at it first, then at the
 * platform flag taken once in the constructor, and fall back to a quiet implementation. The
 * QObject services belong to the application object, the others to the process, so the application
 * must exist before the first request.
 */
#include "Platform/PlatformServices.h"

#include "Platform/ClickThrough.h"
#include "Platform/CompositorDetector.h"
#include "Platform/FrontmostApplication.h"
#include "Platform/GlobalButtonMonitor.h"
#include "Platform/KeyboardState.h"
#include "Platform/OtherApplicationsHider.h"
#include "Platform/WorkspacePresence.h"
#include "Platform/X11ClickThrough.h"
#include "Platform/X11CompositorDetector.h"
#include "Platform/X11FrontmostApplication.h"
#include "Platform/X11GlobalButtonMonitor.h"
#include "Platform/X11KeyboardState.h"
#include "Platform/X11OtherApplicationsHider.h"

#include <QGuiApplication>
#include <QWindow>

namespace {

// Off X11 the services do what Qt alone can do, and otherwise nothing.

class NullClickThrough : public ClickThrough {
public:
    void setClickThrough(QWindow* window, bool enabled) override
    {
        // The nearest thing Qt offers by itself: the whole window lets input through, or none of
        // it.
        if (window)
            window->setFlag(Qt::WindowTransparentForInput, enabled);
    }
};

class NullCompositorDetector : public CompositorDetector {
public:
    bool isCompositing() const override { return false; }
};

class NullFrontmostApplication : public FrontmostApplication {
public:
    using FrontmostApplication::FrontmostApplication;
    std::optional<Application> frontmostApplication() const override { return std::nullopt; }
};

class NullKeyboardState : public KeyboardState {
public:
    bool isSpaceHeld() const override { return false; }
};

class NullWorkspacePresence : public WorkspacePresence {
public:
    void setOnAllWorkspaces(QWindow*, bool) override {}
    void keepOffTaskbarAndPager(QWindow*) override {}
    void followWorkspaces(QWindow*, QWindow*) override {}
};

}  // namespace

// The name is read once and the answer never changes. Before the application object exists it is
// empty, which would fix the choice at the Null set for the whole run.
PlatformServices::PlatformServices()
    : isX11_(QGuiApplication::platformName() == QLatin1String("xcb"))
{
}

PlatformServices& PlatformServices::shared()
{
    static PlatformServices services;
    return services;
}

ClickThrough& PlatformServices::clickThrough()
{
    // Checked on every call and before the platform, so a replacement takes effect at once, and
    // nullptr brings back the built service with its state. A reference a caller took earlier
    // still points at the old one.
    if (clickThroughOverride_)
        return *clickThroughOverride_;
    if (isX11_) {
        static X11ClickThrough x11;
        return x11;
    }
    static NullClickThrough none;
    return none;
}

CompositorDetector& PlatformServices::compositorDetector()
{
    if (compositorOverride_)
        return *compositorOverride_;
    if (isX11_) {
        static X11CompositorDetector x11;
        return x11;
    }
    static NullCompositorDetector none;
    return none;
}

// The two services below are QObjects that signal; they live as children of
// the application object so they go before the display connection does.
FrontmostApplication& PlatformServices::frontmostApplication()
{
    if (frontmostOverride_)
        return *frontmostOverride_;
    if (isX11_) {
        // The static holds a plain pointer and is not reset when the application deletes its
        // children, so this must not be asked for after that.
        static X11FrontmostApplication* x11 = new X11FrontmostApplication(qGuiApp);
        return *x11;
    }
    static NullFrontmostApplication* none = new NullFrontmostApplication(qGuiApp);
    return *none;
}

GlobalButtonMonitor& PlatformServices::globalButtonMonitor()
{
    if (buttonsOverride_)
        return *buttonsOverride_;
    if (isX11_) {
        static X11GlobalButtonMonitor* x11 = new X11GlobalButtonMonitor(qGuiApp);
        return *x11;
    }
    // The base class watches nothing and never reports a press.
    static GlobalButtonMonitor* none = new GlobalButtonMonitor(qGuiApp);
    return *none;
}

KeyboardState& PlatformServices::keyboardState()
{
    if (keyboardOverride_)
        return *keyboardOverride_;
    if (isX11_) {
        static X11KeyboardState x11;
        return x11;
    }
    static NullKeyboardState none;
    return none;
}

OtherApplicationsHider& PlatformServices::otherApplicationsHider()
{
    // Unlike the other services this one has no override, so the platform alone decides.
    if (isX11_) {
        static X11OtherApplicationsHider x11;
        return x11;
    }
    // The base class hides nothing.
    static OtherApplicationsHider none;
    return none;
}

WorkspacePresence& PlatformServices::workspacePresence()
{
    if (workspacesOverride_)
        return *workspacesOverride_;
    if (isX11_) {
        static X11WorkspacePresence x11;
        return x11;
    }
    static NullWorkspacePresence none;
    return none;
}
