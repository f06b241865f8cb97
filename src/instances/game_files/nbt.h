// Named Binary Tag, the game's binary format: a tree of typed values, big-endian, names and
// strings in modified UTF-8. The reader trusts no count (it grows containers as the bytes
// arrive) and refuses trees nested deeper than `kNbtMaxDepth`.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"

namespace kelo::instances {

enum class NbtTag : std::uint8_t {
    End = 0,
    Byte = 1,
    Short = 2,
    Int = 3,
    Long = 4,
    Float = 5,
    Double = 6,
    ByteArray = 7,
    String = 8,
    List = 9,
    Compound = 10,
    IntArray = 11,
    LongArray = 12,
};

inline constexpr int kNbtMaxDepth = 512;
inline constexpr std::int32_t kNbtMaxElements = 100'000'000;

struct NbtValue;

struct NbtList {
    NbtTag element = NbtTag::End;
    std::vector<NbtValue> items;

    bool operator==(const NbtList&) const = default;
};

// Members in file order; a name may repeat, so that readers above can refuse it.
using NbtCompound = std::vector<std::pair<std::string, NbtValue>>;

struct NbtValue {
    std::variant<std::int8_t, std::int16_t, std::int32_t, std::int64_t, float, double, std::vector<std::int8_t>,
                 std::string, NbtList, NbtCompound, std::vector<std::int32_t>, std::vector<std::int64_t>>
        data;

    NbtTag tag() const { return static_cast<NbtTag>(data.index() + 1); }
    bool operator==(const NbtValue&) const = default;
};

// The root: one named tag. Names and strings are held as standard UTF-8.
struct NbtRoot {
    std::string name;
    NbtValue value;

    bool operator==(const NbtRoot&) const = default;
};

// Reads raw (uncompressed) NBT; bytes after the root tag are refused.
Result<NbtRoot> read_nbt(std::span<const std::uint8_t> bytes);

// Writes raw NBT; fails on a text that does not fit its 16-bit length or is not UTF-8,
// and on a list whose items do not match its element tag.
Result<std::string> write_nbt(const NbtRoot& root);

}  // namespace kelo::instances
