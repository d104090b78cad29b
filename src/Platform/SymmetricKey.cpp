/*
 * Makes keys from the random generator or from given bytes, compares them, and wipes their buffer
 * on destruction. Copies share one buffer, so the wipe waits for the last holder.
 */
#include "Platform/SymmetricKey.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <stdexcept>

SymmetricKey::SymmetricKey(QByteArray bytes)
    : bytes_(std::move(bytes))
{
}

SymmetricKey::~SymmetricKey()
{
    // Only the last holder of the shared buffer may wipe it.
    if (bytes_.isDetached() && !bytes_.isEmpty())
        OPENSSL_cleanse(bytes_.data(), size_t(bytes_.size()));
}

SymmetricKey SymmetricKey::generate()
{
    QByteArray bytes(defaultByteCount, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), int(bytes.size())) != 1)
        throw std::runtime_error("the system random generator failed");  // never a weak key
    return SymmetricKey(std::move(bytes));
}

std::optional<SymmetricKey> SymmetricKey::fromBytes(const QByteArray& bytes)
{
    // An empty array or an odd length such as 20 bytes yields no key.
    if (bytes.size() != 16 && bytes.size() != 24 && bytes.size() != 32)
        return std::nullopt;
    QByteArray copy(bytes.constData(), bytes.size());  // own buffer, so wiping stays ours
    return SymmetricKey(std::move(copy));
}

bool SymmetricKey::operator==(const SymmetricKey& other) const
{
    // Sizes are compared first because CRYPTO_memcmp reads the same count from both buffers; its
    // time does not depend on where they differ.
    return bytes_.size() == other.bytes_.size()
        && CRYPTO_memcmp(bytes_.constData(), other.bytes_.constData(), size_t(bytes_.size())) == 0;
}
