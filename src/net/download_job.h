// One file of a download phase.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "base/result.h"

namespace kelo::net {

struct DownloadJob {
    std::string url;             // every "\" is requested as "/"
    std::filesystem::path path;  // the target; its folder must exist
    std::string sha1;            // checked only when 40 characters long, case not folded
    unsigned retries = 0;        // further complete attempts after a hash mismatch
};

// Runs on the engine's thread once a job's file is in place, in the order the jobs end;
// a failure it answers becomes the job's result. Transfers wait while it runs (it must not
// wait for a phase), and it may run after the caller has returned, so it owns what it captures.
using JobDone = std::function<Result<void>(std::size_t index)>;

}  // namespace kelo::net
