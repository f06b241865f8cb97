#include "net/download_phase.h"

#include <algorithm>
#include <exception>

#include "net/download_phase_state.h"

namespace kelo::net {
namespace detail {

void PhaseState::settle(std::size_t index, Result<void> result) {
    if (result && on_done) {
        try {
            result = on_done(index);
        } catch (const std::exception& e) {
            result = fail(e.what());
        }
    }
    ++ended;
    if (complete()) on_done = nullptr;  // lets go of what the callback captured
    {
        std::lock_guard lock(mutex);
        results[index] = std::move(result);
    }
    changed.notify_all();
}

}  // namespace detail

DownloadPhase::DownloadPhase(std::shared_ptr<detail::PhaseState> state) : state_(std::move(state)) {}

Result<void> DownloadPhase::wait() const {
    std::unique_lock lock(state_->mutex);
    const auto& results = state_->results;
    const auto failed = [&] {
        return std::find_if(results.begin(), results.end(), [](const auto& r) { return r && !*r; });
    };
    state_->changed.wait(lock, [&] {
        return failed() != results.end() ||
               std::all_of(results.begin(), results.end(), [](const auto& r) { return r.has_value(); });
    });
    if (auto first = failed(); first != results.end()) return **first;
    return success();
}

std::vector<Result<void>> DownloadPhase::wait_all() const {
    std::unique_lock lock(state_->mutex);
    std::vector<Result<void>> out;
    out.reserve(state_->results.size());
    for (const auto& result : state_->results) {
        state_->changed.wait(lock, [&] { return result.has_value(); });
        out.push_back(*result);
    }
    return out;
}

void DownloadPhase::cancel() const {
    state_->cancelled = true;
    if (state_->wake_engine) state_->wake_engine();
}

std::size_t DownloadPhase::size() const { return state_->results.size(); }

}  // namespace kelo::net
