/*
 * Reads the whole file through read_whole_file, with the size limit and without following links,
 * and turns every failure into none.
 */
#include "accounts/kelo/file_text.h"

#include "base/whole_file.h"

namespace kelo::accounts::kelo {

std::optional<std::string> read_file_text(const std::filesystem::path& path) {
    auto text = read_whole_file(path, {.size_limit = kSmallFileLimit, .follow_link = false});
    if (!text) return std::nullopt;
    return std::move(*text);
}

}  // namespace kelo::accounts::kelo
