#include "archive/zip_unlisted.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/safe_path.h"
#include "base/utf8.h"

namespace kelo::archive {
namespace {

constexpr std::string_view kLocalMark{"PK\x03\x04", 4};
constexpr std::uint32_t kDescriptorSignature = 0x08074b50;
constexpr std::uint16_t kDeflated = 8;
constexpr std::size_t kScanBlock = 64 * 1024;
constexpr std::size_t kShownName = 256;  // the longest name of a found header that a text shows

std::uint64_t field(const std::string& in, std::size_t at, unsigned width) {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) value |= std::uint64_t{static_cast<std::uint8_t>(in[at + i])} << (8 * i);
    return value;
}

Result<std::string> read_within(const RandomAccessBytes& bytes, std::uint64_t offset, std::size_t count) {
    if (offset >= bytes.size) return std::string();
    return bytes.read(offset, static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes.size - offset)));
}

// Bytes past the entry's data that its data descriptor takes, within `room`.
Result<std::uint64_t> descriptor_length(const RandomAccessBytes& bytes, const ZipEntryBytes& entry,
                                        std::uint64_t room) {
    if (!entry.descriptor) return 0;
    auto got = read_within(bytes, entry.data_end, static_cast<std::size_t>(std::min<std::uint64_t>(room, 24)));
    if (!got) return fail(got.error());
    const std::string& in = *got;
    struct Layout {
        bool signed_;
        unsigned width;
    };
    for (const Layout layout : {Layout{true, 8}, Layout{false, 8}, Layout{true, 4}, Layout{false, 4}}) {
        const std::size_t crc_at = layout.signed_ ? 4 : 0;
        const std::size_t length = crc_at + 4 + 2 * layout.width;
        if (in.size() < length) continue;
        if (layout.signed_ && field(in, 0, 4) != kDescriptorSignature) continue;
        if (field(in, crc_at, 4) == entry.crc32 && field(in, crc_at + 4, layout.width) == entry.compressed_size &&
            field(in, crc_at + 4 + layout.width, layout.width) == entry.size)
            return length;
    }
    return 0;
}

std::string named(const ZipEntryBytes& entry) { return "'" + escape_control_characters(entry.name) + "'"; }

// Readers that walk the local headers (Java's ZipInputStream, libarchive on a stream) end a
// deflated entry whose sizes follow its data where the deflate stream ends, and the directory
// where its compressed size does: the two must meet. What it inflates to is counted, never
// kept, and no more than the directory's size is inflated.
Result<void> check_deflate_end(const RandomAccessBytes& bytes, const ZipEntryBytes& entry) {
    // No stream at all: those readers inflate what follows, and fail.
    if (entry.data_begin == entry.data_end) return success();
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return fail("Cannot inflate zip entry: out of memory");
    const std::unique_ptr<z_stream, int (*)(z_stream*)> owner(&zs, inflateEnd);
    std::string out(kScanBlock, '\0');
    std::uint64_t at = entry.data_begin;
    std::uint64_t inflated = 0;
    for (;;) {
        if (at == entry.data_end)
            return fail("el flujo comprimido de la entrada " + named(entry) +
                        " sigue tras donde la termina el directorio central");
        auto block = read_within(bytes, at,
                                 static_cast<std::size_t>(std::min<std::uint64_t>(kScanBlock, entry.data_end - at)));
        if (!block) return fail(block.error());
        if (block->empty()) return success();  // cut short: reading it fails
        at += block->size();
        zs.next_in = reinterpret_cast<Bytef*>(block->data());
        zs.avail_in = static_cast<uInt>(block->size());
        do {
            zs.next_out = reinterpret_cast<Bytef*>(out.data());
            zs.avail_out = static_cast<uInt>(out.size());
            const int rc = inflate(&zs, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return success();  // broken: reading it fails
            inflated += out.size() - zs.avail_out;
            if (inflated > entry.size)
                return fail("la entrada " + named(entry) +
                            " se descomprime en más bytes de los que dice el directorio central");
            if (rc == Z_STREAM_END) {
                if (zs.avail_in != 0 || at != entry.data_end)
                    return fail("el flujo comprimido de la entrada " + named(entry) +
                                " termina antes de donde la termina el directorio central");
                return success();
            }
        } while (zs.avail_in > 0 || zs.avail_out == 0);
    }
}

// Where the first local header signature in [from, to) begins, read a block at a time.
Result<std::optional<std::uint64_t>> find_local_signature(const RandomAccessBytes& bytes, std::uint64_t from,
                                                          std::uint64_t to) {
    for (std::uint64_t at = from; at + kLocalMark.size() <= to;) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kScanBlock, to - at));
        auto block = read_within(bytes, at, count);
        if (!block) return fail(block.error());
        const std::size_t found = block->find(kLocalMark);
        if (found != std::string::npos) return std::optional<std::uint64_t>(at + found);
        if (block->size() < count || at + count == to) break;
        at += count - (kLocalMark.size() - 1);  // a signature across two blocks
    }
    return std::optional<std::uint64_t>();
}

// The text of a refusal: where the header is, and its name when it stores a short UTF-8 one
// (a signature in a stub is followed by anything).
std::string unlisted(const RandomAccessBytes& bytes, std::uint64_t at) {
    const std::string where = "la cabecera local del byte " + std::to_string(at);
    const std::string why = " no es de ninguna entrada del directorio central";
    auto header = read_within(bytes, at, 30);
    if (!header || header->size() < 30) return where + why;
    const auto name_length = static_cast<std::size_t>(field(*header, 26, 2));
    if (name_length > kShownName) return where + why;
    auto name = read_within(bytes, at + 30, name_length);
    if (!name || name->size() != name_length || !is_valid_utf8(*name)) return where + why;
    return where + ", '" + escape_control_characters(*name) + "'," + why;
}

}  // namespace

Result<void> check_unlisted_bytes(const RandomAccessBytes& bytes, const std::vector<ZipEntryBytes>& entries,
                                  std::uint64_t directory_offset) {
    std::uint64_t outside = 0;  // where the bytes outside the entries begin
    for (std::size_t i = 0; i <= entries.size(); ++i) {
        const std::uint64_t next = i < entries.size() ? entries[i].begin : directory_offset;
        auto found = find_local_signature(bytes, outside, next);
        if (!found) return fail(found.error());
        if (*found) return fail(unlisted(bytes, **found));
        if (i == entries.size()) break;
        const ZipEntryBytes& entry = entries[i];
        if (entry.descriptor && entry.method == kDeflated && !entry.encrypted)
            KELO_TRY(check_deflate_end(bytes, entry));
        const std::uint64_t follows = i + 1 < entries.size() ? entries[i + 1].begin : directory_offset;
        auto descriptor = descriptor_length(bytes, entry, follows - std::min(follows, entry.data_end));
        if (!descriptor) return fail(descriptor.error());
        outside = entry.data_end + *descriptor;
    }
    return success();
}

}  // namespace kelo::archive
