#include "archive/zip_directory.h"

#include <algorithm>
#include <limits>

namespace kelo::archive {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::string_view kEndSignatureBytes{"PK\x05\x06", 4};
constexpr std::size_t kEndSize = 22;
// How far back from the end of the file readers look for the end record: its size and the
// longest comment. Java reads back in blocks of 128 bytes, so a little further.
constexpr std::size_t kEndReach = kEndSize + 0xffff;
constexpr std::size_t kJavaReachBeyond = 128;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::uint64_t kSaturated32 = 0xffffffff;
constexpr std::uint64_t kSaturated16 = 0xffff;

constexpr std::string_view kNoEnd = "el zip no tiene registro final";
constexpr std::string_view kVolumes = "el zip está partido en varios volúmenes";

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

// Where the directory lies in the file, how many entries it holds, and how far the zip's own
// offsets are shifted by a prefix before it.
struct DirectoryPlace {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t count = 0;
    std::uint64_t shift = 0;
    bool short_count = false;  // counted in the end record's 16 bits
};

// libarchive takes the zip64 record whenever a locator stands before the end record, Java only
// when the two agree, Python from right before the locator wherever the locator points: the
// one record all of them take.
Result<DirectoryPlace> zip64_place(const RandomAccessBytes& bytes, std::uint64_t locator_offset,
                                   const std::string& locator, const DirectoryPlace& named) {
    // Some writers count no disk at all; libarchive then reads the end record's values alone,
    // which the checks below hold to the zip64 record's.
    if (get(locator, 4, 4) != 0 || get(locator, 16, 4) > 1) return fail(std::string(kVolumes));
    const std::uint64_t record_offset = get(locator, 8, 8);
    if (locator_offset < kZip64EndSize || record_offset != locator_offset - kZip64EndSize)
        return fail("el localizador zip64 no nombra el registro zip64 que tiene delante");
    auto record = read_exact(bytes, record_offset, kZip64EndSize);
    if (!record) return fail(record.error());
    if (get(*record, 0, 4) != kZip64EndSignature || get(*record, 4, 8) != kZip64EndSize - 12)
        return fail("el localizador zip64 no nombra el registro zip64 que tiene delante");
    if (get(*record, 16, 4) != 0 || get(*record, 20, 4) != 0 || get(*record, 24, 8) != get(*record, 32, 8))
        return fail(std::string(kVolumes));
    const DirectoryPlace place{get(*record, 48, 8), get(*record, 40, 8), get(*record, 32, 8), 0};
    if ((named.offset != kSaturated32 && named.offset != place.offset) ||
        (named.size != kSaturated32 && named.size != place.size) ||
        (named.count != kSaturated16 && named.count != place.count))
        return fail("el registro final y el registro zip64 nombran directorios centrales distintos");
    if (place.offset > record_offset || place.size != record_offset - place.offset)
        return fail("el directorio central no termina donde empieza el registro zip64");
    return place;
}

// Whether Java's ZipFile takes the end record at `at`: it passes over one whose comment does not
// reach the end of the file unless the directory and a local header lie where its size and
// offset put them.
Result<bool> java_takes(const RandomAccessBytes& bytes, const std::string& end, std::uint64_t at) {
    if (at + kEndSize + get(end, 20, 2) == bytes.size) return true;
    const std::uint64_t size = get(end, 12, 4);
    const std::uint64_t offset = get(end, 16, 4);
    if (size > at || offset > at - size) return false;
    const auto signature_at = [&](std::uint64_t where, std::uint32_t signature) -> Result<bool> {
        auto got = read_exact(bytes, where, 4);
        if (!got) return fail(got.error());
        return get(*got, 0, 4) == signature;
    };
    auto central = signature_at(at - size, kCentralSignature);
    if (!central || !*central) return central;
    return signature_at(at - size - offset, kLocalSignature);
}

// The one rule for bytes after the end record and its comment (a download's padding, a tar
// writer's block): they may follow, zip64 or not, as long as every reader still takes this end
// record. Python takes the last end record signature even when its record is cut short, so
// none may follow; Java passes over an end record that its comment does not end and that does
// not point at a directory, and must find no other before it.
Result<void> check_trailing_bytes(const RandomAccessBytes& bytes, const std::string& tail, std::uint64_t tail_start,
                                  std::size_t at) {
    if (tail.find(kEndSignatureBytes, at + 1) != std::string::npos)
        return fail("el archivo termina con un registro final cortado");
    const std::string end = tail.substr(at, kEndSize);
    auto ours = java_takes(bytes, end, tail_start + at);
    if (!ours) return fail(ours.error());
    if (*ours) return success();
    for (std::size_t before = at; before-- > 0;) {
        if (get(tail, before, 4) != kEndSignature) continue;
        auto other = java_takes(bytes, tail.substr(before, kEndSize), tail_start + before);
        if (!other) return fail(other.error());
        if (*other)
            return fail(
                "tras el registro final hay bytes que no son su comentario, y Java toma otro registro final "
                "anterior");
    }
    return success();
}

Result<DirectoryPlace> find_directory(const RandomAccessBytes& bytes) {
    if (bytes.size < kEndSize) return fail(std::string(kNoEnd));
    const std::size_t tail_size =
        static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size, kEndReach + kJavaReachBeyond));
    const std::uint64_t tail_start = bytes.size - tail_size;
    auto tail = read_exact(bytes, tail_start, tail_size);
    if (!tail) return fail(tail.error());
    // Every reader takes the last end record within its reach back from the end of the file.
    const std::size_t floor = tail_size > kEndReach ? tail_size - kEndReach : 0;
    for (std::size_t at = tail_size - kEndSize + 1; at-- > floor;) {
        if (get(*tail, at, 4) != kEndSignature) continue;
        const std::string end = tail->substr(at, kEndSize);
        const std::uint64_t end_offset = tail_start + at;
        if (get(end, 4, 2) != 0 || get(end, 6, 2) != 0 || get(end, 8, 2) != get(end, 10, 2))
            return fail(std::string(kVolumes));
        KELO_TRY(check_trailing_bytes(bytes, *tail, tail_start, at));
        const DirectoryPlace named{get(end, 16, 4), get(end, 12, 4), get(end, 10, 2), 0};
        if (end_offset >= kZip64LocatorSize) {
            auto locator = read_exact(bytes, end_offset - kZip64LocatorSize, kZip64LocatorSize);
            if (!locator) return fail(locator.error());
            if (get(*locator, 0, 4) == kZip64LocatorSignature)
                return zip64_place(bytes, end_offset - kZip64LocatorSize, *locator, named);
        }
        if (named.offset == kSaturated32 || named.size == kSaturated32)
            return fail("el registro final remite a un registro zip64 que no está");
        if (named.offset + named.size > end_offset)
            return fail("el directorio central que nombra el registro final se sale del archivo");
        // Every reader takes the directory from right before the end record.
        const std::uint64_t start = end_offset - named.size;
        return DirectoryPlace{start, named.size, named.count, start - named.offset, true};
    }
    return fail(std::string(kNoEnd));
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

