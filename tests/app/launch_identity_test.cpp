/*
 * Checks how launch_identity turns a stored profile into the game's identity. A Microsoft profile
 * whose token was refreshed at most 28800 seconds before the fixed clock keeps its stored token.
 * Any other Microsoft profile is refreshed through the fake account service's
 * /auth/microsoft/refresh route, and the refreshed account is written back to profiles.json. A
 * failed refresh, or a missing session, leaves the stored profile exactly as it was. An offline
 * profile yields install::offline_auth of its username, and an id that matches no profile fails.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "accounts/accounts.h"
#include "app/launch_steps.h"
#include "core/http_client_factory.h"
#include "support/fake_account_service.h"
#include "support/fake_clock.h"
#include "support/fake_credential_store.h"
#include "support/temp_dir.h"

namespace kelo::app {
namespace {

using accounts::Profile;
using test::Reply;

// The fixed "now" handed to Accounts, so each case's stamp is kNow minus its refreshed_ago.
constexpr std::int64_t kNow = 1700000000;

// One table row. refreshed_ago is in seconds before kNow, and nullopt leaves tokenRefreshedAt at
// its default. A refresh_reply both scripts the service and says one request is expected.
struct IdentityCase {
    std::string name;
    std::optional<std::int64_t> refreshed_ago;
    bool access_token = true;
    bool session_token = true;
    std::optional<Reply> refresh_reply;  // none: no request may go out
    std::string expected_token;          // or the failure text
    // When set, expected_token holds the error text, and the stored profile must come back
    // unchanged.
    bool fails = false;
};

TEST(LaunchIdentity, UsesAFreshSessionAndRefreshesAStaleOne) {
    // Worked cases: 28800 is kept and 28801 is refreshed, so the limit is inclusive. -60 puts the
    // stamp 60 s ahead of now and still counts as fresh. kNow + 5 gives a stamp of -5, which is
    // refreshed. A missing access token forces a refresh even 10 s after the stamp. A missing
    // session fails without sending a request.
    const std::vector<IdentityCase> cases = {
        {"exactly eight hours", 28800, true, true, std::nullopt, "old-token"},
        {"refreshed in the future", -60, true, true, std::nullopt, "old-token"},
        {"one second older", 28801, true, true, Reply::json(test::auth_result_body({})), "game-token"},
        {"never refreshed", std::nullopt, true, true, Reply::json(test::auth_result_body({})), "game-token"},
        {"stamp before 1970", kNow + 5, true, true, Reply::json(test::auth_result_body({})), "game-token"},
        {"no access token", 10, false, true, Reply::json(test::auth_result_body({})), "game-token"},
        {"no session", 28801, true, false, std::nullopt,
         "La cuenta no tiene sesion de Microsoft. Vuelve a iniciar sesion con Microsoft.", true},
        {"expired session", 28801, true, true, Reply::text("", 401),
         "No se pudo refrescar Microsoft: Sesion de Microsoft expirada. Vuelve a iniciar sesion.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh directory, service and clock, so no profile or scripted reply
        // carries over to the next case.
        test::TempDir dir;
        test::FakeAccountService service;
        test::FakeCredentialStore credentials;
        test::FakeClock clock;
        test::FakeSleeper sleeper{clock};
        accounts::Accounts accounts(
            dir / "profiles.json", dir / "wardrobe.json",
            {service.endpoints(), credentials, sleeper, clock, [] { return kNow; }, core::build_http_client});
        // Only scripted cases may reach the service, and the request_count check below proves that
        // unscripted cases send nothing.
        if (c.refresh_reply) service.script("/auth/microsoft/refresh", {*c.refresh_reply});
        Profile stored;
        stored.id = "old-id";
        stored.username = "Old";
        stored.microsoft = true;
        if (c.access_token) stored.accessToken = "old-token";
        if (c.session_token) stored.sessionToken = "session-old";
        if (c.refreshed_ago) stored.tokenRefreshedAt = kNow - *c.refreshed_ago;
        // The profile is stored through update, so it is persisted in profiles.json just as a real
        // account would be.
        ASSERT_TRUE(accounts.profiles().update([&](std::vector<Profile>& list) -> Result<void> {
            list.push_back(stored);
            return success();
        }));

        auto auth = launch_identity(accounts, "old-id");
        EXPECT_EQ(service.request_count(), c.refresh_reply ? 1u : 0u);
        if (c.fails) {
            ASSERT_FALSE(auth);
            EXPECT_EQ(auth.error(), c.expected_token);
            // On failure, reloading the file must give back the one original profile, untouched by
            // the attempt.
            EXPECT_EQ(accounts.profiles().load().value(), std::vector<Profile>{stored});
            continue;
        }
        ASSERT_TRUE(auth) << auth.error();
        EXPECT_EQ(auth->access_token, c.expected_token);
        EXPECT_EQ(auth->user_type, "msa");
        EXPECT_EQ(auth->user_properties, "{}");
        const auto after = accounts.profiles().load().value();
        ASSERT_EQ(after.size(), 1u);
        // A fresh token is used as stored: the identity comes from the stored fields and the file
        // is not rewritten.
        if (!c.refresh_reply) {
            EXPECT_EQ(*auth, (install::GameAuth{"old-token", "old-id", "Old", "msa", "{}"}));
            EXPECT_EQ(after[0], stored);
            continue;
        }
        // The default FakeAccount carries the values that auth_result_body({}) replies with, so
        // the identity and the saved profile must both match it.
        const test::FakeAccount fresh;
        EXPECT_EQ(*auth, (install::GameAuth{fresh.access_token, fresh.id, fresh.name, "msa", "{}"}));
        EXPECT_EQ(after[0].id, fresh.id);
        EXPECT_EQ(after[0].accessToken, fresh.access_token);
        EXPECT_EQ(after[0].sessionToken, fresh.session_token);
        EXPECT_EQ(after[0].sessionExpiresAt, fresh.session_expires_at);
        // The new refresh stamp is the injected clock's kNow, not the real time.
        EXPECT_EQ(after[0].tokenRefreshedAt, kNow);
    }
}

// Here no fake account service is wired in, and only an offline profile is stored.
TEST(LaunchIdentity, AnOfflineProfileGivesItsOfflineIdentityAndAnUnknownIdFails) {
    test::TempDir dir;
    test::FakeCredentialStore credentials;
    test::FakeClock clock;
    test::FakeSleeper sleeper{clock};
    accounts::Accounts accounts(
        dir / "profiles.json", dir / "wardrobe.json",
        {net::Endpoints(), credentials, sleeper, clock, [] { return kNow; }, core::build_http_client});
    Profile steve;
    steve.id = "steve-id";
    steve.username = "Steve";
    ASSERT_TRUE(accounts.profiles().update([&](std::vector<Profile>& list) -> Result<void> {
        list.push_back(steve);
        return success();
    }));

    auto auth = launch_identity(accounts, "steve-id");
    ASSERT_TRUE(auth) << auth.error();
    EXPECT_EQ(*auth, install::offline_auth("Steve"));
    // Lookup matches the id exactly: "steve" equals neither "steve-id" nor the username "Steve",
    // so it fails.
    auto missing = launch_identity(accounts, "steve");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Profile not found");
}

}  // namespace
}  // namespace kelo::app
