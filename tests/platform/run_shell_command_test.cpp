/*
 * Checks that run_shell_command runs a shell command line in a given folder and answers its exit
 * code, and that it fails when the folder is missing.
 */
#include <gtest/gtest.h>

#include "platform/run_command.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"

namespace kelo::platform {
namespace {

TEST(RunShellCommand, AnswersTheCommandsExitCode) {
    test::TempDir dir;
    struct ShellCase {
        const char* text;
        int expected;
    };
    // The shell gives 127 for a command it cannot find, and 137 (128 plus 9) when killed by
    // SIGKILL.
    const ShellCase cases[] = {
        {"true", 0},
        {"exit 3", 3},
        {"false || exit 42", 42},
        {"kill -KILL $$", 137},
        {"no-such-kelo-command 2>/dev/null", 127},
    };
    for (const auto& c : cases) {
        auto code = run_shell_command(c.text, dir.path());
        ASSERT_TRUE(code) << c.text << ": " << code.error();
        EXPECT_EQ(*code, c.expected) << c.text;
    }
}

TEST(RunShellCommand, RunsInTheGivenFolder) {
    test::TempDir dir;
    ASSERT_EQ(*run_shell_command("pwd > here.txt", dir.path()), 0);
    EXPECT_EQ(test::read_file(dir / "here.txt"), dir.path().string() + "\n");
}

TEST(RunShellCommand, FailsWhenTheFolderIsMissing) {
    test::TempDir dir;
    // A missing folder is an error from the call itself, not an exit code of the command.
    auto code = run_shell_command("true", dir / "missing");
    ASSERT_THAT(code, FailsWith("No such file or directory"));
}

}  // namespace
}  // namespace kelo::platform
