/*
 * Serializes an NbtRoot in the reader's order, tag byte, name, then payload, with std::visit
 * choosing a write overload from the variant's held type. Lists and compounds recurse through
 * payload(), each step that can fail returns a Result, and take() hands over the accumulated bytes
 * at the end.
 */
#include <bit>
#include <limits>

#include "instances/game_files/modified_utf8.h"
#include "instances/game_files/nbt.h"

namespace kelo::instances {
namespace {

class NbtWriter {
public:
    template <class T>
    void number(T value) {
        using Bits =
            std::conditional_t<sizeof(T) == 1, std::uint8_t,
                               std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                                  std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
        const auto bits = std::bit_cast<Bits>(value);
        // Most significant byte first: int32 258 writes 00 00 01 02; float and double go through
        // bit_cast to their bit pattern.
        for (int shift = (sizeof(T) - 1) * 8; shift >= 0; shift -= 8)
            out_ += static_cast<char>((bits >> shift) & 0xFF);
    }

    void tag(NbtTag tag) { out_ += static_cast<char>(tag); }

    Result<void> text(std::string_view utf8) {
        auto encoded = to_modified_utf8(utf8);
        if (!encoded) return fail(encoded.error());
        // The limit is on the encoded length, which can exceed the input's: a NUL grows to two
        // bytes and a four-byte character to six.
        if (encoded->size() > std::numeric_limits<std::uint16_t>::max()) return fail("NBT text too long");
        number(static_cast<std::uint16_t>(encoded->size()));
        out_ += *encoded;
        return success();
    }

    Result<void> length(std::size_t size) {
        // The same bound the reader's count() enforces, so no length is written that read_nbt
        // would refuse.
        if (size > static_cast<std::size_t>(kNbtMaxElements)) return fail("NBT length too large");
        number(static_cast<std::int32_t>(size));
        return success();
    }

    template <class T>
    Result<void> array(const std::vector<T>& items) {
        KELO_TRY(length(items.size()));
        for (T item : items) number(item);
        return success();
    }

    Result<void> payload(const NbtValue& value) {
        return std::visit([this](const auto& data) { return write(data); }, value.data);
    }

    std::string take() { return std::move(out_); }

private:
    // Covers each integer width and float and double held by NbtValue; the string and the three
    // vectors take the overloads below.
    template <class T>
    requires std::is_arithmetic_v<T> Result<void> write(T value) {
        number(value);
        return success();
    }
    Result<void> write(const std::string& value) { return text(value); }
    template <class T>
    Result<void> write(const std::vector<T>& items) {
        return array(items);
    }

    Result<void> write(const NbtList& list) {
        if (list.element == NbtTag::End && !list.items.empty()) return fail("NBT list of end tags");
        tag(list.element);
        KELO_TRY(length(list.items.size()));
        for (const auto& item : list.items) {
            // Each item's held type is compared with the list's element tag, since only the list
            // header carries a tag in the output.
            if (item.tag() != list.element) return fail("NBT list item of another tag");
            KELO_TRY(payload(item));
        }
        return success();
    }

    Result<void> write(const NbtCompound& members) {
        for (const auto& [name, value] : members) {
            // A member's tag byte comes from its held type, and the End byte written after the
            // loop is the marker the reader stops on.
            tag(value.tag());
            KELO_TRY(text(name));
            KELO_TRY(payload(value));
        }
        tag(NbtTag::End);
        return success();
    }

    std::string out_;
};

}  // namespace

Result<std::string> write_nbt(const NbtRoot& root) {
    NbtWriter writer;
    writer.tag(root.value.tag());
    KELO_TRY(writer.text(root.name));
    KELO_TRY(writer.payload(root.value));
    return writer.take();
}

}  // namespace kelo::instances
