#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/run_command.h"
#include "platform/secret_service_store.h"
#include "support/temp_dir.h"

namespace kelo::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSessionVariable = "KELO_SECRET_SESSION";

Command program(std::string name, std::vector<std::string> args) {
    Command command;
    command.program = std::move(name);
    command.args = std::move(args);
    return command;
}

bool on_path(const std::string& name) {
    auto found = run_and_capture(program("sh", {"-c", "command -v " + name}));
    return found && found->exit_code == 0;
}

bool inside(std::string_view session) {
    const char* value = std::getenv(kSessionVariable);
    return value && session == value;
}

// Runs this test program again with only the given tests, in an environment of its own.
CapturedOutput run_inner(Command command, const test::TempDir& home, std::string_view session) {
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    // libsecret keeps a few bytes of every item proxy it makes for a search; full stacks let the rule match.
    test::write_file(home / "lsan.supp", "leak:secret_item_new_for_dbus_path\n");
    command.set_env(kSessionVariable, std::string(session))
        .set_env("HOME", home.path().string())
        .set_env("XDG_DATA_HOME", (home / "data").string())
        .set_env("XDG_CONFIG_HOME", (home / "config").string())
        .set_env("XDG_RUNTIME_DIR", (home / "run").string())
        .unset_env("DBUS_SESSION_BUS_ADDRESS")
        .set_env("LSAN_OPTIONS", "suppressions=" + (home / "lsan.supp").string())
        .set_env("ASAN_OPTIONS", "fast_unwind_on_malloc=0")
        .unset_env("DISPLAY");
    auto output = run_and_capture(std::move(command));
    EXPECT_TRUE(output) << (output ? "" : output.error());
    return output ? *output : CapturedOutput{-1, {}, {}};
}

TEST(SecretServiceStore, KeepsEntriesInARealSecretService) {
    if (!on_path("dbus-run-session") || !on_path("gnome-keyring-daemon"))
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
    test::TempDir home;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    Command command =
        program("dbus-run-session", {"--", "sh", "-c",
                                     "printf test | gnome-keyring-daemon --unlock --components=secrets "
                                     "--daemonize >/dev/null && exec \"$0\" --gtest_filter='SecretServiceSession.*'",
                                     self});
    auto output = run_inner(std::move(command), home, "keyring");
    EXPECT_EQ(output.exit_code, 0) << output.standard_output << output.standard_error;
    EXPECT_NE(output.standard_output.find("[  PASSED  ] 1 test"), std::string::npos) << output.standard_output;
}

TEST(SecretServiceStore, IsUnavailableWithoutASessionBus) {
    test::TempDir home;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    auto output = run_inner(program(self, {"--gtest_filter=SecretServiceNoBus.*"}), home, "none");
    EXPECT_EQ(output.exit_code, 0) << output.standard_output << output.standard_error;
    EXPECT_NE(output.standard_output.find("[  PASSED  ] 1 test"), std::string::npos) << output.standard_output;
}

// Runs only inside the session that the test above starts.
TEST(SecretServiceSession, StoresReadsReplacesAndRemoves) {
    if (!inside("keyring")) GTEST_SKIP() << "runs inside a private Secret Service session";
    auto store = make_secret_service_store();
    EXPECT_EQ(store->get("kelo-test", "key").status, CredentialStatus::not_found);

    const std::string secret = "first value\n";  // kept byte for byte, line break included
    auto stored = store->set("kelo-test", "key", secret);
    ASSERT_EQ(stored.status, CredentialStatus::ok) << stored.error;
    auto read = store->get("kelo-test", "key");
    ASSERT_EQ(read.status, CredentialStatus::ok) << read.error;
    EXPECT_EQ(read.secret, secret);
    EXPECT_EQ(store->get("kelo-test", "other").status, CredentialStatus::not_found);
    EXPECT_EQ(store->get("other-service", "key").status, CredentialStatus::not_found);

    ASSERT_EQ(store->set("kelo-test", "key", "second").status, CredentialStatus::ok);
    EXPECT_EQ(store->get("kelo-test", "key").secret, "second");

    ASSERT_EQ(store->remove("kelo-test", "key").status, CredentialStatus::ok);
    EXPECT_EQ(store->get("kelo-test", "key").status, CredentialStatus::not_found);
    EXPECT_EQ(store->remove("kelo-test", "key").status, CredentialStatus::ok);
}

TEST(SecretServiceNoBus, AnswersUnavailable) {
    if (!inside("none")) GTEST_SKIP() << "runs in an environment without a session bus";
    auto store = make_secret_service_store();
    EXPECT_EQ(store->get("kelo-test", "key").status, CredentialStatus::unavailable);
    EXPECT_EQ(store->set("kelo-test", "key", "value").status, CredentialStatus::unavailable);
    EXPECT_EQ(store->remove("kelo-test", "key").status, CredentialStatus::unavailable);
}

}  // namespace
}  // namespace kelo::platform
