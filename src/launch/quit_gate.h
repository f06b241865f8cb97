// What a quit does to launches: no game starts after it, and a running game's play time is
// recorded up to it (the game goes on in its own session; its monitor is not waited for). A
// quit that the process outlives (a restart that could not exec) is taken back: games start
// again and a running game's later seconds are recorded at its end.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/clock.h"

namespace kelo::launch {

inline constexpr std::string_view kQuitting = "El launcher se está cerrando";

// One game's play time, each second recorded once: by a quit up to then, by its monitor at the
// game's exit.
class PlayRecord {
public:
    PlayRecord(std::filesystem::path data_dir, std::string version_id, const runtime::Clock& clock)
        : data_dir_(std::move(data_dir)),
          version_id_(std::move(version_id)),
          clock_(clock),
          started_at_(clock.now()) {}

    runtime::Instant started_at() const { return started_at_; }
    // The seconds played until now.
    std::chrono::seconds played() const;
    // Adds to playtime.json the part of `played` that is not recorded yet (if any).
    void record(std::chrono::seconds played);

private:
    const std::filesystem::path data_dir_;
    const std::string version_id_;
    const runtime::Clock& clock_;
    const runtime::Instant started_at_;
    std::mutex mutex_;
    std::chrono::seconds recorded_{0};
};

class QuitGate {
public:
    // Held while a game starts, so that a quit waits for the start to be tracked; empty
    // (not owning) once the program quits.
    std::unique_lock<std::mutex> admit();
    // The caller holds the lock from `admit`.
    void track(std::shared_ptr<PlayRecord> record);
    // Refuses every later start and records each tracked game up to now.
    void quit();
    // Takes starts again after a quit.
    void reopen();

private:
    std::mutex mutex_;
    bool quitting_ = false;
    std::vector<std::weak_ptr<PlayRecord>> games_;
};

}  // namespace kelo::launch
