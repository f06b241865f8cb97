/*
 * Rewrites an instance's options.txt so that its forced settings hold: the current file, or empty
 * text when there is none, loses each line that sets one of the forced keys, the forced lines are
 * appended at the end, and the result is written whole through write_file_atomically.
 */
#include "instances/game_files/options_txt.h"

#include "base/atomic_file.h"
#include "base/os_error.h"
#include "base/whole_file.h"
#include "core/data_layout.h"

namespace kelo::instances {
namespace {

constexpr std::string_view kForcedLines[] = {"lang:es_ec", "guiScale:2", "soundCategory_music:0"};

Result<std::string> read_existing(const std::filesystem::path& path) {
    std::error_code error;
    const bool present = std::filesystem::exists(path, error);
    if (error) return fail(os_error_text(error));
    if (!present) return std::string();
    auto content = read_whole_file(path, {.size_limit = kOptionsTxtLimit});
    if (!content) return fail("No se pudo leer options.txt: " + content.error());
    return content;
}

}  // namespace

bool keep_option_line(std::string_view line) {
    for (std::string_view forced : kForcedLines) {
        // The key with its colon, so "lang:es_ec" drops "lang:en_us" but keeps "language:x".
        const auto prefix = forced.substr(0, forced.find(':') + 1);
        if (line.starts_with(prefix)) return false;
    }
    return true;
}

std::string rewrite_options(std::string_view old_content) {
    std::string out;
    std::size_t start = 0;
    while (start < old_content.size()) {
        const std::size_t end = old_content.find('\n', start);
        std::string_view line = old_content.substr(start, end == std::string_view::npos ? end : end - start);
        // Only a line ended by "\n" loses a "\r"; lines are rejoined with "\n", so
        // "lang:en_us\r\nfov:0.5" becomes "fov:0.5\n" followed by the three forced lines.
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        if (keep_option_line(line)) {
            out += line;
            out += '\n';
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    for (std::string_view forced : kForcedLines) {
        out += forced;
        out += '\n';
    }
    return out;
}

Result<void> write_options_txt(const std::filesystem::path& folder) {
    std::error_code error;
    // The instance folder is created when missing, so the write below has a folder to go into.
    std::filesystem::create_directories(folder, error);
    if (error) return fail(os_error_text(error));
    const auto path = core::InstanceLayout(folder).options_txt();
    auto old_content = read_existing(path);
    if (!old_content) return fail(old_content.error());
    const std::string content = rewrite_options(*old_content);
    // A file that would no longer read is not written: the player's options stay as they are.
    if (content.size() > kOptionsTxtLimit) return fail(std::string(kOptionsTxtTooLarge));
    return write_file_atomically(path, content);
}

}  // namespace kelo::instances
