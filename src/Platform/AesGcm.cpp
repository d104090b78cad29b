/*
 * Seals and opens byte arrays with AES-GCM through OpenSSL's EVP interface. Sealing draws a random
 * nonce, then hands over to the fixed-nonce variant, which writes nonce, ciphertext and tag into
 * one buffer; opening splits that buffer by the same offsets. The key length picks the cipher in
 * both directions. Each failure comes back as a Result with a message, and no partial output is
 * returned.
 */
#include "Platform/AesGcm.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>

namespace {

struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

// Returns null for any key length other than 128, 192 or 256 bits; both callers check for that
// before creating a context.
const EVP_CIPHER* cipherFor(const SymmetricKey& key)
{
    switch (key.bitCount()) {
    case 128: return EVP_aes_128_gcm();
    case 192: return EVP_aes_192_gcm();
    case 256: return EVP_aes_256_gcm();
    default: return nullptr;
    }
}

const unsigned char* bytesOf(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// The non-const data() detaches a shared array first, so writing through this pointer cannot
// change another copy.
unsigned char* bytesOf(QByteArray& data)
{
    return reinterpret_cast<unsigned char*>(data.data());
}

Result<QByteArray> fail(const QString& message)
{
    return Result<QByteArray>::failure(message);
}

}  // namespace

Result<QByteArray> AesGcm::seal(const QByteArray& plaintext, const SymmetricKey& key)
{
    QByteArray nonce(nonceSize, Qt::Uninitialized);
    if (RAND_bytes(bytesOf(nonce), nonceSize) != 1)
        return fail(QStringLiteral("The random generator could not make a nonce."));
    return sealWithNonce(plaintext, key, nonce);
}

Result<QByteArray> AesGcm::sealWithNonce(const QByteArray& plaintext, const SymmetricKey& key,
                                         const QByteArray& nonce)
{
    const EVP_CIPHER* cipher = cipherFor(key);
    if (!cipher)
        return fail(QStringLiteral("The key has an unsupported length."));
    // GCM needs a different nonce for every message under one key; only the length can be checked
    // here, so uniqueness is up to the caller.
    if (nonce.size() != nonceSize)
        return fail(QStringLiteral("The nonce must be 12 bytes."));
    Context context(EVP_CIPHER_CTX_new());
    if (!context)
        return fail(QStringLiteral("The cipher could not be created."));

    // A 5-byte plaintext gives 12 + 5 + 16 = 33 bytes: nonce at 0, ciphertext at 12, tag at 17.
    QByteArray combined(nonceSize + plaintext.size() + tagSize, Qt::Uninitialized);
    std::copy(nonce.begin(), nonce.end(), combined.begin());
    unsigned char* out = bytesOf(combined) + nonceSize;
    int written = 0;
    int finalWritten = 0;
    // The order matters: the cipher is chosen first, then the nonce length, and only then are key
    // and nonce loaded. The tag can be read only after the final step.
    if (EVP_EncryptInit_ex(context.get(), cipher, nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1
        || EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytesOf(key.bytes()), bytesOf(nonce)) != 1
        || EVP_EncryptUpdate(context.get(), out, &written, bytesOf(plaintext), int(plaintext.size())) != 1
        || EVP_EncryptFinal_ex(context.get(), out + written, &finalWritten) != 1
        || written + finalWritten != plaintext.size()
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize,
                               out + plaintext.size()) != 1)
        return fail(QStringLiteral("Encryption failed."));
    return combined;
}

Result<QByteArray> AesGcm::open(const QByteArray& combined, const SymmetricKey& key)
{
    const EVP_CIPHER* cipher = cipherFor(key);
    if (!cipher)
        return fail(QStringLiteral("The key has an unsupported length."));
    // Exactly 28 bytes passes: that is a sealed empty plaintext, just nonce and tag.
    if (combined.size() < nonceSize + tagSize)
        return fail(QStringLiteral("The sealed data is too short (%1 bytes).").arg(combined.size()));
    Context context(EVP_CIPHER_CTX_new());
    if (!context)
        return fail(QStringLiteral("The cipher could not be created."));

    const qsizetype cipherSize = combined.size() - nonceSize - tagSize;
    const unsigned char* nonce = bytesOf(combined);
    const unsigned char* ciphertext = nonce + nonceSize;
    // A copy, because the control call takes a non-const pointer and `combined` is const.
    QByteArray tag = combined.right(tagSize);
    QByteArray plaintext(cipherSize, Qt::Uninitialized);
    int written = 0;
    int finalWritten = 0;
    if (EVP_DecryptInit_ex(context.get(), cipher, nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1
        || EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytesOf(key.bytes()), nonce) != 1
        || EVP_DecryptUpdate(context.get(), bytesOf(plaintext), &written, ciphertext, int(cipherSize)) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) != 1)
        return fail(QStringLiteral("Decryption failed."));
    // The final step compares the tag. Until it succeeds the decrypted bytes are unverified, so
    // they must not leave this function earlier.
    if (EVP_DecryptFinal_ex(context.get(), bytesOf(plaintext) + written, &finalWritten) != 1)
        return fail(QStringLiteral("Authentication failed: the data was sealed under another key or altered."));
    plaintext.resize(written + finalWritten);
    return plaintext;
}
