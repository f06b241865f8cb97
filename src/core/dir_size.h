// The size of a file or folder tree on disk, for storage figures and cache clearing.
#pragma once

#include <cstdint>
#include <filesystem>

namespace kelo::core {

// A file counts its length, a folder the sum of its entries, a symbolic link 0 (it is not
// followed). Whatever cannot be read or listed counts 0; the call never fails. A file with
// several hard links in the tree counts once per link. Walks the whole tree: run it off
// the main thread.
std::uint64_t dir_size(const std::filesystem::path& path);

}  // namespace kelo::core
