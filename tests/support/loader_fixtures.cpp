/*
 * Builds the documents the loader services answer with, and an endpoint table that points every
 * endpoint at one fixture server. Each builder depends only on its arguments.
 */
#include "support/loader_fixtures.h"

#include <stdexcept>

#include "base/json.h"

namespace kelo::test {

net::Endpoints endpoints_at(const FixtureServer& server) {
    Json overrides = Json::object();
    // Casts each index below net::kEndpointCount to an Endpoint, so every key that endpoint_key
    // yields gets the same base URL.
    for (std::size_t i = 0; i < net::kEndpointCount; ++i)
        overrides[std::string(net::endpoint_key(static_cast<net::Endpoint>(i)))] = server.base_url();
    auto endpoints = net::Endpoints::with_overrides(overrides.dump());
    // A rejected override set becomes an exception carrying the error text, so a test fails at
    // setup.
    if (!endpoints) throw std::runtime_error(endpoints.error());
    return std::move(*endpoints);
}

std::string meta_loader_list(const std::vector<std::string>& versions) {
    Json list = Json::array();
    // Builds count from 1 in list order: {"0.16.10", "0.16.9"} gets builds 1 and 2. Every element
    // shares one intermediary and is marked unstable.
    int build = 0;
    for (const auto& version : versions) {
        list.push_back({
            {"loader",
             {{"separator", "."},
              {"build", ++build},
              {"maven", "net.fabricmc:fabric-loader:" + version},
              {"version", version},
              {"stable", false}}},
            {"intermediary",
             {{"maven", "net.fabricmc:intermediary:1.21.1"}, {"version", "1.21.1"}, {"stable", true}}},
            {"launcherMeta", {{"version", 2}}},
        });
    }
    return list.dump();
}

std::string meta_game_list(const std::vector<std::pair<std::string, bool>>& versions) {
    Json list = Json::array();
    for (const auto& [version, stable] : versions) list.push_back({{"version", version}, {"stable", stable}});
    return list.dump();
}

std::string forge_promotions_json(const std::vector<std::pair<std::string, std::string>>& promos) {
    // The document is written as text so that each promo value goes in raw. Keys are escaped
    // through Json, but values are not, so ("1.20.1-latest", "\"47.3.0\"") yields
    // "1.20.1-latest":"47.3.0".
    std::string text = R"({"homepage":"https://files.example/forge/","promos":{)";
    for (std::size_t i = 0; i < promos.size(); ++i) {
        if (i) text += ',';
        text += Json(promos[i].first).dump() + ":" + promos[i].second;
    }
    return text + "}}";
}

std::string neoforge_metadata_xml(const std::vector<std::string>& versions) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<metadata>\n  <groupId>net.neoforged</groupId>\n"
        "  <artifactId>neoforge</artifactId>\n  <versioning>\n    <versions>\n";
    // Versions are inserted in the given order without XML escaping.
    for (const auto& version : versions) xml += "      <version>" + version + "</version>\n";
    return xml + "    </versions>\n  </versioning>\n</metadata>\n";
}

}  // namespace kelo::test
