/*
 * Exercises refresh_profile_token and is_fresh against a scripted fake account service in
 * AccountsHarness. Each test stores profiles through the harness's profile store, scripts replies
 * for the refresh path and calls the refresh. It then checks the requests the fake recorded and
 * the list reloaded through the store. stored_microsoft gives a Microsoft profile whose renewal is
 * an hour old against kRefreshNow, so it is stale and a refresh sends a request. The cases cover
 * skipped refreshes, service failures that must leave the store untouched, a renewal that rewrites
 * only the matched entry, and a removal that races a refresh already in flight.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "accounts/accounts_harness.h"
#include "accounts/microsoft/msa_refresh.h"
#include "accounts/profiles/profile_commands.h"
#include "core/app_state.h"
#include "net/api_error_text.h"
#include "support/result_matchers.h"

namespace kelo::accounts {
namespace {

using test::Reply;

constexpr std::string_view kRefresh = "/auth/microsoft/refresh";
// The renewal test sets h.now to this value, so the tokenRefreshedAt it stores can be compared
// exactly; the freshness cases are offsets from it.
constexpr std::int64_t kRefreshNow = 1700000000;

Profile stored_microsoft(std::string id = "m") {
    Profile p;
    p.id = std::move(id);
    p.username = "Alex";
    p.microsoft = true;
    p.capePng = "old-cape";
    p.capes = {{"old", "ACTIVE", "u", std::nullopt, std::nullopt}};
    p.accessToken = "old-game-token";
    p.sessionToken = "old-session";
    // The freshness cases keep this long-past value and still find a 599-second-old renewal fresh,
    // so is_fresh does not look at sessionExpiresAt.
    p.sessionExpiresAt = 1;
    // One hour before kRefreshNow is well outside the 600-second window, so this profile is stale
    // and a refresh goes to the service.
    p.tokenRefreshedAt = kRefreshNow - 3600;
    return p;
}

// Replaces the whole list through update, so each test starts from exactly these entries in this
// order. ASSERT_TRUE inside a void helper returns only from the helper, not from the calling test.
void store_profiles(AccountsHarness& h, std::vector<Profile> profiles) {
    ASSERT_TRUE(h.accounts->profiles().update([&](std::vector<Profile>& list) -> Result<void> {
        list = profiles;
        return success();
    }));
}

struct FreshCase {
    std::string_view name;
    std::optional<std::int64_t> refreshed_at;
    bool has_access_token;
    bool fresh;
};

// The window is half-open: age 599 is fresh and age 600 is not. A time stamp in the future counts
// as fresh. With INT64_MIN, kRefreshNow minus the stamp would not fit in int64, yet the profile
// must still come out stale. A missing time stamp or a missing access token makes the profile
// stale.
TEST(Freshness, CountsTenMinutesFromTheLastRenewal) {
    const FreshCase cases[] = {
        {"599 seconds old", kRefreshNow - 599, true, true},
        {"600 seconds old", kRefreshNow - 600, true, false},
        {"an hour in the future", kRefreshNow + 3600, true, true},
        {"the smallest time stamp", std::numeric_limits<std::int64_t>::min(), true, false},
        {"no time stamp", std::nullopt, true, false},
        {"no access token", kRefreshNow, false, false},
    };
    for (const auto& c : cases) {
        Profile p = stored_microsoft();
        p.tokenRefreshedAt = c.refreshed_at;
        if (!c.has_access_token) p.accessToken.reset();
        EXPECT_EQ(is_fresh(p, kRefreshNow), c.fresh) << c.name;
    }
}

// Offline and fresh profiles succeed without a request. An unknown id and a Microsoft profile
// without a session token fail before sending. The scripted reply ensures any request that was
// sent would be answered, and the final count of zero shows none was.
TEST(RefreshProfileToken, SendsNothingForFreshOfflineOrMissingProfiles) {
    AccountsHarness h;
    Profile offline;
    offline.id = "o";
    offline.username = "Steve";
    Profile fresh = stored_microsoft("fresh");
    fresh.tokenRefreshedAt = kRefreshNow - 599;
    Profile no_session = stored_microsoft("no-session");
    no_session.sessionToken.reset();
    store_profiles(h, {offline, fresh, no_session});
    h.service.script(std::string(kRefresh), {Reply::json(test::auth_result_body({}))});

    EXPECT_TRUE(refresh_profile_token(*h.accounts, "o"));
    EXPECT_TRUE(refresh_profile_token(*h.accounts, "fresh"));
    auto missing = refresh_profile_token(*h.accounts, "nobody");
    ASSERT_THAT(missing, FailsWith("Profile not found"));
    auto unsigned_in = refresh_profile_token(*h.accounts, "no-session");
    ASSERT_THAT(unsigned_in,
                FailsWith("La cuenta no tiene sesion de Microsoft. Vuelve a iniciar sesion con Microsoft."));
    EXPECT_EQ(h.service.request_count(), 0u);
}

struct FailureCase {
    std::string_view name;
    Reply reply;
    std::string error;
};

// Each case gets a new harness, so request counts and stores do not carry over between cases. A
// count of one shows a 503 is not retried here, unlike at device-code start. The reloaded list
// must equal what was saved, so a failed refresh writes nothing.
TEST(RefreshProfileToken, KeepsTheStoredProfileWhenTheServiceFails) {
    const FailureCase cases[] = {
        {"401", Reply::text("no", 401), "Sesion de Microsoft expirada. Vuelve a iniciar sesion."},
        {"503, no retry", Reply::text("busy", 503), net::api_error_text(503, "busy")},
        {"bad record", Reply::json("{}"), "missing field `session_token` at line 1 column 2"},
        {"no answer", test::FakeAccountService::no_answer(), "No se pudo refrescar la sesion de Microsoft: "},
    };
    for (const auto& c : cases) {
        AccountsHarness h;
        store_profiles(h, {stored_microsoft()});
        h.service.script(std::string(kRefresh), {c.reply});
        auto refreshed = refresh_profile_token(*h.accounts, "m");
        ASSERT_FALSE(refreshed) << c.name;
        // starts_with lets the no-answer case match only its fixed prefix, because the transport's
        // own error text follows it.
        EXPECT_TRUE(refreshed.error().starts_with(c.error)) << c.name << ": " << refreshed.error();
        EXPECT_EQ(h.service.request_count(kRefresh), 1u) << c.name;
        EXPECT_EQ(h.accounts->profiles().load().value(), std::vector<Profile>{stored_microsoft()}) << c.name;
    }
}

// Two entries share id "m", and only the first is renewed: it takes the answer's id, name and
// tokens, while the second stays equal to what was stored. The request is a POST that carries the
// stored session token as a bearer token.
TEST(RefreshProfileToken, StoresTheRenewedSessionWithTheBearerToken) {
    AccountsHarness h;
    Profile second = stored_microsoft("m");
    second.username = "Second with the same id";
    store_profiles(h, {stored_microsoft("m"), second});
    test::FakeAccount account;
    account.id = "new-id";
    account.name = "Renamed";
    h.service.script(std::string(kRefresh), {Reply::json(test::auth_result_body(account))});
    h.now = kRefreshNow;

    ASSERT_TRUE(refresh_profile_token(*h.accounts, "m"));
    auto requests = h.service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer old-session");

    auto profiles = h.accounts->profiles().load().value();
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0].id, "new-id");
    EXPECT_EQ(profiles[0].username, "Renamed");
    // The tokens and the 1900000000 expiry come from the answer built by auth_result_body,
    // replacing every old token.
    EXPECT_EQ(profiles[0].accessToken, "game-token");
    EXPECT_EQ(profiles[0].sessionToken, "session-token");
    EXPECT_EQ(profiles[0].sessionExpiresAt, 1900000000);
    // The renewal time comes from the harness clock set above, not from the answer.
    EXPECT_EQ(profiles[0].tokenRefreshedAt, kRefreshNow);
    EXPECT_EQ(profiles[0].capes, stored_microsoft().capes);  // an empty cape list keeps the stored one
    EXPECT_EQ(profiles[0].capePng, "old-cape");
    EXPECT_EQ(profiles[1], second);
    // After the rename, the first entry's id is "new-id", so this call finds the second "m" entry,
    // which is still stale, and that refresh succeeds too.
    EXPECT_EQ(refresh_profile_token(*h.accounts, "m").ok(), true);  // the second entry now
}

// A non-empty cape list in the answer replaces the stored one. capePng keeps the old image even
// though c1 is active with image AAAA, so a refresh does not rebuild the cape image the way
// sign-in does.
TEST(RefreshProfileToken, TakesTheAnswersCapesWhenItHasSome) {
    AccountsHarness h;
    store_profiles(h, {stored_microsoft()});
    test::FakeAccount account;
    account.id = "m";
    account.capes = {{"c1", "ACTIVE", "One", "AAAA"}, {"c2", "INACTIVE", std::nullopt, std::nullopt}};
    h.service.script(std::string(kRefresh), {Reply::json(test::auth_result_body(account))});
    ASSERT_TRUE(refresh_profile_token(*h.accounts, "m"));
    auto profiles = h.accounts->profiles().load().value();
    ASSERT_EQ(profiles[0].capes.size(), 2u);
    EXPECT_EQ(profiles[0].capes[0].id, "c1");
    EXPECT_EQ(profiles[0].capePng, "old-cape");
}

// The refresh request stalls at the fake until released, and meanwhile the main thread removes the
// profile. The refresh then reports Profile not found and the store stays empty. So the refresh
// looks the profile up again when it saves, rather than writing back the copy it read before
// sending.
TEST(RefreshProfileToken, AProfileRemovedDuringTheRequestStaysRemoved) {
    AccountsHarness h;
    store_profiles(h, {stored_microsoft()});
    core::AppState state(h.dir.path(), core::default_launcher_state());
    std::string removed_ok;
    // The refresh answer waits until the removal has saved the store.
    h.service.script("/auth/microsoft/logout", {Reply::text("", 204)});
    h.service.script(std::string(kRefresh), {[&] {
                         Reply reply = Reply::json(test::auth_result_body([] {
                             test::FakeAccount a;
                             a.id = "m";
                             return a;
                         }()));
                         reply.stall_before_headers = test::stall_until_released();
                         return reply;
                     }()});
    std::thread refresher([&] {
        auto refreshed = refresh_profile_token(*h.accounts, "m");
        removed_ok = refreshed ? "" : refreshed.error();
    });
    // The refresh has already sent its request carrying the stored session token, so it has read
    // the profile and is blocked before the removal starts.
    ASSERT_TRUE(h.service.wait_for_requests(1));
    auto remaining = remove_profile(*h.accounts, state, h.dir.path(), "m");
    ASSERT_THAT(remaining, IsOk());
    EXPECT_TRUE(remaining->empty());
    h.service.release_stalls();
    // removed_ok is written by the refresher thread and read only after join, so the two threads
    // never touch it at once.
    refresher.join();
    EXPECT_EQ(removed_ok, "Profile not found");
    EXPECT_TRUE(h.accounts->profiles().load().value().empty());
}

}  // namespace
}  // namespace kelo::accounts
