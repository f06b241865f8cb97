// A game version identifier read as three numbers, for the rules that depend on the
// game's age (legacy Forge, the Java it needs, logging configuration, arguments).
#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

namespace kelo::install {

struct McVersion {
    std::uint32_t major = 1;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;

    auto operator<=>(const McVersion&) const = default;
};

// Reads from the first "1." on ("fabric-loader-0.16.10-1.21.1" is 1.21.1); an identifier
// that starts with digits and a "." but not with "1." ("26.1.1") is read from its start.
// Never fails: what cannot be read takes the defaults 1, 0, 0.
McVersion parse_mc_version(std::string_view id);

}  // namespace kelo::install
