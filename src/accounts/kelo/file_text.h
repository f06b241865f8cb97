// The whole text of one of this folder's small files (token, cached user, pending sign-in):
// a regular file reached without following a link (base/whole_file.h), or none.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kelo::accounts::kelo {

std::optional<std::string> read_file_text(const std::filesystem::path& path);

}  // namespace kelo::accounts::kelo
