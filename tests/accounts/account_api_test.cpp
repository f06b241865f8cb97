/*
 * Tests the account service's JSON readers and writers: the auth result with its defaults and
 * error texts, device-code responses, cape serialization, and the choice of worn skin or cape.
 * Failing cases check the start of the error text and its position suffix rather than the whole
 * message.
 */
#include <gtest/gtest.h>

#include <string>

#include "accounts/account_api.h"
#include "base/json.h"
#include "base/json_writer.h"
#include "support/result_matchers.h"

namespace kelo::accounts {
namespace {

const std::string kProfile = R"({"id":"p","name":"Alex"})";
const std::string kAccount = R"({"uuid":"u","name":"n"})";
const std::string kMinecraft = R"({"access_token":"t","expires_in":1,"expires_at":2})";

// Builds an auth answer from raw JSON fragments. An empty fragment leaves its key out, which is
// how the missing-field cases are made.
std::string auth_body(std::string session_token, std::string expires, std::string account, std::string minecraft,
                      std::string profile) {
    std::string out = "{";
    auto add = [&](const char* key, const std::string& value) {
        if (value.empty()) return;
        // out holds only "{" before the first key, so a comma goes before each later one: adding 1
        // then 2 gives {"session_token":1,"session_expires_at":2}.
        if (out.size() > 1) out += ",";
        out.append("\"").append(key).append("\":").append(value);
    };
    add("session_token", session_token);
    add("session_expires_at", expires);
    add("account", account);
    add("minecraft", minecraft);
    add("profile", profile);
    return out + "}";
}

struct ReadCase {
    std::string_view name;
    std::string body;
    std::string error_start;  // empty: the read succeeds
};

TEST(ApiAuthResult, ReadsTheServiceAnswerOrNamesTheFirstProblem) {
    // With two fields missing, only the first is named: "no account or profile" expects `account`.
    // The extra-keys case shows that unknown keys and a negative expiry are accepted.
    const ReadCase cases[] = {
        {"complete", auth_body("\"s\"", "5", kAccount, kMinecraft, kProfile), ""},
        {"extra keys and negative expiry",
         R"({"x":1,"session_token":"s","session_expires_at":-9,"account":)" + kAccount +
             ",\"minecraft\":" + kMinecraft + ",\"profile\":" + kProfile + "}",
         ""},
        {"no session token", auth_body("", "5", kAccount, kMinecraft, kProfile), "missing field `session_token`"},
        {"no expiry", auth_body("\"s\"", "", kAccount, kMinecraft, kProfile), "missing field `session_expires_at`"},
        {"no account or profile", auth_body("\"s\"", "5", "", kMinecraft, ""), "missing field `account`"},
        {"no minecraft", auth_body("\"s\"", "5", kAccount, "", kProfile), "missing field `minecraft`"},
        {"no profile", auth_body("\"s\"", "5", kAccount, kMinecraft, ""), "missing field `profile`"},
        {"account without name", auth_body("\"s\"", "5", R"({"uuid":"u"})", kMinecraft, kProfile),
         "missing field `name`"},
        {"capes null", auth_body("\"s\"", "5", kAccount, kMinecraft, R"({"id":"p","name":"A","capes":null})"),
         "invalid type: null, expected a sequence"},
        {"skin without variant",
         auth_body("\"s\"", "5", kAccount, kMinecraft,
                   R"({"id":"p","name":"A","skins":[{"id":"s","state":"ACTIVE","url":"u"}]})"),
         "missing field `variant`"},
        {"cape as text", auth_body("\"s\"", "5", kAccount, kMinecraft, R"({"id":"p","name":"A","capes":["c"]})"),
         "invalid type: string \"c\", expected struct MinecraftCape"},
        {"trailing characters", auth_body("\"s\"", "5", kAccount, kMinecraft, kProfile) + " x",
         "trailing characters"},
    };
    for (const auto& c : cases) {
        auto read = parse_api_auth_result(c.body);
        if (c.error_start.empty()) {
            EXPECT_TRUE(read) << c.name << ": " << (read ? "" : read.error());
        } else {
            ASSERT_FALSE(read) << c.name;
            EXPECT_TRUE(read.error().starts_with(c.error_start)) << c.name << ": " << read.error();
            EXPECT_NE(read.error().find(" at line 1 column "), std::string::npos) << c.name;
        }
    }
}

TEST(ApiAuthResult, FillsDefaults) {
    // A negative expiry is kept as it is. Status, xuid, skins and capes are absent from the body
    // and must come back empty.
    auto read = parse_api_auth_result(auth_body("\"s\"", "-5", kAccount, kMinecraft, kProfile));
    ASSERT_THAT(read, IsOk());
    EXPECT_EQ(read->status, "");
    EXPECT_EQ(read->session_expires_at, -5);
    EXPECT_EQ(read->account.xuid, "");
    EXPECT_TRUE(read->profile.skins.empty());
    EXPECT_TRUE(read->profile.capes.empty());
}

TEST(DeviceCodeResponse, RefusesIntervalsThatAreNotWholePositiveNumbers) {
    // A negative interval and a fractional one must both be refused.
    for (std::string interval : {"-1", "5.5"}) {
        auto read = parse_device_code_response(
            R"({"flow_id":"f","user_code":"c","verification_uri":"v","expires_in":9,"interval":)" + interval + "}");
        EXPECT_FALSE(read) << interval;
    }
}

TEST(DeviceCodeResponse, IsWrittenWithAllSevenKeys) {
    auto read = parse_device_code_response(
        R"({"flow_id":"f","user_code":"c","verification_uri":"v","expires_in":9,"interval":5})");
    ASSERT_THAT(read, IsOk());
    // The absent verification_uri_complete is written as null and the absent message as an empty
    // string, giving seven keys.
    EXPECT_EQ(write_json_compact(device_code_json(*read)),
              R"({"flow_id":"f","user_code":"c","verification_uri":"v","verification_uri_complete":null,)"
              R"("expires_in":9,"interval":5,"message":""})");
}

TEST(MinecraftCape, IsWrittenWithNullsForAbsentValues) {
    std::vector<MinecraftCape> capes{{"c", "ACTIVE", "u", std::nullopt, std::nullopt}};
    // The absent alias and base64 appear as null, and an empty list is written as [].
    EXPECT_EQ(write_json_compact(serialize_capes(capes)),
              R"([{"id":"c","state":"ACTIVE","url":"u","alias":null,"base64":null}])");
    EXPECT_EQ(write_json_compact(serialize_capes({})), "[]");
}

TEST(WornEntries, AreTheFirstExactlyActiveOnes) {
    // The match is case-sensitive: "active" is passed over, and of the two ACTIVE skins the first,
    // b, wins.
    std::vector<MinecraftSkin> skins{
        {"a", "active", "u", "SLIM"}, {"b", "ACTIVE", "u", "CLASSIC"}, {"c", "ACTIVE", "u", "SLIM"}};
    ASSERT_NE(worn_skin(skins), nullptr);
    EXPECT_EQ(worn_skin(skins)->id, "b");
    // No exactly ACTIVE entry, or no entry at all, gives nullptr.
    EXPECT_EQ(worn_skin({{"a", "active", "u", "SLIM"}}), nullptr);
    EXPECT_EQ(worn_cape({}), nullptr);
}

}  // namespace
}  // namespace kelo::accounts
