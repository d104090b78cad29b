/*
 * Compares the key grabs made from the shortcut table with the X server's own keyboard mapping,
 * then proves them with real key presses. One test reads the xmodmap table, another grabs the keys
 * on the root window through its own xcb connection and lets xdotool press them, and the last
 * fixes the order of the lock variants. The grabs must exist before the keys are pressed, since
 * the presses are read from that connection's event queue.
 */
#include "Core/Constants.h"
#include "Platform/KeyMapping.h"
#include "support/TestEnvironment.h"

#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

// The keycodes come from the X server's own keyboard mapping: compare them
// with what xmodmap reports for the same keysyms.
TEST(KeyMappingX11, GrabsUseTheServersKeycodes)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    bool ok = false;
    const QString table = QString::fromUtf8(TestEnvironment::runProgram("xmodmap", {"-pke"}, &ok));
    ASSERT_TRUE(ok);
    // "keycode  57 = n N n N" -> keysym name "n" first seen on keycode 57
    QMap<QString, int> keycodeOf;
    // Multiline mode lets ^ and $ match at each line of the table and not just at the ends of the
    // whole text.
    const QRegularExpression line(QStringLiteral("^keycode\\s+(\\d+)\\s*=\\s*(.*)$"),
                                  QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(table); it.hasNext();) {
        const auto match = it.next();
        // A keysym can stand in several columns and on several keycodes. Keeping the first one
        // found gives the lowest keycode, as the table is in ascending order.
        for (const QString& name : match.captured(2).split(' ', Qt::SkipEmptyParts))
            if (!keycodeOf.contains(name))
                keycodeOf.insert(name, match.captured(1).toInt());
    }

    using Constants::Shortcut;
    // The masks are sums of X modifier bits: 64 is Mod4 (Super here), 4 is Control and 1 is Shift,
    // so Super with Shift is 65.
    const struct { const Shortcut* shortcut; const char* keysymName; std::uint16_t mask; } cases[] = {
        {&Shortcut::newCapture, "n", 64},    {&Shortcut::copyCurrent, "c", 65},
        {&Shortcut::restoreLast, "z", 64},   {&Shortcut::findPelloquins, "f", 64},
        {&Shortcut::clearCached, "BackSpace", 65}, {&Shortcut::preferences, "comma", 4},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(keycodeOf.contains(c.keysymName)) << c.keysymName;
        const auto grab = KeyMapping::toX11KeyGrab(*c.shortcut);
        ASSERT_TRUE(grab.has_value()) << c.keysymName;
        EXPECT_EQ(grab->keycode, keycodeOf.value(c.keysymName)) << c.keysymName;
        EXPECT_EQ(grab->modifiers, c.mask) << c.keysymName;
    }
}

namespace {

// A client of our own that grabs keys on the root window, as the hotkey layer will.
class GrabbingClient {
public:
    GrabbingClient() : connection_(xcb_connect(nullptr, nullptr))
    {
        // Key events are grabbed on the root window of the first screen, so they arrive whichever
        // window has the focus.
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~GrabbingClient() { xcb_disconnect(connection_); }

    xcb_connection_t* connection() const { return connection_; }

    bool grab(const KeyMapping::X11KeyGrab& grab)
    {
        // The checked form hands an error to xcb_request_check() instead of the event queue. The
        // server refuses a grab when another client already holds the same key and modifiers.
        // Async modes keep the keyboard running while a grab is active.
        const auto cookie = xcb_grab_key_checked(connection_, 1, root_, grab.modifiers, grab.keycode,
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
        std::free(error);
        return error == nullptr;
    }

    // Waits for a key press of `keycode` and returns its modifier state.
    std::optional<std::uint16_t> nextPress(std::uint8_t keycode)
    {
        std::optional<std::uint16_t> state;
        TestEnvironment::waitFor([&] {
            // Each poll empties the queue, so events for other keys are dropped, and if several
            // presses match, the state of the last one is returned.
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                // The top bit of response_type only marks events sent by another client, so it is
                // masked off before the comparison.
                if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
                    const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
                    if (press->detail == keycode)
                        state = press->state;
                }
                // xcb allocates each event with malloc and leaves it to the caller to free.
                std::free(event);
            }
            return state.has_value();
        }, std::chrono::seconds(20));  // xdotool can be slow to start on a loaded machine
        return state;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

// The assertion makes this return early on failure, but the calling test goes on.
void press(const char* keys)
{
    bool ok = false;
    TestEnvironment::runProgram("xdotool", {"key", "--clearmodifiers", QString::fromLatin1(keys)}, &ok);
    ASSERT_TRUE(ok) << keys;
}

}  // namespace

// The user presses the keys the menus show; the grab made from the same
// table entry must catch them, also with Num Lock on.
TEST(KeyMappingX11, AGrabCatchesTheKeysTheUserPresses)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    GrabbingClient client;
    const std::uint16_t numLock = KeyMapping::numLockMask(client.connection());
    EXPECT_NE(numLock, 0);

    using Constants::Shortcut;
    const struct { const Shortcut* shortcut; const char* keys; } cases[] = {
        {&Shortcut::newCapture, "super+n"},
        {&Shortcut::copyCurrent, "super+shift+c"},
        {&Shortcut::delayedCapture, "super+shift+n"},
    };
    for (const auto& c : cases) {
        const auto grab = KeyMapping::toX11KeyGrab(*c.shortcut, client.connection());
        ASSERT_TRUE(grab.has_value()) << c.keys;
        // X matches a grab against the exact modifier state, so a grab without the lock bits would
        // miss the same keys while Num Lock or Caps Lock is on.
        for (const auto& variant : KeyMapping::withLockVariants(*grab, numLock))
            ASSERT_TRUE(client.grab(variant)) << c.keys << " with modifiers " << variant.modifiers;
    }
    // The desktop must start with Num Lock off. The toggle after the first round turns it on for
    // the second, and the toggle after that turns it off again.
    for (const bool numLockOn : {false, true}) {
        for (const auto& c : cases) {
            press(c.keys);
            const auto grab = KeyMapping::toX11KeyGrab(*c.shortcut, client.connection());
            const auto state = client.nextPress(grab->keycode);
            ASSERT_TRUE(state.has_value()) << c.keys << (numLockOn ? " with Num Lock" : "");
            // The lock bits are removed before comparing, so super+n pressed with Num Lock on
            // still has to equal the plain grab.
            EXPECT_EQ(*state & ~(numLock | XCB_MOD_MASK_LOCK), grab->modifiers) << c.keys;
            EXPECT_EQ((*state & numLock) != 0, numLockOn) << c.keys;
        }
        press("Num_Lock");
    }
}

TEST(KeyMappingX11, LockVariantsAddCapsAndNumLock)
{
    // With Num Lock on bit 16 and Caps Lock on bit 2, the modifiers 64 become 64, 64+2=66,
    // 64+16=80 and 64+2+16=82, in that order.
    const KeyMapping::X11KeyGrab grab{57, 64};
    const auto variants = KeyMapping::withLockVariants(grab, 16);
    EXPECT_EQ(variants[0], (KeyMapping::X11KeyGrab{57, 64}));
    EXPECT_EQ(variants[1], (KeyMapping::X11KeyGrab{57, 66}));
    EXPECT_EQ(variants[2], (KeyMapping::X11KeyGrab{57, 80}));
    EXPECT_EQ(variants[3], (KeyMapping::X11KeyGrab{57, 82}));
}
