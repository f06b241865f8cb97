/*
 * Starts child processes with posix_spawn and tracks them until they are reaped. spawn validates
 * the Command, builds the child's environment, resolves the program against that environment's
 * PATH, queues actions for the standard streams and then spawns. The Process it returns owns a
 * State that holds the pid, the launcher's pipe ends and, once the child is reaped, the exit code.
 * wait, kill and the destructor share State's mutex, and the exit code is set only under it. Once
 * the exit code is set the pid may belong to another process, so nothing signals or waits on it
 * after that.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string_view>
#include <system_error>

namespace kelo::platform {
namespace {

// Turns an errno value, or the error number that posix_spawn calls return, into the system's
// message text.
std::string system_text(int error) { return std::system_category().message(error); }

// posix_spawn does the fork and exec with only async-signal-safe steps in the child and
// reports a failed chdir or exec as its own result, which makes the start error synchronous.
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
};

struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

// These strings reach C calls as NUL-terminated text, where an embedded NUL would cut them short.
// check_command refuses such input instead.
bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

std::vector<std::string> child_environment(const Command& command) {
    std::vector<std::string> entries;
    if (!command.clear_environment)
        for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
    for (const auto& change : command.environment) {
        const std::string prefix = change.name + "=";
        // Each change first removes every existing NAME= entry and then appends the new one, so a
        // changed name occurs at most once. For example, set_env("A", "1") followed by
        // unset_env("A") leaves no A.
        std::erase_if(entries, [&](const std::string& e) { return e.starts_with(prefix); });
        if (change.value) entries.push_back(prefix + *change.value);
    }
    return entries;
}

Result<void> check_command(const Command& command) {
    if (has_nul(command.program.native())) return fail("program name contains a NUL byte");
    for (const auto& a : command.args)
        if (has_nul(a)) return fail("argument contains a NUL byte");
    for (const auto& change : command.environment) {
        // A name containing "=" would be read by the child as a shorter name followed by part of
        // the value.
        const bool bad_name =
            change.name.empty() || has_nul(change.name) || change.name.find('=') != std::string::npos;
        if (bad_name) return fail("invalid environment variable name: " + change.name);
        if (change.value && has_nul(*change.value))
            return fail("environment variable " + change.name + " contains a NUL byte");
    }
    if (command.working_dir && has_nul(command.working_dir->native()))
        return fail("working folder contains a NUL byte");
    return success();
}

// error is set only for a regular file that is not executable. So a failed search reports EACCES
// if it met such a file, and ENOENT otherwise.
bool is_executable_file(const std::filesystem::path& path, int& error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (::access(path.c_str(), X_OK) != 0) {
        error = EACCES;
        return false;
    }
    return true;
}

// Looks a bare program name up in the child's PATH, as execvp would.
Result<std::filesystem::path> resolve_program(const Command& command, const std::vector<std::string>& environment) {
    const std::string& name = command.program.native();
    // An empty program name fails with ENOENT's text.
    if (name.empty()) return fail(system_text(ENOENT));
    // A name with a slash is used as given. posix_spawn applies the chdir action before exec, so a
    // relative name resolves from the working folder.
    if (name.find('/') != std::string::npos) return command.program;

    // The search list comes from the child's environment, not the launcher's. If several PATH=
    // entries exist, the last one wins.
    std::string_view search = "/bin:/usr/bin";
    for (const auto& entry : environment)
        if (entry.starts_with("PATH=")) search = std::string_view(entry).substr(5);

    int error = ENOENT;
    for (;;) {
        const auto colon = search.find(':');
        const std::string_view folder = search.substr(0, colon);
        // An empty PATH element means the current folder, as for execvp. For example, PATH
        // ":/usr/bin" tries ./name first.
        std::filesystem::path candidate = folder.empty() ? std::filesystem::path(".") : folder;
        candidate /= command.program;
        std::filesystem::path probe = candidate;
        // The probe runs in the launcher, before the child's chdir, so it is prefixed with the
        // child's future working folder. The unprefixed candidate is returned because the child
        // resolves it after the chdir.
        if (probe.is_relative() && command.working_dir) probe = *command.working_dir / candidate;
        if (is_executable_file(probe, error)) return candidate;
        if (colon == std::string_view::npos) break;
        search.remove_prefix(colon + 1);
    }
    return fail(system_text(error));
}

// Queues the file action for one standard stream. For a pipe, the child gets the end matching its
// direction through dup2, and the other end goes to parent_end. The child's end is parked in
// child_ends so that its descriptor is still open when posix_spawn duplicates it.
Result<void> add_stream(SpawnActions& actions, Stdio mode, int child_fd, UniqueFd& parent_end,
                        std::vector<UniqueFd>& child_ends) {
    int rc = 0;
    switch (mode) {
        case Stdio::inherit: return success();
        case Stdio::null:
            // stdin opens /dev/null for reading; stdout and stderr open it for writing.
            rc = posix_spawn_file_actions_addopen(&actions.actions, child_fd, "/dev/null",
                                                  child_fd == 0 ? O_RDONLY : O_WRONLY, 0);
            break;
        case Stdio::pipe: {
            auto pipe = make_pipe();
            if (!pipe) return fail(pipe.error());
            UniqueFd child_end = child_fd == 0 ? std::move(pipe->read) : std::move(pipe->write);
            parent_end = child_fd == 0 ? std::move(pipe->write) : std::move(pipe->read);
            rc = posix_spawn_file_actions_adddup2(&actions.actions, child_end.get(), child_fd);
            child_ends.push_back(std::move(child_end));
            break;
        }
    }
    if (rc != 0) return fail(system_text(rc));
    return success();
}

// si_status holds the exit status after a normal exit and the signal number otherwise. For
// example, a child killed by SIGTERM (15) yields 143.
int exit_code_of(const siginfo_t& info) {
    if (info.si_code == CLD_EXITED) return info.si_status;
    return 128 + info.si_status;
}

}  // namespace

Command& Command::arg(std::string value) {
    args.push_back(std::move(value));
    return *this;
}

Command& Command::set_env(std::string name, std::string value) {
    environment.push_back({std::move(name), std::move(value)});
    return *this;
}

Command& Command::unset_env(std::string name) {
    environment.push_back({std::move(name), std::nullopt});
    return *this;
}

// The State is held through a unique_ptr because a mutex cannot be moved, and this keeps Process
// movable.
struct Process::State {
    pid_t pid = -1;
    UniqueFd stdin_end;
    UniqueFd stdout_end;
    UniqueFd stderr_end;
    // Reaping happens only under the lock, so kill() never signals a reused pid.
    std::mutex mutex;
    // Set once, under mutex, when the child has been reaped.
    std::optional<int> exit_code;
};

Process::Process(std::unique_ptr<State> state) : state_(std::move(state)) {}
Process::Process(Process&&) noexcept = default;

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        // The child this object held is killed and reaped before this object takes over other's
        // child.
        kill_and_reap();
        state_ = std::move(other.state_);
    }
    return *this;
}

Process::~Process() { kill_and_reap(); }

void Process::kill_and_reap() {
    // A moved-from Process has no State, so this does nothing.
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    // A child already reaped keeps its code. Otherwise the child is killed and reaped here, and
    // the code is recorded as 137 (128 + SIGKILL) even if the child had already exited on its own
    // without being reaped.
    if (state_->exit_code) return;
    ::kill(state_->pid, SIGKILL);
    while (::waitpid(state_->pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    state_->exit_code = 128 + SIGKILL;
}

pid_t Process::id() const { return state_->pid; }

UniqueFd Process::take_stdin() { return std::move(state_->stdin_end); }
UniqueFd Process::take_stdout() { return std::move(state_->stdout_end); }
UniqueFd Process::take_stderr() { return std::move(state_->stderr_end); }

Result<int> Process::wait() {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->exit_code) return *state_->exit_code;
    }
    // Wait without reaping, so that the pid stays ours until the lock is held.
    const auto id = static_cast<id_t>(state_->pid);
    siginfo_t info{};
    int waited = 0;
    // WNOWAIT leaves the ended child as a zombie, so its pid cannot be reused while this thread
    // waits outside the lock. Blocking under the lock instead would stall kill() for the child's
    // whole life.
    while ((waited = ::waitid(P_PID, id, &info, WEXITED | WNOWAIT)) != 0 && errno == EINTR) {
    }
    // errno is read right after the loop so that nothing later can overwrite it before it is
    // reported.
    const int wait_error = errno;
    std::lock_guard lock(state_->mutex);
    // Another thread may have reaped the child meanwhile.
    if (state_->exit_code) return *state_->exit_code;
    if (waited != 0) return fail(system_text(wait_error));
    // This waitid reaps the zombie seen above and fills info with its status. It does not block,
    // because the child has already ended.
    while (::waitid(P_PID, id, &info, WEXITED) != 0) {
        if (errno != EINTR) return fail(system_text(errno));
    }
    state_->exit_code = exit_code_of(info);
    return *state_->exit_code;
}

Result<void> Process::kill() {
    // The check and the signal run under the same lock that reaping takes, so a pid whose exit
    // code is set is never signalled.
    std::lock_guard lock(state_->mutex);
    if (state_->exit_code) return success();
    if (::kill(state_->pid, SIGKILL) != 0) return fail(system_text(errno));
    return success();
}

Result<Process> spawn(const Command& command) {
    // Validation and the environment come first, since PATH lookup reads the child's environment.
    // Any failure before posix_spawn just drops the State and the pipes made so far.
    KELO_TRY(check_command(command));
    std::vector<std::string> environment = child_environment(command);
    auto program = resolve_program(command, environment);
    if (!program) return fail(program.error());

    auto state = std::make_unique<Process::State>();
    SpawnActions actions;
    std::vector<UniqueFd> child_ends;  // closed in the launcher once the child has them
    KELO_TRY(add_stream(actions, command.stdin_mode, 0, state->stdin_end, child_ends));
    KELO_TRY(add_stream(actions, command.stdout_mode, 1, state->stdout_end, child_ends));
    KELO_TRY(add_stream(actions, command.stderr_mode, 2, state->stderr_end, child_ends));
    if (command.working_dir) {
        // The child changes folder before exec, and a failure to enter the folder comes back as
        // posix_spawn's result.
        const int rc = posix_spawn_file_actions_addchdir_np(&actions.actions, command.working_dir->c_str());
        if (rc != 0) return fail(system_text(rc));
    }
    // Descriptors that other libraries opened without close-on-exec stay out of the child too.
    if (const int rc = posix_spawn_file_actions_addclosefrom_np(&actions.actions, 3); rc != 0)
        return fail(system_text(rc));

    SpawnAttributes attributes;
    sigset_t none;
    sigset_t all;
    // Without these attributes the child would inherit the launcher's signal mask and its ignored
    // signals across exec.
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes.attributes, &none);
    posix_spawnattr_setsigdefault(&attributes.attributes, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (command.new_session) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attributes.attributes, flags);

    // posix_spawn takes char* const[] but does not write through them.
    std::vector<char*> argv{const_cast<char*>(command.program.c_str())};
    // argv[0] is the program as given, not the resolved path, so after a PATH lookup the child
    // sees the bare name.
    for (const auto& a : command.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // envp points into environment, which lives until spawn returns, past the posix_spawn call.
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int rc =
        ::posix_spawn(&pid, program->c_str(), &actions.actions, &attributes.attributes, argv.data(), envp.data());
    // Exec and chdir failures in the child arrive here as rc, so no Process is made for a child
    // that never ran its program.
    if (rc != 0) return fail(system_text(rc));
    state->pid = pid;
    // On return, child_ends is destroyed, closing the launcher's copies of the child's pipe ends.
    // After that the child alone holds them, so the launcher can see end of file once the child
    // closes its output.
    return Process(std::move(state));
}

}  // namespace kelo::platform
