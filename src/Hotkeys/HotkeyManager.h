#pragma once

#include "Hotkeys/Hotkey.h"
#include "Hotkeys/HotkeyError.h"

#include <QMap>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class HotkeyGrabber;

// Registers system-wide key combinations and runs a handler when one is
// pressed, whichever program is in front. The handler always runs on a later
// turn of the GUI event loop, never inside the platform's event dispatch.
class HotkeyManager : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    // The four-character signature every registration carries ("PQWK").
    static constexpr std::uint32_t signature = ('P' << 24) | ('Q' << 16) | ('W' << 8) | 'K';

    explicit HotkeyManager(HotkeyGrabber& grabber, QObject* parent = nullptr);
    HotkeyManager();  // on this desktop's grabber
    ~HotkeyManager() override;  // withdraws every registration

    // Registers `hotkey`; returns the error when the desktop refuses it. A
    // refused registration still uses up its id.
    std::optional<HotkeyError> registerHotkey(const Hotkey& hotkey, Handler handler);
    // Withdraws every registration. Ids are never reused afterwards.
    void unregisterAll();

    // The ids in use, for tests and the log.
    QList<std::uint32_t> registeredIDs() const { return registeredHotkeys.keys(); }

    // What the platform answers for a press event: handled, or not ours.
    enum class PressResult { handled, notHandled };
    PressResult handleHotKeyEvent(std::uint32_t id);

private:
    struct HotkeyRegistration {
        std::uint32_t id = 0;
        Hotkey hotkey;
        Handler handler;
    };

    void installEventHandler();

    QMap<std::uint32_t, HotkeyRegistration> registeredHotkeys;
    std::uint32_t nextHotkeyID = 1;
    QPointer<HotkeyGrabber> grabber_;
    QMetaObject::Connection eventHandlerRef;
};
