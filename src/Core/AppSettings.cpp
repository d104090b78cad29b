/*
 * Maps each preference key to a raw string, a registered default and a reading rule, and routes
 * reads and writes through that mapping to the preferences store. Construction hands the
 * registered defaults to the store. After that a typed getter passes its key to flag(), textOr()
 * or numberOr(), or straight to a store read, while setters go through the set() overloads. The
 * key table is the shared state behind all of this; it is constant, and its row order must follow
 * the enum, because rows are found by position.
 */
#include "Core/AppSettings.h"

#include "Platform/PreferencesStore.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// How a typed property reads its key when the store has nothing usable.
enum class Read {
    store,   // the store's own typed read and its conversions
    strict,  // only a value of the property's own type counts; anything else gives `fallback`
};

// The two defaults act in different places: `registered` is handed to the store, while `fallback`
// stays here and is used when a read yields nothing usable. They may differ:
// LastDelayedCaptureSeconds registers 3.0 but has 0.0 as its fallback.
struct KeyEntry {
    AppPreferenceKey key;
    const char* rawValue;
    QVariant registered;  // registered by AppSettings at creation; invalid: not registered here
    QVariant fallback;    // what the property reads with no usable value; invalid: absent
    // Consulted by flag() and numberOr() only; textOr() applies `fallback` whatever this says.
    Read read;
};

using K = AppPreferenceKey;

// The one table of keys. The menu-item switches (ShowTool_*) are registered
// with false by the context-menu settings that own them.
const std::array<KeyEntry, 26>& keyTable()
{
    // Row order must equal the order of the AppPreferenceKey enumerators, since entryFor() indexes
    // by the enum's number: autoSaveFormat is 4, so its row must be the fifth. A row inserted
    // elsewhere would make the keys after it read and write under each other's strings. A new key
    // also means raising the 26 here, in the return type and in allAppPreferenceKeys(). A count
    // larger than the number of rows still compiles, but leaves rows with a null rawValue.
    static const std::array<KeyEntry, 26> table{{
        {K::showInDock, "ShowInDock", true, false, Read::store},
        {K::globalHotkeysEnabled, "GlobalHotkeysEnabled", true, true, Read::strict},
        {K::autoCopyEnabled, "AutoCopyEnabled", false, false, Read::store},
        {K::autoSaveEnabled, "AutoSaveEnabled", false, false, Read::store},
        {K::autoSaveFormat, "AutoSaveFormat", QStringLiteral("png"), QStringLiteral("png"), Read::store},
        {K::lastDelayedCaptureSeconds, "LastDelayedCaptureSeconds", 3.0, 0.0, Read::store},
        {K::playSounds, "PlaySounds", true, true, Read::strict},
        {K::hasCompletedOnboarding, "hasCompletedOnboarding", false, false, Read::store},
        {K::hasSeenWelcomeFlow, "hasSeenWelcomeFlow", false, false, Read::store},
        {K::freezeScreenOnInstant, "FreezeScreenOnInstant", false, false, Read::store},
        {K::selectedTheme, "SelectedTheme", qint64(0), qint64(0), Read::store},
        {K::closeClickBehavior, "CloseClickBehavior", QStringLiteral("single"), QStringLiteral("single"), Read::store},
        {K::defaultOpacity, "DefaultOpacity", 1.0, 1.0, Read::strict},
        {K::neonBorderEnabled, "NeonBorderEnabled", false, false, Read::store},
        {K::smartRestoreEnabled, "SmartRestoreEnabled", false, false, Read::store},
        {K::autoSavePathBookmark, "AutoSavePathBookmark", {}, {}, Read::store},
        {K::autoSavePath, "AutoSavePath", {}, {}, Read::store},
        {K::appLanguage, "AppLanguage", {}, QStringLiteral("system"), Read::store},
        {K::appleLanguages, "AppleLanguages", {}, {}, Read::store},
        {K::managedConfiguration, "com.apple.configuration.managed", {}, QVariantMap(), Read::strict},
        {K::showToolMagnify, "ShowTool_Magnify", {}, false, Read::store},
        {K::showToolFilters, "ShowTool_Filters", {}, false, Read::store},
        {K::showToolRulers, "ShowTool_Rulers", {}, false, Read::store},
        {K::showToolColorPicker, "ShowTool_ColorPicker", {}, false, Read::store},
        {K::showToolGhostMode, "ShowTool_GhostMode", {}, false, Read::store},
        {K::showToolNeonBorder, "ShowTool_NeonBorder", {}, false, Read::store},
    }};
    return table;
}

