/*
 * Tests the user command helpers. They expand $INST_ variables into a hook command, quoting each
 * value to suit where it stands, and run that hook through a shell in a given folder, logging how
 * it ended. They also parse name=value environment lists, one pair at a time or all at once, and
 * put a game command behind a wrapper program.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "launch/user_commands.h"
#include "support/temp_dir.h"

namespace kelo::launch {
namespace {

namespace fs = std::filesystem;

TEST(ExpandInstanceVariables, QuotesEachValueForWhereItStandsInOnePass) {
    struct Case {
        std::string command;
        std::string expected;
    };
    const Case cases[] = {
        {"echo $INST_NAME in $INST_DIR", "echo '1.20.1' in '/data/instances/1.20.1'"},
        {"$INST_ID $INST_MC_DIR", "'1.20.1' '/data/instances/1.20.1'"},
        {"run $INST_JAVA_ARGS", "run '-Xss2M  -Dx=$INST_JAVA'"},
        {"$INST_JAVA -version", "'/opt/java/bin/java' -version"},
        {"$INST_JAVAX $INST_", "'/opt/java/bin/java'X $INST_"},
        {"echo $inst_name", "echo $inst_name"},
        {"no variables at all", "no variables at all"},
        {"cd \"$INST_DIR\" && echo \"[$INST_NAME]\"", "cd \"/data/instances/1.20.1\" && echo \"[1.20.1]\""},
        {"echo '$INST_NAME' \"'\"$INST_ID", "echo '1.20.1' \"'\"'1.20.1'"},
        {"echo \\$INST_NAME \"\\$INST_ID\"", "echo \\$INST_NAME \"\\$INST_ID\""},
    };
    // The Java arguments value contains $INST_JAVA, and the expected text shows it is not expanded
    // again, because substitution is done in one pass.
    for (const auto& c : cases)
        EXPECT_EQ(expand_instance_variables(c.command, "1.20.1", "/data/instances/1.20.1", "/opt/java/bin/java",
                                            "-Xss2M  -Dx=$INST_JAVA"),
                  c.expected)
            << c.command;
    // A quote in an unquoted value closes the quote, adds an escaped quote and reopens: it's
    // becomes 'it'\''s'.
    EXPECT_EQ(expand_instance_variables("$INST_NAME", "it's", "/d", "j", ""), "'it'\\''s'");
    EXPECT_EQ(expand_instance_variables("\"$INST_NAME\"", "a\"$`\\b", "/d", "j", ""), "\"a\\\"\\$\\`\\\\b\"");
    // Inside single quotes the value is closed and reopened the same way, giving the same text as
    // the unquoted case.
    EXPECT_EQ(expand_instance_variables("'$INST_NAME'", "it's", "/d", "j", ""), "'it'\\''s'");
}

TEST(RunHookCommand, RunsInTheFolderAndShellCharactersInValuesStayText) {
    test::TempDir dir;
    // The value holds a quote, a command separator and a command substitution; if any of them ran
    // as shell syntax, a file named pwned would appear.
    const std::string version = "x'; touch pwned; echo '$(id)";
    // The hook ends with exit 3 so the log line for a non-zero exit can be checked.
    const std::string hook = expand_instance_variables("printf '%s|%s' $INST_NAME \"$(pwd)\" > out.txt; exit 3",
                                                       version, dir.path(), "java", "");
    testing::internal::CaptureStdout();
    run_hook_command(hook, dir.path());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(test::read_file(dir / "out.txt"), version + "|" + fs::canonical(dir.path()).string());
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    // The exit status is reported on standard output, with the hook text in single quotes.
    EXPECT_EQ(log, "[HOOK] '" + hook + "' exited with exit code: 3\n");
}

TEST(RunHookCommand, ValuesReadBackUnchangedInEveryQuoting) {
    test::TempDir dir;
    // One value mixing both kinds of quote, a backslash, command substitutions and a variable,
    // checked in all three quoting contexts.
    const std::string version = "x'\"; touch pwned; echo \\$(id)`id` $HOME";
    const std::string hook = expand_instance_variables(
        "printf '%s|%s|%s' $INST_NAME \"$INST_NAME\" '$INST_NAME' > out.txt", version, dir.path(), "java", "");
    testing::internal::CaptureStdout();
    run_hook_command(hook, dir.path());
    // The log line is captured only to keep it out of the test output.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(test::read_file(dir / "out.txt"), version + "|" + version + "|" + version);
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST(RunHookCommand, LogsAFolderThatCannotBeEntered) {
    test::TempDir dir;
    testing::internal::CaptureStderr();
    // A folder that does not exist makes the run fail before the command starts, and the failure
    // goes to standard error.
    run_hook_command("true", dir / "missing");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(log.starts_with("[HOOK] Failed to run 'true': ")) << log;
}

TEST(ParseEnvironmentVariables, KeepsWellFormedPairsInOrder) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Pairs are split on commas and line ends (including \r\n), trimmed of spaces, and cut at the
    // first =. A name must start with a letter or underscore and may hold no hyphen or non-ASCII
    // letter, so 1ABC, MY-VAR, an empty name, text without = and É are skipped. Values may be
    // empty, duplicates are kept in order, and ideographic spaces are trimmed like ASCII ones.
    const std::pair<std::string, Pairs> cases[] = {
        {"JAVA_TOOL_OPTIONS=-Xss4M, FOO = bar baz", {{"JAVA_TOOL_OPTIONS", "-Xss4M"}, {"FOO", "bar baz"}}},
        {"1ABC=x\nMY-VAR=x\n=x\njusttext\n\n_ok=1", {{"_ok", "1"}}},
        {"A=b=c\r\nB=", {{"A", "b=c"}, {"B", ""}}},
        {"X=1,X=2", {{"X", "1"}, {"X", "2"}}},
        {"\u00c9=1,\u3000N\u3000=\u3000v\u3000", {{"N", "v"}}},
        {"", {}},
    };
    for (const auto& [text, pairs] : cases) EXPECT_EQ(parse_environment_variables(text), pairs) << text;
}

TEST(NextEnvironmentVariable, StepsOverUnusablePieces) {
    using Pair = std::pair<std::string, std::string>;
    // The view is advanced past each returned pair and its separator, and unusable pieces such as
    // bad are stepped over.
    std::string_view rest = "A=1,bad,\n B = 2 ,C";
    EXPECT_EQ(next_environment_variable(rest), Pair("A", "1"));
    EXPECT_EQ(rest, "bad,\n B = 2 ,C");
    EXPECT_EQ(next_environment_variable(rest), Pair("B", "2"));
    // Only C is left and it has no =, so nothing is returned and the view is consumed to its end.
    EXPECT_EQ(next_environment_variable(rest), std::nullopt);
    EXPECT_TRUE(rest.empty());
}

TEST(WrapCommand, PutsTheGameBehindTheWrapper) {
    platform::Command game;
    game.program = "/opt/java/bin/java";
    game.args = {"-Xmx2G", "Main"};
    game.working_dir = "/data/instances/x";
    // Piped stdout and an unset of B are given so the checks below can show what wrap_command
    // keeps.
    game.stdout_mode = platform::Stdio::pipe;
    game.set_env("A", "1").unset_env("B");
    struct Case {
        std::string wrapper;
        std::string program;
        std::vector<std::string> args;
    };
    // The wrapper is split on runs of spaces and tabs: its first word becomes the program, and the
    // game's program and arguments follow the wrapper's own arguments.
    const Case cases[] = {
        {"prime-run", "prime-run", {"/opt/java/bin/java", "-Xmx2G", "Main"}},
        {"mangohud --dlsym --", "mangohud", {"--dlsym", "--", "/opt/java/bin/java", "-Xmx2G", "Main"}},
        {"gamemoderun  \t -x ", "gamemoderun", {"-x", "/opt/java/bin/java", "-Xmx2G", "Main"}},
        {" prime-run", "", {"prime-run", "/opt/java/bin/java", "-Xmx2G", "Main"}},
    };
    for (const auto& c : cases) {
        const auto wrapped = wrap_command(c.wrapper, game);
        EXPECT_EQ(wrapped.program, c.program) << c.wrapper;
        EXPECT_EQ(wrapped.args, c.args) << c.wrapper;
        EXPECT_EQ(wrapped.working_dir, game.working_dir);
        // Of the environment only the set variable A is carried over, and stdout falls back to
        // inherit.
        ASSERT_EQ(wrapped.environment.size(), 1u);
        EXPECT_EQ(wrapped.environment[0].name, "A");
        EXPECT_EQ(wrapped.stdout_mode, platform::Stdio::inherit);
    }
}

}  // namespace
}  // namespace kelo::launch
