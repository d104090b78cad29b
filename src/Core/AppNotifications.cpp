/*
 * Turns notification names into Qt signals on one shared object. A caller that holds only a name
 * string goes through post(), which looks it up in a fixed table and emits the matching signal;
 * code that knows the signal can emit or connect directly. A new notification needs its signal,
 * its name constant, an entry in allNames() and a route in post().
 */
#include "Core/AppNotifications.h"

#include <functional>

AppNotifications& AppNotifications::shared()
{
    // Never destroyed, like every shared service: observers may still
    // disconnect from it while the process tears down.
    static AppNotifications* const instance = new AppNotifications;
    return *instance;
}

AppNotifications::AppNotifications(QObject* parent)
    : QObject(parent)
{
}

const std::array<const char*, 6>& AppNotifications::allNames()
{
    static constexpr std::array<const char*, 6> names{
        languageChangedName,        ghostModeToggledName,         toolManagerToolChangedName,
        toolManagerSettingsChangedName, stickyNoteHistoryChangedName, smartRestoreCheckVisibilityName,
    };
    return names;
}

bool AppNotifications::post(const QString& rawName, const QString& activeBundleID)
{
    struct Route {
        const char* name;
        std::function<void(AppNotifications&, const QString&)> emitIt;
    };
    // Built once and shared by all instances, so the routes capture nothing and receive the
    // emitting object as an argument.
    static const Route routes[] = {
        {languageChangedName, [](AppNotifications& n, const QString&) { emit n.languageChanged(); }},
        {ghostModeToggledName, [](AppNotifications& n, const QString&) { emit n.ghostModeToggled(); }},
        {toolManagerToolChangedName, [](AppNotifications& n, const QString&) { emit n.toolManagerToolChanged(); }},
        {toolManagerSettingsChangedName,
         [](AppNotifications& n, const QString&) { emit n.toolManagerSettingsChanged(); }},
        {stickyNoteHistoryChangedName, [](AppNotifications& n, const QString&) { emit n.stickyNoteHistoryChanged(); }},
        {smartRestoreCheckVisibilityName,
         [](AppNotifications& n, const QString& id) { emit n.smartRestoreCheckVisibility(id); }},
    };
    for (const Route& route : routes) {
        // Case-sensitive: "ghostModeToggled" matches no route and gives false.
        if (rawName == QLatin1String(route.name)) {
            route.emitIt(*this, activeBundleID);
            return true;
        }
    }
    return false;
}
