/*
 * Tests the UUID and AES helpers. Version 3 UUIDs are checked against a value Python computes.
 * Version 4 UUIDs are checked for their fixed digits and for uniqueness. AES-256-CBC is checked
 * for padded lengths, round trips, a published vector, and refusal of short, empty or wrong-key
 * input.
 */
#include <gtest/gtest.h>

#include <set>

#include "base/aes.h"
#include "base/digest.h"
#include "base/hex.h"
#include "base/uuid.h"

namespace kelo {
namespace {

TEST(Uuid, Version3MatchesTheRfcNamespaceForm) {
    // Python: uuid.uuid3(uuid.NAMESPACE_DNS, "python.org")
    auto dns = uuid_from_text("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    EXPECT_EQ(uuid_hyphenated(uuid_v3(to_bytes(dns), "python.org")), "6fa459ea-ee8a-3ca4-894e-db77e160355e");
}

TEST(Uuid, Version4IsRandomWithTheVersionAndVariantBits) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        auto text = uuid_hyphenated(uuid_v4());
        ASSERT_EQ(text.size(), 36u);
        // In the hyphenated form, index 14 is the version digit and index 19 holds the variant
        // bits, so it is one of 8, 9, a or b.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos);
        seen.insert(text);
    }
    // Fifty distinct values show each call draws fresh randomness.
    EXPECT_EQ(seen.size(), 50u);
}

TEST(Aes, EncryptsWithPkcs7AndDecryptsBack) {
    AesKey key = sha256("key text");
    AesIv iv{};
    for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 1000u}) {
        std::string plain(size, 'x');
        auto cipher = aes256_cbc_encrypt(key, iv, plain);
        // PKCS#7 always adds 1 to 16 bytes: size 0 gives 16, 15 gives 16, 16 gives 32 and 17 gives
        // 32.
        EXPECT_EQ(cipher.size(), (size / 16 + 1) * 16);
        auto back = aes256_cbc_decrypt(key, iv, cipher);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, plain);
    }
}

TEST(Aes, MatchesAKnownVector) {
    // NIST SP 800-38A F.2.5, first block, with OpenSSL's padding block appended.
    auto key_bytes = *hex_decode("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    auto iv_bytes = *hex_decode("000102030405060708090a0b0c0d0e0f");
    AesKey key{};
    AesIv iv{};
    std::copy(key_bytes.begin(), key_bytes.end(), key.begin());
    std::copy(iv_bytes.begin(), iv_bytes.end(), iv.begin());
    auto cipher = aes256_cbc_encrypt(key, iv, *hex_decode("6bc1bee22e409f96e93d7e117393172a"));
    // Only the first 32 hex digits are compared, which is the first block; the second block is the
    // padding block.
    EXPECT_EQ(to_hex(cipher).substr(0, 32), "f58c4c04d6e5f1ba779eabfb5f7bfbd6");
}

TEST(Aes, RefusesTornOrTamperedInput) {
    AesKey key = sha256("k");
    AesIv iv{};
    auto cipher = aes256_cbc_encrypt(key, iv, "hello");
    // Fifteen bytes are not a whole block; empty input and a different key must also fail rather
    // than return text.
    EXPECT_FALSE(aes256_cbc_decrypt(key, iv, cipher.substr(0, 15)));
    EXPECT_FALSE(aes256_cbc_decrypt(key, iv, ""));
    EXPECT_FALSE(aes256_cbc_decrypt(sha256("other"), iv, cipher));
}

}  // namespace
}  // namespace kelo
