/*
 * Carries each job's final result from the engine's thread to the phase's callers. `settle` runs
 * the per-job callback, records the result under the mutex and wakes waiters; `wait` and
 * `wait_all` block on the same condition variable; `cancel` only raises an atomic flag and nudges
 * the engine, which ends the open jobs on its own thread.
 */
#include "net/download_phase.h"

#include <exception>

#include "net/download_phase_state.h"

namespace kelo::net {
namespace detail {

void PhaseState::settle(std::size_t index, Result<void> result) {
    // The callback runs only for jobs that succeeded so far; an exception it throws becomes the
    // job's failure.
    if (result && on_done) {
        try {
            result = on_done(index);
        } catch (const std::exception& e) {
            result = fail(e.what());
        }
    }
    ++ended;
    // Detected through `ended`, which only the engine's thread touches, so no lock is needed.
    if (complete()) on_done = nullptr;  // lets go of what the callback captured
    // Waiters wake only when what they wait for may have come: the last result, or a failure.
    bool wake = false;
    {
        std::lock_guard lock(mutex);
        // If job 5 fails and then job 2, `first_failed` ends at 2.
        if (!result && index < first_failed) first_failed = index;
        // `open == 1` means this is the last result, before the decrement below.
        wake = !result || open == 1;
        results[index] = std::move(result);
        --open;
    }
    if (wake) changed.notify_all();
}

}  // namespace detail

DownloadPhase::DownloadPhase(std::shared_ptr<detail::PhaseState> state) : state_(std::move(state)) {}

Result<void> DownloadPhase::wait() const {
    detail::PhaseState& state = *state_;
    std::unique_lock lock(state.mutex);
    state.changed.wait(lock, [&] { return state.first_failed != state.kNoFailure || state.open == 0; });
    // The stored failure is copied out; the phase keeps its own.
    if (state.first_failed != state.kNoFailure) return *state.results[state.first_failed];
    return success();
}

std::vector<Result<void>> DownloadPhase::wait_all() const {
    detail::PhaseState& state = *state_;
    std::unique_lock lock(state.mutex);
    state.changed.wait(lock, [&] { return state.open == 0; });
    std::vector<Result<void>> out;
    out.reserve(state.results.size());
    for (const auto& result : state.results) out.push_back(*result);
    return out;
}

void DownloadPhase::cancel() const {
    state_->cancelled = true;
    // `wake_engine` may be unset, and then the flag is simply read on the engine's next pass.
    if (state_->wake_engine) state_->wake_engine();
}

std::size_t DownloadPhase::size() const { return state_->results.size(); }

}  // namespace kelo::net
