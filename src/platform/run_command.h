// Short-lived children run to their end: probes whose output is read whole (such as
// `java -version`) and the user's hook commands.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/process.h"

namespace kelo::platform {

struct CapturedOutput {
    int exit_code = 0;  // as Process::wait reports it
    std::string standard_output;
    std::string standard_error;
};

// Reads the child's stdout and stderr pipes (those it has) together until both close, so a
// child that fills one while the other is read never blocks, then waits for it.
Result<CapturedOutput> read_output_and_wait(Process& process);

// Runs the command with stdin from /dev/null and stdout and stderr captured.
Result<CapturedOutput> run_and_capture(Command command);

// Runs `sh -c <text>` in `folder` with the launcher's own standard streams and waits for
// it; the result is its exit code. Fails only when the shell cannot be started or waited for.
Result<int> run_shell_command(std::string_view text, const std::filesystem::path& folder);

}  // namespace kelo::platform
