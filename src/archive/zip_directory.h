// The few facts of a zip's central directory that libarchive does not hand out: where an
// entry's data lies, how it is compressed and its name as stored, in the directory and in the
// local header (libarchive hands a name only up to a NUL, and the local header's). Used for
// the methods read outside libarchive and for the names zip tools list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kelo::archive {

// Reads `count` bytes at `offset` of the archive; fewer only at its end.
struct RandomAccessBytes {
    std::uint64_t size = 0;
    std::function<Result<std::string>(std::uint64_t offset, std::size_t count)> read;
};

struct ZipDirectoryEntry {
    std::string name;  // raw bytes as stored
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint64_t local_header_offset = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
};

// The entries for which `wanted` holds, given the method and the stored name, in
// central-directory order; zip64 sizes and offsets are read. Fails when the end record or
// the directory cannot be read.
Result<std::vector<ZipDirectoryEntry>> zip_entries_where(
    const RandomAccessBytes& bytes, const std::function<bool(std::uint16_t method, std::string_view name)>& wanted);

struct ZipLocalHeader {
    std::string name;               // raw bytes as stored there
    std::uint64_t data_offset = 0;  // past the local header, its name and extra field
};

// The entry's local header: the name it stores (which may differ from the directory's, and is
// what readers that walk the local headers, libarchive among them, hand out) and where the
// data begins.
Result<ZipLocalHeader> zip_local_header(const RandomAccessBytes& bytes, const ZipDirectoryEntry& entry);

// Offset of the entry's data: past its local header, name and extra field.
Result<std::uint64_t> zip_entry_data_offset(const RandomAccessBytes& bytes, const ZipDirectoryEntry& entry);

}  // namespace kelo::archive
