/*
 * Checks the offline-profile helpers. offline_profile_id derives an id from the name alone.
 * new_offline_profile builds a profile with that id, a skin URL from the skins-by-name endpoint,
 * and no tokens or capes. percent_encode escapes text for URLs.
 */
#include <gtest/gtest.h>

#include "accounts/offline/offline_profile.h"

namespace kelo::accounts {
namespace {

TEST(OfflineProfile, TakesItsIdFromTheNameAlone) {
    // The fixed expected value pins the derivation, and a name differing only in case gives a
    // different id.
    EXPECT_EQ(offline_profile_id("Steve"), "c0a391a6-070b-3ca8-8647-24919f87cf40");
    EXPECT_EQ(offline_profile_id("Steve"), offline_profile_id("Steve"));
    EXPECT_NE(offline_profile_id("steve"), offline_profile_id("Steve"));
}

TEST(OfflineProfile, PointsAtTheSkinByNameService) {
    net::Endpoints endpoints;
    Profile steve = new_offline_profile("Steve", endpoints);
    EXPECT_EQ(steve.username, "Steve");
    EXPECT_FALSE(steve.microsoft);
    EXPECT_EQ(steve.skinPng, endpoints.base(net::Endpoint::skins_by_name) + "/skin/Steve");
    EXPECT_FALSE(steve.capePng || steve.accessToken || steve.refreshToken || steve.sessionToken ||
                 steve.sessionExpiresAt || steve.tokenRefreshedAt);
    EXPECT_TRUE(steve.capes.empty());

    Profile nameless = new_offline_profile("", endpoints);
    EXPECT_EQ(nameless.id, offline_profile_id(""));
    EXPECT_TRUE(nameless.skinPng->ends_with("/skin/"));
}

// Only A-Z, a-z, 0-9 and -._~ pass through. Every other byte becomes %XX in upper-case hex, so the
// two UTF-8 bytes of é give %C3%A9.
TEST(PercentEncode, KeepsOnlyUnreservedBytes) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""}, {"Az09-._~", "Az09-._~"}, {"a b", "a%20b"}, {"José", "Jos%C3%A9"}, {"a/b?c#d%", "a%2Fb%3Fc%23d%25"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(percent_encode(in), out) << in;
}

}  // namespace
}  // namespace kelo::accounts
