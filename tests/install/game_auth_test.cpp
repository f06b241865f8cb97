/*
 * Checks that offline_auth derives the uuid from the name alone as 32 lower-case hex digits with
 * the version 3 and variant bits set, and reuses the uuid as the access token.
 */
#include <gtest/gtest.h>

#include "install/game_auth.h"

namespace kelo::install {
namespace {

TEST(OfflineAuth, IsAStableVersion3UuidOfTheNameAlone) {
    // MD5 of the name with the version 3 and variant bits set.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Notch", "a70ec028ca3f33d3bf0f8016f8c072a3"},
        {"Player", "636da1d35e803b00aae0fcd8333f9234"},
        {"", "d41d8cd98f003204a9800998ecf8427e"},
    };
    for (auto [name, uuid] : cases) {
        auto auth = offline_auth(name);
        EXPECT_EQ(auth.uuid, uuid) << name;
        EXPECT_EQ(auth.access_token, auth.uuid);
        EXPECT_EQ(auth.name, name);
        EXPECT_EQ(auth.user_type, "mojang");
        EXPECT_EQ(auth.user_properties, "{}");
        // In the 32-digit form, index 12 holds the version digit and index 16 the variant digit,
        // which must be one of 8, 9, a or b.
        EXPECT_EQ(auth.uuid[12], '3');
        EXPECT_NE(std::string("89ab").find(auth.uuid[16]), std::string::npos);
    }
}

}  // namespace
}  // namespace kelo::install
