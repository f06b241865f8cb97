// The play-time record `playtime.json` in the data folder: seconds played in total and per
// version, and when each version was last played.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "base/json_record.h"

namespace kelo::launch {

struct PlaytimeStore {
    std::uint64_t totalSeconds = 0;
    std::map<std::string, std::uint64_t> versions;
    std::map<std::string, std::uint64_t> lastPlayed;  // seconds since 1970

    bool operator==(const PlaytimeStore&) const = default;
};

void describe_json(JsonRecord<PlaytimeStore>& record);

std::filesystem::path playtime_path(const std::filesystem::path& data_dir);

// About a hundred bytes a version, so a thousand versions come to some tens of KiB; a larger
// file is not read, and counts as one that does not read. No write passes it.
inline constexpr std::uint64_t kPlaytimeLimit = std::uint64_t{4} << 20;

// An empty store when the file is missing, unreadable or not exactly a store (every key
// once, whole non-negative numbers). Read without the lock: writes replace the file whole.
PlaytimeStore load_playtime(const std::filesystem::path& data_dir);

// Adds a session (saturating) and stamps the version with `now_unix_seconds`.
void record_session(PlaytimeStore& store, std::string_view version_id, std::uint64_t seconds,
                    std::uint64_t now_unix_seconds);

// The file's text, never longer than kPlaytimeLimit: a store that would pass it gives up the
// per-version entries (seconds and last session) of the versions played longest ago, a version
// never stamped first, until it fits; their seconds stay in `totalSeconds`, and `kept` (the
// version just played) is never given up. None when even that does not fit.
std::optional<std::string> playtime_file_text(const PlaytimeStore& store, std::string_view kept = {});

// Adds one session to playtime.json as one step under the lock file beside it
// (`core::DataLayout::playtime_lock`), so that two launchers on one folder lose none of each
// other's seconds. A file there that does not read as a store is first moved aside (see
// base/unreadable_file.h), and left unreplaced when it cannot be. Failures are dropped.
void add_playtime_session(const std::filesystem::path& data_dir, std::string_view version_id, std::uint64_t seconds,
                          std::uint64_t now_unix_seconds);

// Replaces the record with `store`, under the same lock and with the same keeping aside.
// Failures are dropped.
void save_playtime(const std::filesystem::path& data_dir, const PlaytimeStore& store);

// "1h 1m", "59m", "0s".
std::string format_playtime(std::uint64_t seconds);

// {totalSeconds, formattedTotal, versions, formattedVersions} of the stored record.
Json get_playtime_summary(const std::filesystem::path& data_dir);

// Seconds since 1970 by the system clock, 0 before 1970.
std::uint64_t unix_now_seconds();

}  // namespace kelo::launch
