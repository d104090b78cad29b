/*
 * Makes Ed25519 key pairs, signs messages and checks signatures through OpenSSL's EVP interface,
 * with keys passed in and out as raw bytes. OpenSSL objects are held in unique_ptrs with their
 * matching free functions, so an early return releases what was made before it. The cause of a
 * failure is not reported: verify() answers false, and the other two return empty arrays, which a
 * caller has to test for.
 */
#include "Platform/UpdateSignature.h"

#include <openssl/evp.h>

#include <memory>

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct KeyContextFree {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

const unsigned char* bytes(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

}  // namespace

bool UpdateSignature::verify(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey)
{
    if (publicKey.size() != publicKeySize || signature.size() != signatureSize)
        return false;
    Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey), size_t(publicKey.size())));
    Context context(EVP_MD_CTX_new());
    // The digest argument stays null because Ed25519 does its own hashing; OpenSSL refuses to set
    // up an Ed25519 context with a digest named.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // A mismatch gives 0 and other errors may give a negative value, so the result is compared
    // with 1 rather than taken as a truth value.
    return EVP_DigestVerify(context.get(), bytes(signature), size_t(signature.size()), bytes(message),
                            size_t(message.size())) == 1;
}

UpdateSignature::KeyPair UpdateSignature::generateKeyPair()
{
    std::unique_ptr<EVP_PKEY_CTX, KeyContextFree> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY* generated = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &generated) != 1)
        return {};
    // Owned from here on, so the failing return below frees the generated key too.
    Key key(generated);
    KeyPair pair;
    pair.publicKey.resize(publicKeySize);
    // A raw Ed25519 private key is a 32-byte seed, as long as the public key, so one size serves
    // both.
    pair.privateKey.resize(publicKeySize);
    // Both lengths go in as the room in the buffer and come out as the bytes written.
    size_t publicLength = publicKeySize;
    size_t privateLength = publicKeySize;
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(pair.publicKey.data()), &publicLength) != 1
        || EVP_PKEY_get_raw_private_key(key.get(), reinterpret_cast<unsigned char*>(pair.privateKey.data()), &privateLength) != 1)
        return {};
    return pair;
}

QByteArray UpdateSignature::sign(const QByteArray& message, const QByteArray& privateKey)
{
    if (privateKey.size() != publicKeySize)
        return {};
    Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytes(privateKey), size_t(privateKey.size())));
    Context context(EVP_MD_CTX_new());
    if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return {};
    QByteArray signature(signatureSize, Qt::Uninitialized);
    size_t length = size_t(signature.size());
    // `length` enters as the 64 bytes available and leaves as the signature's real length, which
    // the resize below applies.
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, bytes(message),
                       size_t(message.size())) != 1)
        return {};
    signature.resize(qsizetype(length));
    return signature;
}
