#pragma once

#include "Platform/CacheKeySource.h"

#include <QString>

#include <chrono>
#include <mutex>
#include <optional>

// The desktop's cache key: a random 256-bit key kept in the Secret Service
// (gnome-keyring, KWallet) through libsecret. Where no Secret Service was ever
// found, the key lives in a user-only (0600) file in the data folder instead,
// and moves into the keyring once one appears. A keyring that is there but
// slow or locked gives no key for now: never a second, competing one. The
// key is made on first use, then remembered for the life of the process; it
// is never logged.
class KeyringCacheKeySource : public CacheKeySource {
public:
    enum class Origin { secretService, keyFile, memoryOnly };

    struct Options {
        QString keyFilePath;         // empty: appDataDir()/cache.key
        bool useSecretService = true;
        // Every Secret Service exchange ends after this long, answered or not:
        // a keyring that wants to show a prompt must not hang the program.
        std::chrono::milliseconds timeout{2000};
    };

    KeyringCacheKeySource();
    explicit KeyringCacheKeySource(Options options);

    std::optional<SymmetricKey> cacheKey() override;

    // Where the key came from; none before a cacheKey() that gave one.
    std::optional<Origin> origin() const;

    static QString defaultKeyFilePath();

private:
    struct KeyringAnswer {
        std::optional<SymmetricKey> key;
        bool absent = false;  // no Secret Service runs on this session at all
    };
    KeyringAnswer keyFromSecretService(const std::optional<SymmetricKey>& adopt);
    void adoptKeyringKey(const SymmetricKey& key, const std::optional<SymmetricKey>& fileKey);
    QString keyringMarkerPath() const;
    std::optional<SymmetricKey> keyFromFile();

    Options options_;
    mutable std::mutex mutex_;
    std::optional<SymmetricKey> key_;
    std::optional<Origin> origin_;
};
