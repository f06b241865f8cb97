// The App's own entry points: a second start brings the window forward whatever it carries,
// and a call answers as the front ends do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "core/core_commands.h"
#include "launch/recording_window.h"
#include "support/fake_credential_store.h"
#include "support/headless_backend.h"

namespace kelo::app {
namespace {

struct WindowedApp {
    kelo::test::TempDir dir;
    core::test::RecordingEvents events;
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
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--minimized"},
        {"kelo-launcher://auth?code=1"},
        {"vorn-launcher://", "KELO-LAUNCHER://auth?code=2"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.empty() ? "no arguments" : args.front());
        WindowedApp a;
        a.app.handle_second_start(args);
        EXPECT_EQ(a.window.operations(), (std::vector<std::string>{"show", "unminimize", "focus"}));
    }
}

TEST(App, CallsAnswerAsTheFrontEndsDo) {
    WindowedApp a;
    const auto running = a.app.call("is_game_running");
    EXPECT_TRUE(running.ok);
    EXPECT_EQ(running.text, "false");
    const auto missing = a.app.call("no_such_command");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.text, "Command no_such_command not found");
    // No launch rows in this table: quitting has nothing to end.
    a.app.quit();
}

}  // namespace
}  // namespace kelo::app
