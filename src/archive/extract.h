// Unpacks a whole archive into a folder without writing anything outside it.
#pragma once

#include <filesystem>

#include "archive/archive_reader.h"
#include "base/result.h"

namespace kelo::archive {

// Every name is checked before anything is written: an absolute, drive-prefixed or ".." name,
// or a link leading out of the target, refuses the whole archive. Nothing is written through
// a link, links are made after the files, and permission bits are kept (set-id bits dropped).
// Devices and other special entries are skipped.
Result<void> extract_archive(const ArchiveReader& reader, const std::filesystem::path& target);

}  // namespace kelo::archive
