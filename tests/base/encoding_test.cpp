#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/hex.h"

namespace kelo {
namespace {

TEST(Base64, RoundTripsTheStandardVectors) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {std::string_view("\xff\xfe\x00", 3), "//4A"},
    };
    for (auto [plain, encoded] : cases) {
        EXPECT_EQ(base64_encode(plain), encoded);
        auto decoded = base64_decode(encoded);
        ASSERT_TRUE(decoded) << encoded;
        EXPECT_EQ(*decoded, plain);
    }
}

TEST(Base64, RefusesEverythingButTheCanonicalForm) {
    for (std::string_view bad : {"Zg", "Zg=", "Z===", "Zh==", "Zm9=", "Zm 9v", "Zm9v\n", "Zg==Zg==", "Zm-v", "=Zm9"})
        EXPECT_FALSE(base64_decode(bad)) << bad;
}

TEST(Hex, DecodesEitherCaseAndRefusesOtherText) {
    EXPECT_EQ(*hex_decode("00ffAb"), std::string("\x00\xff\xab", 3));
    EXPECT_EQ(to_hex(std::string_view("\x00\xff\xab", 3)), "00ffab");
    EXPECT_FALSE(hex_decode("abc"));
    EXPECT_FALSE(hex_decode("zz"));
}

}  // namespace
}  // namespace kelo
