/*
 * Maps each switch to one preference key and passes every read and write straight to the store
 * given at construction, after the constructor has registered the defaults there.
 */
#include "UI/ContextMenuSettings.h"

#include "Core/AppSettings.h"
#include "Platform/PreferencesStore.h"

#include <QVariantMap>

namespace {

using K = AppPreferenceKey;

// Registration, getters and setters all form their key text here, so a default and the switch it
// belongs to cannot drift apart in spelling.
QString key(AppPreferenceKey k)
{
    return toString(k);
}

}  // namespace

ContextMenuSettings& ContextMenuSettings::shared()
{
    // Built on the first call, so the shared store gets these defaults only once something has
    // asked for this instance.
    static ContextMenuSettings instance(PreferencesStore::shared());
    return instance;
}

// Only a reference is kept, so the store must outlive this object.
ContextMenuSettings::ContextMenuSettings(PreferencesStore& store)
    : defaults_(store)
{
    registerDefaults();
}

void ContextMenuSettings::registerDefaults()
{
    QVariantMap values;
    // A new switch needs its key in this list as well as its accessors below, or it is read with
    // no default registered here.
    for (K k : {K::showToolMagnify, K::showToolFilters, K::showToolRulers, K::showToolColorPicker,
                K::showToolGhostMode, K::showToolNeonBorder})
        values.insert(key(k), false);
    defaults_.registerDefaults(values);
}

bool ContextMenuSettings::showMagnify() const { return defaults_.boolValue(key(K::showToolMagnify)); }
void ContextMenuSettings::setShowMagnify(bool value) { defaults_.set(key(K::showToolMagnify), value); }
bool ContextMenuSettings::showFilters() const { return defaults_.boolValue(key(K::showToolFilters)); }
void ContextMenuSettings::setShowFilters(bool value) { defaults_.set(key(K::showToolFilters), value); }
bool ContextMenuSettings::showRulers() const { return defaults_.boolValue(key(K::showToolRulers)); }
void ContextMenuSettings::setShowRulers(bool value) { defaults_.set(key(K::showToolRulers), value); }
bool ContextMenuSettings::showColorPicker() const { return defaults_.boolValue(key(K::showToolColorPicker)); }
void ContextMenuSettings::setShowColorPicker(bool value) { defaults_.set(key(K::showToolColorPicker), value); }
bool ContextMenuSettings::showGhostMode() const { return defaults_.boolValue(key(K::showToolGhostMode)); }
void ContextMenuSettings::setShowGhostMode(bool value) { defaults_.set(key(K::showToolGhostMode), value); }
bool ContextMenuSettings::showNeonBorder() const { return defaults_.boolValue(key(K::showToolNeonBorder)); }
void ContextMenuSettings::setShowNeonBorder(bool value) { defaults_.set(key(K::showToolNeonBorder), value); }
