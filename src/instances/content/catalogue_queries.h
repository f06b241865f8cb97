// The content browser's queries: forwarded to the content service and answered unchanged,
// and the game version and loader of an instance.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "net/endpoints.h"

namespace kelo::instances {

struct SearchQuery {
    std::string provider;
    std::string kind;
    std::string query;
    std::string game_version;
    std::string loader;
    std::optional<std::uint32_t> offset;  // absent: 0
    std::optional<std::uint32_t> limit;   // absent: 20
    std::optional<std::string> sort;      // absent: "relevance"; an empty text is sent empty
};

Result<Json> content_search(const net::Endpoints& endpoints, const SearchQuery& search);
Result<Json> content_project(const net::Endpoints& endpoints, const std::string& provider,
                             const std::string& project_id);
// {game_version, id, loader, loader_version} from the instance's instance.json.
Result<Json> get_instance_metadata(const std::filesystem::path& data_dir, const std::string& instance_id);

}  // namespace kelo::instances
