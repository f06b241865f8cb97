/*
 * Exercises spawn, run_and_capture and Process: capturing and relaying both output streams, and
 * what a child inherits (descriptors, signal state, environment, working folder, session). It also
 * covers how start failures and exit statuses are reported, and killing and reaping. Commands come
 * from the program and shell helpers, and piped streams are taken from the Process as file
 * descriptors and read with LineReader. Tests that change the process's signal state run in a
 * forked child.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/broken_pipe.h"
#include "platform/line_reader.h"
#include "platform/process.h"
#include "platform/run_command.h"
#include "support/forked_child.h"
#include "support/proc_stat.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"

namespace kelo::platform {
namespace {

Command program(std::filesystem::path path, std::vector<std::string> args = {}) {
    Command command;
    command.program = std::move(path);
    command.args = std::move(args);
    return command;
}

// Runs a script through /bin/sh -c, so $$ in the script is the shell's own process id.
Command shell(std::string script) {
    Command command;
    command.program = "/bin/sh";
    command.args = {"-c", std::move(script)};
    return command;
}

std::vector<std::string> lines_of(UniqueFd fd) {
    LineReader reader(std::move(fd));
    std::vector<std::string> lines;
    while (auto line = reader.next_line()) lines.push_back(*line);
    return lines;
}

// The stat fields after the name start with state, parent, group and session, so index 3 is the
// session id; a line with too few fields yields 0.
pid_t session_of_stat_line(const std::string& stat) {
    const auto fields = kelo::test::stat_fields_after_name(stat);
    return fields.size() > 3 ? static_cast<pid_t>(std::stoi(fields[3])) : 0;
}

constexpr std::size_t ten_mib = 10 * 1024 * 1024;
// A background subshell writes 10 MiB of err lines to stderr while the shell writes 10 MiB of out
// lines to stdout. That is far more than a pipe holds, so reading one stream to its end before the
// other would leave the child blocked.
const std::string chatty_script = "(yes err | head -c 10485760 >&2) & yes out | head -c 10485760; wait";

TEST(Spawn, CapturesAChildFillingBothStreamsWithoutDeadlock) {
    auto output = run_and_capture(shell(chatty_script));
    ASSERT_THAT(output, IsOk());
    EXPECT_EQ(output->exit_code, 0);
    EXPECT_EQ(output->standard_output.size(), ten_mib);
    EXPECT_EQ(output->standard_error.size(), ten_mib);
    EXPECT_EQ(output->standard_output.substr(0, 8), "out\nout\n");
    EXPECT_EQ(output->standard_error.substr(0, 8), "err\nerr\n");
}

TEST(Spawn, RelaysBothPipesLineByLineOnTheirOwnThreads) {
    Command command = shell(chatty_script);
    command.stdout_mode = Stdio::pipe;
    command.stderr_mode = Stdio::pipe;
    auto process = spawn(command);
    ASSERT_THAT(process, IsOk());

    struct Count {
        std::size_t lines = 0;
        bool all_match = true;
    };
    auto relay = [](UniqueFd fd, std::string expected, Count& count) {
        LineReader reader(std::move(fd));
        while (auto line = reader.next_line()) {
            ++count.lines;
            if (*line != expected) count.all_match = false;
        }
    };
    Count out, err;
    // Each stream is drained on its own thread, and both threads finish at end of input before
    // wait is called.
    std::thread out_thread(relay, process->take_stdout(), "out", std::ref(out));
    std::thread err_thread(relay, process->take_stderr(), "err", std::ref(err));
    out_thread.join();
    err_thread.join();
    EXPECT_EQ(*process->wait(), 0);
    // Every line is four bytes, out or err plus LF, so 10485760 bytes make 2621440 lines.
    EXPECT_EQ(out.lines, ten_mib / 4);
    EXPECT_EQ(err.lines, ten_mib / 4);
    EXPECT_TRUE(out.all_match);
    EXPECT_TRUE(err.all_match);
}

TEST(Spawn, ChildGetsOnlyItsStandardStreams) {
    test::TempDir dir;
    test::write_file(dir / "open.txt", "x");
    // Opened without close-on-exec, as a careless library might.
    UniqueFd leaky(::open((dir / "open.txt").c_str(), O_RDONLY));
    ASSERT_TRUE(leaky);

    // The listing is of the shell's descriptors, not of ls's own folder handle. So only 0, 1 and 2
    // are expected, even though leaky is still open in the test.
    Command command = shell("ls /proc/$$/fd; true");
    command.stdin_mode = Stdio::pipe;
    command.stdout_mode = Stdio::pipe;
    command.stderr_mode = Stdio::pipe;
    auto process = spawn(command);
    ASSERT_THAT(process, IsOk());
    // Closes the stdin pipe at once; the script never reads it.
    process->take_stdin().reset();
    EXPECT_EQ(lines_of(process->take_stdout()), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(*process->wait(), 0);
}

// Returns the first line starting with key, or key followed by missing.
std::string status_line(const std::string& status, const std::string& key) {
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(key)) return line;
    return key + " missing";
}

TEST(Spawn, ChildStartsWithNoSignalBlockedOrIgnored) {
    // Changes the signal state, so it runs in a child of the test.
    const std::string answer = test::run_in_forked_child([] {
        // Sets up one ignored and one blocked signal in this process, which the spawned cat must
        // not inherit.
        ignore_broken_pipe_signal();
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR1);
        ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
        auto output = run_and_capture(program("/bin/cat", {"/proc/self/status"}));
        if (!output) return output.error();
        // Bits of signals 1 to 31; glibc's posix_spawn keeps its own two internal signals
        // (32 and 33) ignored.
        const auto standard = [&](const std::string& key) {
            const std::string line = status_line(output->standard_output, key);
            // stoull skips the whitespace after the key and parses the mask as hex.
            const auto bits = std::stoull(line.substr(key.size()), nullptr, 16);
            return std::to_string(bits & 0x7fffffffULL);
        };
        return "blocked " + standard("SigBlk:") + ", ignored " + standard("SigIgn:");
    });
    EXPECT_EQ(answer, "blocked 0, ignored 0");
}

TEST(BrokenPipe, AWriteToAPipeWithoutReaderFailsInsteadOfEndingTheProcess) {
    const std::string answer = test::run_in_forked_child([] {
        ignore_broken_pipe_signal();
        int ends[2];
        if (::pipe(ends) != 0) return std::string("no pipe");
        ::close(ends[0]);
        // With the signal ignored, the write returns -1 with EPIPE instead of the signal ending
        // the child.
        const bool failed = ::write(ends[1], "x", 1) == -1 && errno == EPIPE;
        ::close(ends[1]);
        return std::string(failed ? "EPIPE" : "written");
    });
    EXPECT_EQ(answer, "EPIPE");
}

TEST(Spawn, ReportsExitCodesAndDeathBySignalAsAShellWould) {
    struct ExitCase {
        const char* script;
        int expected;
    };
    // Death by a signal reads as 128 plus the signal number: TERM is 15, giving 143, and KILL is
    // 9, giving 137.
    const ExitCase cases[] = {
        {"exit 0", 0},
        {"exit 7", 7},
        {"exit 255", 255},
        {"kill -HUP $$", 128 + SIGHUP},
        {"kill -INT $$", 128 + SIGINT},
        {"kill -TERM $$", 143},
        {"kill -KILL $$", 137},
    };
    for (const auto& c : cases) {
        auto process = spawn(shell(c.script));
        ASSERT_THAT(process, IsOk());
        auto code = process->wait();
        ASSERT_THAT(code, IsOk());
        EXPECT_EQ(*code, c.expected) << c.script;
        // A second wait answers the same code, so the status is kept after reaping.
        EXPECT_EQ(*process->wait(), c.expected) << "second wait: " << c.script;
    }
}

TEST(Spawn, ReportsAStartFailureItself) {
    test::TempDir dir;
    test::write_file(dir / "not-executable", "#!/bin/sh\n");
    struct StartCase {
        std::string name;
        Command command;
        std::string error;
    };
    Command bad_folder = shell("true");
    bad_folder.working_dir = dir / "missing";
    Command bad_env = shell("true");
    // A name containing = is refused by spawn itself, with its own message.
    bad_env.set_env("A=B", "x");
    Command not_found_in_path;
    not_found_in_path.program = "kelo-no-such-program";
    // PATH holds only the temporary folder, which has no program of that name.
    not_found_in_path.set_env("PATH", dir.path().string());

    // The other failures carry the system's text for the error. A missing file, program or working
    // folder gives No such file or directory, and a non-executable file or a folder gives
    // Permission denied.
    const StartCase cases[] = {
        {"missing program", program(dir / "missing"), "No such file or directory"},
        {"program not in PATH", not_found_in_path, "No such file or directory"},
        {"empty program", Command{}, "No such file or directory"},
        {"not executable", program(dir / "not-executable"), "Permission denied"},
        {"a folder", program(dir.path()), "Permission denied"},
        {"missing working folder", bad_folder, "No such file or directory"},
        {"bad variable name", bad_env, "invalid environment variable name: A=B"},
    };
    for (const auto& c : cases) {
        auto process = spawn(c.command);
        ASSERT_FALSE(process) << c.name;
        EXPECT_EQ(process.error(), c.error) << c.name;
    }
}

TEST(Spawn, RunsInTheWorkingFolderWithTheEnvironmentChanges) {
    test::TempDir dir;
    Command command = shell(R"(pwd; echo "$KELO_SET|${HOME-unset}")");
    command.working_dir = dir.path();
    // The later set_env of the same name wins, and unset_env removes HOME so ${HOME-unset} expands
    // to unset. Each call returns the command, which allows chaining.
    command.set_env("KELO_SET", "first").set_env("KELO_SET", "second").unset_env("HOME");
    auto output = run_and_capture(command);
    ASSERT_THAT(output, IsOk());
    EXPECT_EQ(output->standard_output, dir.path().string() + "\nsecond|unset\n");
}

TEST(Spawn, StartsFromACleanEnvironmentWhenAsked) {
    Command command;
    command.program = "env";  // found through the default PATH: the clean one has none
    // Only the variables set on the command reach the child.
    command.clear_environment = true;
    command.set_env("KELO_ONLY", "1");
    auto output = run_and_capture(command);
    ASSERT_THAT(output, IsOk());
    EXPECT_EQ(output->standard_output, "KELO_ONLY=1\n");
}

TEST(Spawn, FindsABareProgramNameInTheChildsPath) {
    test::TempDir dir;
    test::write_file(dir / "kelo-probe", "#!/bin/sh\necho probed \"$@\"\n");
    std::filesystem::permissions(dir / "kelo-probe", std::filesystem::perms::owner_all);
    Command command;
    command.program = "kelo-probe";
    // One argument with a space stays one argument and is printed as a b.
    command.args = {"a b"};
    // The search follows the PATH given to the child and skips the entry that does not exist.
    command.set_env("PATH", "/nonexistent:" + dir.path().string());
    auto output = run_and_capture(command);
    ASSERT_THAT(output, IsOk());
    EXPECT_EQ(output->standard_output, "probed a b\n");
}

TEST(Spawn, StartsANewSessionOnlyWhenAsked) {
    for (const bool new_session : {false, true}) {
        Command command = shell("cat /proc/$$/stat");
        command.stdout_mode = Stdio::pipe;
        command.new_session = new_session;
        auto process = spawn(command);
        ASSERT_THAT(process, IsOk());
        const auto lines = lines_of(process->take_stdout());
        ASSERT_EQ(lines.size(), 1u);
        // A new session makes the child its leader, so its session id is its own pid; otherwise it
        // shares the test's session.
        const pid_t expected = new_session ? process->id() : ::getsid(0);
        EXPECT_EQ(session_of_stat_line(lines[0]), expected) << "new session: " << new_session;
        EXPECT_EQ(*process->wait(), 0);
    }
}

TEST(Spawn, FeedsAPipedStdinAndReadsNullAsEmpty) {
    Command piped = shell("cat");
    piped.stdin_mode = Stdio::pipe;
    piped.stdout_mode = Stdio::pipe;
    auto process = spawn(piped);
    ASSERT_THAT(process, IsOk());
    {
        // Leaving the block closes stdin, which gives cat end of input, so it exits and its stdout
        // ends.
        UniqueFd in = process->take_stdin();
        ASSERT_EQ(::write(in.get(), "hello\n", 6), 6);
    }
    EXPECT_EQ(lines_of(process->take_stdout()), std::vector<std::string>{"hello"});
    EXPECT_EQ(*process->wait(), 0);

    Command null_in = shell("cat; echo end");
    // A null stdin reads as empty at once, so cat prints nothing and the script goes on to echo.
    null_in.stdin_mode = Stdio::null;
    auto output = run_and_capture(null_in);
    ASSERT_THAT(output, IsOk());
    EXPECT_EQ(output->standard_output, "end\n");
}

TEST(Process, KillEndsTheChild) {
    auto process = spawn(program("/bin/sleep", {"1000"}));
    ASSERT_THAT(process, IsOk());
    ASSERT_TRUE(process->kill());
    // 137 is 128 plus SIGKILL's 9.
    EXPECT_EQ(*process->wait(), 137);
    EXPECT_TRUE(process->kill()) << "killing a reaped child is a no-op";
}

TEST(Process, KillFromAnotherThreadEndsAWait) {
    auto process = spawn(program("/bin/sleep", {"1000"}));
    ASSERT_THAT(process, IsOk());
    // kill runs while the main thread is blocked in wait, and it must end that wait.
    std::thread killer([&] { ASSERT_TRUE(process->kill()); });
    EXPECT_EQ(*process->wait(), 137);
    killer.join();
}

TEST(Process, DestructionKillsAndReapsAnUnwaitedChild) {
    pid_t pid = 0;
    {
        auto process = spawn(program("/bin/sleep", {"1000"}));
        ASSERT_THAT(process, IsOk());
        pid = process->id();
    }
    // Resetting errno first ensures that the ECHILD seen comes from this waitpid.
    errno = 0;
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD) << "the child was reaped, so no zombie is left";
}

}  // namespace
}  // namespace kelo::platform
