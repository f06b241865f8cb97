// Installing, removing and listing the content of an instance: the file in its kind's folder
// and its entry in the content manifest.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "net/endpoints.h"

namespace kelo::instances {

// A content file (a mod, a resource, shader or data pack) is at most some hundreds of MiB.
inline constexpr std::uint64_t kContentFileLimit = std::uint64_t{1} << 30;

struct InstallRequest {
    std::string instance_id;
    std::string provider;
    std::string project_id;
    std::optional<std::string> version_id;  // absent or empty: the first listed version
    std::string kind;
    std::uint64_t file_limit = kContentFileLimit;  // "El archivo descargado ocupa más de {size}"
};

// Answers {entry, file_name, ok, path}. The download streams into a temporary sibling of its
// target, which replaces the file only once its hash is checked (a failure removes it, and the
// kind's folder when this call made it); the manifest is replaced through a temporary sibling
// and a rename.
Result<Json> install_content(const std::filesystem::path& data_dir, const net::Endpoints& endpoints,
                             const InstallRequest& request);

Result<void> remove_installed_content(const std::filesystem::path& data_dir, const std::string& instance_id,
                                      const std::string& kind, const std::string& file_name);

// The manifest's entries as a JSON array, in no promised order.
Result<Json> list_installed_content(const std::filesystem::path& data_dir, const std::string& instance_id);

}  // namespace kelo::instances
