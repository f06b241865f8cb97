// The game's options file, options.txt: the launcher forces the game language, the
// interface scale and the music volume, and keeps every other line as it is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kelo::instances {

// A real options.txt is tens of KiB, a heavily modded one a few hundred; a larger one is
// left alone unread, as one that cannot be read.
inline constexpr std::uint64_t kOptionsTxtLimit = std::uint64_t{4} << 20;

// False for a line that starts with "lang:", "guiScale:" or "soundCategory_music:".
bool keep_option_line(std::string_view line);

// The new content of options.txt for the given old bytes (line rules of the game's file).
std::string rewrite_options(std::string_view old_content);

inline constexpr std::string_view kOptionsTxtTooLarge =
    "options.txt ocuparía más de 4 MiB con las opciones del launcher: se deja como está";

// Rewrites <folder>/options.txt through a temporary sibling. An existing file that cannot be
// read, or whose rewrite would pass kOptionsTxtLimit (kOptionsTxtTooLarge), is left alone and
// reported.
Result<void> write_options_txt(const std::filesystem::path& folder);

}  // namespace kelo::instances
