/*
 * Tests the sign-in flow through a deep link. That covers reading the callback link and its query,
 * asking the service for an authorization address and opening it, keeping a record of the waiting
 * sign-in, and handling the callback that brings the token. kelo_login records the waiting sign-in
 * before the browser is opened. handle_auth_callback acts only when that record can be taken,
 * which happens at most once and within ten minutes. It then validates the token with /auth/me,
 * stores it, and caches and announces the user or announces an error. The record is kept in the
 * data folder and dated by the settable clock, so tests move time through the shared counter and
 * build a second KeloAccount to stand for a restart.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "accounts/kelo/access_token.h"
#include "accounts/kelo/callback_link.h"
#include "accounts/kelo/kelo_user.h"
#include "accounts/kelo/kelo_world.h"
#include "accounts/kelo/sign_in.h"
#include "base/json.h"
#include "support/result_matchers.h"

namespace kelo::accounts::kelo {
namespace {

using test::FakeAccountService;
using test::Reply;

TEST(CallbackSlots, FillFromTheQueryAsFormData) {
    struct Case {
        std::string_view query;
        std::optional<std::string> token, error;
        std::string provider;
    };
    // token and access_token fill one slot, and the last one written wins; error and
    // error_description do the same. Provider also goes to the last value, and an empty provider
    // stays empty, while an absent one becomes "discord". Keys are case-sensitive. A bare "token"
    // gives an empty value. "+" decodes to a space and %2B to "+". Malformed escapes such as %zz
    // stay as written.
    const Case cases[] = {
        {"token=abc", "abc", std::nullopt, "discord"},
        {"token=abc&access_token=def", "def", std::nullopt, "discord"},
        {"access_token=def&token=abc", "abc", std::nullopt, "discord"},
        {"error=denied&error_description=Access+was+denied", std::nullopt, "Access was denied", "discord"},
        {"error_description=later&error=first", std::nullopt, "first", "discord"},
        {"token=abc&error=boom", "abc", "boom", "discord"},
        {"token=&provider=", "", std::nullopt, ""},
        {"token=a%2Bb+c&provider=github&provider=google", "a+b c", std::nullopt, "google"},
        {"Token=abc&TOKEN=x&state=1&token", "", std::nullopt, "discord"},
        {"token=%zz%4", "%zz%4", std::nullopt, "discord"},
        {"", std::nullopt, std::nullopt, "discord"},
    };
    for (const auto& c : cases) {
        auto slots = read_callback_slots(c.query);
        EXPECT_EQ(slots.token, c.token) << c.query;
        EXPECT_EQ(slots.error, c.error) << c.query;
        EXPECT_EQ(slots.provider, c.provider) << c.query;
    }
}

TEST(CallbackLink, OnlyTheCallbackAddressOfEitherSchemeCounts) {
    struct Case {
        std::string_view url;
        std::optional<std::string> query;
    };
    // Scheme and host match regardless of case, but the path must be exactly "/callback". A
    // fragment is dropped, and no query reads as "". A longer path, another host, no path, another
    // scheme or a missing "//" all give none.
    const Case cases[] = {
        {"kelo-launcher://auth/callback?token=t", "token=t"},
        {"vorn-launcher://auth/callback?token=t#frag", "token=t"},
        {"KELO-LAUNCHER://AUTH/callback", ""},
        {"kelo-launcher://auth/Callback?token=t", std::nullopt},
        {"kelo-launcher://auth/callback/extra?token=t", std::nullopt},
        {"kelo-launcher://evil/callback?token=t", std::nullopt},
        {"kelo-launcher://auth?token=t", std::nullopt},
        {"https://auth/callback?token=t", std::nullopt},
        {"kelo-launcher:auth/callback?token=t", std::nullopt},
        {"not a url", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(callback_query(c.url), c.query) << c.url;
}

struct SignInCase {
    std::string_view name;
    Reply answer;
    std::string expected;  // the answer text, or the start of the failure
    std::optional<std::string> opened;
};

// The reply with a body that breaks off after its headers.
Reply cut_short_reply(Reply reply) {
    // Replaces whatever body the reply had, so every cut-short case breaks off the same JSON body.
    reply.body = R"({"authorization_url":"https://a.example/1"})";
    return FakeAccountService::cut_short(std::move(reply));
}

TEST(KeloLogin, OpensTheAddressTheServiceNames) {
    FakeAccountService probe;
    // authorization_url is preferred over url. Both http and https are accepted. A Location that
    // is relative, uses the file scheme or holds a byte above 0x7E is refused. In the cut-short
    // rows, a 302 still opens the browser and a 500 still reports its status.
    const SignInCase cases[] = {
        {"302 https", Reply::redirect("https://discord.example/authorize?x=1"),
         "Navegador abierto para autenticacion Kelo", "https://discord.example/authorize?x=1"},
        {"200 both", Reply::json(R"({"authorization_url":"https://a.example/1","url":"https://b.example/2"})"),
         "Navegador abierto para autenticacion Kelo", "https://a.example/1"},
        {"200 url", Reply::json(R"({"url":"http://b.example/2"})"), "Navegador abierto para autenticacion Kelo",
         "http://b.example/2"},
        {"200 empty object", Reply::json("{}"), "La API no devolvio una URL de autorizacion", std::nullopt},
        {"200 not JSON", Reply::text("<html>"), "La API no devolvio una URL de autorizacion", std::nullopt},
        {"302 without location", Reply{302, "", "text/plain"}, "La API no devolvio una URL de autorizacion",
         std::nullopt},
        {"302 with a byte above 0x7E", Reply::redirect("https://a.example/\xc3\xa9"),
         "La API no devolvio una URL de autorizacion", std::nullopt},
        {"302 relative", Reply::redirect("/authorize"), "La API no devolvio una URL de autorizacion", std::nullopt},
        {"302 file path", Reply::redirect("file:///etc/passwd"), "La API no devolvio una URL de autorizacion",
         std::nullopt},
        {"500", Reply::text("down", 500), "La API Kelo respondio 500 al iniciar sesion", std::nullopt},
        {"no answer", FakeAccountService::no_answer(), "No se pudo iniciar sesion con Kelo: ", std::nullopt},
        // The status decides before the body that broke off.
        {"302 https, body cut short", cut_short_reply(Reply::redirect("https://discord.example/authorize?x=2")),
         "Navegador abierto para autenticacion Kelo", "https://discord.example/authorize?x=2"},
        {"200, body cut short", cut_short_reply(Reply::json("")), "La API no devolvio una URL de autorizacion",
         std::nullopt},
        {"500, body cut short", cut_short_reply(Reply::text("", 500)), "La API Kelo respondio 500 al iniciar sesion",
         std::nullopt},
    };
    for (const auto& c : cases) {
        KeloWorld w;
        w.service.script("/auth/login/discord", {c.answer});
        auto opened = kelo_login(w.account, w.opener, "discord");
        if (c.opened) {
            ASSERT_TRUE(opened) << c.name << ": " << opened.error();
            EXPECT_EQ(*opened, c.expected) << c.name;
            ASSERT_EQ(w.opener.opened().size(), 1u) << c.name;
            EXPECT_EQ(w.opener.opened()[0].target, *c.opened) << c.name;
        } else {
            ASSERT_FALSE(opened) << c.name;
            EXPECT_TRUE(opened.error().starts_with(c.expected)) << c.name << ": " << opened.error();
            EXPECT_TRUE(w.opener.opened().empty()) << c.name;
        }
        auto requests = w.service.requests();
        ASSERT_EQ(requests.size(), 1u) << c.name;
        // The redirect address is the kelo-launcher callback, percent-encoded in the query.
        EXPECT_EQ(requests[0].target, "/auth/login/discord?redirect_uri=kelo-launcher%3A%2F%2Fauth%2Fcallback");
        EXPECT_FALSE(requests[0].header("Authorization"));
        EXPECT_FALSE(requests[0].header("User-Agent"));
    }
}

TEST(KeloLogin, RefusesAProviderThatIsNotAPlainName) {
    // Each of these is refused before any request: empty, upper case, path characters, query or
    // fragment marks, a space, and a percent escape.
    for (std::string_view provider : {"", "Discord", "a/b", "../x", "x?y=1", "x#y", "a b", "%2e"}) {
        KeloWorld w;
        auto opened = kelo_login(w.account, w.opener, provider);
        EXPECT_FALSE(opened) << provider;
        EXPECT_EQ(w.service.request_count(), 0u) << provider;
    }
    EXPECT_TRUE(is_provider_name("discord"));
    // Lower-case letters, digits, underscores and hyphens make a valid name.
    EXPECT_TRUE(is_provider_name("my_provider-2"));
}

TEST(KeloLogin, ASignInThatCannotBeRecordedFailsBeforeTheBrowserOpens) {
    KeloWorld w;
    w.service.script("/auth/login/discord", {Reply::redirect("https://x.example/a")});
    // A folder where the record of the waiting sign-in belongs.
    std::filesystem::create_directories(w.data / "kelo_sign_in.pending" / "x");
    auto opened = kelo_login(w.account, w.opener, "discord");
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().starts_with("No se pudo registrar el inicio de sesion pendiente: ")) << opened.error();
    // The error text is longer than the prefix, so the system's cause is appended.
    EXPECT_GT(opened.error().size(), std::string_view("No se pudo registrar el inicio de sesion pendiente: ").size());
    // The record is written before the browser opens, so a failed record means the browser never
    // opens.
    EXPECT_TRUE(w.opener.opened().empty());
}

TEST(KeloLogin, ABrowserThatDoesNotOpenFailsAndLeavesNoSignInWaiting) {
    KeloWorld w;
    w.service.script("/auth/login/discord", {Reply::redirect("https://x.example/a")});
    w.opener.fail_with("no browser");
    auto opened = kelo_login(w.account, w.opener, "discord");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "No se pudo abrir el navegador: no browser");
    // The failed open withdraws the record, so a later link cannot complete a sign-in whose
    // browser never appeared.
    EXPECT_FALSE(w.account.sign_in.take());
}

struct CallbackWorld : KeloWorld {
    void start_sign_in() {
        service.script("/auth/login/discord", {Reply::redirect("https://x.example/a")});
        auto opened = kelo_login(account, opener, "discord");
        // Throwing stops the test here, so later steps can rely on a waiting sign-in.
        if (!opened) throw std::runtime_error(opened.error());
    }
};

TEST(AuthCallback, AWaitingSignInStoresTheTokenCachesTheUserAndAnnouncesIt) {
    CallbackWorld w;
    w.start_sign_in();
    w.service.script("/auth/me", {Reply::json(test::me_body("u1", "ana", "https://a/1.png"))});
    handle_auth_callback(w.account, w.events, "kelo-launcher://auth/callback?token=tok%2B1&provider=github");
    const Json user = {{"id", "u1"}, {"username", "ana"}, {"avatar", "https://a/1.png"}, {"provider", "github"}};
    ASSERT_EQ(w.auth_events().size(), 1u);
    EXPECT_EQ(w.auth_events()[0], (core::headless::RecordingEvents::Event{"kelo-auth-changed", user}));
    // %2B in the link is decoded, so the stored token is "tok+1".
    EXPECT_EQ(w.credentials.entry("kelo-launcher", "kelo-access-token"), "tok+1");
    EXPECT_EQ(load_cached_user(w.data), (KeloUser{"u1", "ana", "https://a/1.png", "github"}));
    auto me = w.service.requests().back();
    // The provider named in the link, not the default, is sent to /auth/me.
    EXPECT_EQ(me.target, "/auth/me?provider=github");
    EXPECT_EQ(me.header("Authorization"), "Bearer tok+1");

    // The same link again: the sign-in was answered once.
    handle_auth_callback(w.account, w.events, "kelo-launcher://auth/callback?token=tok2");
    // The first callback took the record, so this link is ignored and no second event appears.
    EXPECT_EQ(w.auth_events().size(), 1u);
}

TEST(AuthCallback, ALinkWithoutAWaitingSignInChangesNothing) {
    struct Case {
        std::string_view name;
        bool start;
        std::chrono::minutes wait;
        std::string url;
    };
    const Case cases[] = {
        {"no sign-in", false, std::chrono::minutes(0), "kelo-launcher://auth/callback?token=t"},
        {"no sign-in, error", false, std::chrono::minutes(0), "kelo-launcher://auth/callback?error=pwned"},
        {"sign-in too old", true, std::chrono::minutes(10), "kelo-launcher://auth/callback?token=t"},
        {"another address", true, std::chrono::minutes(0), "kelo-launcher://other/callback?token=t"},
    };
    for (const auto& c : cases) {
        CallbackWorld w;
        if (c.start) w.start_sign_in();
        *w.now += std::chrono::seconds(c.wait).count();
        w.service.script("/auth/me", {Reply::json(test::me_body("u1", "ana"))});
        handle_auth_callback(w.account, w.events, c.url);
        EXPECT_TRUE(w.auth_events().empty()) << c.name;
        EXPECT_EQ(w.service.request_count("/auth/me"), 0u) << c.name;
        // None of these rows may store the token, reach /auth/me or emit an event.
        EXPECT_FALSE(load_access_token(w.credentials, w.data)) << c.name;
    }
}

TEST(PendingSignIn, WaitsTenMinutesOnceAndOutlivesTheProgram) {
    KeloWorld w;
    // take() fails when no sign-in was started.
    EXPECT_FALSE(w.account.sign_in.take());
    ASSERT_THAT(w.account.sign_in.start(), IsOk());
    *w.now += 9 * 60;
    // The program was quit and a link starts it again.
    KeloAccount restarted{w.data, w.service.endpoints(), w.credentials, [now = w.now] { return now->load(); }};
    // Nine minutes (540 s) is within the ten-minute limit, and the record in the data folder is
    // seen by a fresh KeloAccount on the same folder.
    EXPECT_TRUE(restarted.sign_in.take());
    EXPECT_FALSE(restarted.sign_in.take());
    // The restarted account's take consumed the shared record, so the original account cannot take
    // it either.
    EXPECT_FALSE(w.account.sign_in.take());

    ASSERT_THAT(w.account.sign_in.start(), IsOk());
    *w.now -= 60;  // the clock was set back
    // Setting the clock back 60 s after a start makes the record dated in the future, and it is
    // refused.
    EXPECT_FALSE(w.account.sign_in.take());
}

TEST(AuthCallback, FailuresAreAnnouncedAsAuthErrors) {
    struct Case {
        std::string_view name;
        std::string url;
        Reply me;
        std::optional<std::string> error;  // none: nothing at all is emitted
        std::size_t me_requests;
    };
    // An error in the link wins over a token, and then /auth/me is not asked. A link with neither
    // an error nor a token emits nothing. A 401 gives the same text whether or not its body breaks
    // off. A 204 is an invalid /auth/me answer.
    const Case cases[] = {
        {"error and token", "kelo-launcher://auth/callback?token=t&error=access+denied", Reply::text(""),
         "access denied", 0},
        {"error description", "vorn-launcher://auth/callback?error_description=Nope%21", Reply::text(""), "Nope!", 0},
        {"no token", "kelo-launcher://auth/callback?provider=github", Reply::text(""), std::nullopt, 0},
        {"refused", "kelo-launcher://auth/callback?token=t", Reply::text("no", 401),
         "La API Kelo rechazo el token (401)", 1},
        {"refused, body cut short", "kelo-launcher://auth/callback?token=t",
         FakeAccountService::cut_short(Reply::text("no such token", 401)), "La API Kelo rechazo el token (401)", 1},
        {"204", "kelo-launcher://auth/callback?token=t", Reply::text("", 204), "Respuesta /auth/me invalida: ", 1},
        {"unreachable", "kelo-launcher://auth/callback?token=t", FakeAccountService::no_answer(),
         "No se pudo validar la sesion Kelo: ", 1},
    };
    for (const auto& c : cases) {
        CallbackWorld w;
        w.start_sign_in();
        w.service.script("/auth/me", {c.me});
        handle_auth_callback(w.account, w.events, c.url);
        auto events = w.auth_events();
        EXPECT_EQ(w.service.request_count("/auth/me"), c.me_requests) << c.name;
        // On every failure row, the token is never stored. It is kept only after /auth/me accepts
        // it.
        EXPECT_FALSE(load_access_token(w.credentials, w.data)) << c.name;
        if (!c.error) {
            EXPECT_TRUE(events.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].first, "kelo-auth-error") << c.name;
        EXPECT_TRUE(events[0].second.get<std::string>().starts_with(*c.error)) << c.name << ": " << events[0].second;
    }
}

TEST(AuthCallback, ACacheThatCannotBeWrittenIsAnErrorButTheTokenStays) {
    CallbackWorld w;
    w.start_sign_in();
    w.service.script("/auth/me", {Reply::json(test::me_body("u1", "ana"))});
    std::filesystem::create_directories(w.data);
    std::filesystem::create_directories(account_cache_path(w.data));  // a folder where the file belongs
    // Here the token is accepted, but the cache path is a folder.
    handle_auth_callback(w.account, w.events, "kelo-launcher://auth/callback?token=t");
    auto events = w.auth_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "kelo-auth-error");
    // The cache failure is announced as an error, yet the validated token stays stored.
    EXPECT_EQ(load_access_token(w.credentials, w.data), "t");
}

TEST(DeepLinkUrls, ABatchHoldingATextThatIsNotAnAddressIsIgnoredWhole) {
    CallbackWorld w;
    core::StartupClock startup{std::nullopt};
    core::headless::ThreadSpawner threads;
    // The AppHandle wires the world's service, events and opener to a headless thread spawner.
    core::AppHandle app{w.data,   w.service.endpoints(), w.events, nullptr,
                        w.opener, threads.spawn(),       startup,  [] { return std::optional<std::uint64_t>(); }};
    w.start_sign_in();
    // One entry in the batch is not an address, so the whole batch is dropped, including the valid
    // callback link.
    on_deep_link_urls(w.shared, app, {"kelo-launcher://auth/callback?token=t3", "not an address"});
    // Joining the spawned threads makes sure any handling has finished before the checks.
    threads.join();
    EXPECT_EQ(w.service.request_count("/auth/me"), 0u);
    // The waiting sign-in was never taken, so it can still be taken here.
    EXPECT_TRUE(w.account.sign_in.take());
}

}  // namespace
}  // namespace kelo::accounts::kelo
