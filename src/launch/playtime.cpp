#include "launch/playtime.h"

#include <limits>
#include <system_error>

#include "base/atomic_file.h"
#include "base/json.h"
#include "base/json_reader.h"
#include "base/json_record.h"
#include "base/json_writer.h"
#include "base/unreadable_file.h"
#include "base/whole_file.h"
#include "core/data_layout.h"
#include "runtime/unix_clock.h"

namespace kelo::launch {

void describe_json(JsonRecord<PlaytimeStore>& record) {
    record.name("PlaytimeStore")
        .required("totalSeconds", &PlaytimeStore::totalSeconds)
        .required("versions", &PlaytimeStore::versions)
        .required("lastPlayed", &PlaytimeStore::lastPlayed);
}

namespace {

namespace fs = std::filesystem;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Only a plain file is read: a pipe or device there would block or never end.
Result<std::string> read_text(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return fail("not a file");
    return read_whole_file(path, {.size_limit = kPlaytimeLimit});
}

}  // namespace

fs::path playtime_path(const fs::path& data_dir) { return core::DataLayout(data_dir).playtime(); }

PlaytimeStore load_playtime(const fs::path& data_dir) {
    const auto text = read_text(playtime_path(data_dir));
    if (!text) return {};
    auto store = read_json<PlaytimeStore>(*text);
    return store ? std::move(*store) : PlaytimeStore{};
}

void record_session(PlaytimeStore& store, std::string_view version_id, std::uint64_t seconds,
                    std::uint64_t now_unix_seconds) {
    store.totalSeconds = saturating_add(store.totalSeconds, seconds);
    auto& played = store.versions[std::string(version_id)];
    played = saturating_add(played, seconds);
    store.lastPlayed[std::string(version_id)] = now_unix_seconds;
}

void save_playtime(const fs::path& data_dir, const PlaytimeStore& store) {
    const fs::path path = playtime_path(data_dir);
    std::error_code error;
    fs::create_directories(data_dir, error);
    if (fs::exists(path, error)) {
        const auto text = read_text(path);
        // A file that could not be kept aside is never replaced.
        if ((!text || !read_json<PlaytimeStore>(*text)) && !move_aside(path, runtime::system_unix_clock()())) return;
    }
    (void)write_file_atomically(path, write_json_pretty(to_json(store)));
}

std::string format_playtime(std::uint64_t seconds) {
    if (seconds >= 3600) return std::to_string(seconds / 3600) + "h " + std::to_string(seconds % 3600 / 60) + "m";
    if (seconds >= 60) return std::to_string(seconds / 60) + "m";
    return std::to_string(seconds) + "s";
}

Json get_playtime_summary(const fs::path& data_dir) {
    const PlaytimeStore store = load_playtime(data_dir);
    Json formatted = Json::object();
    for (const auto& [id, seconds] : store.versions) formatted[id] = format_playtime(seconds);
    Json summary = Json::object();
    summary["totalSeconds"] = store.totalSeconds;
    summary["formattedTotal"] = format_playtime(store.totalSeconds);
    summary["versions"] = to_json(store.versions);
    summary["formattedVersions"] = std::move(formatted);
    return summary;
}

std::uint64_t unix_now_seconds() { return static_cast<std::uint64_t>(runtime::system_unix_clock()()); }

}  // namespace kelo::launch
