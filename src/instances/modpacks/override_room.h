// The room a pack's override folders may fill: the free space of the data folder's disk less
// a margin kept for the game and the launcher. Checked on the sizes the archive records before
// anything is written, and again on the bytes as they are written, since a hostile archive may
// record less than its entries inflate to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "base/result.h"

namespace kelo::instances::modpacks {

inline constexpr std::uint64_t kDiskMargin = std::uint64_t{512} << 20;

class OverrideRoom {
public:
    // The free space of the data folder's disk (of its nearest existing folder) less the margin.
    static Result<OverrideRoom> measure(const std::filesystem::path& data_dir);

    // Refuses when the entries under the prefixes record more bytes than the room holds.
    Result<void> check_recorded(const archive::ArchiveReader& archive,
                                const std::vector<std::string>& prefixes) const;
    // Counts bytes written; fails once they pass the room.
    Result<void> take(std::uint64_t bytes);

private:
    explicit OverrideRoom(std::uint64_t room) : room_(room) {}
    Result<void> refused() const;

    std::uint64_t room_;
    std::uint64_t taken_ = 0;
};

}  // namespace kelo::instances::modpacks
