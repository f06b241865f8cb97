// The entries of a zip as every reader of its one central directory finds them: in the order
// of their local headers (the order libarchive hands them in), each with the name its local
// header stores and where its data begins.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/zip_directory.h"
#include "base/result.h"

namespace kelo::archive {

struct ZipListedEntry {
    ZipDirectoryEntry stored;
    std::string local_name;
    std::uint64_t data_offset = 0;
};

// Fails, in Spanish, where read_zip_directory does, and when an entry has no local header
// where the directory puts it, has one that records another method, CRC-32 or size than the
// directory, shares bytes with another entry or reaches into the directory, and when a local
// header lies outside every entry (check_unlisted_bytes).
Result<std::vector<ZipListedEntry>> list_zip_entries(const RandomAccessBytes& bytes);

}  // namespace kelo::archive
