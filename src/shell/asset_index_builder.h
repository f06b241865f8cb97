// Builds an asset table from plain files: used by the build's embedding tool, and by tests
// to make tables of their own through the same code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "shell/asset_table.h"

namespace kelo::shell {

struct PlainAsset {
    std::string path;  // "/" followed by the path relative to the folder, with "/" separators
    std::vector<unsigned char> bytes;
};

struct BuiltAssets {
    std::uint64_t key = 0;
    std::vector<std::int32_t> slots;
    std::vector<std::string> paths;
    std::vector<std::vector<unsigned char>> compressed;
};

// Every regular file below `folder`, sorted by path.
Result<std::vector<PlainAsset>> read_asset_folder(const std::filesystem::path& folder);

// Compresses every asset and finds a hash key under which no two paths share a slot.
Result<BuiltAssets> build_asset_index(const std::vector<PlainAsset>& assets);

// C++ source that defines `kelo::shell::embedded_assets()` over the built table.
std::string render_asset_source(const BuiltAssets& built);

// A built table kept in memory, for tests.
class OwnedAssetTable {
public:
    explicit OwnedAssetTable(BuiltAssets built);
    const AssetTable& table() const { return table_; }

private:
    BuiltAssets built_;
    std::vector<AssetEntry> entries_;
    AssetTable table_;
};

}  // namespace kelo::shell
