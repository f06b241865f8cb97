#include "support/secret_service_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace kelo::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSessionVariable = "KELO_SECRET_SESSION";

platform::Command program(std::string name, std::vector<std::string> args) {
    platform::Command command;
    command.program = std::move(name);
    command.args = std::move(args);
    return command;
}

bool on_path(const std::string& name) {
    auto found = platform::run_and_capture(program("sh", {"-c", "command -v " + name}));
    return found && found->exit_code == 0;
}

}  // namespace

bool secret_service_rig_installed() { return on_path("dbus-run-session") && on_path("gnome-keyring-daemon"); }

bool inside_session(std::string_view session) {
    const char* value = std::getenv(kSessionVariable);
    return value && session == value;
}

platform::CapturedOutput run_in_session(std::string_view filter, const TempDir& home, std::string_view session,
                                        bool keyring) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string gtest_filter = "--gtest_filter=" + std::string(filter);
    platform::Command command =
        keyring ? program("dbus-run-session", {"--", "sh", "-c",
                                               "printf test | gnome-keyring-daemon --unlock --components=secrets "
                                               "--daemonize >/dev/null && exec \"$0\" \"$1\"",
                                               self, gtest_filter})
                : program(self, {gtest_filter});
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    // libsecret keeps a few bytes of every item proxy it makes for a search; full stacks let the rule match.
    write_file(home / "lsan.supp", "leak:secret_item_new_for_dbus_path\n");
    command.set_env(kSessionVariable, std::string(session))
        .set_env("HOME", home.path().string())
        .set_env("XDG_DATA_HOME", (home / "data").string())
        .set_env("XDG_CONFIG_HOME", (home / "config").string())
        .set_env("XDG_RUNTIME_DIR", (home / "run").string())
        .unset_env("DBUS_SESSION_BUS_ADDRESS")
        .set_env("LSAN_OPTIONS", "suppressions=" + (home / "lsan.supp").string())
        .set_env("ASAN_OPTIONS", "fast_unwind_on_malloc=0")
        .unset_env("DISPLAY");
    auto output = platform::run_and_capture(std::move(command));
    EXPECT_TRUE(output) << (output ? "" : output.error());
    return output ? *output : platform::CapturedOutput{-1, {}, {}};
}

bool passed(const platform::CapturedOutput& output, int count) {
    const std::string line = "[  PASSED  ] " + std::to_string(count) + (count == 1 ? " test" : " tests");
    return output.exit_code == 0 && output.standard_output.find(line) != std::string::npos;
}

}  // namespace kelo::test
