#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <mutex>
#include <optional>

// The user's preferences: a JSON file of typed values plus a registration
// domain of defaults that lives only in memory, so a value the user never set
// keeps following its registered default. Every change is written at once and
// atomically. Safe to use from any thread.
//
// Stored types: bool, integers, double, QString, QByteArray (kept as
// {"$data": base64}), QStringList/QVariantList and QVariantMap.
class PreferencesStore {
public:
    static PreferencesStore& shared();  // XdgPaths::preferencesDir()/preferences.json
    // Largest preferences file read; a larger one is set aside unread.
    static constexpr qint64 maximumFileBytes = 4 * 1024 * 1024;
    static QString standardFilePath();

    // Reads `filePath` if it exists. A file that cannot be read for want of
    // permission is left alone (see protectedFile_); a damaged or oversized
    // one is set aside (see DamagedFiles). An empty path keeps everything in memory
    // (a store for tests that never touches the disk).
    explicit PreferencesStore(const QString& filePath);

    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    QString filePath() const { return filePath_; }

    // Adds to the registration domain; later registrations of a key win.
    void registerDefaults(const QVariantMap& defaults);

    // The stored value, else the registered one, else an invalid QVariant.
    QVariant object(const QString& key) const;
    // The keys that hold a stored value (registered defaults aside).
    QStringList storedKeys() const;

    // Typed reads, converting the way user defaults do; each has a result for
    // "no usable value": false, 0, 0.0 or nothing.
    bool boolValue(const QString& key) const;
    qint64 integer(const QString& key) const;
    double doubleValue(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QStringList> stringList(const QString& key) const;
    std::optional<QVariantMap> dictionary(const QString& key) const;

    // Stores `value` (an invalid QVariant removes the key) and writes the file.
    void set(const QString& key, const QVariant& value);
    void removeObject(const QString& key);

    // Called with the system's reason when a write fails after the one
    // before it worked (or as the first write), on the thread that made the
    // change and with no lock held; the writes that keep failing after it are
    // only logged. One handler; a new one replaces it.
    void setWriteFailureHandler(std::function<void(const QString& reason)> handler);
    // Why the file that exists could not be read (the system's words), when
    // it could not: then the defaults are in use and nothing is kept.
    std::optional<QString> unreadableReason() const;

    // Conversions shared with callers that hold a loose value.
    static bool toBool(const QVariant& value);
    static qint64 toInteger(const QVariant& value);
    static double toDouble(const QVariant& value);
    static bool isNumber(const QVariant& value);

private:
    void load();
    void setAside(const QString& reason);
    void save();  // with mutex_ held

    QString filePath_;
    mutable std::mutex mutex_;
    QVariantMap stored_;
    QVariantMap registered_;
    bool lastWriteSucceeded_ = true;
    QString lastWriteError_;
    std::function<void(const QString&)> writeFailureHandler_;
    // The file exists but this user may not read it: it is never written
    // during this run, so the settings in it are not replaced by defaults.
    bool protectedFile_ = false;
    std::optional<QString> unreadableReason_;
};
