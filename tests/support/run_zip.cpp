/*
 * Writes ZIP archives and gzip streams whose run entry is never held whole. deflated_run repeats
 * one compressed chunk, and run_crc combines the CRC of one chunk. zip_with_run then lays out the
 * stored small entries, the run, a central directory and its end record. Every size and offset is
 * written as a 32-bit field.
 */
#include "support/run_zip.h"

#include <zlib.h>

#include <stdexcept>

namespace kelo::test {
namespace {

// One MiB: the unit that is compressed once and then repeated.
constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;

// Takes 32 bits but writes only the low 16, little-endian as ZIP and gzip fields are stored.
void append_le16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>(value >> 8 & 0xff);
}

void append_le32(std::string& out, std::uint32_t value) {
    append_le16(out, value & 0xffff);
    append_le16(out, value >> 16);
}

// What both headers of one entry record; offset is where the entry's local header starts.
struct Stored {
    std::string name;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressed = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
};

// Local and central headers share most fields. A central header has one more 16-bit field before
// the shared ones, and comment, disk, attribute and offset fields after them. Names are written
// exactly as given.
void put_header(std::string& out, const Stored& entry, bool central) {
    append_le32(out, central ? 0x02014b50 : 0x04034b50);
    if (central) append_le16(out, 20);
    append_le16(out, 20);
    append_le16(out, 0);  // flags
    append_le16(out, entry.method);
    append_le32(out, 0);  // time and date
    append_le32(out, entry.crc);
    append_le32(out, entry.compressed);
    append_le32(out, entry.size);
    append_le16(out, static_cast<std::uint32_t>(entry.name.size()));
    append_le16(out, 0);  // extra field
    if (central) {
        append_le16(out, 0);  // comment
        append_le16(out, 0);  // disk
        append_le16(out, 0);  // internal attributes
        append_le32(out, 0);  // external attributes
        append_le32(out, entry.offset);
    }
    out += entry.name;
}

// The run deflated: after a full flush the compressor starts afresh, so every whole chunk
// deflates to the same bytes, made once and repeated.
std::string deflated_run(std::uint64_t size, char byte) {
    z_stream zs{};
    // Window bits of -15 make a raw deflate stream with no zlib wrapper, which is what ZIP and
    // gzip bodies hold.
    if (deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
    std::string input(kChunk, byte);
    // Room for one chunk's output plus slack. If the output does not fit, the input is left
    // unconsumed and the lambda throws.
    std::string block(kChunk + 4096, '\0');
    auto deflate_some = [&](std::size_t count, int flush) {
        // Every call reads from the start of input. Since all its bytes are the same, any count up
        // to one chunk is the same run.
        zs.next_in = reinterpret_cast<Bytef*>(input.data());
        zs.avail_in = static_cast<uInt>(count);
        zs.next_out = reinterpret_cast<Bytef*>(block.data());
        zs.avail_out = static_cast<uInt>(block.size());
        ::deflate(&zs, flush);
        if (zs.avail_in != 0) throw std::runtime_error("deflate output too large");
        return block.substr(0, block.size() - zs.avail_out);
    };
    std::string out;
    // Runs shorter than one chunk skip the full-flush block. For example, 2.5 MiB repeats the
    // chunk twice and finishes with 0.5 MiB, while 0.5 MiB has no repeats at all.
    const std::string whole = size >= kChunk ? deflate_some(kChunk, Z_FULL_FLUSH) : std::string();
    for (std::uint64_t i = 0; i < size / kChunk; ++i) out += whole;
    // Finishing with the remainder closes the stream with its final block, even when the remainder
    // is zero bytes.
    out += deflate_some(static_cast<std::size_t>(size % kChunk), Z_FINISH);
    deflateEnd(&zs);
    return out;
}

std::uint32_t run_crc(std::uint64_t size, char byte) {
    const std::string chunk(kChunk, byte);
    // The CRC of one whole chunk is combined once per whole chunk instead of being recomputed. A
    // gigabyte therefore takes 1024 combines and hashes no more than one chunk.
    const uLong whole = crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(kChunk));
    uLong crc = crc32(0, nullptr, 0);
    for (std::uint64_t i = 0; i < size / kChunk; ++i) crc = crc32_combine(crc, whole, static_cast<z_off_t>(kChunk));
    // The remainder extends the running CRC directly.
    return static_cast<std::uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(size % kChunk)));
}

}  // namespace

std::string zip_with_run(const std::vector<std::pair<std::string, std::string>>& small_entries, const RunEntry& run) {
    std::string out;
    std::vector<Stored> listed;
    for (const auto& [name, content] : small_entries) {
        // Small entries are stored uncompressed, so their compressed and uncompressed sizes are
        // both the content length.
        Stored entry{name,
                     0,
                     static_cast<std::uint32_t>(
                         crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()))),
                     static_cast<std::uint32_t>(content.size()),
                     static_cast<std::uint32_t>(content.size()),
                     static_cast<std::uint32_t>(out.size())};
        put_header(out, entry, false);
        out += content;
        listed.push_back(entry);
    }
    const std::string data = deflated_run(run.size, run.byte);
    // A declared size, when given, replaces the true size in both the local and the central
    // header, because the same Stored is written twice.
    Stored entry{run.name,
                 8,
                 run_crc(run.size, run.byte),
                 static_cast<std::uint32_t>(data.size()),
                 run.declared_size.value_or(static_cast<std::uint32_t>(run.size)),
                 static_cast<std::uint32_t>(out.size())};
    put_header(out, entry, false);
    out += data;
    listed.push_back(entry);

    // The directory starts right after the last entry's data, and its size is measured from the
    // bytes it wrote.
    const auto directory_offset = static_cast<std::uint32_t>(out.size());
    for (const auto& stored : listed) put_header(out, stored, true);
    const auto directory_size = static_cast<std::uint32_t>(out.size()) - directory_offset;
    // The end record holds zero disk numbers, the entry count twice, the directory size and
    // offset, and an empty comment.
    append_le32(out, 0x06054b50);
    append_le16(out, 0);
    append_le16(out, 0);
    append_le16(out, static_cast<std::uint32_t>(listed.size()));
    append_le16(out, static_cast<std::uint32_t>(listed.size()));
    append_le32(out, directory_size);
    append_le32(out, directory_offset);
    append_le16(out, 0);
    return out;
}

std::string gzip_with_run(std::uint64_t size, char byte) {
    // The fixed ten-byte gzip header comes first, then the raw deflate stream, then a trailer of
    // CRC and size, with the size cut to 32 bits.
    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    out += deflated_run(size, byte);
    append_le32(out, run_crc(size, byte));
    append_le32(out, static_cast<std::uint32_t>(size));
    return out;
}

}  // namespace kelo::test
