// The bytes of a zip that no entry of its directory holds: before the first entry, between two,
// and before the directory. Readers that walk the local headers from the start (7-Zip, Java's
// ZipInputStream, libarchive reading a stream) take a local header found there for an entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/zip_directory.h"
#include "base/result.h"

namespace kelo::archive {

// One listed entry's bytes: from its local header to the end of its data, then its data
// descriptor when the local header sets flag bit 3, recording what the directory does.
struct ZipEntryBytes {
    std::string name;  // the directory's, for texts
    std::uint64_t begin = 0;
    std::uint64_t data_begin = 0;
    std::uint64_t data_end = 0;
    std::uint16_t method = 0;
    bool descriptor = false;
    bool encrypted = false;  // its data is no deflate stream until decrypted
    std::uint32_t crc32 = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t size = 0;
};

// Fails, in Spanish, when a local header signature lies outside every entry (`entries` in file
// order, apart, before `directory_offset`). A descriptor is the one of the four layouts
// (signature or not, sizes of 4 or 8 bytes) that records the directory's CRC-32 and sizes and
// fits before what follows; bytes that none fits stay outside. Readers that walk the local
// headers end a deflated entry with a descriptor where its deflate stream ends: it must end
// where the directory ends the entry, and give no more than the directory's size. Reads each
// outside byte once, and inflates (without keeping) only such entries.
Result<void> check_unlisted_bytes(const RandomAccessBytes& bytes, const std::vector<ZipEntryBytes>& entries,
                                  std::uint64_t directory_offset);

}  // namespace kelo::archive
