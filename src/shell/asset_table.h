// The front end's files, carried inside the program Brotli-compressed in a table made at
// build time. A lookup hashes the path once and compares it with the one candidate entry.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kelo::shell {

struct AssetEntry {
    std::string_view path;  // begins with "/"
    std::span<const unsigned char> compressed;
};

// The perfect-hash index: `slots` has a power-of-two size; slot i holds an entry index or -1.
struct AssetIndex {
    std::uint64_t key = 0;
    std::span<const std::int32_t> slots;
    std::span<const AssetEntry> entries;
};

std::uint64_t asset_path_hash(std::uint64_t key, std::string_view path);

class AssetTable {
public:
    explicit AssetTable(AssetIndex index) : index_(index) {}

    const AssetEntry* find(std::string_view path) const;
    // The decompressed bytes in a new buffer, or nothing when the path is not in the table.
    std::optional<std::vector<unsigned char>> get(std::string_view path) const;

    auto begin() const { return index_.entries.begin(); }
    auto end() const { return index_.entries.end(); }
    std::size_t size() const { return index_.entries.size(); }

private:
    AssetIndex index_;
};

// The table of the front end built into this program.
const AssetTable& embedded_assets();

}  // namespace kelo::shell
