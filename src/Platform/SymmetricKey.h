#pragma once

#include <QByteArray>

#include <optional>

// Key material for AES-GCM: 128, 192 or 256 bits. The bytes are wiped when the
// last copy goes away, and nothing here ever prints or logs them.
class SymmetricKey {
public:
    static constexpr int defaultByteCount = 32;

    // A fresh random 256-bit key from the system's cryptographic generator.
    static SymmetricKey generate();
    // Wraps existing key bytes; none unless their length suits AES.
    static std::optional<SymmetricKey> fromBytes(const QByteArray& bytes);

    SymmetricKey(const SymmetricKey&) = default;
    SymmetricKey& operator=(const SymmetricKey&) = default;
    ~SymmetricKey();

    const QByteArray& bytes() const { return bytes_; }
    int bitCount() const { return int(bytes_.size()) * 8; }

    bool operator==(const SymmetricKey& other) const;

private:
    explicit SymmetricKey(QByteArray bytes);
    QByteArray bytes_;
};
