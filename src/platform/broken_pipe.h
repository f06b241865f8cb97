// A write to a pipe whose reader is gone (a game that closed its input, a browser that
// dropped its event stream) must fail with EPIPE, not end the launcher.
#pragma once

namespace kelo::platform {

// Sets SIGPIPE to be ignored in this process; children still start with it at its default.
void ignore_broken_pipe_signal();

}  // namespace kelo::platform
