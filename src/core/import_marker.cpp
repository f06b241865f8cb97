/*
 * Writes, reads and judges the one-line marker that flags an instance folder as still receiving a
 * modpack. A reservation writes the text from import_marker_text, and read_import_marker parses it
 * back from an open descriptor, pairing the writer it names with the file's modification time.
 * import_writer_gone then judges that pair, while ImportMarkerBeat keeps the time fresh on its own
 * thread for as long as the import runs.
 */
#include "core/import_marker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include "base/held_file.h"
#include "base/random_tag.h"
#include "base/temporary_sibling.h"

namespace kelo::core {
namespace {

constexpr std::string_view kHead = "kelo-importing ";
constexpr std::size_t kTagDigits = 16;
// Far above the longest line a reservation writes.
constexpr off_t kMarkerLimit = 512;

}  // namespace

bool is_staged_instance(const std::filesystem::path& folder) {
    if (!is_temporary_sibling_name(folder.filename().string())) return false;
    std::error_code error;
    // Any entry other than the marker means the folder is not a bare staging folder. An empty one
    // still counts, and a folder that cannot be listed does not.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().filename() != ".kelo-importing") return false;
    return !error;
}

std::string import_marker_text(std::string_view id) {
    std::string text = std::string(kHead) + std::string(id) + " " + random_tag(kTagDigits);
    if (const auto self = platform::this_process_identity()) text += " " + self->text();
    return text + "\n";
}

std::optional<ImportMarker> read_import_marker(int fd, std::string_view id) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kMarkerLimit) return std::nullopt;
    const auto size = static_cast<std::size_t>(status.st_size);
    std::string text(size, '\0');
    if (::pread(fd, text.data(), size, 0) != static_cast<ssize_t>(size)) return std::nullopt;
    std::string_view line(text);
    if (!line.ends_with('\n') || !line.starts_with(kHead)) return std::nullopt;
    // For "kelo-importing a1 <tag> <identity>\n" this leaves "a1 <tag> <identity>", with the head
    // and the final line feed cut off.
    line = line.substr(kHead.size(), line.size() - kHead.size() - 1);
    // Requiring a space right after the id keeps a marker written for "ab" from passing as one for
    // "a".
    if (!line.starts_with(id) || line.substr(id.size(), 1) != " ") return std::nullopt;
    line.remove_prefix(id.size() + 1);
    if (!is_random_tag(line.substr(0, kTagDigits), kTagDigits)) return std::nullopt;
    line.remove_prefix(std::min(line.size(), kTagDigits));
    const auto refreshed =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
    // Nothing after the tag means a marker that names no writer, so it is judged by its age alone.
    if (line.empty()) return ImportMarker{std::nullopt, refreshed};
    if (!line.starts_with(' ')) return std::nullopt;
    auto writer = platform::parse_process_identity(line.substr(1));
    if (!writer) return std::nullopt;
    return ImportMarker{std::move(writer), refreshed};
}

bool has_import_marker(const InstanceLayout& instance, std::string_view id) {
    const UniqueFd fd = open_to_probe(import_marker(instance));
    return fd && is_import_marker(fd.get(), id);
}

bool import_writer_gone(const ImportMarker& marker, std::chrono::system_clock::time_point now) {
    const auto self = platform::this_process_identity();
    if (marker.writer && self && marker.writer->boot == self->boot)
        return platform::liveness_of(*marker.writer) == platform::Liveness::gone;
    return now - marker.refreshed >= kImportMarkerStale;
}

ImportMarkerBeat::ImportMarkerBeat(int fd, std::chrono::milliseconds period)
    : thread_([fd, period](std::stop_token stop) {
          std::mutex mutex;
          std::condition_variable_any wake;
          std::unique_lock lock(mutex);
          for (;;) {
              // The predicate never holds, so each wait ends only when the period runs out or a
              // stop is requested. The mutex and condition variable are local because nothing else
              // notifies them.
              wake.wait_for(lock, stop, period, [] { return false; });
              if (stop.stop_requested()) return;
              ::futimens(fd, nullptr);  // a refresh that fails is tried again at the next beat
          }
      }) {}

void ImportMarkerBeat::stop() {
    // A default-constructed beat, or one already stopped, has no joinable thread, so stop can be
    // called more than once.
    if (!thread_.joinable()) return;
    thread_.request_stop();
    thread_.join();
}

Result<void> refuse_import_marker(const InstanceLayout& instance, const std::filesystem::path& target,
                                  TextLanguage language) {
    const std::filesystem::path marker = import_marker(instance).lexically_normal();
    const std::filesystem::path relative = target.lexically_normal().lexically_relative(marker);
    // A target equal to the marker gives ".", and one below it gives a path not starting with
    // "..", so both are refused. A sibling starts with "..", and two paths with no lexical
    // relation give an empty result; both are let through.
    if (relative.empty() || *relative.begin() == "..") return success();
    return fail(language == TextLanguage::spanish ? "El nombre .kelo-importing está reservado para el propio launcher"
                                                  : "The name .kelo-importing is kept for the launcher's own use");
}

}  // namespace kelo::core
