/*
 * Reads a whole file in binary mode and gives nothing, not an error text, when it fails.
 */
#include "install/file_bytes.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace kelo::install {

std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // bad() marks a failed read; reaching the end sets only eof, so a complete read passes.
    if (file.bad()) return std::nullopt;
    return bytes;
}

}  // namespace kelo::install
