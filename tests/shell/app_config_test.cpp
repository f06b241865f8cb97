/*
 * Checks the fixed application description: the content security policy string and the program
 * config. The config covers its single main window, deep-link schemes and updater settings. Also
 * checked are the package info, the strict version parser and the assembled app context. The
 * updater key is decoded with GLib's base64, and the layout of the two-line minisign public key
 * file is checked.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <memory>

#include "shell/app_context.h"

namespace kelo::shell {
namespace {

TEST(ContentSecurityPolicy, IsTheSevenDirectivesInOrder) {
    EXPECT_EQ(content_security_policy(),
              "default-src 'self'; "
              "script-src 'self' 'wasm-unsafe-eval' 'unsafe-eval' 'unsafe-inline' blob: data: https:; "
              "style-src 'self' 'unsafe-inline'; "
              "img-src 'self' data: blob: https: asset: http://asset.localhost; "
              "font-src 'self' data: https:; "
              "connect-src 'self' https: ipc: http://localhost:* ws:; "
              "frame-src 'self' https: about: blob: data:;");
}

TEST(AppConfig, DescribesTheProgramAndItsWindow) {
    auto config = build_app_config();
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->product_name, "Kelo Launcher");
    // This must match the package version; the context test checks that the two agree.
    EXPECT_EQ(config->version, (SemVer{1, 15, 46}));
    EXPECT_EQ(config->identifier, "com.kelo.launcher");
    EXPECT_EQ(config->dev_url.port, 5173u);
    ASSERT_EQ(config->windows.size(), 1u);

    const WindowConfig* window = config->window("main");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title, "Kelo | Launcher");
    EXPECT_EQ(window->url, "index.html");
    EXPECT_EQ(window->width, 1024.0);
    EXPECT_EQ(window->height, 600.0);
    EXPECT_EQ(window->min_width, 800.0);
    EXPECT_EQ(window->min_height, 500.0);
    EXPECT_TRUE(window->center);
    EXPECT_TRUE(window->maximized);
    EXPECT_FALSE(window->decorations);

    EXPECT_EQ(deep_link_schemes(*config), (std::vector<std::string>{"kelo-launcher", "vorn-launcher"}));
    const Json& updater = config->plugins.at("updater");
    ASSERT_EQ(updater["endpoints"].size(), 1u);
    const std::string endpoint = updater["endpoints"][0].get<std::string>();
    // 16 is the length of /launcher/update, so only the ending of the endpoint is compared.
    EXPECT_EQ(endpoint.substr(endpoint.size() - 16), "/launcher/update");
}

TEST(AppConfig, CarriesAMinisignPublicKeyFile) {
    auto config = build_app_config();
    ASSERT_TRUE(config);
    const std::string pubkey = config->plugins.at("updater")["pubkey"].get<std::string>();
    EXPECT_EQ(pubkey.size(), 152u);

    gsize length = 0;
    // g_base64_decode allocates the buffer, so it is held with g_free as deleter.
    std::unique_ptr<guchar, decltype(&g_free)> decoded{g_base64_decode(pubkey.c_str(), &length), &g_free};
    const std::string file(reinterpret_cast<const char*>(decoded.get()), length);
    const auto newline = file.find('\n');
    ASSERT_NE(newline, std::string::npos);
    EXPECT_EQ(file.substr(0, 39), "untrusted comment: minisign public key ");
    // The comment line ends in a newline at index 55, and the rest is a 57-byte key line ending
    // with its own newline.
    EXPECT_EQ(newline, 55u);
    const std::string key_line = file.substr(newline + 1);
    EXPECT_EQ(key_line.size(), 57u);
    EXPECT_EQ(key_line.back(), '\n');
    EXPECT_EQ(key_line.substr(0, 2), "RW");  // base64 of the "Ed" algorithm tag
}

TEST(PackageInfo, NamesTheProgram) {
    auto package = build_package_info();
    ASSERT_TRUE(package);
    EXPECT_EQ(package->name, "Kelo Launcher");
    EXPECT_EQ(package->version, (SemVer{1, 15, 46}));
    EXPECT_EQ(package->authors, "Kelo");
    EXPECT_EQ(package->description, "Kelo Launcher - A modern cross-platform Minecraft launcher");
    EXPECT_EQ(package->package_name, "kelo-launcher");
}

struct SemVerCase {
    std::string_view text;
    bool ok;
    SemVer expected;
};

// Only plain N.N.N is accepted; fewer or more parts, a prefix, a suffix, an empty part or a
// non-digit all fail.
TEST(ParseSemver, ReadsOnlyThreeDecimalNumbers) {
    const SemVerCase cases[] = {
        {"1.15.46", true, {1, 15, 46}}, {"0.0.0", true, {0, 0, 0}}, {"1.15", false, {}},  {"1.15.46.1", false, {}},
        {"1.15.x", false, {}},          {"v1.15.46", false, {}},    {"1..46", false, {}}, {"", false, {}},
        {"1.15.46-beta", false, {}},
    };
    for (const auto& c : cases) {
        auto v = parse_semver(c.text);
        EXPECT_EQ(v.ok(), c.ok) << c.text;
        // The value is compared only when both the parse and the case say it is valid.
        if (v && c.ok) {
            EXPECT_EQ(*v, c.expected) << c.text;
        }
    }
}

TEST(BuildAppContext, HoldsTheAssetsTheIconAndThePermissions) {
    auto context = build_app_context(embedded_assets());
    ASSERT_TRUE(context) << context.error();
    // The context keeps the address of the given asset table, not a copy of it.
    EXPECT_EQ(context->assets, &embedded_assets());
    // A 32 by 32 icon at 4 bytes per pixel is 4096 bytes.
    EXPECT_EQ(context->default_window_icon.size(), 32u * 32u * 4u);
    EXPECT_EQ(context->permissions.table.grants.size(), 108u);
    EXPECT_EQ(context->package.version, context->config.version);
}

}  // namespace
}  // namespace kelo::shell
