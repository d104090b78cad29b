#pragma once

class ClickThrough;
class CompositorDetector;
class FrontmostApplication;
class GlobalButtonMonitor;
class KeyboardState;
class OtherApplicationsHider;
class WorkspacePresence;

// The desktop services the program asks of the display it runs on, chosen
// once: the X11 set on an X server, and a quiet Null set anywhere else (the
// offscreen platform of the tests, a session without X). Each service's
// `shared()` reads from here, so nothing else asks which platform Qt runs on.
// A service is built on first use, on the GUI thread, and lives until exit.
//
// A test puts its own double in place of a service with the matching `use…`
// and gives it back with nullptr.
class PlatformServices {
public:
    static PlatformServices& shared();

    // Whether the program talks to an X server.
    bool isX11() const { return isX11_; }

    ClickThrough& clickThrough();
    CompositorDetector& compositorDetector();
    FrontmostApplication& frontmostApplication();
    GlobalButtonMonitor& globalButtonMonitor();
    KeyboardState& keyboardState();
    OtherApplicationsHider& otherApplicationsHider();
    WorkspacePresence& workspacePresence();

    void useClickThrough(ClickThrough* replacement) { clickThroughOverride_ = replacement; }
    void useCompositorDetector(CompositorDetector* replacement) { compositorOverride_ = replacement; }
    void useFrontmostApplication(FrontmostApplication* replacement) { frontmostOverride_ = replacement; }
    void useGlobalButtonMonitor(GlobalButtonMonitor* replacement) { buttonsOverride_ = replacement; }
    void useKeyboardState(KeyboardState* replacement) { keyboardOverride_ = replacement; }
    void useWorkspacePresence(WorkspacePresence* replacement) { workspacesOverride_ = replacement; }

private:
    PlatformServices();

    bool isX11_;
    ClickThrough* clickThroughOverride_ = nullptr;
    CompositorDetector* compositorOverride_ = nullptr;
    FrontmostApplication* frontmostOverride_ = nullptr;
    GlobalButtonMonitor* buttonsOverride_ = nullptr;
    KeyboardState* keyboardOverride_ = nullptr;
    WorkspacePresence* workspacesOverride_ = nullptr;
};
