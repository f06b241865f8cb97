// The play-time record `playtime.json` in the data folder: seconds played in total and per
// version, and when each version was last played.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "base/json_fwd.h"

namespace kelo::launch {

struct PlaytimeStore {
    std::uint64_t totalSeconds = 0;
    std::map<std::string, std::uint64_t> versions;
    std::map<std::string, std::uint64_t> lastPlayed;  // seconds since 1970

    bool operator==(const PlaytimeStore&) const = default;
};

std::filesystem::path playtime_path(const std::filesystem::path& data_dir);

// About a hundred bytes a version, so a thousand versions come to some tens of KiB; a larger
// file is not read, and counts as one that does not read.
inline constexpr std::uint64_t kPlaytimeLimit = std::uint64_t{4} << 20;

// An empty store when the file is missing, unreadable or not exactly a store (every key
// once, whole non-negative numbers).
PlaytimeStore load_playtime(const std::filesystem::path& data_dir);

// Adds a session (saturating) and stamps the version with `now_unix_seconds`.
void record_session(PlaytimeStore& store, std::string_view version_id, std::uint64_t seconds,
                    std::uint64_t now_unix_seconds);

// Writes through a sibling temporary file. A file there that does not read as a store is
// first moved aside (see base/unreadable_file.h), and left unreplaced when it cannot be.
// Failures are dropped.
void save_playtime(const std::filesystem::path& data_dir, const PlaytimeStore& store);

// "1h 1m", "59m", "0s".
std::string format_playtime(std::uint64_t seconds);

// {totalSeconds, formattedTotal, versions, formattedVersions} of the stored record.
Json get_playtime_summary(const std::filesystem::path& data_dir);

// Seconds since 1970 by the system clock, 0 before 1970.
std::uint64_t unix_now_seconds();

}  // namespace kelo::launch
