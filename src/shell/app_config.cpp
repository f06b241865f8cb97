/*
 * Builds the program's fixed configuration and package description, parsing the launcher version
 * and the development address along the way, and reads the deep-link schemes back out of the
 * plugin settings. build_app_config and build_package_info both fail when the launcher version
 * string is not plain MAJOR.MINOR.PATCH.
 */
#include "shell/app_config.h"

#include <charconv>

#include "base/launcher_version.h"
#include "net/endpoints.h"
#include "service/service_requests.h"
#include "shell/updater/updater_public_key.h"

namespace kelo::shell {

Result<SemVer> parse_semver(std::string_view text) {
    unsigned parts[3] = {};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    // Each of the three parts must start with a digit and, after the first, follow a dot. "1.20.3"
    // gives {1, 20, 3}, "1.2" fails at the third part, and "1.2.3-rc" fails on the leftover text.
    // Leading zeros are taken, so "01.2.3" reads as 1.2.3.
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (at == end || *at != '.') return fail("invalid version: " + std::string(text));
            ++at;
        }
        if (at == end || *at < '0' || *at > '9') return fail("invalid version: " + std::string(text));
        auto [next, ec] = std::from_chars(at, end, parts[i]);
        // A number too large for unsigned makes from_chars report an error, so it fails here.
        if (ec != std::errc()) return fail("invalid version: " + std::string(text));
        at = next;
    }
    if (at != end) return fail("invalid version: " + std::string(text));
    return SemVer{parts[0], parts[1], parts[2]};
}

// Linear search by label, giving nullptr when no window has it.
const WindowConfig* AppConfig::window(std::string_view label) const {
    for (const auto& w : windows)
        if (w.label == label) return &w;
    return nullptr;
}

std::string content_security_policy() {
    const char* directives[] = {
        "default-src 'self'",
        "script-src 'self' 'wasm-unsafe-eval' 'unsafe-eval' 'unsafe-inline' blob: data: https:",
        "style-src 'self' 'unsafe-inline'",
        "img-src 'self' data: blob: https: asset: http://asset.localhost",
        "font-src 'self' data: https:",
        "connect-src 'self' https: ipc: http://localhost:* ws:",
        "frame-src 'self' https: about: blob: data:",
    };
    std::string policy;
    // Directives are joined as "a; b;": each ends with a semicolon, and all but the first are
    // preceded by a space.
    for (const char* d : directives) {
        if (!policy.empty()) policy += ' ';
        policy += d;
        policy += ';';
    }
    return policy;
}

namespace {

Result<DevUrl> parse_dev_url(std::string_view url) {
    // scheme://host:port/path
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return fail("invalid address: " + std::string(url));
    const auto rest = url.substr(scheme_end + 3);
    const auto slash = rest.find('/');
    // Without a slash, substr with npos keeps the whole remainder as the authority, and the path
    // becomes "/" below.
    const auto authority = rest.substr(0, slash);
    const auto colon = authority.rfind(':');
    if (colon == std::string_view::npos) return fail("invalid address: " + std::string(url));
    DevUrl dev;
    dev.scheme = std::string(url.substr(0, scheme_end));
    dev.host = std::string(authority.substr(0, colon));
    const auto port = authority.substr(colon + 1);
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), dev.port);
    // The port must be all digits and fit in unsigned, and the host must not be empty.
    if (ec != std::errc() || end != port.data() + port.size() || dev.host.empty())
        return fail("invalid address: " + std::string(url));
    dev.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    return dev;
}

}  // namespace

Result<AppConfig> build_app_config() {
    auto version = parse_semver(launcher_version());
    if (!version) return fail(version.error());
    auto dev_url = parse_dev_url("http://localhost:5173/");
    if (!dev_url) return fail(dev_url.error());

    AppConfig config;
    config.product_name = "Kelo Launcher";
    config.version = *version;
    config.identifier = "com.kelo.launcher";
    config.frontend_dist = "../dist";
    config.dev_url = std::move(*dev_url);
    // One window with the defaults of WindowConfig, labelled "main".
    config.windows.push_back(WindowConfig{});
    config.content_security_policy = content_security_policy();
    config.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                           "icons/icon.ico"};
    config.bundle.minimum_macos_version = "10.13";
    config.bundle.minimum_ios_version = "14.0";
    config.plugins["deep-link"] = Json{{"desktop", {{"schemes", {"kelo-launcher", "vorn-launcher"}}}}};
    config.plugins["updater"] =
        // The address and the key are read from whole literals elsewhere, where the optimiser cannot split them.
        Json{{"endpoints", {net::Endpoints().base(net::Endpoint::api) + std::string(service::kLauncherUpdate.path)}},
             {"pubkey", std::string(updater_public_key())}};
    return config;
}

Result<PackageInfo> build_package_info() {
    auto version = parse_semver(launcher_version());
    if (!version) return fail(version.error());
    return PackageInfo{"Kelo Launcher", *version, "Kelo",
                       "Kelo Launcher - A modern cross-platform Minecraft launcher", "kelo-launcher"};
}

std::vector<std::string> deep_link_schemes(const AppConfig& config) {
    std::vector<std::string> schemes;
    const auto it = config.plugins.find("deep-link");
    if (it == config.plugins.end()) return schemes;
    const Json* list = &it->second;
    // Walks plugins["deep-link"]["desktop"]["schemes"]. Any missing or non-object level yields an
    // empty list, and non-string items are skipped, so the built config gives its two schemes.
    for (const char* key : {"desktop", "schemes"}) {
        if (!list->is_object() || !list->contains(key)) return schemes;
        list = &(*list)[key];
    }
    if (!list->is_array()) return schemes;
    for (const auto& s : *list)
        if (s.is_string()) schemes.push_back(s.get<std::string>());
    return schemes;
}

}  // namespace kelo::shell
