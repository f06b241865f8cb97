#include "base/made_folder.h"

#include <system_error>
#include <utility>

#include "base/os_error.h"

namespace kelo {

Result<MadeFolder> MadeFolder::create(const std::filesystem::path& folder) {
    std::error_code error;
    const bool made = std::filesystem::create_directories(folder, error);
    if (error) return fail(os_error_text(error));
    return MadeFolder(made ? folder : std::filesystem::path());
}

MadeFolder::MadeFolder(MadeFolder&& other) noexcept : made_(std::exchange(other.made_, {})) {}

MadeFolder::~MadeFolder() {
    std::error_code ignored;
    // Removes only an empty folder.
    if (!made_.empty()) std::filesystem::remove(made_, ignored);
}

}  // namespace kelo