// Neither the index nor the row's own `key` is checked, so a number cast to the enum must lie in 0
// to 25.
const KeyEntry& entryFor(AppPreferenceKey key) { return keyTable()[size_t(key)]; }

QString raw(AppPreferenceKey key) { return QString::fromLatin1(entryFor(key).rawValue); }

}  // namespace

QString toString(AppPreferenceKey key) { return raw(key); }

std::optional<AppPreferenceKey> appPreferenceKeyFromString(const QString& rawValue)
{
    // A linear, case-sensitive search: "ShowInDock" is found, "showInDock" gives nullopt.
    for (const KeyEntry& entry : keyTable())
        if (rawValue == QLatin1String(entry.rawValue))
            return entry.key;
    return std::nullopt;
}

std::span<const AppPreferenceKey> allAppPreferenceKeys()
{
    // Must stay static: the returned span only points into this array, and a local one would be
    // gone when the caller reads it.
    static const auto keys = [] {
        std::array<AppPreferenceKey, 26> result{};
        for (size_t i = 0; i < result.size(); ++i)
            result[i] = keyTable()[i].key;
        return result;
    }();
    return keys;
}

// ---- creation ----

AppSettings& AppSettings::shared()
{
    // Never deleted, so references to it stay valid until the process ends. The first call also
    // obtains the shared store, before any setting is read.
    static AppSettings* const instance = new AppSettings(PreferencesStore::shared());
    return *instance;
}

// Only a reference is kept, so `store` must outlive this object.
AppSettings::AppSettings(PreferencesStore& store)
    : store_(store)
{
    // Done in the constructor so that the defaults are registered before any getter of this object
    // can run.
    store_.registerDefaults(registeredDefaults());
}

QVariantMap AppSettings::registeredDefaults()
{
    QVariantMap defaults;
    // Rows with an invalid `registered` are skipped, which leaves 15 of the 26 keys. AppLanguage
    // is one of those left out, so its "system" comes from textOr() and not from the store.
    for (const KeyEntry& entry : keyTable())
        if (entry.registered.isValid())
            defaults.insert(QString::fromLatin1(entry.rawValue), entry.registered);
    return defaults;
}

void AppSettings::registerDefaults(const QVariantMap& defaults) { store_.registerDefaults(defaults); }

// ---- typed access by key ----

bool AppSettings::boolValue(AppPreferenceKey key) const { return store_.boolValue(raw(key)); }
qint64 AppSettings::integer(AppPreferenceKey key) const { return store_.integer(raw(key)); }
double AppSettings::doubleValue(AppPreferenceKey key) const { return store_.doubleValue(raw(key)); }
std::optional<QString> AppSettings::string(AppPreferenceKey key) const { return store_.string(raw(key)); }
std::optional<QByteArray> AppSettings::data(AppPreferenceKey key) const { return store_.data(raw(key)); }
std::optional<QStringList> AppSettings::stringList(AppPreferenceKey key) const { return store_.stringList(raw(key)); }
QVariant AppSettings::object(AppPreferenceKey key) const { return store_.object(raw(key)); }

