// The stage messages of the install steps, posted on a launch's progress channel and relayed
// by the launch as its progress events.
#pragma once

#include <cstdint>
#include <string>

namespace kelo::install {

struct Launcher;

struct StageProgress {
    std::string stage;
    std::string detail;
    std::uint64_t total = 0;
    std::uint64_t current = 0;

    bool operator==(const StageProgress&) const = default;
};

// Replaces the stage (detail empty, `count` as total, current 0) and posts a copy; a send
// that finds no receiver is ignored.
void set_progress_stage(Launcher& launcher, std::string stage, std::uint64_t count);

}  // namespace kelo::install
