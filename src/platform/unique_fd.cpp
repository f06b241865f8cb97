/*
 * Creates a pipe whose two ends are both close-on-exec, so children started later do not inherit
 * them.
 */
#include "platform/unique_fd.h"

#include <fcntl.h>

#include <cerrno>
#include <system_error>

namespace kelo::platform {

Result<PipeEnds> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return fail(std::system_category().message(errno));
    return PipeEnds{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

}  // namespace kelo::platform
