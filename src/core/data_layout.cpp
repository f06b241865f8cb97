/*
 * Names for one game version: its document and jar inside `versions/<id>`, its natives beside it.
 */
#include "core/data_layout.h"

#include <string>

namespace kelo::core {

// For id "1.20.1": versions/1.20.1/1.20.1.json.
std::filesystem::path DataLayout::version_document(std::string_view id) const {
    return version_dir(id) / (std::string(id) + ".json");
}

std::filesystem::path DataLayout::version_jar(std::string_view id) const {
    return version_dir(id) / (std::string(id) + ".jar");
}

std::filesystem::path DataLayout::natives_dir(std::string_view id) const {
    return versions() / (std::string(id) + "-natives");
}

}  // namespace kelo::core
