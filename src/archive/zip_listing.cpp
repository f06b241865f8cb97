#include "archive/zip_listing.h"

#include <algorithm>

#include "archive/zip_unlisted.h"
#include "base/safe_path.h"

namespace kelo::archive {
namespace {

// A local header's size left to a zip64 field that is not there.
constexpr std::uint64_t kSaturatedSize = 0xffffffff;
// Set in a local header whose CRC-32 and sizes follow the data, in a data descriptor.
constexpr std::uint16_t kDescriptorFlag = 0x0008;
constexpr std::uint16_t kEncryptedFlag = 0x0001;

std::string listed_name(const std::string& name) { return "'" + escape_control_characters(name) + "'"; }

}  // namespace

Result<std::vector<ZipListedEntry>> list_zip_entries(const RandomAccessBytes& bytes) {
    auto directory = read_zip_directory(bytes);
    if (!directory) return fail(directory.error());
    auto& entries = directory->entries;
    std::stable_sort(entries.begin(), entries.end(), [](const ZipDirectoryEntry& a, const ZipDirectoryEntry& b) {
        return a.local_header_offset < b.local_header_offset;
    });

    std::vector<ZipListedEntry> listed;
    listed.reserve(entries.size());
    std::vector<ZipEntryBytes> spans;
    spans.reserve(entries.size());
    for (auto& entry : entries) {
        auto local = zip_local_header(bytes, entry);
        if (!local)
            return fail("la entrada " + listed_name(entry.name) +
                        " no tiene cabecera local donde la pone el directorio central");
        // Two entries over the same bytes read as one entry or the other depending on the reader.
        if (!listed.empty()) {
            const ZipListedEntry& before = listed.back();
            if (entry.local_header_offset < before.data_offset + before.stored.compressed_size)
                return fail("las entradas " + listed_name(before.stored.name) + " y " + listed_name(entry.name) +
                            " comparten bytes");
        }
        // libarchive takes the local header's method, and its CRC-32 and sizes where it records
        // them; zip tools take the directory's.
        const bool recorded_alike =
            local->method == entry.method && (local->crc32 == 0 || local->crc32 == entry.crc32) &&
            (local->compressed_size == 0 || local->compressed_size == entry.compressed_size) &&
            (local->size == 0 || local->size == kSaturatedSize || local->size == entry.size);
        if (!recorded_alike)
            return fail("la cabecera local de la entrada " + listed_name(entry.name) +
                        " no describe sus datos como el directorio central");
        if (local->data_offset + entry.compressed_size > directory->offset)
            return fail("los datos de la entrada " + listed_name(entry.name) + " llegan al directorio central");
        const std::uint64_t data_offset = local->data_offset;
        spans.push_back({.name = entry.name,
                         .begin = entry.local_header_offset,
                         .data_begin = data_offset,
                         .data_end = data_offset + entry.compressed_size,
                         .method = local->method,
                         .descriptor = (local->flags & kDescriptorFlag) != 0,
                         .encrypted = (local->flags & kEncryptedFlag) != 0,
                         .crc32 = entry.crc32,
                         .compressed_size = entry.compressed_size,
                         .size = entry.size});
        listed.push_back({std::move(entry), std::move(local->name), data_offset});
    }
    KELO_TRY(check_unlisted_bytes(bytes, spans, directory->offset));
    return listed;
}

}  // namespace kelo::archive
