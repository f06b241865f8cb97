// The loader services asked afresh on every call: which loader version goes with a game
// version, and which game versions a loader offers. Loader names are exactly "fabric",
// "quilt", "forge" and "neoforge"; any other name has no versions and asks nothing.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "net/endpoints.h"
#include "net/http_client.h"

namespace kelo::install {

// Failures are the HTTP client's own texts, unprefixed.
struct LoaderServices {
    const net::Endpoints& endpoints;
    const net::HttpClient& client;
};

// Every NeoForge version of the maven metadata, in document order.
Result<std::vector<std::string>> neoforge_versions(const LoaderServices& services);

// The promos object of the Forge promotions file, ordered by key.
Result<std::map<std::string, Json>> forge_promotions(const LoaderServices& services);

// The bare loader version for a game version; the empty text for a name that is no loader.
Result<std::string> pick_loader_version(const LoaderServices& services, std::string_view loader,
                                        std::string_view mc_version);

// The game versions a loader supports, in the service's order (NeoForge: newest first).
Result<std::vector<std::string>> loader_mc_versions(const LoaderServices& services, std::string_view loader);

}  // namespace kelo::install
