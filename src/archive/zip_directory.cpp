#include "archive/zip_directory.h"

#include <algorithm>

namespace kelo::archive {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;

std::uint64_t get(const std::string& in, std::size_t at, unsigned width) {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) value |= std::uint64_t{static_cast<std::uint8_t>(in[at + i])} << (8 * i);
    return value;
}

Result<std::string> read_exact(const RandomAccessBytes& bytes, std::uint64_t offset, std::size_t count) {
    if (offset > bytes.size || count > bytes.size - offset) return fail("zip directory points past the end");
    auto got = bytes.read(offset, count);
    if (!got) return fail(got.error());
    if (got->size() != count) return fail("zip directory points past the end");
    return got;
}

struct DirectoryPlace {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

Result<DirectoryPlace> find_directory(const RandomAccessBytes& bytes) {
    if (bytes.size < kEndSize) return fail("zip has no end record");
    const std::size_t tail_size = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size, kEndSize + 0xffff));
    const std::uint64_t tail_start = bytes.size - tail_size;
    auto tail = read_exact(bytes, tail_start, tail_size);
    if (!tail) return fail(tail.error());
    for (std::size_t at = tail_size - kEndSize + 1; at-- > 0;) {
        if (get(*tail, at, 4) != kEndSignature) continue;
        DirectoryPlace place{get(*tail, at + 16, 4), get(*tail, at + 12, 4)};
        const std::uint64_t end_offset = tail_start + at;
        if ((place.offset == 0xffffffff || place.size == 0xffffffff) && end_offset >= 20) {
            auto locator = read_exact(bytes, end_offset - 20, 20);
            if (!locator) return fail(locator.error());
            if (get(*locator, 0, 4) == kZip64LocatorSignature) {
                auto end64 = read_exact(bytes, get(*locator, 8, 8), 56);
                if (!end64) return fail(end64.error());
                if (get(*end64, 0, 4) != kZip64EndSignature) return fail("zip64 end record is missing");
                place = {get(*end64, 48, 8), get(*end64, 40, 8)};
            }
        }
        return place;
    }
    return fail("zip has no end record");
}

// Replaces the saturated 32-bit fields from the zip64 extra field, in its fixed order.
void apply_zip64_extra(const std::string& extra, ZipDirectoryEntry& entry, bool size_set, bool compressed_set,
                       bool offset_set) {
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const auto id = get(extra, at, 2);
        const auto length = static_cast<std::size_t>(get(extra, at + 2, 2));
        const std::size_t body = at + 4;
        if (body + length > extra.size()) return;
        if (id == 0x0001) {
            std::size_t field = body;
            const auto next = [&](std::uint64_t& value, bool wanted) {
                if (!wanted || field + 8 > body + length) return;
                value = get(extra, field, 8);
                field += 8;
            };
            next(entry.size, size_set);
            next(entry.compressed_size, compressed_set);
            next(entry.local_header_offset, offset_set);
            return;
        }
        at = body + length;
    }
}

}  // namespace

Result<std::vector<ZipDirectoryEntry>> zip_entries_where(
    const RandomAccessBytes& bytes, const std::function<bool(std::uint16_t method, std::string_view name)>& wanted) {
    auto place = find_directory(bytes);
    if (!place) return fail(place.error());
    if (place->size > (std::uint64_t{1} << 32)) return fail("zip directory is too large");
    auto directory = read_exact(bytes, place->offset, static_cast<std::size_t>(place->size));
    if (!directory) return fail(directory.error());

    std::vector<ZipDirectoryEntry> found;
    const std::string& cd = *directory;
    for (std::size_t at = 0; at + kCentralSize <= cd.size();) {
        if (get(cd, at, 4) != kCentralSignature) break;
        const auto name_length = static_cast<std::size_t>(get(cd, at + 28, 2));
        const auto extra_length = static_cast<std::size_t>(get(cd, at + 30, 2));
        const auto comment_length = static_cast<std::size_t>(get(cd, at + 32, 2));
        const std::size_t next = at + kCentralSize + name_length + extra_length + comment_length;
        if (next > cd.size()) return fail("zip directory entry is cut short");
        const auto method = static_cast<std::uint16_t>(get(cd, at + 10, 2));
        if (wanted(method, std::string_view(cd).substr(at + kCentralSize, name_length))) {
            ZipDirectoryEntry entry;
            entry.method = method;
            entry.flags = static_cast<std::uint16_t>(get(cd, at + 8, 2));
            entry.crc32 = static_cast<std::uint32_t>(get(cd, at + 16, 4));
            entry.compressed_size = get(cd, at + 20, 4);
            entry.size = get(cd, at + 24, 4);
            entry.local_header_offset = get(cd, at + 42, 4);
            entry.name = cd.substr(at + kCentralSize, name_length);
            apply_zip64_extra(cd.substr(at + kCentralSize + name_length, extra_length), entry,
                              entry.size == 0xffffffff, entry.compressed_size == 0xffffffff,
                              entry.local_header_offset == 0xffffffff);
            found.push_back(std::move(entry));
        }
        at = next;
    }
    return found;
}

Result<ZipLocalHeader> zip_local_header(const RandomAccessBytes& bytes, const ZipDirectoryEntry& entry) {
    auto header = read_exact(bytes, entry.local_header_offset, kLocalSize);
    if (!header) return fail(header.error());
    if (get(*header, 0, 4) != kLocalSignature) return fail("zip entry has no local header");
    const auto name_length = static_cast<std::size_t>(get(*header, 26, 2));
    auto name = read_exact(bytes, entry.local_header_offset + kLocalSize, name_length);
    if (!name) return fail(name.error());
    const std::uint64_t start = entry.local_header_offset + kLocalSize + name_length + get(*header, 28, 2);
    if (start > bytes.size || entry.compressed_size > bytes.size - start) return fail("zip entry data is cut short");
    return ZipLocalHeader{std::move(*name), start};
}

Result<std::uint64_t> zip_entry_data_offset(const RandomAccessBytes& bytes, const ZipDirectoryEntry& entry) {
    auto local = zip_local_header(bytes, entry);
    if (!local) return fail(local.error());
    return local->data_offset;
}

}  // namespace kelo::archive
