// Installing, removing and listing the content of an instance: the file in its kind's folder
// and its entry in the content manifest.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "net/endpoints.h"

namespace kelo::instances {

struct InstallRequest {
    std::string instance_id;
    std::string provider;
    std::string project_id;
    std::optional<std::string> version_id;  // absent or empty: the first listed version
    std::string kind;
};

// Answers {entry, file_name, ok, path}. Nothing is written before the download is checked;
// the file and the manifest are each replaced through a temporary sibling and a rename.
Result<Json> install_content(const std::filesystem::path& data_dir, const net::Endpoints& endpoints,
                             const InstallRequest& request);

Result<void> remove_installed_content(const std::filesystem::path& data_dir, const std::string& instance_id,
                                      const std::string& kind, const std::string& file_name);

// The manifest's entries as a JSON array, in no promised order.
Result<Json> list_installed_content(const std::filesystem::path& data_dir, const std::string& instance_id);

}  // namespace kelo::instances
