// The compositor and keyboard probes on a real X server.
#include "Platform/X11CompositorDetector.h"
#include "Platform/X11KeyboardState.h"
#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

TEST(OverlayPlatformX11, CompositorIsSeenOnlyWhileTheSelectionHasAnOwner)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    X11CompositorDetector detector;
    EXPECT_FALSE(detector.isCompositing());  // the test desktop runs none

    // Play compositor: own the selection with a window of our own.
    QWidget owner;
    // Asking for the id makes Qt create the native window, though it is never shown; a selection
    // can only be owned by a window that exists on the server.
    owner.winId();
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    const QByteArray display = qgetenv("DISPLAY");
    const int dot = display.lastIndexOf('.');
    // The selection's name ends in the screen number, taken from DISPLAY: ":99.1" gives "1", ":99"
    // gives "0". A dot before the last colon belongs to a host name, so "host.lan:1" also gives
    // "0".
    const QByteArray name = "_NET_WM_CM_S" + (dot > display.lastIndexOf(':') ? display.mid(dot + 1) : QByteArray("0"));
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    ASSERT_NE(atom, nullptr);
    xcb_set_selection_owner(connection, xcb_window_t(owner.winId()), atom->atom, XCB_CURRENT_TIME);
    xcb_flush(connection);
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return detector.isCompositing(); }));

    // Naming no window as owner gives the selection up, which is how a compositor's exit looks to
    // the detector.
    xcb_set_selection_owner(connection, XCB_WINDOW_NONE, atom->atom, XCB_CURRENT_TIME);
    xcb_flush(connection);
    std::free(atom);
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !detector.isCompositing(); }));
}

TEST(OverlayPlatformX11, SpaceBarStateIsReadFromTheKeyboard)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    X11KeyboardState keyboard;
    EXPECT_FALSE(keyboard.isSpaceHeld());
    bool ok = false;
    TestEnvironment::runProgram("xdotool", {"keydown", "space"}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return keyboard.isSpaceHeld(); }));
    // The key state lives in the server, not in xdotool, so the space bar would stay down after
    // that program ends.
    TestEnvironment::runProgram("xdotool", {"keyup", "space"}, &ok);
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !keyboard.isSpaceHeld(); }));
}
