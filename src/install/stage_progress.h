// One stage message of the install steps, posted on a launch's progress channel.
#pragma once

#include <cstdint>
#include <string>

namespace kelo::install {

struct StageProgress {
    std::string stage;
    std::string detail;
    std::uint64_t total = 0;
    std::uint64_t current = 0;

    bool operator==(const StageProgress&) const = default;
};

}  // namespace kelo::install
