/*
 * Tests the asset table built from a folder. read_asset_folder collects the files,
 * build_asset_index compresses them into an index, and OwnedAssetTable keeps that storage alive
 * behind table(). Lookups match the exact path with its leading slash, and get returns freshly
 * decompressed bytes on each call. Iteration yields entries with their compressed bytes, and the
 * mime type comes from the extension.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/asset_index_builder.h"
#include "shell/asset_table.h"
#include "shell/mime_types.h"
#include "support/temp_dir.h"

namespace kelo::shell {
namespace {

// Copies the bytes into a string for comparison with the text that was written.
std::string text_of(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

// A table built the way the build builds it, from files in a folder.
OwnedAssetTable table_from(const test::TempDir& dir) {
    // Table paths are the file paths relative to dir with a leading slash, as the lookup cases
    // show.
    auto assets = read_asset_folder(dir.path());
    EXPECT_TRUE(assets) << (assets ? "" : assets.error());
    auto built = build_asset_index(*assets);
    EXPECT_TRUE(built) << (built ? "" : built.error());
    return OwnedAssetTable(std::move(*built));
}

struct LookupCase {
    std::string_view path;
    bool found;
};

TEST(AssetTable, FindsOnlyTheExactPath) {
    test::TempDir dir;
    test::write_file(dir / "index.html", "<!doctype html><title>Kelo | Launcher</title>");
    test::write_file(dir / "assets/index-Ab12.js", "console.log(1)");
    test::write_file(dir / "assets/logo.png", "png");
    OwnedAssetTable owned = table_from(dir);

    // Lookup is exact and case-sensitive. A path without its leading slash or with a trailing
    // slash does not match, and neither does a folder prefix or the root.
    const LookupCase cases[] = {
        {"/index.html", true},
        {"/assets/index-Ab12.js", true},
        {"/assets/logo.png", true},
        {"index.html", false},
        {"/Index.html", false},
        {"/INDEX.HTML", false},
        {"/assets/index-ab12.js", false},
        {"/assets/", false},
        {"/", false},
        {"", false},
        {"/missing.css", false},
        {"/index.html/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(owned.table().get(c.path).has_value(), c.found) << c.path;
}

TEST(AssetTable, DecompressesAFreshBufferPerRequest) {
    test::TempDir dir;
    std::string big;
    // 20000 lines of varying numbers make text large enough that its compressed form is smaller,
    // as the last check requires.
    for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i * 7919 % 10007) + "\n";
    test::write_file(dir / "index.html", "page");
    test::write_file(dir / "assets/big.js", big);
    OwnedAssetTable owned = table_from(dir);

    auto first = owned.table().get("/assets/big.js");
    auto second = owned.table().get("/assets/big.js");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(text_of(*first), big);
    EXPECT_EQ(*first, *second);
    // Different data pointers show that each get decompresses into its own buffer rather than
    // sharing a cached one.
    EXPECT_NE(first->data(), second->data());
    EXPECT_LT(owned.table().find("/assets/big.js")->compressed.size(), big.size());
}

TEST(AssetTable, IteratesOverEveryEntryWithItsCompressedBytes) {
    test::TempDir dir;
    test::write_file(dir / "index.html", "page");
    test::write_file(dir / "a/b/c.css", "body{}");
    OwnedAssetTable owned = table_from(dir);

    std::vector<std::string> paths;
    for (const auto& entry : owned.table()) {
        paths.emplace_back(entry.path);
        EXPECT_FALSE(entry.compressed.empty());
    }
    // Paths come back rooted at the folder, with nested folders joined by slashes.
    EXPECT_EQ(paths, (std::vector<std::string>{"/a/b/c.css", "/index.html"}));
}

TEST(AssetTable, AnEmptyTableFindsNothing) {
    auto built = build_asset_index({});
    ASSERT_TRUE(built);
    OwnedAssetTable owned(std::move(*built));
    EXPECT_FALSE(owned.table().get("/index.html"));
}

TEST(AssetTable, RefusesDuplicateAndRelativePaths) {
    // Two entries with the same path, or a path without a leading slash, make the build fail.
    EXPECT_FALSE(build_asset_index({{"/a", {}}, {"/a", {}}}));
    EXPECT_FALSE(build_asset_index({{"a", {}}}));
}

TEST(EmbeddedAssets, CarryThePageWithItsTitleAndRoot) {
    const auto page = embedded_assets().get("/index.html");
    ASSERT_TRUE(page);
    const std::string html = text_of(*page);
    EXPECT_NE(html.find("<title>Kelo | Launcher</title>"), std::string::npos);
    EXPECT_NE(html.find("id=\"root\""), std::string::npos);
    // Every embedded entry must decompress successfully.
    for (const auto& entry : embedded_assets()) EXPECT_TRUE(embedded_assets().get(entry.path)) << entry.path;
}

struct MimeCase {
    std::string_view path;
    std::string_view type;
};

TEST(MimeTypeFor, NamesTheTypeByExtension) {
    // Extensions match regardless of case, as index.CSS shows. A dot in a folder name or an
    // unknown extension gives application/octet-stream.
    const MimeCase cases[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/assets/index-Drqsuo9b.js", "text/javascript; charset=utf-8"},
        {"/assets/index.CSS", "text/css; charset=utf-8"},
        {"/assets/hero-bg.webp", "image/webp"},
        {"/assets/kelo-logo.png", "image/png"},
        {"/assets/font.woff2", "font/woff2"},
        {"/assets/font.woff", "font/woff"},
        {"/assets/icon.svg", "image/svg+xml"},
        {"/assets.d/noextension", "application/octet-stream"},
        {"/file.unknown", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(mime_type_for(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace kelo::shell