Result<ZipDirectory> read_zip_directory(const RandomAccessBytes& bytes) {
    auto place = find_directory(bytes);
    if (!place) return fail(place.error());
    if (place->size > (std::uint64_t{1} << 32)) return fail("el directorio central es demasiado grande");
    auto directory = read_exact(bytes, place->offset, static_cast<std::size_t>(place->size));
    if (!directory) return fail(directory.error());

    ZipDirectory out{place->offset, {}};
    const std::string& cd = *directory;
    for (std::size_t at = 0; at < cd.size();) {
        // libarchive reads on to the next end record, Python and Java as far as the size and
        // count say: they agree only on a directory that fills the size exactly.
        if (cd.size() - at < kCentralSize || get(cd, at, 4) != kCentralSignature)
            return fail("el directorio central no ocupa lo que dice el registro final");
        const auto name_length = static_cast<std::size_t>(get(cd, at + 28, 2));
        const auto extra_length = static_cast<std::size_t>(get(cd, at + 30, 2));
        const auto comment_length = static_cast<std::size_t>(get(cd, at + 32, 2));
        const std::size_t next = at + kCentralSize + name_length + extra_length + comment_length;
        if (next > cd.size()) return fail("una entrada del directorio central está cortada");
        ZipDirectoryEntry entry;
        entry.method = static_cast<std::uint16_t>(get(cd, at + 10, 2));
        entry.flags = static_cast<std::uint16_t>(get(cd, at + 8, 2));
        entry.crc32 = static_cast<std::uint32_t>(get(cd, at + 16, 4));
        entry.compressed_size = get(cd, at + 20, 4);
        entry.size = get(cd, at + 24, 4);
        entry.local_header_offset = get(cd, at + 42, 4);
        entry.name = cd.substr(at + kCentralSize, name_length);
        apply_zip64_extra(cd.substr(at + kCentralSize + name_length, extra_length), entry, entry.size == kSaturated32,
                          entry.compressed_size == kSaturated32, entry.local_header_offset == kSaturated32);
        if (entry.local_header_offset > std::numeric_limits<std::uint64_t>::max() - place->shift)
            return fail("una entrada del directorio central está fuera del archivo");
        entry.local_header_offset += place->shift;
        out.entries.push_back(std::move(entry));
        at = next;
    }
    // Writers without zip64 keep a count past 65535 in its low 16 bits, and Java counts the
    // directory's records instead.
    const std::uint64_t counted = place->short_count ? out.entries.size() & kSaturated16 : out.entries.size();
    if (counted != place->count)
        return fail("el registro final cuenta " + std::to_string(place->count) +
                    " entradas y el directorio central tiene " + std::to_string(out.entries.size()));
    return out;
}

