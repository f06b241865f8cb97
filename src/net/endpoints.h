// The base URLs of every outside service. A base stands for the service's origin: the
// defaults (from the build settings) are scheme and host alone, and every request path is
// written in full by its caller ("/releases/net/neoforged/..."). A JSON file may replace some
// of them, with a path prefix standing in for the host (tests point them at local servers).
// A plain value: the application context owns it and passes it down, and nothing can change
// it after loading.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kelo::net {

enum class Endpoint {
    api,
    manifest,
    libraries,
    resources,
    session_server,
    skin_images,
    skins_by_name,
    forge_files,
    forge_maven,
    neoforge_maven,
    fabric_meta,
    fabric_maven,
    quilt_meta,
    quilt_maven,
    adoptium,
    gpu_driver,
};

inline constexpr std::size_t kEndpointCount = 16;

// The fixed key of an endpoint in override files ("session_server", ...).
std::string_view endpoint_key(Endpoint endpoint);
std::optional<Endpoint> endpoint_from_key(std::string_view key);

class Endpoints {
public:
    // The build's defaults.
    Endpoints();

    // The defaults with the members of a JSON object (key → base URL) put in their place.
    // Unknown keys, values that are not http or https URLs and trailing slashes are refused.
    static Result<Endpoints> with_overrides(std::string_view json_text);
    static Result<Endpoints> load(const std::filesystem::path& overrides_file);

    // A base URL without a trailing slash, possibly with a path prefix.
    const std::string& base(Endpoint endpoint) const;
    // The base URL followed by `path` (which begins with "/").
    std::string url(Endpoint endpoint, std::string_view path) const;

private:
    std::array<std::string, kEndpointCount> bases_;
};

}  // namespace kelo::net
