/*
 * Connects presses reported by the grabber to their handlers. registerHotkey grabs a combination
 * under a fresh id and stores the handler under the same id; the pressed signal brings that id
 * back to handleHotKeyEvent, which looks it up and queues the handler. The map holds only grabs
 * that succeeded, so unregisterAll releases exactly those.
 */
#include "Hotkeys/HotkeyManager.h"

#include "Core/Logger.h"
#include "Platform/HotkeyGrabber.h"

#include <QTimer>


HotkeyManager::HotkeyManager(HotkeyGrabber& grabber, QObject* parent)
    : QObject(parent)
    , grabber_(&grabber)
{
    installEventHandler();
}

HotkeyManager::HotkeyManager()
    : HotkeyManager(HotkeyGrabber::shared())
{
}

HotkeyManager::~HotkeyManager()
{
    unregisterAll();
    // The connection is empty if installEventHandler returned early.
    if (eventHandlerRef)
        QObject::disconnect(eventHandlerRef);
}

void HotkeyManager::installEventHandler()
{
    if (!grabber_->canDeliverPresses()) {
        Logger::shared().error(QStringLiteral("Failed to install hotkey event handler: no X11 connection"));
        return;
    }
    eventHandlerRef = connect(grabber_, &HotkeyGrabber::pressed, this, [this](std::uint32_t id) { handleHotKeyEvent(id); });
}

std::optional<HotkeyError> HotkeyManager::registerHotkey(const Hotkey& hotkey, Handler handler)
{
    const std::uint32_t id = nextHotkeyID++;
    if (!grabber_ || !grabber_->grab(id, hotkey.keyCombination()))
        return HotkeyError::registrationFailed(hotkey);
    registeredHotkeys.insert(id, HotkeyRegistration{id, hotkey, std::move(handler)});
    Logger::shared().info(QStringLiteral("Registered hotkey: ") + hotkey.description());
    return std::nullopt;
}

void HotkeyManager::unregisterAll()
{
    // The QPointer turns null if the grabber is destroyed first; then only the map is left to
    // clear.
    for (const HotkeyRegistration& registration : std::as_const(registeredHotkeys))
        if (grabber_)
            grabber_->ungrab(registration.id);
    registeredHotkeys.clear();
}

HotkeyManager::PressResult HotkeyManager::handleHotKeyEvent(std::uint32_t id)
{
    const auto it = registeredHotkeys.constFind(id);
    if (it == registeredHotkeys.constEnd())
        return PressResult::notHandled;
    // Run the handler on a later turn of the event loop, never inside dispatch.
    QTimer::singleShot(0, this, [handler = it->handler] {
        // The timer holds its own copy of the handler, so a later unregisterAll does not stop this
        // call.
        if (handler)
            handler();
    });
    return PressResult::handled;
}
