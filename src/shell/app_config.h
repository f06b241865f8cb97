// The fixed description of the program that the shell reads once at start: identity, the
// one window, the content-security policy, the bundle and the plugins' settings.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace kelo::shell {

struct SemVer {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    bool operator==(const SemVer&) const = default;
};

// "MAJOR.MINOR.PATCH" with decimal numbers and nothing else.
Result<SemVer> parse_semver(std::string_view text);

struct WindowConfig {
    std::string label = "main";
    std::string title = "Kelo | Launcher";
    std::string url = "index.html";
    double width = 1024.0;
    double height = 600.0;
    double min_width = 800.0;
    double min_height = 500.0;
    bool center = true;
    bool maximized = true;
    bool decorations = false;
    bool resizable = true;
    bool visible = true;
    bool focus = true;
};

struct DevUrl {
    std::string scheme;
    std::string host;
    unsigned port = 0;
    std::string path;
};

struct BundleConfig {
    std::vector<std::string> icons;
    std::string minimum_macos_version;
    std::string minimum_ios_version;
};

struct AppConfig {
    std::string product_name;
    SemVer version;
    std::string identifier;
    std::string frontend_dist;
    DevUrl dev_url;
    std::vector<WindowConfig> windows;
    std::string content_security_policy;
    BundleConfig bundle;
    std::map<std::string, Json> plugins;  // plugin name -> its settings

    const WindowConfig* window(std::string_view label) const;
};

struct PackageInfo {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string package_name;
};

// The policy text the page runs under, as one header value.
std::string content_security_policy();

Result<AppConfig> build_app_config();
Result<PackageInfo> build_package_info();

// The URL schemes handed to the program, from the "deep-link" plugin's settings.
std::vector<std::string> deep_link_schemes(const AppConfig& config);

}  // namespace kelo::shell
