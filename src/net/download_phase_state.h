// What a phase's caller and the engine's thread share. Only the engine's thread touches the
// jobs, the callback and the counters; the results, the count of those still open and the
// first failure are guarded by the mutex.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "net/download_job.h"
#include "net/leftover_files.h"

namespace kelo::net::detail {

struct PhaseState {
    std::vector<DownloadJob> jobs;
    JobDone on_done;
    std::function<void()> wake_engine;

    std::atomic<bool> cancelled{false};
    LeftoverFiles leftovers;  // the store thread's, for the phase's stores

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<Result<void>>> results;
    std::size_t open = 0;                   // results not yet in
    std::size_t first_failed = kNoFailure;  // of the failures in, the first in job order
    static constexpr std::size_t kNoFailure = static_cast<std::size_t>(-1);

    std::size_t next_job = 0;
    std::size_t in_flight = 0;
    std::size_t ended = 0;
    bool cancel_taken = false;  // its open jobs were ended

    // Called on the engine's thread: records one job's final result.
    void settle(std::size_t index, Result<void> result);
    bool complete() const { return ended == jobs.size(); }
};

}  // namespace kelo::net::detail
