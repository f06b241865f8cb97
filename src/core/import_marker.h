// The marker of an instance folder that a modpack is still being installed into, from the
// reservation of its id to the installation's last step: such an instance is not listed, and
// one a killed run left is removed at the next start (instances/modpacks/modpack_id.h).
// Only the launcher's own marker counts: a regular file at the instance's root (not a link,
// not a folder) holding the line the reservation wrote: its id, a random tag and, where the
// system tells it, the writing process (`platform::ProcessIdentity`), so that where no lock
// can be had a run that is gone is still known for one. No command writes a file of that name.
// Another machine's processes cannot be looked at (a data folder on a network share), so the
// running import also refreshes its marker's modification time (`ImportMarkerBeat`), and a
// marker no process of this boot wrote counts as a killed run's only once that has stopped.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/result.h"
#include "core/data_layout.h"
#include "platform/process_identity.h"

namespace kelo::core {

inline std::filesystem::path import_marker(const InstanceLayout& instance) {
    return instance.root() / ".kelo-importing";
}

// A reservation's instance made whole before it is renamed into place: a folder among the
// instances named as a temporary sibling (`<name>.<16 hex digits>.tmp`) that holds nothing but
// its marker, if that. Never an instance.
bool is_staged_instance(const std::filesystem::path& folder);

// The line a reservation of `id` writes into the marker: a new random tag, then this
// process when it can be named.
std::string import_marker_text(std::string_view id);

// A running import refreshes its marker at every beat; one left alone for the stale time is
// no running import's, with room for missed beats and for clocks of two machines that differ.
inline constexpr std::chrono::seconds kImportMarkerBeat{30};
inline constexpr std::chrono::minutes kImportMarkerStale{10};

struct ImportMarker {
    std::optional<platform::ProcessIdentity> writer;  // absent in a marker that names none
    std::chrono::system_clock::time_point refreshed;  // the file's modification time
};

// What the open file `fd` says when it is a marker a reservation of `id` wrote.
std::optional<ImportMarker> read_import_marker(int fd, std::string_view id);
inline bool is_import_marker(int fd, std::string_view id) { return read_import_marker(fd, id).has_value(); }

// True when the instance `id` holds a marker a reservation wrote.
bool has_import_marker(const InstanceLayout& instance, std::string_view id);

// True when the marker's writer has ended for sure. A process of this boot is looked at: gone
// when its pid now names none or a later process, live when it cannot be looked at. Another
// boot's process (another machine's, or this one's before a restart) and a marker that names
// no writer (as earlier builds wrote it) are gone once the marker has not been refreshed for
// kImportMarkerStale; a time ahead of `now` is a fresh one.
bool import_writer_gone(const ImportMarker& marker,
                        std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Refreshes the modification time of the open marker `fd` every `period` until it goes, on a
// thread of its own. `fd` must stay open until then.
class ImportMarkerBeat {
public:
    ImportMarkerBeat() = default;
    ImportMarkerBeat(int fd, std::chrono::milliseconds period);
    // Stops the refreshes; none runs after this returns.
    void stop();

private:
    std::jthread thread_;
};

enum class TextLanguage { english, spanish };

// Fails with "The name .kelo-importing is kept for the launcher's own use" (in Spanish: "El
// nombre .kelo-importing está reservado para el propio launcher") when `target` is the
// instance's marker or lies below a folder of that name.
Result<void> refuse_import_marker(const InstanceLayout& instance, const std::filesystem::path& target,
                                  TextLanguage language);

}  // namespace kelo::core
