// The one central directory of a zip: found as libarchive, Python's zipfile and Java's ZipFile
// all find it, or refused where they would not agree. Its facts that libarchive does not hand
// out: where an entry's data lies, how it is compressed and its name as stored, in the
// directory and in the local header (libarchive hands a name only up to a NUL, and the local
// header's).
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
    std::uint64_t local_header_offset = 0;  // in the file, past any prefix before the zip
    std::uint64_t compressed_size = 0;
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
};

struct ZipDirectory {
    std::uint64_t offset = 0;                // where the directory begins in the file
    std::vector<ZipDirectoryEntry> entries;  // in directory order, zip64 sizes and offsets read
};

// The directory that the last end record names. It lies right before the end records, fills
// exactly the size they give and holds the number of entries they count; a zip64 locator
// before the end record must name the zip64 record right before it, whose values the end
// record's either match or leave saturated; a saturated end record needs that locator. Bytes
// may follow the end record and its comment, zip64 or not, while every reader still takes
// that end record: they hold no end record signature (Python takes the last one, even cut
// short), and Java's ZipFile, which passes over an end record that its comment does not end
// and that points at no directory and local header, finds no other before it that it takes.
// Anything else fails, in Spanish, with what differs. Bytes before the zip (a self-extracting
// stub) shift the entries' offsets, as zip tools read them.
Result<ZipDirectory> read_zip_directory(const RandomAccessBytes& bytes);

struct ZipLocalHeader {
    std::string name;               // raw bytes as stored there
    std::uint64_t data_offset = 0;  // past the local header, its name and extra field
    // As the local header records them, zip64 sizes read; 0 where it leaves them to the
    // directory (as a writer that puts them in a data descriptor does).
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t size = 0;
};

// The entry's local header: the name it stores (which may differ from the directory's, and is
// what readers that walk the local headers, libarchive among them, hand out), what it records
// of the data, and where the data begins.
Result<ZipLocalHeader> zip_local_header(const RandomAccessBytes& bytes, const ZipDirectoryEntry& entry);

// Offset of the entry's data: past its local header, name and extra field.
Result<std::uint64_t> zip_entry_data_offset(const RandomAccessBytes& bytes, const ZipDirectoryEntry& entry);

}  // namespace kelo::archive
