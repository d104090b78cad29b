#pragma once

#include "Platform/SymmetricKey.h"

#include "Core/Result.h"

#include <QByteArray>
#include <QString>

// Authenticated encryption with AES-GCM. A sealed box travels in its combined
// form: the 12-byte nonce, the ciphertext (as long as the plaintext) and the
// 16-byte tag, with no additional authenticated data.
class AesGcm {
public:
    static constexpr int nonceSize = 12;
    static constexpr int tagSize = 16;

    // Seals `plaintext` under `key` with a fresh random nonce. Fails only when
    // the cipher itself fails.
    static Result<QByteArray> seal(const QByteArray& plaintext, const SymmetricKey& key);

    // Opens a combined box. Fails when it is too short, was sealed under
    // another key or was altered in any bit.
    static Result<QByteArray> open(const QByteArray& combined, const SymmetricKey& key);

    // Seals with the given nonce; for known-answer tests only.
    static Result<QByteArray> sealWithNonce(const QByteArray& plaintext, const SymmetricKey& key,
                                            const QByteArray& nonce);
};
