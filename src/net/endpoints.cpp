/*
 * Maps each `Endpoint` to its override key and build-time default base URL, and builds the set of
 * bases actually used. `Endpoints` starts from the defaults. `with_overrides` parses a JSON
 * object, checks every member and replaces the matching bases, and `load` reads such an object
 * from a file of at most 1 MiB. Any bad member fails the whole load, so no partly overridden set
 * is returned.
 */
#include "net/endpoints.h"

#include <cstdint>

#include "base/json.h"
#include "base/whole_file.h"
#include "build_config.h"

namespace kelo::net {
namespace {

struct EndpointInfo {
    std::string_view key;
    std::string_view default_base;
};

// Entries are looked up by the enum's numeric value, so their order follows `Endpoint`'s.
constexpr std::array<EndpointInfo, kEndpointCount> kEndpoints{{
    {"api", KELO_ENDPOINT_API},
    {"manifest", KELO_ENDPOINT_MANIFEST},
    {"libraries", KELO_ENDPOINT_LIBRARIES},
    {"resources", KELO_ENDPOINT_RESOURCES},
    {"session_server", KELO_ENDPOINT_SESSION_SERVER},
    {"skin_images", KELO_ENDPOINT_SKIN_IMAGES},
    {"skins_by_name", KELO_ENDPOINT_SKINS_BY_NAME},
    {"forge_files", KELO_ENDPOINT_FORGE_FILES},
    {"forge_maven", KELO_ENDPOINT_FORGE_MAVEN},
    {"neoforge_maven", KELO_ENDPOINT_NEOFORGE_MAVEN},
    {"fabric_meta", KELO_ENDPOINT_FABRIC_META},
    {"fabric_maven", KELO_ENDPOINT_FABRIC_MAVEN},
    {"quilt_meta", KELO_ENDPOINT_QUILT_META},
    {"quilt_maven", KELO_ENDPOINT_QUILT_MAVEN},
    {"adoptium", KELO_ENDPOINT_ADOPTIUM},
    {"gpu_driver", KELO_ENDPOINT_GPU_DRIVER},
}};

std::size_t index_of(Endpoint endpoint) { return static_cast<std::size_t>(endpoint); }

// An http or https URL with a host and no trailing slash.
Result<void> check_base(std::string_view key, std::string_view base) {
    std::string_view rest = base;
    if (rest.starts_with("https://")) rest.remove_prefix(8);
    else if (rest.starts_with("http://")) rest.remove_prefix(7);
    else rest = {};
    if (rest.empty() || rest.front() == '/')
        return fail("endpoint \"" + std::string(key) + "\" is not an http or https URL: " + std::string(base));
    // `base` is not empty here, since it held at least a scheme and one more character.
    if (base.back() == '/')
        return fail("endpoint \"" + std::string(key) + "\" ends with a slash: " + std::string(base));
    return success();
}

}  // namespace

// `at` throws for a value outside the table.
std::string_view endpoint_key(Endpoint endpoint) { return kEndpoints.at(index_of(endpoint)).key; }

std::optional<Endpoint> endpoint_from_key(std::string_view key) {
    for (std::size_t i = 0; i < kEndpoints.size(); ++i)
        if (kEndpoints[i].key == key) return static_cast<Endpoint>(i);
    return std::nullopt;
}

Endpoints::Endpoints() {
    // The defaults are taken as they are, without `check_base`.
    for (std::size_t i = 0; i < kEndpoints.size(); ++i) bases_[i] = std::string(kEndpoints[i].default_base);
}

Result<Endpoints> Endpoints::with_overrides(std::string_view json_text) {
    Json document;
    try {
        document = Json::parse(json_text);
    } catch (const Json::parse_error& error) {
        // Malformed JSON is answered as a failure carrying the parser's message rather than
        // thrown.
        return fail(error.what());
    }
    if (!document.is_object()) return fail("endpoint overrides are not a JSON object");

    Endpoints endpoints;
    for (const auto& [key, value] : document.items()) {
        auto endpoint = endpoint_from_key(key);
        if (!endpoint) return fail("unknown endpoint \"" + key + "\"");
        if (!value.is_string()) return fail("endpoint \"" + key + "\" is not a string");
        const auto& base = value.get_ref<const std::string&>();
        KELO_TRY(check_base(key, base));
        // Only the keys present are replaced; every other endpoint keeps its default.
        endpoints.bases_[index_of(*endpoint)] = base;
    }
    return endpoints;
}

Result<Endpoints> Endpoints::load(const std::filesystem::path& overrides_file) {
    // A dozen hosts; a larger file is refused as an unreadable one.
    constexpr std::uint64_t kOverridesLimit = std::uint64_t{1} << 20;
    // 1 << 20 is 1048576 bytes.
    auto text = read_whole_file(overrides_file, {.size_limit = kOverridesLimit});
    // The reader's own error text is not passed on; any read failure gives this one message.
    if (!text) return fail("cannot read endpoints file " + overrides_file.string());
    auto endpoints = with_overrides(*text);
    if (!endpoints) return fail("endpoints file " + overrides_file.string() + ": " + endpoints.error());
    return endpoints;
}

const std::string& Endpoints::base(Endpoint endpoint) const { return bases_.at(index_of(endpoint)); }

std::string Endpoints::url(Endpoint endpoint, std::string_view path) const {
    return base(endpoint) + std::string(path);
}

}  // namespace kelo::net
