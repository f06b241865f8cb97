// The App's own entry points: a second start brings the window forward whatever it carries
// and hands its first link to the waiting sign-in, a deep link completes that sign-in, and a
// call answers as the front ends do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "core/core_commands.h"
#include "launch/recording_window.h"
#include "support/account_service_backend.h"
#include "support/fake_credential_store.h"
#include "support/headless_backend.h"

namespace kelo::app {
namespace {

// An App that has a recording window and a command table holding only the status commands. The
// members are initialised in declaration order, so the directory, recorders and window exist
// before App takes them.
struct WindowedApp {
    kelo::test::TempDir dir;
    core::headless::RecordingEvents events;
    kelo::test::RecordingOpener opener;
    launch::test_support::RecordingWindow window;
    App app{AppInputs{
        .data_dir = dir / ".kelo",
        .events = events,
        .opener = opener,
        .window = &window,
        .credentials = std::make_unique<kelo::test::FakeCredentialStore>(),
        .build_table =
            [](const std::filesystem::path&, const net::Endpoints&, AppServices&) {
                core::CommandTable table;
                core::add_status_commands(table);
                return table;
            },
    }};
};

TEST(App, ASecondStartBringsTheWindowForwardWhateverItsArguments) {
    // No arguments, a flag, one link, and two links with a differently cased scheme.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--minimized"},
        {"kelo-launcher://auth?code=1"},
        {"vorn-launcher://", "KELO-LAUNCHER://auth?code=2"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.empty() ? "no arguments" : args.front());
        // A fresh App per case, so the recorded window operations come from this start alone.
        WindowedApp a;
        a.app.handle_second_start(args);
        EXPECT_EQ(a.window.operations(), (std::vector<std::string>{"show", "unminimize", "focus"}));
    }
}

// The payload of kelo-auth-changed once "ana" is signed in through discord; avatar is null.
const Json kSignedIn = {{"id", "u1"}, {"username", "ana"}, {"avatar", nullptr}, {"provider", "discord"}};

TEST(App, ASecondStartHandsItsFirstLinkToTheWaitingSignIn) {
    kelo::test::AccountServiceBackend b;
    kelo::test::serve_sign_in(b.service, "discord", "unused");
    b.service.script("/auth/me", {kelo::test::Reply::json(kelo::test::me_body("u1", "ana"))});

    // Without a link nothing is handed over.
    b.app->handle_second_start({"--flag"});
    // A non-empty sign-in link after the "--flag" start shows a sign-in is still waiting for its
    // link.
    ASSERT_FALSE(b.sign_in_link().empty());
    // The first link carries t1, and t1 is what gets stored and sent as the Bearer token. The
    // later t2 link is ignored.
    b.app->handle_second_start(
        {"--minimized", "vorn-launcher://auth/callback?token=t1", "kelo-launcher://auth/callback?token=t2"});
    ASSERT_TRUE(b.events.wait_for("kelo-auth-changed", kSignedIn));
    EXPECT_EQ(b.credentials->entry("kelo-launcher", "kelo-access-token"), "t1");
    EXPECT_EQ(b.service.request_count("/auth/me"), 1u);
    EXPECT_EQ(b.service.requests().back().header("Authorization"), "Bearer t1");
    // Each second start shows, unminimizes and focuses the window, whether or not it carried a
    // link.
    EXPECT_EQ(b.window.operations(),
              (std::vector<std::string>{"show", "unminimize", "focus", "show", "unminimize", "focus"}));
}

TEST(App, ADeepLinkCompletesTheWaitingSignIn) {
    kelo::test::AccountServiceBackend b;
    kelo::test::serve_sign_in(b.service, "discord", "tok-1");
    b.service.script("/auth/me", {kelo::test::Reply::json(kelo::test::me_body("u1", "ana"))});
    const std::string link = b.sign_in_link();
    // The link carries the token and provider that serve_sign_in was given.
    ASSERT_EQ(link, "kelo-launcher://auth/callback?token=tok-1&provider=discord");

    b.app->handle_deep_link(link);
    ASSERT_TRUE(b.events.wait_for("kelo-auth-changed", kSignedIn));
    EXPECT_EQ(b.app->call("kelo_is_authenticated").text, "true");
    EXPECT_EQ(b.service.request_count("/auth/me"), 1u);
    // A deep link completes the sign-in without touching the window.
    EXPECT_TRUE(b.window.operations().empty());
}

TEST(App, CallsAnswerAsTheFrontEndsDo) {
    WindowedApp a;
    // The status commands answer is_game_running with "false" when no game is running.
    const auto running = a.app.call("is_game_running");
    EXPECT_TRUE(running.ok);
    EXPECT_EQ(running.text, "false");
    // An unknown command fails with text naming it.
    const auto missing = a.app.call("no_such_command");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.text, "Command no_such_command not found");
    // No launch rows in this table: quitting has nothing to end.
    a.app.quit();
}

}  // namespace
}  // namespace kelo::app
