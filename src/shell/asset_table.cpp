/*
 * Looks up and decompresses the embedded front-end files. find hashes a path to one slot of the
 * index and confirms the path there, and get decompresses that entry's Brotli bytes into a fresh
 * buffer.
 */
#include "shell/asset_table.h"

#include <brotli/decode.h>

#include <memory>

namespace kelo::shell {

std::uint64_t asset_path_hash(std::uint64_t key, std::string_view path) {
    // FNV-1a, seeded with the table's key.
    std::uint64_t hash = 0xcbf29ce484222325ull ^ key;
    for (unsigned char c : path) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash ^ (hash >> 29);
}

const AssetEntry* AssetTable::find(std::string_view path) const {
    if (index_.slots.empty()) return nullptr;
    // The slot count is a power of two, so the mask equals taking the hash modulo the count. The
    // empty check above keeps size() - 1 from wrapping.
    const auto slot = asset_path_hash(index_.key, path) & (index_.slots.size() - 1);
    const auto entry = index_.slots[slot];
    if (entry < 0) return nullptr;
    const AssetEntry& candidate = index_.entries[static_cast<std::size_t>(entry)];
    // A slot may hold another path's entry, so a path absent from the table is caught by this
    // comparison.
    return candidate.path == path ? &candidate : nullptr;
}

std::optional<std::vector<unsigned char>> AssetTable::get(std::string_view path) const {
    const AssetEntry* entry = find(path);
    if (!entry) return std::nullopt;

    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder{
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance};
    if (!decoder) return std::nullopt;

    std::vector<unsigned char> plain;
    const std::uint8_t* next_in = entry->compressed.data();
    std::size_t available_in = entry->compressed.size();
    unsigned char chunk[16384];
    for (;;) {
        std::uint8_t* next_out = chunk;
        std::size_t available_out = sizeof chunk;
        const auto status =
            BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        plain.insert(plain.end(), chunk, next_out);
        if (status == BROTLI_DECODER_RESULT_SUCCESS) return plain;
        // All input is given at once, so any result other than success or a full output chunk,
        // including needing more input, means the data cannot be decoded.
        if (status != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
    }
}

}  // namespace kelo::shell
