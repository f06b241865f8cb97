/*
 * Reads, updates and writes the play-time record. Reads go through read_text, which has a size
 * limit, and a strict JSON record, and any failure gives an empty store. Changes go through
 * PlaytimeFile: its LockedStore loads, applies the update and saves under the lock file, and a
 * file that does not read is moved aside first. The save renders through playtime_file_text, which
 * drops the oldest per-version entries until the text fits kPlaytimeLimit. get_playtime_summary
 * adds formatted text for the page.
 */
#include "launch/playtime.h"

#include <algorithm>
#include <limits>
#include <system_error>
#include <vector>

#include "base/atomic_file.h"
#include "base/json.h"
#include "base/json_reader.h"
#include "base/json_record.h"
#include "base/json_writer.h"
#include "base/locked_store.h"
#include "base/unreadable_file.h"
#include "base/whole_file.h"
#include "core/data_layout.h"
#include "runtime/unix_clock.h"

namespace kelo::launch {

// All three keys are required, so a file missing any of them does not read and counts as an empty
// store.
void describe_json(JsonRecord<PlaytimeStore>& record) {
    record.name("PlaytimeStore")
        .required("totalSeconds", &PlaytimeStore::totalSeconds)
        .required("versions", &PlaytimeStore::versions)
        .required("lastPlayed", &PlaytimeStore::lastPlayed);
}

namespace {

namespace fs = std::filesystem;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    // For example, adding 10 to max - 5 gives max instead of wrapping around.
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Only a plain file is read: a pipe or device there would block or never end.
Result<std::string> read_text(const fs::path& path) {
    std::error_code error;
    // The error_code form makes a missing or unreachable path a failure here rather than an
    // exception.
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
    // operator[] starts a version not yet seen at 0.
    auto& played = store.versions[std::string(version_id)];
    played = saturating_add(played, seconds);
    store.lastPlayed[std::string(version_id)] = now_unix_seconds;
}

std::optional<std::string> playtime_file_text(const PlaytimeStore& store, std::string_view kept) {
    std::string text = write_json_pretty(to_json(store));
    // The usual case: the text fits and is returned as rendered.
    if (text.size() <= kPlaytimeLimit) return text;
    PlaytimeStore trimmed = store;
    // Each version's lines, as the pretty writer sets them: indent, key, ": ", number, ",\n".
    const auto line_bytes = [](const std::string& id, std::uint64_t value) {
        // For example, id "1.20" with value 3600 counts 4 + 6 + 2 + 4 + 2 = 18 bytes. The outer
        // loop renders again and repeats if the estimate fell short.
        return 4 + write_json_compact(Json(id)).size() + 2 + std::to_string(value).size() + 2;
    };
    while (text.size() > kPlaytimeLimit) {
        struct Candidate {
            std::uint64_t last_played;
            const std::string* id;
        };
        std::vector<Candidate> candidates;
        for (const auto& [id, seconds] : trimmed.versions) {
            const auto last = trimmed.lastPlayed.find(id);
            // A version never stamped gets 0, so it sorts first and is dropped before any stamped
            // one.
            candidates.push_back({last == trimmed.lastPlayed.end() ? 0 : last->second, &id});
        }
        for (const auto& [id, last] : trimmed.lastPlayed)
            if (!trimmed.versions.contains(id)) candidates.push_back({last, &id});
        std::erase_if(candidates, [&](const Candidate& c) { return *c.id == kept; });
        // Only the kept version is left and the text still does not fit.
        if (candidates.empty()) return std::nullopt;
        // stable_sort keeps the maps' id order among equal stamps, so drops are repeatable.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.last_played < b.last_played; });
        std::vector<std::string> dropped;
        std::size_t freed = 0;
        const std::size_t over = text.size() - kPlaytimeLimit;
        // Drops the oldest until the estimated freed bytes cover the excess; at least one id goes
        // each pass, since over is above 0 and freed starts at 0.
        for (const Candidate& c : candidates) {
            if (freed >= over) break;
            if (const auto found = trimmed.versions.find(*c.id); found != trimmed.versions.end())
                freed += line_bytes(*c.id, found->second);
            if (const auto found = trimmed.lastPlayed.find(*c.id); found != trimmed.lastPlayed.end())
                freed += line_bytes(*c.id, found->second);
            dropped.push_back(*c.id);
        }
        // Erased only after the scan, because the candidates point at the maps' own keys.
        for (const std::string& id : dropped) {
            trimmed.versions.erase(id);
            trimmed.lastPlayed.erase(id);
        }
        // totalSeconds is left as it was, so dropped versions' seconds stay in the total.
        text = write_json_pretty(to_json(trimmed));
    }
    return text;
}

namespace {

// The record under its lock: a file that does not read is moved aside first, and a change of
// one that cannot be moved aside fails, so that it is never replaced.
class PlaytimeFile {
public:
    PlaytimeFile(const fs::path& data_dir, std::string kept)
        : path_(playtime_path(data_dir)),
          kept_(std::move(kept)),
          store_([this] { return load(); }, [this](const PlaytimeStore& store) { return save(store); },
                 core::DataLayout(data_dir).playtime_lock()) {
        std::error_code ignored;
        // Creates the folder for the lock file and the writes; a failure here shows up in the
        // store's own steps.
        fs::create_directories(data_dir, ignored);
    }

