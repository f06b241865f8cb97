/*
 * Picks the data folder from the executable's path, falling back to the current folder and then to
 * a relative name.
 */
#include "core/data_dir.h"

#include <system_error>

#include "platform/executable_path.h"

namespace kelo::core {
namespace {
constexpr const char* folder_name = ".kelo";
}

std::filesystem::path data_dir_for(const std::optional<std::filesystem::path>& executable,
                                   const std::optional<std::filesystem::path>& current_folder) {
    // A path that is its own parent, such as a root, is skipped; "/opt/kelo/kelo" gives
    // "/opt/kelo/.kelo".
    if (executable && executable->has_parent_path() && executable->parent_path() != *executable)
        return executable->parent_path() / folder_name;
    if (current_folder && !current_folder->empty()) return *current_folder / folder_name;
    return folder_name;
}

std::filesystem::path data_dir() {
    std::optional<std::filesystem::path> executable;
    // A lookup that fails only drops that candidate; data_dir itself never fails.
    if (auto path = platform::executable_path()) executable = *path;
    std::optional<std::filesystem::path> current_folder;
    std::error_code error;
    auto cwd = std::filesystem::current_path(error);
    if (!error) current_folder = cwd;
    return data_dir_for(executable, current_folder);
}

}  // namespace kelo::core
