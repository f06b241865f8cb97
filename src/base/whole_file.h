// Reads a whole file into memory: the one reader the tree uses, the counterpart of
// write_file_atomically. Only a regular file is read: the file is opened without blocking, so
// a FIFO, a device, a socket or a folder where a file is expected is refused at once instead
// of keeping the reader waiting.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "base/result.h"
#include "base/unique_fd.h"

namespace kelo {

// The failure text of something that is there but is neither a regular file nor a folder (a
// folder fails with the system's text for reading one).
inline constexpr const char* kNotARegularFile = "not a regular file";

struct WholeFileOptions {
    // A larger file fails with file_too_large_text, without its bytes being read.
    std::uint64_t size_limit = std::numeric_limits<std::uint64_t>::max();
    // When false, a link at the path is refused.
    bool follow_link = true;
};

std::string file_too_large_text(std::uint64_t size_limit);

// The file open for reading, once it is known to be a regular file; fails with the system's
// text or kNotARegularFile.
Result<UniqueFd> open_regular_file(const std::filesystem::path& path, bool follow_link = true);

// The rest of an open file's bytes, at most `size_limit` of them.
Result<std::string> read_open_file(int fd, std::uint64_t size_limit = std::numeric_limits<std::uint64_t>::max());

// The file's bytes; fails with the system's text, kNotARegularFile or file_too_large_text.
Result<std::string> read_whole_file(const std::filesystem::path& path, const WholeFileOptions& options = {});

}  // namespace kelo