Result<ZipLocalHeader> zip_local_header(const RandomAccessBytes& bytes, const ZipDirectoryEntry& entry) {
    auto header = read_exact(bytes, entry.local_header_offset, kLocalSize);
    if (!header) return fail(header.error());
    if (get(*header, 0, 4) != kLocalSignature) return fail("zip entry has no local header");
    const auto name_length = static_cast<std::size_t>(get(*header, 26, 2));
    const auto extra_length = static_cast<std::size_t>(get(*header, 28, 2));
    auto name = read_exact(bytes, entry.local_header_offset + kLocalSize, name_length);
    if (!name) return fail(name.error());
    auto extra = read_exact(bytes, entry.local_header_offset + kLocalSize + name_length, extra_length);
    if (!extra) return fail(extra.error());
    const std::uint64_t start = entry.local_header_offset + kLocalSize + name_length + extra_length;
    if (start > bytes.size || entry.compressed_size > bytes.size - start) return fail("zip entry data is cut short");
    ZipDirectoryEntry recorded;
    recorded.crc32 = static_cast<std::uint32_t>(get(*header, 14, 4));
    recorded.compressed_size = get(*header, 18, 4);
    recorded.size = get(*header, 22, 4);
    apply_zip64_extra(*extra, recorded, recorded.size == kSaturated32, recorded.compressed_size == kSaturated32,
                      false);
    return ZipLocalHeader{.name = std::move(*name),
                          .data_offset = start,
                          .flags = static_cast<std::uint16_t>(get(*header, 6, 2)),
                          .method = static_cast<std::uint16_t>(get(*header, 8, 2)),
                          .crc32 = recorded.crc32,
                          .compressed_size = recorded.compressed_size,
                          .size = recorded.size};
}

Result<std::uint64_t> zip_entry_data_offset(const RandomAccessBytes& bytes, const ZipDirectoryEntry& entry) {
    auto local = zip_local_header(bytes, entry);
    if (!local) return fail(local.error());
    return local->data_offset;
}

}  // namespace kelo::archive
