// Global hotkeys on a real X server: xdotool presses the keys, another client
// holding a combination makes ours fail.
#include "Hotkeys/HotkeyManager.h"
#include "Platform/HotkeyGrabber.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <cstdlib>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <X11/keysym.h>

namespace {
void pressKeys(const QString& keys)
{
    bool ok = false;
    TestEnvironment::runProgram("xdotool", {"key", "--clearmodifiers", keys}, &ok);
    ASSERT_TRUE(ok) << keys.toStdString();
}

// Whether a client other than ours may grab `keysym` with `modifiers` on the
// root window: the server refuses while any client still holds it.
bool anotherClientCanGrab(xcb_keysym_t keysym, std::uint16_t modifiers)
{
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(other)) {
        xcb_disconnect(other);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(other);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    bool granted = false;
    if (codes) {
        xcb_generic_error_t* error = xcb_request_check(
            other, xcb_grab_key_checked(other, 1, root, modifiers, codes[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        granted = error == nullptr;
        std::free(error);
        std::free(codes);
    }
    xcb_key_symbols_free(symbols);
    xcb_disconnect(other);
    return granted;
}
}  // namespace

TEST(HotkeyX11, PressesReachTheHandlerWithLockKeysOnOrOff)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    HotkeyManager manager;
    int newCaptures = 0;
    int delayed = 0;
    ASSERT_FALSE(manager.registerHotkey(Hotkey{KeyCode::n, KeyModifiers{KeyModifiers::control}}, [&] { ++newCaptures; }));
    ASSERT_FALSE(manager.registerHotkey(Hotkey{KeyCode::n, KeyModifiers{KeyModifiers::control | KeyModifiers::shift}}, [&] { ++delayed; }));

    pressKeys("super+n");
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return newCaptures == 1; }, std::chrono::seconds(15)));
    pressKeys("super+shift+n");
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return delayed == 1; }, std::chrono::seconds(15)));
    EXPECT_EQ(newCaptures, 1);

    // With NumLock on the same combination still works.
    pressKeys("Num_Lock");
    pressKeys("super+n");
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return newCaptures == 2; }, std::chrono::seconds(15)));
    pressKeys("Num_Lock");

    // Plain Ctrl+N stays with the user's other programs. The handler runs on a
    // later turn of the event loop, so a registered combination pressed after
    // it is the barrier: once its handler ran, a wrongly grabbed Ctrl+N would
    // have run too.
    pressKeys("ctrl+n");
    pressKeys("super+shift+n");
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return delayed == 2; }, std::chrono::seconds(15)));
    EXPECT_EQ(newCaptures, 2);

    // Once unregistered the combination is the server's again: another client
    // can grab it, and pressing it reaches nobody of ours (a second manager's
    // combination pressed after it is the barrier).
    manager.unregisterAll();
    EXPECT_TRUE(anotherClientCanGrab(XK_n, XCB_MOD_MASK_4));
    HotkeyManager barrierManager;
    int barrier = 0;
    ASSERT_FALSE(barrierManager.registerHotkey(Hotkey{KeyCode::n, KeyModifiers{KeyModifiers::control | KeyModifiers::shift}},
                                               [&] { ++barrier; }));
    pressKeys("super+n");
    pressKeys("super+shift+n");
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return barrier == 1; }, std::chrono::seconds(15)));
    EXPECT_EQ(newCaptures, 2);
    EXPECT_EQ(delayed, 2);
}

// Holding a shortcut down a little too long must not start the same command
// again from the keyboard's auto-repeat.
TEST(HotkeyX11, AHeldShortcutActsOnceDespiteAutoRepeat)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    bool ok = false;
    TestEnvironment::runProgram("xset", {"r", "on", "r", "rate", "200", "30"}, &ok);
    ASSERT_TRUE(ok);
    HotkeyManager manager;
    int newCaptures = 0;
    ASSERT_FALSE(manager.registerHotkey(Hotkey{KeyCode::n, KeyModifiers{KeyModifiers::control}}, [&] { ++newCaptures; }));

    for (int hold = 1; hold <= 2; ++hold) {
        SCOPED_TRACE(hold);
        TestEnvironment::runProgram("xdotool", {"keydown", "super+n"}, &ok);
        ASSERT_TRUE(ok);
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return newCaptures == hold; }, std::chrono::seconds(15)));
        // Well past the repeat delay: repeats would have arrived by now.
        EXPECT_FALSE(TestEnvironment::waitFor([&] { return newCaptures > hold; }, std::chrono::milliseconds(1200)));
        TestEnvironment::runProgram("xdotool", {"keyup", "n", "keyup", "super"}, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(newCaptures, hold);  // released and pressed again, it acts again
    }
    manager.unregisterAll();
}

TEST(HotkeyX11, ACombinationHeldByAnotherClientIsRefused)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    // Another program grabs Super+L first.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(other);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, XK_l);
    ASSERT_NE(codes, nullptr);
    xcb_generic_error_t* error = xcb_request_check(
        other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_4, codes[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(error, nullptr);

    HotkeyManager manager;
    const auto refused = manager.registerHotkey(Hotkey{KeyCode::l, KeyModifiers{KeyModifiers::control}}, [] {});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->hotkey.key, KeyCode::l);
    EXPECT_TRUE(manager.registeredIDs().isEmpty());

    std::free(codes);
    xcb_key_symbols_free(symbols);
    xcb_disconnect(other);

    // Once the other program is gone the combination can be had (the server
    // lets go of its grab a moment after the connection closes).
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        return !manager.registerHotkey(Hotkey{KeyCode::l, KeyModifiers{KeyModifiers::control}}, [] {});
    }));
}