void AppSettings::set(bool value, AppPreferenceKey key) { store_.set(raw(key), value); }
// Widened so that integers reach the store as one type. Without this overload a call with a plain
// int would be ambiguous between bool, qint64 and double.
void AppSettings::set(int value, AppPreferenceKey key) { store_.set(raw(key), qint64(value)); }
void AppSettings::set(qint64 value, AppPreferenceKey key) { store_.set(raw(key), value); }
void AppSettings::set(double value, AppPreferenceKey key) { store_.set(raw(key), value); }
void AppSettings::set(const QString& value, AppPreferenceKey key) { store_.set(raw(key), value); }
void AppSettings::set(const char* value, AppPreferenceKey key) { set(QString::fromUtf8(value), key); }
void AppSettings::set(const QByteArray& value, AppPreferenceKey key) { store_.set(raw(key), value); }
void AppSettings::set(const QStringList& value, AppPreferenceKey key) { store_.set(raw(key), value); }
void AppSettings::setObject(const QVariant& value, AppPreferenceKey key) { store_.set(raw(key), value); }
void AppSettings::removeObject(AppPreferenceKey key) { store_.removeObject(raw(key)); }

// The raw-key calls bypass the key table: any string is accepted, and neither `fallback` nor the
// strict rule applies. A strict key such as "PlaySounds" can therefore read differently here than
// through playSoundsEnabled().
bool AppSettings::boolForRawKey(const QString& rawKey) const { return store_.boolValue(rawKey); }
QVariant AppSettings::objectForRawKey(const QString& rawKey) const { return store_.object(rawKey); }
void AppSettings::setForRawKey(bool value, const QString& rawKey) { store_.set(rawKey, value); }
void AppSettings::setForRawKey(double value, const QString& rawKey) { store_.set(rawKey, value); }

// ---- typed properties, each read through its key's table entry ----

bool AppSettings::flag(AppPreferenceKey key) const
{
    // For Read::store keys the store's conversion decides and `fallback` is not used.
    const KeyEntry& entry = entryFor(key);
    if (entry.read == Read::store)
        return store_.boolValue(raw(key));
    // The value is fetched as an object so that its type can be tested before any conversion. An
    // integer 0 stored under "PlaySounds" is not a bool, so the result is the fallback, true, and
    // not false.
    const QVariant value = store_.object(raw(key));
    return value.typeId() == QMetaType::Bool ? value.toBool() : entry.fallback.toBool();
}

QString AppSettings::textOr(AppPreferenceKey key) const
{
    // The fallback replaces a missing string only. Text that is present is returned as it is, even
    // if it is no known format or behavior name, so callers must cope with unexpected values.
    return store_.string(raw(key)).value_or(entryFor(key).fallback.toString());
}

double AppSettings::numberOr(AppPreferenceKey key) const
{
    const KeyEntry& entry = entryFor(key);
    if (entry.read == Read::store)
        return store_.doubleValue(raw(key));
    const QVariant value = store_.object(raw(key));
    // Any numeric type that isNumber() accepts counts, not just double. For DefaultOpacity
    // everything else, including no value at all, reads as 1.0.
    return PreferencesStore::isNumber(value) ? value.toDouble() : entry.fallback.toDouble();
}

