/*
 * Covers the Microsoft device-code sign-in. start_msa_auth asks the service for a flow, and
 * poll_msa_auth polls that flow until an outcome and saves the resulting profile.
 * profile_from_auth_result turns an answer into a Profile, and merge_profile places it in a list.
 * Tests script replies on the fake service, then check request counts and the sleeps the harness's
 * sleeper recorded, so retry timing is asserted without real waiting. The tables spell out which
 * failures are retried, how many in a row end a poll, and where a new profile lands among stored
 * ones.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "accounts/accounts_harness.h"
#include "accounts/microsoft/msa_sign_in.h"
#include "accounts/offline/offline_profile.h"
#include "net/api_error_text.h"
#include "support/result_matchers.h"

namespace kelo::accounts {
namespace {

using namespace std::chrono_literals;
using test::FakeAccountService;
using test::Reply;

constexpr std::string_view kStart = "/auth/microsoft/device/start";
constexpr std::string_view kPollPrefix = "/auth/microsoft/device/poll/";

// Converts millisecond literals to the sleeper's Duration type, so expected waits compare directly
// with h.sleeper.sleeps().
std::vector<runtime::Duration> durations(std::initializer_list<std::chrono::milliseconds> values) {
    return {values.begin(), values.end()};
}

struct StartCase {
    std::string_view name;
    std::vector<Reply> replies;
    std::size_t requests;
    std::vector<runtime::Duration> waits;
    std::string error_start;  // empty: the code comes back
};

// 503s and send failures get up to three attempts, with waits of 700 ms and then 1400 ms between
// them. As the counts of three show, a single scripted reply answers every attempt. A 404, a
// cut-short body and a 200 lacking interval each end after one request with no wait.
TEST(StartMsaAuth, RetriesServerAndSendFailuresUpToThreeTimes) {
    const StartCase cases[] = {
        {"503, 503, 200",
         {Reply::text("busy", 503), Reply::text("busy", 503), Reply::json(test::device_code_body())},
         3,
         durations({700ms, 1400ms}),
         ""},
        {"503 three times",
         {Reply::text("busy", 503)},
         3,
         durations({700ms, 1400ms}),
         net::api_error_text(503, "busy")},
        {"404", {Reply::text("gone", 404)}, 1, {}, net::api_error_text(404, "gone")},
        {"no answer three times",
         {FakeAccountService::no_answer()},
         3,
         durations({700ms, 1400ms}),
         "No se pudo iniciar el login con Microsoft: "},
        {"body cut short", {FakeAccountService::cut_body(test::device_code_body())}, 1, {}, ""},
        {"200 without interval",
         {Reply::json(R"({"flow_id":"f","user_code":"c","verification_uri":"v","expires_in":9})")},
         1,
         {},
         "missing field `interval`"},
    };
    for (const auto& c : cases) {
        AccountsHarness h;
        h.service.script(std::string(kStart), c.replies);
        auto started = start_msa_auth(*h.accounts);
        EXPECT_EQ(h.service.request_count(kStart), c.requests) << c.name;
        EXPECT_EQ(h.sleeper.sleeps(), c.waits) << c.name;
        // A cut-short body fails with text this case does not fix, so only the failure is checked;
        // its empty error_start would otherwise mean success.
        if (c.name == "body cut short") {
            EXPECT_FALSE(started) << c.name;
        } else if (c.error_start.empty()) {
            ASSERT_TRUE(started) << c.name << ": " << started.error();
            // flow-1 is the flow id carried in the answer from device_code_body.
            EXPECT_EQ(started->flow_id, "flow-1") << c.name;
        } else {
            ASSERT_FALSE(started) << c.name;
            EXPECT_TRUE(started.error().starts_with(c.error_start)) << c.name << ": " << started.error();
        }
    }
}

// The start request is an unauthenticated POST with an empty body.
TEST(StartMsaAuth, SendsNoTokenAndNoBody) {
    AccountsHarness h;
    h.service.script(std::string(kStart), {Reply::json(test::device_code_body())});
    ASSERT_TRUE(start_msa_auth(*h.accounts));
    auto requests = h.service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_FALSE(requests[0].header("Authorization"));
    EXPECT_TRUE(requests[0].body.empty());
}

// Fills a script with one reply repeated, for runs such as five send failures in a row.
std::vector<Reply> repeated(Reply reply, std::size_t count) { return std::vector<Reply>(count, reply); }

// Concatenates runs in order into one script, so a case can mix failures, a pending reply and a
// success.
std::vector<Reply> joined(std::initializer_list<std::vector<Reply>> parts) {
    std::vector<Reply> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

struct PollCase {
    std::string_view name;
    std::vector<Reply> replies;
    std::size_t requests;
    std::string error_start;  // empty: signed in
};

// Send failures and 503s share one count of failures in a row. The sixth such failure ends the
// poll with that failure's text, and a 202 resets the count. Case one: 5 no-answers, a 202, 5 503s
// and a success make 12 requests and sign in. A 400, a 410, a cut-short body or a bad record ends
// the poll at that reply.
TEST(PollMsaAuth, EndsAtAnOutcomeOrTheSixthRetriedFailureInARow) {
    const Reply pending = Reply::text("", 202);
    const Reply busy = Reply::text("busy", 503);
    const Reply none = FakeAccountService::no_answer();
    const Reply done = Reply::json(test::auth_result_body({}));
    const PollCase cases[] = {
        {"202 resets the count", joined({repeated(none, 5), {pending}, repeated(busy, 5), {done}}), 12, ""},
        {"three send failures and three 503", joined({repeated(none, 3), repeated(busy, 3)}), 6,
         net::api_error_text(503, "busy")},
        {"six send failures", {none}, 6, "No se pudo consultar el login de Microsoft: "},
        {"400 at once", {pending, Reply::text("denied", 400)}, 2, net::api_error_text(400, "denied")},
        {"410 at once", {Reply::text("expired", 410)}, 1, net::api_error_text(410, "expired")},
        {"body cut short", {FakeAccountService::cut_body(test::auth_result_body({}))}, 1, "?"},
        {"bad record", {Reply::json(R"({"session_token":"s"})")}, 1, "missing field `session_expires_at`"},
    };
    for (const auto& c : cases) {
        AccountsHarness h;
        h.service.script_prefix(std::string(kPollPrefix), c.replies);
        auto profile = poll_msa_auth(*h.accounts, "flow-1", 5);
        EXPECT_EQ(h.service.request_count(), c.requests) << c.name;
        if (c.error_start.empty()) {
            EXPECT_TRUE(profile) << c.name << ": " << profile.error();
        } else {
            ASSERT_FALSE(profile) << c.name;
            if (c.error_start != "?") {
                EXPECT_TRUE(profile.error().starts_with(c.error_start)) << c.name << ": " << profile.error();
            }
            // No failing case creates the profiles file, so a sign-in that does not finish saves
            // nothing.
            EXPECT_FALSE(std::filesystem::exists(h.profiles_path())) << c.name;
        }
    }
}

// The interval is clamped to 2..60 seconds, and the clamped value is slept before every poll, the
// first included, so two polls give two equal sleeps. UINT64_MAX shows the clamp holds at the very
// top of the range.
TEST(PollMsaAuth, WaitsTheClampedIntervalBeforeEveryPoll) {
    const std::pair<std::uint64_t, std::chrono::seconds> cases[] = {{0, 2s},   {2, 2s},   {3, 3s},
                                                                    {30, 30s}, {61, 60s}, {UINT64_MAX, 60s}};
    for (const auto& [interval, spacing] : cases) {
        AccountsHarness h;
        h.service.script_prefix(std::string(kPollPrefix),
                                {Reply::text("", 202), Reply::json(test::auth_result_body({}))});
        ASSERT_TRUE(poll_msa_auth(*h.accounts, "flow-1", interval)) << interval;
        EXPECT_EQ(h.sleeper.sleeps(), (std::vector<runtime::Duration>{spacing, spacing})) << interval;
    }
}

// With interval 60, every poll waits 60 s. 15 pending polls reach 15 × 60 = 900 s, fifteen
// minutes, and the poll then fails with kSignInExpired instead of sending a sixteenth.
TEST(PollMsaAuth, GivesUpAfterFifteenMinutesOfPending) {
    AccountsHarness h;
    h.service.script_prefix(std::string(kPollPrefix), {Reply::text("", 202)});
    auto profile = poll_msa_auth(*h.accounts, "flow-1", 60);
    ASSERT_THAT(profile, FailsWith(kSignInExpired));
    EXPECT_EQ(h.service.request_count(), 15u);
}

// The flow id is percent-encoded, so "/" becomes %2F and a space %20, keeping it a single path
// segment. Polling is an unauthenticated GET.
TEST(PollMsaAuth, EncodesTheFlowIdAsOnePathSegment) {
    AccountsHarness h;
    h.service.script_prefix(std::string(kPollPrefix), {Reply::json(test::auth_result_body({}))});
    ASSERT_TRUE(poll_msa_auth(*h.accounts, "a/b c", 5));
    auto requests = h.service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/auth/microsoft/device/poll/a%2Fb%20c");
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_FALSE(requests[0].header("Authorization"));
}

// The active skin's SLIM variant sets slim, and the active cape's image BBBB becomes capePng,
// while all capes stay listed in order. The skin URL is the service base plus "/skin/" and the
// account id. No refresh token is kept, and the store ends up holding exactly the returned
// profile.
TEST(PollMsaAuth, BuildsTheProfileFromTheAnswer) {
    AccountsHarness h;
    test::FakeAccount account;
    account.skins = {{"s1", "INACTIVE", "SLIM"}, {"s2", "ACTIVE", "SLIM"}};
    account.capes = {{"c1", "INACTIVE", "First", "AAAA"}, {"c2", "ACTIVE", std::nullopt, "BBBB"}};
    h.service.script_prefix(std::string(kPollPrefix), {Reply::json(test::auth_result_body(account))});
    auto profile = poll_msa_auth(*h.accounts, "flow-1", 5);
    ASSERT_THAT(profile, IsOk());
    EXPECT_EQ(profile->id, account.id);
    EXPECT_EQ(profile->username, "Alex");
    EXPECT_TRUE(profile->microsoft);
    EXPECT_EQ(profile->skinPng, h.service.base_url() + "/skin/" + account.id);
    EXPECT_EQ(profile->capePng, "BBBB");
    EXPECT_TRUE(profile->slim);
    ASSERT_EQ(profile->capes.size(), 2u);
    EXPECT_EQ(profile->capes[0].alias, "First");
    EXPECT_EQ(profile->accessToken, "game-token");
    EXPECT_FALSE(profile->refreshToken);
    EXPECT_EQ(profile->sessionToken, "session-token");
    EXPECT_EQ(profile->sessionExpiresAt, 1900000000);
    EXPECT_EQ(profile->tokenRefreshedAt, 1700000000);
    EXPECT_EQ(h.accounts->profiles().load().value(), std::vector<Profile>{*profile});
}

// State matching is exact, so a skin marked "active" in lower case is not worn and slim stays
// false. A worn cape without an image leaves capePng empty. profile_from_auth_result is called
// directly, with default endpoints and a renewal time of 1, so no service is involved.
TEST(PollMsaAuth, NoWornSkinOrCapeGivesClassicAndNoCapeImage) {
    const std::pair<std::string_view, test::FakeAccount> cases[] = {
        {"nothing worn",
         [] {
             test::FakeAccount a;
             a.skins = {{"s", "active", "SLIM"}};
             a.capes = {{"c", "INACTIVE", std::nullopt, "AAAA"}};
             return a;
         }()},
        {"worn cape without image",
         [] {
             test::FakeAccount a;
             a.capes = {{"c", "ACTIVE", "Alias", std::nullopt}};
             return a;
         }()},
    };
    for (const auto& [name, account] : cases) {
        Profile p =
            profile_from_auth_result(*parse_api_auth_result(test::auth_result_body(account)), net::Endpoints{}, 1);
        EXPECT_FALSE(p.slim) << name;
        EXPECT_FALSE(p.capePng) << name;
    }
}

Profile profile_named(std::string id, std::string username, bool microsoft = false) {
    Profile p;
    p.id = std::move(id);
    p.username = std::move(username);
    p.microsoft = microsoft;
    return p;
}

struct MergeCase {
    std::string_view name;
    std::vector<Profile> stored;
    Profile added;
    std::vector<std::string> expected_ids;  // after the merge, in order
    std::size_t replaced_at;                // where the added profile ends up
};

// merge_profile replaces the first entry whose id or username equals the added profile's, and
// otherwise appends. In the third case, index 1 matches by name before index 3 matches by id, so
// only index 1 is replaced and the list ends with two "m" entries. Offline and Microsoft entries
// replace each other by name, and names compare case-sensitively.
TEST(MergeProfile, ReplacesTheFirstEntryWithTheIdOrTheNameElseAppends) {
    const MergeCase cases[] = {
        {"no match appends",
         {profile_named("a", "A"), profile_named("b", "B")},
         profile_named("m", "Alex", true),
         {"a", "b", "m"},
         2},
        {"same name, offline replaced by Microsoft",
         {profile_named("a", "A"), profile_named("off", "Alex")},
         profile_named("m", "Alex", true),
         {"a", "m"},
         1},
        {"second has the name, fourth the id",
         {profile_named("a", "A"), profile_named("b", "Alex"), profile_named("c", "C"), profile_named("m", "Old")},
         profile_named("m", "Alex", true),
         {"a", "m", "c", "m"},
         1},
        {"same account twice keeps the length",
         {profile_named("m", "Alex", true)},
         profile_named("m", "Alex", true),
         {"m"},
         0},
        {"offline name replaces a Microsoft profile",
         {profile_named("m", "Steve", true), profile_named("x", "X")},
         profile_named(offline_profile_id("Steve"), "Steve"),
         {offline_profile_id("Steve"), "x"},
         0},
        {"names compare case-sensitively",
         {profile_named(offline_profile_id("Steve"), "Steve")},
         profile_named(offline_profile_id("steve"), "steve"),
         {offline_profile_id("Steve"), offline_profile_id("steve")},
         1},
    };
    for (const auto& c : cases) {
        auto profiles = c.stored;
        merge_profile(profiles, c.added);
        std::vector<std::string> ids;
        for (const auto& p : profiles) ids.push_back(p.id);
        EXPECT_EQ(ids, c.expected_ids) << c.name;
        EXPECT_EQ(profiles[c.replaced_at], c.added) << c.name;
    }
}

}  // namespace
}  // namespace kelo::accounts
