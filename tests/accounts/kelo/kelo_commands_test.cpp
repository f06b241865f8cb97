/*
 * Tests the Kelo account commands that get the current user, report whether a token exists, sign
 * out and load the launcher configuration. All of them run against a scripted fake account
 * service. Each test seeds the credential store, the raw cache file and the service's scripted
 * replies in a fresh KeloWorld. It then checks the returned JSON, the requests the service
 * recorded (target, method, headers) and the kelo-auth- events. The stalled sign-out test uses the
 * service's stall and release to observe local state while the request is still unanswered.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>

#include "accounts/kelo/access_token.h"
#include "accounts/kelo/kelo_commands.h"
#include "accounts/kelo/kelo_user.h"
#include "accounts/kelo/kelo_world.h"
#include "base/json.h"

namespace kelo::accounts::kelo {
namespace {

namespace fs = std::filesystem;
using test::FakeAccountService;
using test::Reply;

// Writes the text as given rather than through save_cached_user, so partial records, such as one
// without a provider, can be seeded.
void cache(const KeloWorld& w, std::string_view text) {
    fs::create_directories(w.data);
    std::ofstream(account_cache_path(w.data)) << text;
}

TEST(KeloGetUser, WithoutATokenAnswersTheCacheWithoutAnyRequest) {
    KeloWorld w;
    // With no token and no cache, the answer is JSON null.
    EXPECT_EQ(kelo_get_user(w.account, w.events), Json(nullptr));
    EXPECT_FALSE(kelo_is_authenticated(w.account));
    cache(w, R"({"id":"1","username":"ana","provider":"github"})");
    // The cached record is answered with its missing avatar filled in as null.
    EXPECT_EQ(kelo_get_user(w.account, w.events),
              (Json{{"id", "1"}, {"username", "ana"}, {"avatar", nullptr}, {"provider", "github"}}));
    EXPECT_EQ(w.service.request_count(), 0u);
    EXPECT_TRUE(w.events.events().empty());
}

TEST(KeloGetUser, AConfirmedUserIsCachedAndAnnounced) {
    KeloWorld w;
    w.credentials.put("kelo-launcher", "kelo-access-token", "tok");
    cache(w, R"({"id":"1","username":"old","provider":"github"})");
    // The cached username "old" differs from the reply's "ana", so the later cache check shows the
    // confirmed user replaced it.
    w.service.script("/auth/me", {Reply::json(test::me_body("1", "ana", "https://a/x.png"))});
    const Json user = {{"id", "1"}, {"username", "ana"}, {"avatar", "https://a/x.png"}, {"provider", "github"}};
    EXPECT_EQ(kelo_get_user(w.account, w.events), user);
    // The provider sent in the query comes from the cached record.
    EXPECT_EQ(w.service.requests().back().target, "/auth/me?provider=github");
    EXPECT_EQ(w.service.requests().back().header("Authorization"), "Bearer tok");
    EXPECT_EQ(load_cached_user(w.data), (KeloUser{"1", "ana", "https://a/x.png", "github"}));
    EXPECT_EQ(w.auth_events(), (std::vector<core::headless::RecordingEvents::Event>{{"kelo-auth-changed", user}}));
}

TEST(KeloGetUser, ARefusedTokenFallsBackToTheCacheAndStays) {
    KeloWorld w;
    w.credentials.put("kelo-launcher", "kelo-access-token", "tok");
    // This cache has no provider, so both the query and the answer use the "discord" default.
    cache(w, R"({"id":"1","username":"old"})");
    w.service.script("/auth/me", {Reply::text("no", 401)});
    EXPECT_EQ(kelo_get_user(w.account, w.events),
              (Json{{"id", "1"}, {"username", "old"}, {"avatar", nullptr}, {"provider", "discord"}}));
    EXPECT_EQ(w.service.requests().back().target, "/auth/me?provider=discord");
    // A 401 does not remove the token and does not announce anything; the user stays signed in on
    // the cached record.
    EXPECT_TRUE(w.events.events().empty());
    EXPECT_TRUE(kelo_is_authenticated(w.account));
}

TEST(KeloGetUser, ACacheThatCannotBeWrittenStillAnswersAndAnnouncesTheUser) {
    KeloWorld w;
    w.credentials.put("kelo-launcher", "kelo-access-token", "tok");
    // A folder at the cache path makes the cache write fail. The user is still returned and
    // announced.
    fs::create_directories(account_cache_path(w.data));
    w.service.script("/auth/me", {Reply::json(test::me_body("1", "ana"))});
    EXPECT_EQ(kelo_get_user(w.account, w.events)["username"], "ana");
    EXPECT_EQ(w.auth_events().size(), 1u);
}

TEST(KeloIsAuthenticated, AFileOfWhiteSpaceIsNoToken) {
    KeloWorld w;
    fs::create_directories(w.data);
    // The file is trimmed to nothing, so it is no token.
    std::ofstream(token_file_path(w.data)) << "  \n";
    EXPECT_FALSE(kelo_is_authenticated(w.account));
}

TEST(KeloLogout, TellsTheServiceThenRemovesEverythingThenAnnounces) {
    KeloWorld w;
    w.credentials.put("kelo-launcher", "kelo-access-token", "tok");
    w.credentials.put("vorn-launcher", "kelo-access-token", "old");
    cache(w, R"({"id":"1","username":"ana"})");
    // A token file is also present; the sign-out request must still carry the current entry's
    // token, "tok".
    std::ofstream(token_file_path(w.data)) << "file-tok";
    w.service.script("/auth/logout", {Reply::text("ok")});
    kelo_logout(w.account, w.events);
    auto requests = w.service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok");
    // The sign-out request carries no User-Agent header.
    EXPECT_FALSE(requests[0].header("User-Agent"));
    EXPECT_FALSE(kelo_is_authenticated(w.account));
    EXPECT_FALSE(fs::exists(account_cache_path(w.data)));
    EXPECT_FALSE(fs::exists(token_file_path(w.data)));
    // Sign-out announces the change once, with null as the user.
    EXPECT_EQ(w.auth_events(), (std::vector<core::headless::RecordingEvents::Event>{{"kelo-auth-changed", nullptr}}));
}

TEST(KeloLogout, WithoutATokenSendsNothingAndStillSignsOut) {
    KeloWorld w;
    cache(w, R"({"id":"1","username":"ana"})");
    // With no token, no request is sent, but the cache is still removed and the sign-out still
    // announced.
    kelo_logout(w.account, w.events);
    EXPECT_EQ(w.service.request_count(), 0u);
    EXPECT_FALSE(fs::exists(account_cache_path(w.data)));
    EXPECT_EQ(w.auth_events(), (std::vector<core::headless::RecordingEvents::Event>{{"kelo-auth-changed", nullptr}}));
}

TEST(KeloLogout, AServiceThatStallsIsLeftAfterEightSecondsAndTheLocalSignOutGoesOn) {
    KeloWorld w;
    w.credentials.put("kelo-launcher", "kelo-access-token", "tok");
    cache(w, R"({"id":"1","username":"ana"})");
    Reply stalled = Reply::text("late");
    stalled.stall_before_headers = test::stall_until_released();
    w.service.script("/auth/logout", {stalled});
    // Sign-out runs on its own thread, so the test can inspect state while the service holds the
    // request.
    auto done = std::async(std::launch::async, [&] { kelo_logout(w.account, w.events); });
    // Waiting for the request guarantees the check below happens after sign-out has sent it.
    ASSERT_TRUE(w.service.wait_for_requests(1));
    // While the service is waited for, the token and the cache are still there.
    EXPECT_TRUE(kelo_is_authenticated(w.account));
    EXPECT_TRUE(fs::exists(account_cache_path(w.data)));
    EXPECT_TRUE(w.auth_events().empty());
    // done.get() returns before the stall is released, so sign-out must give up on the service by
    // itself; the test name puts that at eight seconds.
    done.get();
    // Releasing afterwards lets the fake service end the stalled reply.
    w.service.release_stalls();
    EXPECT_FALSE(kelo_is_authenticated(w.account));
    EXPECT_FALSE(fs::exists(account_cache_path(w.data)));
    EXPECT_EQ(w.auth_events(), (std::vector<core::headless::RecordingEvents::Event>{{"kelo-auth-changed", nullptr}}));
}

TEST(GetLauncherConfig, AnswersTheServiceValueOrOneText) {
    struct Case {
        std::string_view name;
        Reply answer;
        std::optional<std::string> value;  // as written, keys in their order
        std::string error_start;
    };
    // Keys come out in byte order at every depth; "Beta" sorts before "curseforge" because
    // upper-case letters come before lower-case ones. A bare number is a valid value. A 503 gives
    // the same text whether or not its body breaks off. A missing answer gives the prefix followed
    // by the cause.
    const Case cases[] = {
        {"empty object", Reply::json("{}"), "{}", ""},
        {"features, keys in byte order at every level",
         Reply::json(R"({"features":{"curseforge":true,"Beta":[{"y":1,"x":{"d":0,"c":0}}]},"b":[1],"a":null})"),
         R"({"a":null,"b":[1],"features":{"Beta":[{"x":{"c":0,"d":0},"y":1}],"curseforge":true}})", ""},
        {"a bare number", Reply::json("42"), "42", ""},
        {"503", Reply::text("busy", 503), std::nullopt, "La API respondio 503 al cargar la configuracion"},
        {"503, body cut short", FakeAccountService::cut_short(Reply::text("service unavailable", 503)), std::nullopt,
         "La API respondio 503 al cargar la configuracion"},
        {"not JSON", Reply::text("<html>"), std::nullopt, "error decoding response body"},
        {"no answer", FakeAccountService::no_answer(), std::nullopt, "No se pudo cargar la configuracion: "},
    };
    for (const auto& c : cases) {
        KeloWorld w;
        w.credentials.put("kelo-launcher", "kelo-access-token", "tok");
        w.service.script("/launcher/config", {c.answer});
        auto config = get_launcher_config(w.account);
        if (c.value) {
            ASSERT_TRUE(config) << c.name << ": " << config.error();
            EXPECT_EQ(config->dump(), *c.value) << c.name;
        } else {
            ASSERT_FALSE(config) << c.name;
            EXPECT_TRUE(config.error().starts_with(c.error_start)) << c.name << ": " << config.error();
        }
        ASSERT_EQ(w.service.requests().size(), 1u) << c.name;
        EXPECT_EQ(w.service.requests()[0].target, "/launcher/config");
        // The configuration request carries no Authorization header, even though a token is
        // stored.
        EXPECT_FALSE(w.service.requests()[0].header("Authorization"));
    }
}

}  // namespace
}  // namespace kelo::accounts::kelo
