/*
 * Table tests for validate_identifier, which accepts a name only when it can stay a single folder
 * name, and for offline_auth, which derives a fixed session from the player name alone.
 */
#include <gtest/gtest.h>

#include "launch/game_auth.h"
#include "launch/identifier.h"

namespace kelo::launch {
namespace {

TEST(ValidateIdentifier, RefusesWhatCouldLeaveItsFolder) {
    // Spaces and a leading dot pass. Empty, ".", "..", ".." inside a name, either slash and
    // control characters are refused, and every refusal carries the same message.
    const std::pair<std::string_view, bool> cases[] = {
        {"1.20.1", true}, {"my pack", true}, {"fabric-loader-1.21.1-0.16.10", true}, {".a", true},
        {"", false}, {".", false}, {"..", false}, {"a..b", false}, {"a/b", false}, {"a\\b", false},
        {"a\tb", false}, {"x\xc2\x85", false}, {"\x7f", false},
    };
    for (auto [id, ok] : cases) {
        auto result = validate_identifier(id);
        EXPECT_EQ(result.ok(), ok) << id;
        if (!ok) {
            EXPECT_EQ(result.error(), "Invalid identifier");
        }
    }
}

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
        // The offline session reuses its UUID as the access token.
        EXPECT_EQ(auth.access_token, auth.uuid);
        EXPECT_EQ(auth.name, name);
        EXPECT_EQ(auth.user_type, "mojang");
        EXPECT_EQ(auth.user_properties, "{}");
        // In the 32-digit form without dashes, index 12 is the version digit and index 16 holds
        // the variant bits, so it must be 8, 9, a or b.
        EXPECT_EQ(auth.uuid[12], '3');
        EXPECT_NE(std::string("89ab").find(auth.uuid[16]), std::string::npos);
    }
}

}  // namespace
}  // namespace kelo::launch
