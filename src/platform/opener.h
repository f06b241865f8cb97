// Opens addresses and folders in the handlers the user's desktop has chosen for them.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace kelo::platform {

class Opener {
public:
    virtual ~Opener() = default;
    // Opens an address (https:, mailto:, ...) with the default handler of its scheme.
    virtual Result<void> open_url(std::string_view url) = 0;
    // Opens a file or folder with the default handler of its type (a folder in the file
    // manager).
    virtual Result<void> open_path(const std::filesystem::path& path) = 0;
};

}  // namespace kelo::platform