bool AppSettings::showInDock() const { return flag(K::showInDock); }
void AppSettings::setShowInDock(bool value) { set(value, K::showInDock); }
bool AppSettings::globalHotkeysEnabled() const { return flag(K::globalHotkeysEnabled); }
void AppSettings::setGlobalHotkeysEnabled(bool value) { set(value, K::globalHotkeysEnabled); }
bool AppSettings::autoCopyEnabled() const { return flag(K::autoCopyEnabled); }
void AppSettings::setAutoCopyEnabled(bool value) { set(value, K::autoCopyEnabled); }
bool AppSettings::autoSaveEnabled() const { return flag(K::autoSaveEnabled); }
void AppSettings::setAutoSaveEnabled(bool value) { set(value, K::autoSaveEnabled); }
QString AppSettings::autoSaveFormat() const { return textOr(K::autoSaveFormat); }
void AppSettings::setAutoSaveFormat(const QString& value) { set(value, K::autoSaveFormat); }
// Links and menus offer 0 to 60 seconds; the file may say anything (a hand
// edit, a damaged write), and a countdown of billions of seconds overflows.
double AppSettings::lastDelayedCaptureSeconds() const
{
    const double stored = numberOr(K::lastDelayedCaptureSeconds);
    // Tested before the upper limit, so infinity becomes 0 and not 60. NaN needs the explicit test
    // because its comparisons are false. Examples: -5 gives 0, 12.5 stays 12.5 and 1e12 gives 60.
    if (!std::isfinite(stored) || stored < 0)
        return 0;
    return std::min(stored, maximumCaptureDelaySeconds);
}
// Stored without a range check; the limit is applied on reading. After setting 120 the store holds
// 120 while the getter returns 60.
void AppSettings::setLastDelayedCaptureSeconds(double value) { set(value, K::lastDelayedCaptureSeconds); }
bool AppSettings::playSoundsEnabled() const { return flag(K::playSounds); }
void AppSettings::setPlaySoundsEnabled(bool value) { set(value, K::playSounds); }
bool AppSettings::hasCompletedOnboarding() const { return flag(K::hasCompletedOnboarding); }
void AppSettings::setHasCompletedOnboarding(bool value) { set(value, K::hasCompletedOnboarding); }
bool AppSettings::hasSeenWelcomeFlow() const { return flag(K::hasSeenWelcomeFlow); }
void AppSettings::setHasSeenWelcomeFlow(bool value) { set(value, K::hasSeenWelcomeFlow); }
bool AppSettings::freezeScreenOnInstant() const { return flag(K::freezeScreenOnInstant); }
void AppSettings::setFreezeScreenOnInstant(bool value) { set(value, K::freezeScreenOnInstant); }
// Goes straight to the store's integer read, so the row's `fallback` plays no part.
qint64 AppSettings::selectedTheme() const { return integer(K::selectedTheme); }
void AppSettings::setSelectedTheme(qint64 value) { set(value, K::selectedTheme); }
QString AppSettings::closeClickBehavior() const { return textOr(K::closeClickBehavior); }
void AppSettings::setCloseClickBehavior(const QString& value) { set(value, K::closeClickBehavior); }
double AppSettings::defaultOpacity() const { return numberOr(K::defaultOpacity); }
void AppSettings::setDefaultOpacity(double value) { set(value, K::defaultOpacity); }
bool AppSettings::neonBorderEnabled() const { return flag(K::neonBorderEnabled); }
void AppSettings::setNeonBorderEnabled(bool value) { set(value, K::neonBorderEnabled); }
bool AppSettings::smartRestoreEnabled() const { return flag(K::smartRestoreEnabled); }
void AppSettings::setSmartRestoreEnabled(bool value) { set(value, K::smartRestoreEnabled); }

std::optional<QByteArray> AppSettings::autoSavePathBookmark() const { return data(K::autoSavePathBookmark); }
void AppSettings::setAutoSavePathBookmark(const std::optional<QByteArray>& value)
{
    // Only nullopt removes the key; an empty byte array is still a value and is written.
    value ? set(*value, K::autoSavePathBookmark) : removeObject(K::autoSavePathBookmark);
}
std::optional<QString> AppSettings::autoSavePath() const { return string(K::autoSavePath); }
void AppSettings::setAutoSavePath(const std::optional<QString>& value)
{
    // As with the bookmark, an empty string is stored and not treated as removal. The two keys are
    // independent: changing one leaves the other as it was.
    value ? set(*value, K::autoSavePath) : removeObject(K::autoSavePath);
}
QString AppSettings::appLanguage() const { return textOr(K::appLanguage); }
void AppSettings::setAppLanguage(const QString& value) { set(value, K::appLanguage); }

QVariantMap AppSettings::managedConfiguration() const
{
    // The empty map is supplied here, not by the key's table row, so editing that row's `fallback`
    // would not change this result.
    return store_.dictionary(raw(K::managedConfiguration)).value_or(QVariantMap());
}
