// How loader versions are compared and picked out of the loader services' documents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"

namespace kelo::install {

// Every maximal run of ASCII digits, as a number; runs beyond 64 bits are left out.
// "0.26.4-beta.5" gives 0, 26, 4, 5.
std::vector<std::uint64_t> version_numbers(std::string_view version);

// By the numbers only; a key that is a prefix of the other is the lower.
int compare_versions(std::string_view a, std::string_view b);

// Among equal versions the last one wins; none for an empty list.
std::optional<std::string> highest_version(const std::vector<std::string>& versions);

// A loader list element's loader.version, unless it holds "beta" or "rc".
std::optional<std::string> loader_release_version(const Json& element);

// A game list element's version when its stable is true.
std::optional<std::string> stable_game_versions(const Json& element);

// The game version of a "<game>-latest" promotions key.
std::optional<std::string> latest_promo_version(std::string_view key);

// The game version a NeoForge version is built for: "1.20.1-47.1.106" and 47.x give 1.20.1,
// 20.4.237 gives 1.20.4, 21.0.167 gives 1.21, 26.1.0.5 gives 26.1; below 20 none.
std::optional<std::string> neoforge_minecraft_version(std::string_view version);

}  // namespace kelo::install
