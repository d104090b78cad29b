#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <span>

class PreferencesStore;

// Every preference key the program stores, by the raw key string it is kept
// under. The strings are case-sensitive and never change.
enum class AppPreferenceKey {
    showInDock,
    globalHotkeysEnabled,
    autoCopyEnabled,
    autoSaveEnabled,
    autoSaveFormat,
    lastDelayedCaptureSeconds,
    playSounds,
    hasCompletedOnboarding,
    hasSeenWelcomeFlow,
    freezeScreenOnInstant,
    selectedTheme,
    closeClickBehavior,
    defaultOpacity,
    neonBorderEnabled,
    smartRestoreEnabled,
    autoSavePathBookmark,
    autoSavePath,
    appLanguage,
    appleLanguages,
    managedConfiguration,
    showToolMagnify,
    showToolFilters,
    showToolRulers,
    showToolColorPicker,
    showToolGhostMode,
    showToolNeonBorder,
};

QString toString(AppPreferenceKey key);  // "ShowInDock", ...
std::optional<AppPreferenceKey> appPreferenceKeyFromString(const QString& rawValue);
std::span<const AppPreferenceKey> allAppPreferenceKeys();  // table order

// The typed face of the preferences store. It keeps no copy of any value:
// every read asks the store and every write goes straight to it.
class AppSettings {
public:
    static AppSettings& shared();  // over PreferencesStore::shared()

    // Registers the defaults of the key table in `store`'s registration domain.
    explicit AppSettings(PreferencesStore& store);

    PreferencesStore& store() const { return store_; }

    // The defaults this facade registers, by raw key (the menu-item switches
    // are registered by their own owner through registerDefaults()).
    static QVariantMap registeredDefaults();
    void registerDefaults(const QVariantMap& defaults);

    // ---- typed access by key (the store's conversions apply) ----
    bool boolValue(AppPreferenceKey key) const;       // false when there is no value
    qint64 integer(AppPreferenceKey key) const;       // 0
    double doubleValue(AppPreferenceKey key) const;   // 0.0
    std::optional<QString> string(AppPreferenceKey key) const;
    std::optional<QByteArray> data(AppPreferenceKey key) const;
    std::optional<QStringList> stringList(AppPreferenceKey key) const;
    QVariant object(AppPreferenceKey key) const;      // invalid when there is no value

    void set(bool value, AppPreferenceKey key);
    void set(int value, AppPreferenceKey key);
    void set(qint64 value, AppPreferenceKey key);
    void set(double value, AppPreferenceKey key);
    void set(const QString& value, AppPreferenceKey key);
    void set(const char* value, AppPreferenceKey key);  // so a literal is never taken for a bool
    void set(const QByteArray& value, AppPreferenceKey key);
    void set(const QStringList& value, AppPreferenceKey key);
    void setObject(const QVariant& value, AppPreferenceKey key);
    void removeObject(AppPreferenceKey key);

    // ---- access by raw key string, for controls that carry the key ----
    bool boolForRawKey(const QString& rawKey) const;
    QVariant objectForRawKey(const QString& rawKey) const;
    void setForRawKey(bool value, const QString& rawKey);
    void setForRawKey(double value, const QString& rawKey);

    // ---- typed properties ----
    bool showInDock() const;
    void setShowInDock(bool value);
    bool globalHotkeysEnabled() const;
    void setGlobalHotkeysEnabled(bool value);
    bool autoCopyEnabled() const;
    void setAutoCopyEnabled(bool value);
    bool autoSaveEnabled() const;
    void setAutoSaveEnabled(bool value);
    QString autoSaveFormat() const;  // "png" or "jpg"
    void setAutoSaveFormat(const QString& value);
    static constexpr double maximumCaptureDelaySeconds = 60;
    double lastDelayedCaptureSeconds() const;  // 0 to maximumCaptureDelaySeconds
    void setLastDelayedCaptureSeconds(double value);
    bool playSoundsEnabled() const;
    void setPlaySoundsEnabled(bool value);
    bool hasCompletedOnboarding() const;
    void setHasCompletedOnboarding(bool value);
    bool hasSeenWelcomeFlow() const;
    void setHasSeenWelcomeFlow(bool value);
    bool freezeScreenOnInstant() const;
    void setFreezeScreenOnInstant(bool value);
    qint64 selectedTheme() const;  // 0, 1 or 2 as stored; not clamped
    void setSelectedTheme(qint64 value);
    QString closeClickBehavior() const;  // "single" or "double"
    void setCloseClickBehavior(const QString& value);
    double defaultOpacity() const;  // not clamped
    void setDefaultOpacity(double value);
    bool neonBorderEnabled() const;
    void setNeonBorderEnabled(bool value);
    bool smartRestoreEnabled() const;
    void setSmartRestoreEnabled(bool value);
    std::optional<QByteArray> autoSavePathBookmark() const;
    void setAutoSavePathBookmark(const std::optional<QByteArray>& value);  // nothing removes the key
    std::optional<QString> autoSavePath() const;
    void setAutoSavePath(const std::optional<QString>& value);  // nothing removes the key
    QString appLanguage() const;  // "system" when unset
    void setAppLanguage(const QString& value);
    QVariantMap managedConfiguration() const;  // empty when unset or not a dictionary

private:
    bool flag(AppPreferenceKey key) const;
    QString textOr(AppPreferenceKey key) const;
    double numberOr(AppPreferenceKey key) const;

    PreferencesStore& store_;
};
