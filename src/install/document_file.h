// Reading and writing the JSON documents and plain files of the install folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "base/result.h"

namespace kelo::install {

// The largest real documents, an asset index or a loader's installer profile, are well under
// 1 MiB; a larger file fails its read unread.
inline constexpr std::uint64_t kDocumentLimit = std::uint64_t{32} << 20;

// The whole file; fails with "{path}: {system error}".
Result<std::string> read_text_file(const std::filesystem::path& path);

// One JSON value; fails with the reader's text.
Result<Json> parse_document(std::string_view text);

Result<Json> read_document(const std::filesystem::path& path);

// Compact JSON, or compact with sorted keys, replacing the file atomically (folder must exist).
Result<void> write_document(const std::filesystem::path& path, const Json& document);
Result<void> write_sorted_document(const std::filesystem::path& path, const Json& document);

// Creates the folder with its parents; fails with "{path}: {system error}".
Result<void> create_folders(const std::filesystem::path& path);

bool path_exists(const std::filesystem::path& path);

}  // namespace kelo::install
