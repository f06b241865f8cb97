// Documents of the loader services and the endpoint table that points every service at a
// fixture server.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "net/endpoints.h"
#include "support/fixture_server.h"

namespace kelo::test {

// Every endpoint at the server's base URL.
net::Endpoints endpoints_at(const FixtureServer& server);

// A Fabric or Quilt loader list (/v2/versions/loader/<game>): one element per version.
std::string meta_loader_list(const std::vector<std::string>& versions);

// A Fabric or Quilt game list (/v2/versions/game): version and stable flag per element.
std::string meta_game_list(const std::vector<std::pair<std::string, bool>>& versions);

// promotions_slim.json; each value is raw JSON ("\"47.3.0\"", "12").
std::string forge_promotions_json(const std::vector<std::pair<std::string, std::string>>& promos);

// NeoForge's maven-metadata.xml listing the versions in order.
std::string neoforge_metadata_xml(const std::vector<std::string>& versions);

}  // namespace kelo::test
