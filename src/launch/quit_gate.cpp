/*
 * Records play time for running games and holds launches back while the app quits. QuitGate keeps
 * weak references to each game's PlayRecord. quit sets the quitting flag and records each live
 * game's time so far.
 */
#include "launch/quit_gate.h"

#include <algorithm>

#include "launch/playtime.h"

namespace kelo::launch {

std::chrono::seconds PlayRecord::played() const {
    return std::chrono::duration_cast<std::chrono::seconds>(clock_.now() - started_at_);
}

void PlayRecord::record(std::chrono::seconds played) {
    std::lock_guard lock(mutex_);
    // Only time beyond what was already recorded is added; for example, 90 s after 60 s recorded
    // adds 30 s.
    if (played <= recorded_) return;
    const auto seconds = static_cast<std::uint64_t>((played - recorded_).count());
    recorded_ = played;
    add_playtime_session(data_dir_, version_id_, seconds, unix_now_seconds());
}

std::unique_lock<std::mutex> QuitGate::admit() {
    std::unique_lock lock(mutex_);
    // The returned lock owns the mutex only when the app is not quitting.
    if (quitting_) lock.unlock();
    return lock;
}

void QuitGate::track(std::shared_ptr<PlayRecord> record) {
    std::erase_if(games_, [](const std::weak_ptr<PlayRecord>& game) { return game.expired(); });
    games_.push_back(std::move(record));
}

void QuitGate::quit() {
    std::vector<std::shared_ptr<PlayRecord>> running;
    {
        std::lock_guard lock(mutex_);
        quitting_ = true;
        for (auto& game : games_)
            if (auto record = game.lock()) running.push_back(std::move(record));
    }
    // Recorded outside the gate's mutex; each record takes its own.
    for (auto& record : running) record->record(record->played());
}

void QuitGate::reopen() {
    std::lock_guard lock(mutex_);
    quitting_ = false;
}

}  // namespace kelo::launch
