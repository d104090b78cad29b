#pragma once

#include <QByteArray>

// Ed25519 signatures over an update feed. The build carries the public key;
// the private key never leaves the release machine (tests make their own).
// Keys and signatures are the raw bytes (32 and 64).
class UpdateSignature {
public:
    UpdateSignature() = delete;

    static constexpr int publicKeySize = 32;
    static constexpr int signatureSize = 64;

    // True only for a well-formed key and a signature it made over `message`.
    static bool verify(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey);

    struct KeyPair {
        QByteArray publicKey;
        QByteArray privateKey;
    };
    static KeyPair generateKeyPair();
    // Empty when the private key is not usable.
    static QByteArray sign(const QByteArray& message, const QByteArray& privateKey);
};
