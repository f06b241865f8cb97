/*
 * Builds commands that run a program under one Desktop setting. session_command wraps the keyring
 * desktops in dbus-run-session with a daemon start, points home and the XDG folders into a
 * TempDir, and sets the session name that inside_session reads. run_in_session reruns this test
 * binary through it with a gtest filter, and passed checks the child's gtest summary.
 */
#include "support/secret_service_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace kelo::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSessionVariable = "KELO_SECRET_SESSION";

platform::Command command_of(std::string name, std::vector<std::string> args) {
    platform::Command command;
    command.program = std::move(name);
    command.args = std::move(args);
    return command;
}

// Asks the shell whether the name resolves as a command; a failure to run the shell counts as not
// found.
bool on_path(const std::string& name) {
    auto found = platform::run_and_capture(command_of("sh", {"-c", "command -v " + name}));
    return found && found->exit_code == 0;
}

}  // namespace

bool secret_service_rig_installed() { return on_path("dbus-run-session") && on_path("gnome-keyring-daemon"); }

bool inside_session(std::string_view session) {
    // An unset variable gives false, so tests run outside any session can tell they are not in
    // one.
    const char* value = std::getenv(kSessionVariable);
    return value && session == value;
}

platform::Command session_command(std::string program, std::vector<std::string> args, const TempDir& home,
                                  std::string_view session, Desktop desktop) {
    // The daemon is started inside the session, then the program replaces the shell.
    const std::string start_daemon =
        desktop == Desktop::keyring
            ? "printf test | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null"
            : "gnome-keyring-daemon --components=secrets --daemonize </dev/null >/dev/null";
    platform::Command command;
    if (desktop == Desktop::keyring || desktop == Desktop::locked_keyring) {
        // sh receives program as $0 and args as $@, so exec replaces the shell with the program
        // and keeps its arguments intact. The daemon starts first, and a failed start stops the
        // run before the program.
        std::vector<std::string> inner = {"--", "sh", "-c", start_daemon + " && exec \"$0\" \"$@\"", program};
        inner.insert(inner.end(), args.begin(), args.end());
        command = platform::Command{};
        command.program = "dbus-run-session";
        command.args = std::move(inner);
    } else {
        command.program = std::move(program);
        command.args = std::move(args);
    }
    fs::create_directories(home / "run");
    // Owner-only permissions, replacing any others, which is what a runtime directory is expected
    // to have.
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    // libsecret keeps a few bytes of every item proxy it makes for a search; full stacks let the rule match.
    write_file(home / "lsan.supp", "leak:secret_item_new_for_dbus_path\n");
    // The bus address is removed so that no_bus has none; dbus-run-session sets its own for the
    // keyring desktops. The display variables are removed too.
    command.set_env(kSessionVariable, std::string(session))
        .set_env("HOME", home.path().string())
        .set_env("XDG_DATA_HOME", (home / "data").string())
        .set_env("XDG_CONFIG_HOME", (home / "config").string())
        .set_env("XDG_RUNTIME_DIR", (home / "run").string())
        .unset_env("DBUS_SESSION_BUS_ADDRESS")
        .set_env("LSAN_OPTIONS", "suppressions=" + (home / "lsan.supp").string())
        .set_env("ASAN_OPTIONS", "fast_unwind_on_malloc=0")
        .unset_env("DISPLAY")
        .unset_env("WAYLAND_DISPLAY");
    // Nothing creates no-bus-here, so a connection finds no listener.
    if (desktop == Desktop::dead_bus)
        command.set_env("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home / "run" / "no-bus-here").string());
    return command;
}

platform::CapturedOutput run_in_session(std::string_view filter, const TempDir& home, std::string_view session,
                                        Desktop desktop) {
    // This very executable, so the child runs tests of the same program.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    auto output = platform::run_and_capture(
        session_command(self, {"--gtest_filter=" + std::string(filter)}, home, session, desktop));
    // A failure to start is recorded as a non-fatal test failure. The caller then gets exit code
    // -1 with empty output, which passed rejects.
    EXPECT_TRUE(output) << (output ? "" : output.error());
    return output ? *output : platform::CapturedOutput{-1, {}, {}};
}

bool passed(const platform::CapturedOutput& output, int count) {
    // Matches gtest's summary line: count 1 gives "[  PASSED  ] 1 test" and 3 gives "[  PASSED  ]
    // 3 tests". Both this line and a zero exit code are needed.
    const std::string line = "[  PASSED  ] " + std::to_string(count) + (count == 1 ? " test" : " tests");
    return output.exit_code == 0 && output.standard_output.find(line) != std::string::npos;
}

}  // namespace kelo::test
