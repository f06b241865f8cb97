/*
 * Runs commands to completion. run_and_capture spawns with stdin from /dev/null and both output
 * streams piped, and read_output_and_wait polls the two pipes until both reach end of file before
 * it reaps the child. run_shell_command hands text to /bin/sh -c in the given folder, with the
 * launcher's own streams.
 */
#include "platform/run_command.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kelo::platform {
namespace {

// Moves what one readable pipe holds into `text`; closes the pipe at its end.
void drain(UniqueFd& fd, std::string& text) {
    char chunk[65536];
    for (;;) {
        // One read per wakeup lets the other pipe be polled again in between, so neither pipe
        // fills up and stalls the child.
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n > 0) {
            text.append(chunk, static_cast<std::size_t>(n));
            return;
        }
        if (n < 0 && errno == EINTR) continue;
        // End of file or a read error closes the descriptor. The closed descriptor then shows as
        // -1 in the next poll set and ends the loop once both are closed.
        fd.reset();
        return;
    }
}

}  // namespace

Result<CapturedOutput> read_output_and_wait(Process& process) {
    CapturedOutput output;
    UniqueFd out = process.take_stdout();
    UniqueFd err = process.take_stderr();
    while (out || err) {
        pollfd fds[2] = {{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}};  // -1 is skipped
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return fail(std::system_category().message(errno));
        }
        if (fds[0].revents) drain(out, output.standard_output);
        if (fds[1].revents) drain(err, output.standard_error);
    }
    // Waiting comes only after both pipes have closed, because a child blocked on a full pipe
    // would otherwise never end.
    auto code = process.wait();
    if (!code) return fail(code.error());
    output.exit_code = *code;
    return output;
}

Result<CapturedOutput> run_and_capture(Command command) {
    command.stdin_mode = Stdio::null;
    command.stdout_mode = Stdio::pipe;
    command.stderr_mode = Stdio::pipe;
    auto process = spawn(command);
    if (!process) return fail(process.error());
    return read_output_and_wait(*process);
}

Result<int> run_shell_command(std::string_view text, const std::filesystem::path& folder) {
    Command command;
    command.program = "/bin/sh";
    command.args = {"-c", std::string(text)};
    command.working_dir = folder;
    auto process = spawn(command);
    if (!process) return fail(process.error());
    return process->wait();
}

}  // namespace kelo::platform
