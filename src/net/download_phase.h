// A running set of download jobs, shared between its caller and the engine's thread: the
// caller may wait, cancel or just let go, and the jobs left run to their end safely.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "base/result.h"

namespace kelo::net {

namespace detail {
struct PhaseState;
}

class DownloadPhase {
public:
    explicit DownloadPhase(std::shared_ptr<detail::PhaseState> state);

    // Answers a failure as soon as any job has failed (of those failed by then, the first in
    // job order) without waiting for the others, which go on unobserved. Success when all
    // succeeded.
    Result<void> wait() const;

    // Waits for every job; the results in job order.
    std::vector<Result<void>> wait_all() const;

    // Ends every unfinished job with a failure; their temporary files are removed.
    void cancel() const;

    std::size_t size() const;

private:
    std::shared_ptr<detail::PhaseState> state_;
};

}  // namespace kelo::net
