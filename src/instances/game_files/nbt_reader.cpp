/*
 * Parses raw NBT with one cursor over the byte span: read_nbt reads the root's tag and name, hands
 * its payload to payload(), which recurses through list() and compound() with a depth that grows
 * by one per level, and finally requires the cursor to stand at the end. Every read checks the
 * bytes left before touching them and reports a shortfall as truncation, and any failure is
 * returned up through every level, ending the parse.
 */
#include <bit>
#include <cstring>

#include "instances/game_files/modified_utf8.h"
#include "instances/game_files/nbt.h"

namespace kelo::instances {
namespace {

class NbtReader {
public:
    explicit NbtReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool at_end() const { return pos_ == bytes_.size(); }

    Result<std::uint8_t> byte() {
        // The remaining-byte checks subtract pos_ from the size, which cannot underflow because
        // pos_ only advances after such a check.
        if (bytes_.size() - pos_ < 1) return truncated();
        return bytes_[pos_++];
    }

    template <class T>
    Result<T> number() {
        using Bits =
            std::conditional_t<sizeof(T) == 1, std::uint8_t,
                               std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                                  std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
        if (bytes_.size() - pos_ < sizeof(T)) return truncated();
        Bits bits = 0;
        // Big-endian: bytes 01 02 read as an int16 give 0x0102 = 258; float and double take the
        // same path and are reinterpreted with bit_cast.
        for (std::size_t i = 0; i < sizeof(T); ++i) bits = static_cast<Bits>((bits << 8) | bytes_[pos_ + i]);
        pos_ += sizeof(T);
        return std::bit_cast<T>(bits);
    }

    Result<std::string> text() {
        auto length = number<std::uint16_t>();
        if (!length) return fail(length.error());
        if (bytes_.size() - pos_ < *length) return truncated();
        std::string_view raw(reinterpret_cast<const char*>(bytes_.data() + pos_), *length);
        pos_ += *length;
        // The length counts encoded bytes, not characters; the bytes are decoded to standard
        // UTF-8, and a malformed string fails the parse.
        return from_modified_utf8(raw);
    }

    Result<std::int32_t> count() {
        auto value = number<std::int32_t>();
        if (!value) return value;
        if (*value < 0) return fail("negative NBT length");
        if (*value > kNbtMaxElements) return fail("NBT length too large");
        return value;
    }

    template <class T>
    Result<std::vector<T>> array() {
        auto length = count();
        if (!length) return fail(length.error());
        // The bytes must be there before anything is allocated for them.
        if ((bytes_.size() - pos_) / sizeof(T) < static_cast<std::size_t>(*length)) return truncated();
        std::vector<T> items;
        items.reserve(static_cast<std::size_t>(*length));
        // The dereference needs no check: the test above proved that every element's bytes are
        // present.
        for (std::int32_t i = 0; i < *length; ++i) items.push_back(*number<T>());
        return items;
    }

    // `depth` is the level of the value being read; only lists and compounds use it, passing depth
    // + 1 to their items.
    Result<NbtValue> payload(NbtTag tag, int depth) {
        switch (tag) {
            case NbtTag::Byte: return wrap(number<std::int8_t>());
            case NbtTag::Short: return wrap(number<std::int16_t>());
            case NbtTag::Int: return wrap(number<std::int32_t>());
            case NbtTag::Long: return wrap(number<std::int64_t>());
            case NbtTag::Float: return wrap(number<float>());
            case NbtTag::Double: return wrap(number<double>());
            case NbtTag::ByteArray: return wrap(array<std::int8_t>());
            case NbtTag::String: return wrap(text());
            case NbtTag::List: return list(depth);
            case NbtTag::Compound: return compound(depth);
            case NbtTag::IntArray: return wrap(array<std::int32_t>());
            case NbtTag::LongArray: return wrap(array<std::int64_t>());
            case NbtTag::End: break;
        }
        return fail("unknown NBT tag");
    }

    Result<NbtTag> tag() {
        auto raw = byte();
        if (!raw) return fail(raw.error());
        // Values 0 to 12 pass; End is returned as a tag and left to the caller: compound() stops
        // on it, read_nbt refuses it as root and payload() refuses it as a value.
        if (*raw > static_cast<std::uint8_t>(NbtTag::LongArray))
            return fail("unknown NBT tag " + std::to_string(*raw));
        return static_cast<NbtTag>(*raw);
    }

private:
    // Fixed sizes of scalar element types, letting list() check the bytes ahead; other types give
    // 0 and are only checked as each item is read.
    static std::size_t scalar_width(NbtTag tag) {
        switch (tag) {
            case NbtTag::Byte: return 1;
            case NbtTag::Short: return 2;
            case NbtTag::Int:
            case NbtTag::Float: return 4;
            case NbtTag::Long:
            case NbtTag::Double: return 8;
            default: return 0;
        }
    }

    static Error truncated() { return fail("unexpected end of NBT data"); }

    template <class T>
    static Result<NbtValue> wrap(Result<T> value) {
        if (!value) return fail(value.error());
        return NbtValue{std::move(*value)};
    }

    Result<NbtValue> list(int depth) {
        if (depth >= kNbtMaxDepth) return fail("NBT nested too deeply");
        auto element = tag();
        if (!element) return fail(element.error());
        auto length = count();
        if (!length) return fail(length.error());
        // An empty list may name End as its element; a non-empty one may not, since End has no
        // payload to read.
        if (*element == NbtTag::End && *length > 0) return fail("NBT list of end tags");
        const std::size_t width = scalar_width(*element);
        // Example: a list of 1000 Int elements needs at least 4000 bytes left before any item is
        // read; items are added one by one, with no reserve.
        if (width > 0 && (bytes_.size() - pos_) / width < static_cast<std::size_t>(*length)) return truncated();
        NbtList result{*element, {}};
        for (std::int32_t i = 0; i < *length; ++i) {
            auto item = payload(*element, depth + 1);
            if (!item) return item;
            result.items.push_back(std::move(*item));
        }
        return NbtValue{std::move(result)};
    }

    Result<NbtValue> compound(int depth) {
        // With the root at depth 0, a compound at depth 511 is read, but a list or compound
        // directly inside it, at 512, fails; scalar values are read at any depth.
        if (depth >= kNbtMaxDepth) return fail("NBT nested too deeply");
        NbtCompound members;
        // Members are read until an End tag, kept in file order with repeated names included.
        for (;;) {
            auto member_tag = tag();
            if (!member_tag) return fail(member_tag.error());
            if (*member_tag == NbtTag::End) break;
            auto name = text();
            if (!name) return fail(name.error());
            auto value = payload(*member_tag, depth + 1);
            if (!value) return value;
            members.emplace_back(std::move(*name), std::move(*value));
        }
        return NbtValue{std::move(members)};
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

}  // namespace

Result<NbtRoot> read_nbt(std::span<const std::uint8_t> bytes) {
    NbtReader reader(bytes);
    auto root_tag = reader.tag();
    if (!root_tag) return fail(root_tag.error());
    if (*root_tag == NbtTag::End) return fail("NBT root is an end tag");
    auto name = reader.text();
    if (!name) return fail(name.error());
    auto value = reader.payload(*root_tag, 0);
    if (!value) return fail(value.error());
    if (!reader.at_end()) return fail("trailing bytes after NBT data");
    return NbtRoot{std::move(*name), std::move(*value)};
}

}  // namespace kelo::instances
