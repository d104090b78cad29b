/*
 * Turns key combinations into grabs on the X root window and emits pressed() with the caller's id
 * when one is struck. grab() connects on first use, translates the Qt key into keycodes and
 * modifier bits and registers them with their lock-key variants; ungrab() and the destructor
 * release them through ungrabKeys(). Key events come in through nativeEventFilter(), which matches
 * them against grabs_ and drops auto-repeat with the help of heldKeycodes_ and lastRelease_.
 * Grabbing, releasing and matching share one Num Lock mask, read once, so that they agree on the
 * variants.
 */
#include "Platform/X11HotkeyGrabber.h"
#include "Platform/KeyMapping.h"
#include "Platform/XcbSupport.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <X11/keysym.h>

#include <cstdlib>
#include <memory>
#include <utility>

namespace {

// The lock-key variants every combination is grabbed with.
constexpr std::uint16_t capsLock = XCB_MOD_MASK_LOCK;

// Alt is taken as Mod1 and Meta as Mod4 without asking the server for its modifier map. Ctrl+Shift
// gives 0x4 | 0x1 = 0x5; other Qt modifiers, such as the keypad flag, are dropped.
std::uint16_t x11Modifiers(Qt::KeyboardModifiers modifiers)
{
    std::uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// Letters map to the lower-case keysym, the one on the unshifted level: Key_C is XK_a + 2, XK_c. A
// key outside this table yields 0, which makes grab() fail.
xcb_keysym_t keysymFor(Qt::Key key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    switch (key) {
    // Plus is treated as the equal key; Shift is not added to the modifiers.
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return XK_equal;
    case Qt::Key_Minus:
        return XK_minus;
    case Qt::Key_Escape:
        return XK_Escape;
    default:
        return 0;
    }
}

}  // namespace

X11HotkeyGrabber::X11HotkeyGrabber(QObject* parent)
    : HotkeyGrabber(parent)
{
}

X11HotkeyGrabber::~X11HotkeyGrabber()
{
    for (const Grab& grab : std::as_const(grabs_))
        ungrabKeys(grab);
    if (filterInstalled_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11HotkeyGrabber::ensureConnection()
{
    // Set only on success, so a failed attempt is tried again at the next grab, while the filter
    // is installed once.
    if (connection_)
        return true;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    connection_ = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    root_ = xcb_setup_roots_iterator(setup).data->root;
    QCoreApplication::instance()->installNativeEventFilter(this);
    filterInstalled_ = true;
    return true;
}

// Asks Qt directly instead of looking at connection_, so the answer is right before the first grab
// and no filter is installed for it.
bool X11HotkeyGrabber::canDeliverPresses() const
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 && x11->connection();
}

std::uint16_t X11HotkeyGrabber::numLockMask()
{
    // The exchange returns the old flag, so the lookup runs on the first call alone and needs
    // connection_ set by then. The fixed value lets ungrabKeys() release the same variants that
    // grab() requested.
    if (!std::exchange(numLockKnown_, true))
        numLock_ = KeyMapping::numLockMask(connection_);
    return numLock_;
}

QList<std::uint8_t> X11HotkeyGrabber::keycodesFor(Qt::Key key)
{
    QList<std::uint8_t> result;
    const xcb_keysym_t keysym = keysymFor(key);
    if (!keysym)
        return result;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
    // One keysym can sit on several keys, hence a list; it ends with XCB_NO_SYMBOL and is an
    // allocation of its own, still valid once the symbol table is freed.
    std::unique_ptr<xcb_keycode_t, XcbFree> codes(xcb_key_symbols_get_keycode(symbols, keysym));
    xcb_key_symbols_free(symbols);
    if (codes)
        for (const xcb_keycode_t* code = codes.get(); *code != XCB_NO_SYMBOL; ++code)
            if (!result.contains(*code))
                result.append(*code);
    return result;
}

bool X11HotkeyGrabber::grab(std::uint32_t id, QKeyCombination combination)
{
    if (!ensureConnection())
        return false;
    Grab grab{id, keycodesFor(combination.key()), x11Modifiers(combination.keyboardModifiers())};
    if (grab.keycodes.isEmpty())
        return false;

    const std::uint16_t numLock = numLockMask();
    // All requests go out before the first check, so the variants share the wait for the server.
    QList<xcb_void_cookie_t> cookies;
    for (std::uint8_t keycode : grab.keycodes)
        for (const KeyMapping::X11KeyGrab& variant : KeyMapping::withLockVariants({keycode, grab.modifiers}, numLock))
            cookies.append(xcb_grab_key_checked(connection_, 1, root_, variant.modifiers, variant.keycode,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    // The loop goes on after a refusal so that every checked request has its result collected.
    for (const xcb_void_cookie_t& cookie : cookies)
        if (XcbReply<xcb_generic_error_t> error{xcb_request_check(connection_, cookie)})
            refused = true;  // BadAccess: another client holds this combination
    if (refused) {
        ungrabKeys(grab);  // give back the variants that did succeed
        return false;
    }
    // Stored only when no variant was refused, so an entry here stands for a complete grab.
    grabs_.insert(id, grab);
    return true;
}

void X11HotkeyGrabber::ungrab(std::uint32_t id)
{
    const auto it = grabs_.constFind(id);
    if (it == grabs_.constEnd())
        return;
    ungrabKeys(*it);
    // Its release may never reach us now; a later grab starts with the key up.
    for (std::uint8_t keycode : it->keycodes)
        heldKeycodes_.remove(keycode);
    grabs_.erase(it);
}

void X11HotkeyGrabber::ungrabKeys(const Grab& grab)
{
    if (!connection_)
        return;
    const std::uint16_t numLock = numLockMask();
    for (std::uint8_t keycode : grab.keycodes)
        for (const KeyMapping::X11KeyGrab& variant : KeyMapping::withLockVariants({keycode, grab.modifiers}, numLock))
            xcb_ungrab_key(connection_, variant.keycode, root_, variant.modifiers);
    xcb_flush(connection_);
}

bool X11HotkeyGrabber::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || grabs_.isEmpty())
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client with SendEvent; the type is in the rest.
    const std::uint8_t type = event->response_type & ~0x80;
    if (type == XCB_KEY_RELEASE) {
        // Auto-repeat sends a release and a press with one timestamp; a real
        // release is followed by a press with a later one.
        auto* release = reinterpret_cast<xcb_key_release_event_t*>(event);
        heldKeycodes_.remove(release->detail);
        // The set alone misses a repeat: after a release and a press both at time 5000 the key has
        // just left it, and the equal time gives the repeat away.
        lastRelease_ = {release->detail, release->time};
        return false;
    }
    if (type != XCB_KEY_PRESS)
        return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    // Keeps the eight modifier bits without the locks. Ctrl with Caps Lock and the left mouse
    // button down is 0x106, which becomes 0x4. numLock_ is already known here, as grabs_ is not
    // empty.
    const std::uint16_t relevant = press->state & ~(capsLock | numLock_) & 0xff;
    for (const Grab& grab : std::as_const(grabs_)) {
        if (grab.modifiers == relevant && grab.keycodes.contains(press->detail)) {
            // A shortcut held down acts once, not again with every repeat.
            const bool repeat = heldKeycodes_.contains(press->detail)
                                || (lastRelease_.keycode == press->detail && lastRelease_.time == press->time);
            heldKeycodes_.insert(press->detail);
            if (!repeat)
                Q_EMIT pressed(grab.id);
            // Repeats are consumed as well, so they do not reach the program's windows as typing.
            return true;
        }
    }
    return false;
}
