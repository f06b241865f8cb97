/*
 * Reads the /proc/self/exe link to place `.kelo` beside the running executable, and falls back
 * without throwing.
 */
#include "shell/data_folder.h"

namespace kelo::shell {

namespace fs = std::filesystem;

std::filesystem::path launcher_data_dir() {
    // The error-code overloads report failure through `ec` instead of throwing.
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path()) return exe.parent_path() / ".kelo";
    const fs::path cwd = fs::current_path(ec);
    if (!ec) return cwd / ".kelo";
    return ".kelo";
}

}  // namespace kelo::shell
