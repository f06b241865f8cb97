// Child processes: started from an argument list (never through a shell), waited for and
// killed. Every descriptor the launcher opens is close-on-exec, and a child starts with
// only its standard streams 0, 1 and 2 open, its signal mask empty and every standard
// signal at its default action (even one the launcher ignores, such as SIGPIPE).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/unique_fd.h"

namespace kelo::platform {

enum class Stdio {
    inherit,  // the launcher's own stream
    pipe,     // a pipe whose other end the Process hands out
    null,     // /dev/null
};

// One change of the child's environment: a value sets the name, none removes it.
struct EnvChange {
    std::string name;
    std::optional<std::string> value;
};

struct Command {
    // A program name without "/" is looked up in the PATH of the child's environment
    // (default "/bin:/usr/bin"). A relative path with "/" is taken from the working folder.
    std::filesystem::path program;
    std::vector<std::string> args;  // after the program's own name (argv[0])
    std::optional<std::filesystem::path> working_dir;
    // The child's environment: the launcher's own (or an empty one), then `environment`
    // applied in order, so a later change of the same name wins.
    bool clear_environment = false;
    std::vector<EnvChange> environment;
    Stdio stdin_mode = Stdio::inherit;
    Stdio stdout_mode = Stdio::inherit;
    Stdio stderr_mode = Stdio::inherit;
    // Starts the child as the leader of a new session (setsid), away from the launcher's
    // terminal and process group.
    bool new_session = false;

    Command& arg(std::string value);
    Command& set_env(std::string name, std::string value);
    Command& unset_env(std::string name);
};

// A started child. Thread-safe: one thread may wait while another kills.
// A child that has not been waited for when its Process is destroyed is killed (SIGKILL)
// and reaped, so no zombie and no descriptor outlives the object. A moved-from Process
// may only be destroyed or assigned to.
class Process {
public:
    Process(Process&&) noexcept;
    Process& operator=(Process&&) noexcept;
    ~Process();

    pid_t id() const;

    // The launcher's ends of the pipes; an invalid descriptor when that stream is not a
    // pipe or has been taken already.
    UniqueFd take_stdin();
    UniqueFd take_stdout();
    UniqueFd take_stderr();

    // Blocks until the child ends. The code is the child's exit status (0..255); a child
    // killed by a signal gives 128 + the signal number, as a shell reports it (SIGKILL
    // gives 137). Later calls return the same code.
    Result<int> wait();

    // Sends SIGKILL unless the child has been reaped already.
    Result<void> kill();

private:
    struct State;
    explicit Process(std::unique_ptr<State> state);
    void kill_and_reap();
    friend Result<Process> spawn(const Command& command);

    std::unique_ptr<State> state_;
};

// Starts the command. A program that cannot be found or run, or a working folder that
// cannot be entered, fails here with the system's error text (e.g. "No such file or
// directory").
Result<Process> spawn(const Command& command);

}  // namespace kelo::platform
