#pragma once

#include "Platform/SymmetricKey.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Authenticated encryption with AES-GCM. A sealed box travels in its combined
// form: the 12-byte nonce, the ciphertext (as long as the plaintext) and the
// 16-byte tag, with no additional authenticated data.
class AesGcm {
public:
    static constexpr int nonceSize = 12;
    static constexpr int tagSize = 16;

    // Seals `plaintext` under `key` with a fresh random nonce. None only when
    // the cipher itself fails; `error` then says why.
    static std::optional<QByteArray> seal(const QByteArray& plaintext, const SymmetricKey& key,
                                          QString* error = nullptr);

    // Opens a combined box. None when it is too short, was sealed under another
    // key or was altered in any bit.
    static std::optional<QByteArray> open(const QByteArray& combined, const SymmetricKey& key,
                                          QString* error = nullptr);

    // Seals with the given nonce; for known-answer tests only.
    static std::optional<QByteArray> sealWithNonce(const QByteArray& plaintext, const SymmetricKey& key,
                                                   const QByteArray& nonce, QString* error = nullptr);
};
