// Zips (and gzip streams) with one entry that inflates to a long run of one byte, made without holding the run:
// a gigabyte costs about a megabyte of archive and no time, for tests of what reads an entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelo::test {

struct RunEntry {
    std::string name;
    std::uint64_t size = 0;  // below 4 GiB
    char byte = 'a';
    // The size the headers record instead of the true one.
    std::optional<std::uint32_t> declared_size;
};

// The small entries first (stored), then the run (deflated), with a central directory.
std::string zip_with_run(const std::vector<std::pair<std::string, std::string>>& small_entries, const RunEntry& run);

// One gzip stream of the run.
std::string gzip_with_run(std::uint64_t size, char byte);

}  // namespace kelo::test
