#include "shell/asset_index_builder.h"

#include <brotli/encode.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

namespace kelo::shell {

namespace fs = std::filesystem;

Result<std::vector<PlainAsset>> read_asset_folder(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return fail("not a folder: " + folder.string());
    std::vector<PlainAsset> assets;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        if (!in) return fail("cannot read " + it->path().string());
        PlainAsset asset;
        asset.path = fs::relative(it->path(), folder).generic_string();
        asset.path.insert(asset.path.begin(), '/');
        asset.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        assets.push_back(std::move(asset));
    }
    if (ec) return fail("cannot list " + folder.string() + ": " + ec.message());
    std::sort(assets.begin(), assets.end(), [](const PlainAsset& a, const PlainAsset& b) { return a.path < b.path; });
    return assets;
}

namespace {

Result<std::vector<unsigned char>> brotli_compress(const std::vector<unsigned char>& plain) {
    std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(plain.size()) + 64);
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                               plain.data(), &size, out.data()))
        return fail("Brotli compression failed");
    out.resize(size);
    return out;
}

std::size_t slot_count_for(std::size_t entries) {
    std::size_t slots = 8;
    while (slots < entries * 2) slots *= 2;
    return slots;
}

}  // namespace

Result<BuiltAssets> build_asset_index(const std::vector<PlainAsset>& assets) {
    BuiltAssets built;
    std::set<std::string> seen;
    for (const auto& asset : assets) {
        if (asset.path.empty() || asset.path.front() != '/') return fail("bad asset path: " + asset.path);
        if (!seen.insert(asset.path).second) return fail("duplicate asset path: " + asset.path);
        auto compressed = brotli_compress(asset.bytes);
        if (!compressed) return fail(compressed.error());
        built.paths.push_back(asset.path);
        built.compressed.push_back(std::move(*compressed));
    }

    const std::size_t slots = slot_count_for(assets.size());
    for (std::uint64_t key = 1; key < 1'000'000; ++key) {
        std::vector<std::int32_t> table(slots, -1);
        bool collided = false;
        for (std::size_t i = 0; i < built.paths.size() && !collided; ++i) {
            auto& slot = table[asset_path_hash(key, built.paths[i]) & (slots - 1)];
            collided = slot >= 0;
            slot = static_cast<std::int32_t>(i);
        }
        if (!collided) {
            built.key = key;
            built.slots = std::move(table);
            return built;
        }
    }
    return fail("no collision-free hash key found");
}

std::string render_asset_source(const BuiltAssets& built) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out += "// Generated at build time from the front end's files; do not edit.\n";
    out += "#include \"shell/asset_table.h\"\n\nnamespace kelo::shell {\nnamespace {\n\n";
    for (std::size_t i = 0; i < built.compressed.size(); ++i) {
        out += "// " + built.paths[i] + "\n";
        out += "const unsigned char asset_" + std::to_string(i) + "[] = {";
        std::size_t column = 0;
        for (unsigned char byte : built.compressed[i]) {
            if (column++ % 24 == 0) out += "\n";
            out += "0x";
            out += digits[byte >> 4];
            out += digits[byte & 15];
            out += ',';
        }
        out += "0};\n\n";
    }
    out += "const AssetEntry entries[] = {\n";
    for (std::size_t i = 0; i < built.paths.size(); ++i) {
        const auto n = std::to_string(i);
        // The path holds no quote or backslash: build paths are plain file names.
        out += "    {\"" + built.paths[i] + "\", {asset_" + n + ", " + std::to_string(built.compressed[i].size()) +
               "}},\n";
    }
    if (built.paths.empty()) out += "    {\"\", {}},\n";
    out += "};\n\nconst std::int32_t slots[] = {";
    for (auto slot : built.slots) out += std::to_string(slot) + ",";
    out += "};\n\n}  // namespace\n\n";
    out += "const AssetTable& embedded_assets() {\n";
    out += "    static const AssetTable table{AssetIndex{" + std::to_string(built.key) +
           "ull, slots, std::span<const AssetEntry>(entries, " + std::to_string(built.paths.size()) +
           ")}};\n    return table;\n}\n\n}  // namespace kelo::shell\n";
    return out;
}

namespace {

std::vector<AssetEntry> entries_of(const BuiltAssets& built) {
    std::vector<AssetEntry> entries;
    for (std::size_t i = 0; i < built.paths.size(); ++i) entries.push_back({built.paths[i], built.compressed[i]});
    return entries;
}

}  // namespace

OwnedAssetTable::OwnedAssetTable(BuiltAssets built)
    : built_(std::move(built)),
      entries_(entries_of(built_)),
      table_(AssetIndex{built_.key, built_.slots, entries_}) {}

}  // namespace kelo::shell
