// Close-on-exec pipes of owned descriptors.
#pragma once

#include "base/result.h"
#include "base/unique_fd.h"

namespace kelo::platform {

using ::kelo::UniqueFd;

// A pipe whose both ends are close-on-exec.
struct PipeEnds {
    UniqueFd read;
    UniqueFd write;
};

Result<PipeEnds> make_pipe();

}  // namespace kelo::platform
