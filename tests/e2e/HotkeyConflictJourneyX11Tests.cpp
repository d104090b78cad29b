// Another program already holds one of Pelloquin's hotkeys when it starts:
// the user is told once which combination is held, and every other hotkey,
// before and after it, still works.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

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

// True while `modifiers` + `keysym` is grabbed on the root window by some
// client: our own try to grab it is refused (and given back when it is not).
bool heldByAnotherClient(std::uint16_t modifiers, xcb_keysym_t keysym)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    bool held = false;
    if (!xcb_connection_has_error(connection)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
        if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym)) {
            xcb_generic_error_t* error = xcb_request_check(
                connection, xcb_grab_key_checked(connection, 1, root, modifiers, codes[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            held = error != nullptr;
            std::free(error);
            std::free(codes);
        }
        xcb_key_symbols_free(symbols);
    }
    xcb_disconnect(connection);
    return held;
}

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
    // Told once, on the screen: no second alert comes up once the first is
    // answered, while the program captures and settles.
    EXPECT_FALSE(TestEnvironment::waitFor([] { return !windowsNamed(QStringLiteral("Shortcut Conflict")).isEmpty(); }, 3s))
        << "the conflict alert came up a second time";
    EXPECT_EQ(logCount(QStringLiteral("Hotkey registration failed: ")), 1) << "the alert's reason was logged more than once";
}

// A key binder (xbindkeys, as desktops without their own key settings use)
// holds Super+Shift+N, the second hotkey: the alert names it, and a hotkey
// registered after it (Super+W, close the current capture) works while
// another program has the keyboard.
TEST_F(HotkeyConflictJourney, AKeyBinderHoldingOneHotkeyLeavesTheLaterOnesWorking)
{
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("xbindkeysrc"));
    const QString pressed = folder.filePath(QStringLiteral("pressed"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\"touch '" + pressed.toUtf8() + "'\"\n  Mod4+Shift + n\n");
    file.close();
    // Our probe grabs the key for a moment itself, so it must not run while
    // xbindkeys is still taking its keys: it would be refused and go on
    // without one. Its grab is in place once the key, pressed, runs the
    // binder's command.
    QProcess binder;
    binder.setProcessChannelMode(QProcess::MergedChannels);
    binder.start(QStringLiteral("xbindkeys"), {"--nodaemon", "--file", config});
    ASSERT_TRUE(binder.waitForStarted()) << "xbindkeys is not installed";
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return pressKeys(QStringLiteral("super+shift+n")) && QFile::exists(pressed); }, 20s))
        << "xbindkeys did not answer Super+Shift+N: " << binder.readAll().toStdString();
    ASSERT_TRUE(heldByAnotherClient(XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT, XK_n)) << "xbindkeys did not take Super+Shift+N";

    writePreferences(setUpDone());
    startProgram();
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Shortcut Conflict"))) << "no conflict alert";
    screenshot(QStringLiteral("conflict-alert-names-the-held-key"));
    // The body, right of the alert's icon. The frame the window manager
    // reports starts about a title bar's height below the body's top, where
    // the alert's first line (the one naming the key) now is.
    const QRect alert = windowsNamed(QStringLiteral("Shortcut Conflict")).first().frame.adjusted(56, -20, 0, 0);
    QString said;
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return (said = textOnScreen(alert)).remove(u' ').contains(QStringLiteral("Super+Shift+N")); }, 60s))
        << "the alert does not name the held combination; it reads: " << said.toStdString();
    activateWindowNamed(QStringLiteral("Shortcut Conflict"));
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(TestEnvironment::waitFor([] { return windowsNamed(QStringLiteral("Shortcut Conflict")).isEmpty(); }));
    EXPECT_EQ(logCount(QStringLiteral("Hotkey registration failed: ")), 1) << "more than the held combination was refused";

    // A capture pinned, then another program in front: Super+W still closes it.
    const QRect area(300, 260, 240, 160);
    ASSERT_TRUE(startCaptureByHotkey());
    ASSERT_TRUE(dragAndPin(area));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !windowCovering(area).isEmpty(); }));
    QProcess other;
    other.start(QStringLiteral("xmessage"), {"-title", "otherprogram", "-geometry", "+1200+700", "another program"});
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("otherprogram")));
    ASSERT_TRUE(activateWindowNamed(QStringLiteral("otherprogram")));
    ASSERT_TRUE(waitForActiveWindowNamed(QStringLiteral("otherprogram")));
    ASSERT_TRUE(pressKeys(QStringLiteral("super+w")));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return windowCovering(area).isEmpty(); }))
        << "Super+W, registered after the held combination, did not close the capture";
    other.kill();
    other.waitForFinished();
    binder.kill();
    binder.waitForFinished();
}