    LockedStore<PlaytimeStore>& store() { return store_; }

private:
    Result<PlaytimeStore> load() const {
        std::error_code error;
        // symlink_status makes a dangling link count as present, so it is moved aside like any
        // file that does not read; a missing file is just an empty record.
        if (!fs::exists(fs::symlink_status(path_, error))) return PlaytimeStore{};
        const auto text = read_text(path_);
        if (text)
            if (auto store = read_json<PlaytimeStore>(*text)) return std::move(*store);
        // If the file cannot be moved aside, load fails and the update does not save over it.
        KELO_TRY(move_aside(path_, runtime::system_unix_clock()()));
        return PlaytimeStore{};
    }

    Result<void> save(const PlaytimeStore& store) const {
        const auto text = playtime_file_text(store, kept_);
        // Fails rather than write a file that load would refuse.
        if (!text) return fail("playtime.json would pass its limit");
        return write_file_atomically(path_, *text);
    }

    fs::path path_;
    std::string kept_;
    LockedStore<PlaytimeStore> store_;
};

}  // namespace

void add_playtime_session(const fs::path& data_dir, std::string_view version_id, std::uint64_t seconds,
                          std::uint64_t now_unix_seconds) {
    PlaytimeFile file(data_dir, std::string(version_id));
    (void)file.store().update([&](PlaytimeStore& store) -> Result<bool> {
        record_session(store, version_id, seconds, now_unix_seconds);
        return true;
    });
}

void save_playtime(const fs::path& data_dir, const PlaytimeStore& store) {
    PlaytimeFile file(data_dir, {});
    (void)file.store().update([&](PlaytimeStore& stored) -> Result<bool> {
        stored = store;
        return true;
    });
}

std::string format_playtime(std::uint64_t seconds) {
    // For example, 3661 gives "1h 1m" and 125 gives "2m"; leftover seconds are dropped.
    if (seconds >= 3600) return std::to_string(seconds / 3600) + "h " + std::to_string(seconds % 3600 / 60) + "m";
    if (seconds >= 60) return std::to_string(seconds / 60) + "m";
    return std::to_string(seconds) + "s";
}

Json get_playtime_summary(const fs::path& data_dir) {
    const PlaytimeStore store = load_playtime(data_dir);
    Json formatted = Json::object();
    auto& members = formatted.get_ref<Json::object_t&>();
    members.reserve(store.versions.size());
    // The ids are unique already: appended, not looked up in the ordered object.
    for (const auto& [id, seconds] : store.versions)
        members.Json::object_t::Container::emplace_back(id, format_playtime(seconds));
    Json summary = Json::object();
    summary["totalSeconds"] = store.totalSeconds;
    summary["formattedTotal"] = format_playtime(store.totalSeconds);
    // The raw counts sit beside their formatted text.
    summary["versions"] = to_json(store.versions);
    summary["formattedVersions"] = std::move(formatted);
    return summary;
}

std::uint64_t unix_now_seconds() { return static_cast<std::uint64_t>(runtime::system_unix_clock()()); }

}  // namespace kelo::launch
