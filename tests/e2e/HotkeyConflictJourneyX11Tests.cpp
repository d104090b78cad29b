// Another program already holds one of Pelloquin's hotkeys when it starts:
// the user is told once, and the hotkeys taken before it still work.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <X11/keysym.h>

using namespace Journey;

namespace {

class HotkeyConflictJourney : public JourneyTest {};

// Another X client holding Super+L (the lock hotkey) for as long as it lives.
class OtherClientGrab {
public:
    OtherClientGrab()
        : connection_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection_))
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, XK_l);
        if (codes) {
            xcb_generic_error_t* error = xcb_request_check(
                connection_, xcb_grab_key_checked(connection_, 1, root, XCB_MOD_MASK_4, codes[0], XCB_GRAB_MODE_ASYNC,
                                                  XCB_GRAB_MODE_ASYNC));
            ok = error == nullptr;
            std::free(error);
            std::free(codes);
        }
        xcb_key_symbols_free(symbols);
    }
    ~OtherClientGrab() { xcb_disconnect(connection_); }
    bool ok = false;

private:
    xcb_connection_t* connection_;
};

}  // namespace

TEST_F(HotkeyConflictJourney, AHotkeyHeldByAnotherProgramShowsTheConflictAlert)
{
    OtherClientGrab other;
    ASSERT_TRUE(other.ok) << "the other client could not grab Super+L";
    writePreferences(setUpDone());
    startProgram();

    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Shortcut Conflict"))) << "no conflict alert";
    screenshot(QStringLiteral("conflict-alert"));
    EXPECT_TRUE(logText().contains(QStringLiteral("Hotkey registration failed: ")));
    EXPECT_FALSE(logText().contains(QStringLiteral("All hotkeys registered successfully")));
    activateWindowNamed(QStringLiteral("Shortcut Conflict"));
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(TestEnvironment::waitFor([] { return windowsNamed(QStringLiteral("Shortcut Conflict")).isEmpty(); }));

    // The new-capture hotkey, taken before the refused one, still starts a capture.
    EXPECT_TRUE(startCaptureByHotkey());
    screenshot(QStringLiteral("selecting"));
    pressKeys(QStringLiteral("Escape"));
    EXPECT_EQ(logCount(QStringLiteral("Hotkey registration failed: ")), 1) << "the alert's reason was logged more than once";
}
