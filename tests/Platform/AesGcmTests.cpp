/*
 * Pins down the sealed form of AES-GCM: a 12-byte nonce, ciphertext as long as the plaintext, then
 * a 16-byte tag. Known answers check it byte for byte under a given nonce, and round trips check
 * seal and open against each other. The remaining tests cover the input that open and
 * SymmetricKey::fromBytes must refuse.
 */
#include "Platform/AesGcm.h"

#include <gtest/gtest.h>

namespace {

// The hex must decode to a length fromBytes accepts (32, 48 or 64 digits), as the result is
// dereferenced here.
SymmetricKey keyFromHex(const char* hex)
{
    return *SymmetricKey::fromBytes(QByteArray::fromHex(hex));
}

const char* zeroKey256 = "0000000000000000000000000000000000000000000000000000000000000000";

}  // namespace

// Published AES-256-GCM answers: the combined form must be nonce, ciphertext, tag.
TEST(AesGcmTests, SealsToTheKnownAnswerInCombinedForm)
{
    const QByteArray nonce(12, '\0');
    struct Case { QByteArray plaintext; QByteArray expectedCipherAndTag; };
    // Empty plaintext leaves only the 16-byte tag; the second answer is 16 bytes of ciphertext
    // followed by 16 of tag.
    const Case cases[] = {
        {QByteArray(), QByteArray::fromHex("530f8afbc74536b9a963b4f1c4cb738b")},
        {QByteArray(16, '\0'),
         QByteArray::fromHex("cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919")},
    };
    for (const Case& c : cases) {
        const auto sealed = AesGcm::sealWithNonce(c.plaintext, keyFromHex(zeroKey256), nonce);
        ASSERT_TRUE(sealed);
        EXPECT_EQ(sealed->left(12), nonce);
        EXPECT_EQ(sealed->mid(12).toHex(), c.expectedCipherAndTag.toHex());
        const auto opened = AesGcm::open(*sealed, keyFromHex(zeroKey256));
        ASSERT_TRUE(opened);
        EXPECT_EQ(*opened, c.plaintext);
    }
}

TEST(AesGcmTests, RoundTripsWithEveryKeyLengthAndAFreshNonceEachTime)
{
    const QByteArray plaintext = QByteArrayLiteral("{\n  \"id\" : \"0F6A\",\n  \"zoom\" : 1\n}");
    for (int bytes : {16, 24, 32}) {
        const auto key = SymmetricKey::fromBytes(QByteArray(bytes, char(bytes)));
        ASSERT_TRUE(key) << bytes;
        const auto first = AesGcm::seal(plaintext, *key);
        const auto second = AesGcm::seal(plaintext, *key);
        ASSERT_TRUE(first.ok() && second.ok());
        EXPECT_EQ(first->size(), 12 + plaintext.size() + 16);
        // A nonce repeated under one key breaks GCM's secrecy and its authentication, so two seals
        // of the same text must differ.
        EXPECT_NE(first->left(12), second->left(12)) << "nonce reused";
        EXPECT_NE(*first, *second);
        EXPECT_EQ(AesGcm::open(*first, *key).value(), plaintext);
        EXPECT_EQ(AesGcm::open(*second, *key).value(), plaintext);
    }
}

TEST(AesGcmTests, RefusesAnotherKeyAnyFlippedBitAndShortInput)
{
    const SymmetricKey key = SymmetricKey::generate();
    const QByteArray plaintext = QByteArrayLiteral("sealed capture record");
    const QByteArray sealed = *AesGcm::seal(plaintext, key);

    const auto wrongKey = AesGcm::open(sealed, SymmetricKey::generate());
    EXPECT_FALSE(wrongKey);
    EXPECT_FALSE(wrongKey.error().isEmpty());

    // One flipped bit in the nonce, the ciphertext or the tag.
    for (qsizetype byte = 0; byte < sealed.size(); ++byte) {
        QByteArray altered = sealed;
        // The flipped bit moves with the byte: byte 10 has bit 2 flipped (mask 4).
        altered[byte] = char(altered[byte] ^ (1 << (byte % 8)));
        EXPECT_FALSE(AesGcm::open(altered, key)) << "byte " << byte;
    }
    // 27 is one byte short of nonce plus tag, the smallest sealed form.
    for (qsizetype length : {0, 1, 27})
        EXPECT_FALSE(AesGcm::open(sealed.left(length), key)) << length;
    // Still long enough to split into its parts, so only the tag check can refuse it.
    EXPECT_FALSE(AesGcm::open(sealed.left(sealed.size() - 1), key));
}

TEST(AesGcmTests, KeysOnlyComeInAesLengths)
{
    // 15, 17, 31 and 33 sit right beside accepted lengths.
    for (int bytes : {0, 8, 15, 17, 31, 33, 64})
        EXPECT_FALSE(SymmetricKey::fromBytes(QByteArray(bytes, 'k'))) << bytes;
    const SymmetricKey generated = SymmetricKey::generate();
    EXPECT_EQ(generated.bitCount(), 256);
    EXPECT_FALSE(generated == SymmetricKey::generate());
    EXPECT_TRUE(generated == *SymmetricKey::fromBytes(generated.bytes()));
}
