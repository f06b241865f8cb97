/*
 * Installs SIG_IGN as the SIGPIPE action with sigaction, blocking no extra signals meanwhile.
 */
#include "platform/broken_pipe.h"

#include <signal.h>

namespace kelo::platform {

void ignore_broken_pipe_signal() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace kelo::platform
