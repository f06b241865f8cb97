/*
 * Fetches loader version lists from the loader services over HTTP and picks versions from them.
 * get_text and get_json wrap the HTTP client with one body limit and turn error statuses into
 * failures. Fabric and Quilt use the meta service's JSON lists, Forge uses its promotions file,
 * and NeoForge uses maven metadata scanned for version tags. pick_loader_version and
 * loader_mc_versions choose the source by loader name, trying the meta services first.
 */
#include "install/loaders/loader_versions.h"

#include <algorithm>

#include "base/json_reader.h"
#include "base/utf8.h"
#include "install/loaders/loader_version_rules.h"
#include "install/loaders/maven_repositories.h"
#include "net/status_text.h"
#include "net/url_encoding.h"

namespace kelo::install {
namespace {

// An absolute path on the Forge files endpoint.
constexpr std::string_view kPromotionsPath = "/net/minecraftforge/forge/promotions_slim.json";
// Relative, because it is appended to maven_repository_path, which already ends in '/'.
constexpr std::string_view kNeoforgeMetadataPath = "net/neoforged/neoforge/maven-metadata.xml";
// Every list and metadata file of the loader services is some hundreds of KiB at most.
constexpr net::BodyLimit kLoaderListBody{std::uint64_t{16} << 20, "La lista de versiones del loader",
                                         net::LimitLanguage::spanish};

// The loader-list path takes the game version as its last segment; the game-list path is used as
// it stands.
struct MetaService {
    net::Endpoint endpoint;
    std::string_view loader_path;
    std::string_view game_path;
};

// Function-local statics keep the returned pointers valid. Null for "forge", "neoforge" or any
// other name tells callers to try their other branches.
const MetaService* meta_service(std::string_view loader) {
    static const MetaService fabric{net::Endpoint::fabric_meta, "/v2/versions/loader/", "/v2/versions/game"};
    static const MetaService quilt{net::Endpoint::quilt_meta, "/v3/versions/loader/", "/v3/versions/game"};
    if (loader == "fabric") return &fabric;
    if (loader == "quilt") return &quilt;
    return nullptr;
}

Result<std::string> get_text(const LoaderServices& services, const std::string& url) {
    auto answer = services.client.get(url, kLoaderListBody);
    if (!answer) return fail(answer.error());
    // Only statuses 400 to 599 become failures; any other status passes its body on.
    if (answer->status >= 400 && answer->status <= 599) return fail(net::status_error_text(answer->status, url));
    return std::move(answer->body);
}

Result<Json> get_json(const LoaderServices& services, const std::string& url) {
    auto body = get_text(services, url);
    if (!body) return fail(body.error());
    auto document = parse_json(*body);
    if (!document) return fail("error decoding response body: " + document.error());
    return std::move(*document);
}

template <class Filter>
std::vector<std::string> filtered(const Json& list, Filter filter) {
    std::vector<std::string> kept;
    if (!list.is_array()) return kept;
    for (const auto& element : list)
        if (auto text = filter(element)) kept.push_back(std::move(*text));
    return kept;
}

// Any name other than the first three gets the NeoForge text.
std::string no_version_text(std::string_view loader, std::string_view mc_version) {
    const std::string game(mc_version);
    if (loader == "fabric") return "Fabric no tiene loader compatible con Minecraft " + game;
    if (loader == "quilt") return "Quilt no tiene loader compatible con Minecraft " + game;
    if (loader == "forge") return "Forge no tiene versión compatible con Minecraft " + game;
    return "NeoForge no tiene versión compatible con Minecraft " + game;
}

Result<std::string> pick_meta_version(const LoaderServices& services, const MetaService& service,
                                      std::string_view loader, std::string_view mc_version) {
    // The game version is percent-encoded as one path segment, for example
    // "/v2/versions/loader/1.21.1" for Fabric.
    const auto url = services.endpoints.url(service.endpoint,
                                            std::string(service.loader_path) + net::encode_path_segment(mc_version));
    auto list = get_json(services, url);
    if (!list) return fail(list.error());
    // Beta and rc builds are dropped first, then the numerically highest version is kept.
    auto best = highest_version(filtered(*list, loader_release_version));
    if (!best) return fail(no_version_text(loader, mc_version));
    return std::move(*best);
}

Result<std::string> pick_forge_version(const LoaderServices& services, std::string_view mc_version) {
    auto promos = forge_promotions(services);
    if (!promos) return fail(promos.error());
    const std::string game(mc_version);
    // A "-recommended" entry that is not a string fails at once, without trying "-latest".
    if (auto recommended = promos->find(game + "-recommended"); recommended != promos->end()) {
        if (recommended->second.is_string()) return recommended->second.get<std::string>();
        return fail(no_version_text("forge", mc_version));
    }
    if (auto latest = promos->find(game + "-latest"); latest != promos->end() && latest->second.is_string())
        return latest->second.get<std::string>();
    return fail(no_version_text("forge", mc_version));
}

Result<std::string> pick_neoforge_version(const LoaderServices& services, std::string_view mc_version) {
    auto versions = neoforge_versions(services);
    if (!versions) return fail(versions.error());
    std::vector<std::string> matching;
    for (auto& version : *versions)
        if (neoforge_minecraft_version(version) == mc_version) matching.push_back(std::move(version));
    auto best = highest_version(matching);
    if (!best) return fail(no_version_text("neoforge", mc_version));
    return std::move(*best);
}

std::vector<std::string> neoforge_game_versions(const std::vector<std::string>& versions) {
    std::vector<std::string> games;
    for (const auto& version : versions)
        if (auto game = neoforge_minecraft_version(version)) games.push_back(std::move(*game));
    // Sorted newest first; identical game versions, one per NeoForge build, end up adjacent, so
    // unique collapses them to one.
    std::stable_sort(games.begin(), games.end(),
                     [](const auto& a, const auto& b) { return compare_versions(a, b) > 0; });
    games.erase(std::unique(games.begin(), games.end()), games.end());
    return games;
}

}  // namespace

Result<std::vector<std::string>> neoforge_versions(const LoaderServices& services) {
    // Appended, not `std::string(a) + std::string(b)`: GCC 12 at -O2 takes that sum for an
    // overrun of the first string (a -Warray-bounds false positive).
    std::string path(maven_repository_path(net::Endpoint::neoforge_maven));
    // For example "/releases/" followed by the metadata path.
    path += kNeoforgeMetadataPath;
    auto body = get_text(services, services.endpoints.url(net::Endpoint::neoforge_maven, path));
    if (!body) return fail(body.error());
    // The body is passed through utf8_lossy before it is scanned.
    const std::string text = utf8_lossy(*body);
    constexpr std::string_view open = "<version>";
    constexpr std::string_view close = "</version>";
    std::vector<std::string> versions;
    std::size_t at = 0;
    // A plain text scan, not an XML parse: each "<version>…</version>" pair in order, its text
    // untrimmed; an unclosed tag ends the scan.
    for (;;) {
        auto start = text.find(open, at);
        if (start == std::string::npos) break;
        start += open.size();
        auto end = text.find(close, start);
        if (end == std::string::npos) break;
        versions.push_back(text.substr(start, end - start));
        at = end + close.size();
    }
    return versions;
}

Result<std::map<std::string, Json>> forge_promotions(const LoaderServices& services) {
    auto document = get_json(services, services.endpoints.url(net::Endpoint::forge_files, kPromotionsPath));
    if (!document) return fail(document.error());
    std::map<std::string, Json> promos;
    // A document that is not an object, or that has no `promos` object, gives an empty map rather
    // than a failure.
    if (!document->is_object()) return promos;
    auto found = document->find("promos");
    if (found == document->end() || !found->is_object()) return promos;
    // The map orders entries by key text.
    for (const auto& [key, value] : found->items()) promos.insert_or_assign(key, value);
    return promos;
}

Result<std::string> pick_loader_version(const LoaderServices& services, std::string_view loader,
                                        std::string_view mc_version) {
    if (const auto* service = meta_service(loader)) return pick_meta_version(services, *service, loader, mc_version);
    if (loader == "forge") return pick_forge_version(services, mc_version);
    if (loader == "neoforge") return pick_neoforge_version(services, mc_version);
    // A name that is no loader succeeds with an empty version and asks no service.
    return std::string();
}

Result<std::vector<std::string>> loader_mc_versions(const LoaderServices& services, std::string_view loader) {
    if (const auto* service = meta_service(loader)) {
        auto list = get_json(services, services.endpoints.url(service->endpoint, service->game_path));
        if (!list) return fail(list.error());
        // Only elements whose `stable` is true are kept.
        return filtered(*list, stable_game_versions);
    }
    if (loader == "forge") {
        auto promos = forge_promotions(services);
        if (!promos) return fail(promos.error());
        std::vector<std::string> games;
        // Only "-latest" keys give game versions, in key text order, so "1.10.2" comes before
        // "1.9".
        for (const auto& [key, value] : *promos)
            if (auto game = latest_promo_version(key)) games.push_back(std::move(*game));
        return games;
    }
    if (loader == "neoforge") {
        auto versions = neoforge_versions(services);
        if (!versions) return fail(versions.error());
        return neoforge_game_versions(*versions);
    }
    // A name that is no loader gives an empty list without asking any service.
    return std::vector<std::string>{};
}

}  // namespace kelo::install
