/*
 * Measures the room once from the file system and then keeps two separate counts against it.
 * check_recorded sums the recorded sizes of one pass without keeping the total, while take keeps a
 * running total of written bytes across all its calls.
 */
#include "instances/modpacks/override_room.h"

#include <system_error>

#include "base/os_error.h"

namespace kelo::instances::modpacks {

namespace fs = std::filesystem;

Result<OverrideRoom> OverrideRoom::measure(const fs::path& data_dir) {
    fs::path folder = data_dir;
    std::error_code error;
    while (!fs::exists(folder, error) && folder.has_relative_path()) folder = folder.parent_path();
    const auto space = fs::space(folder, error);
    if (error) return fail(os_error_text(error));
    // Example: 600 MiB free gives 88 MiB of room, and 400 MiB free gives 0, so any override byte
    // is refused.
    return OverrideRoom(space.available > kDiskMargin ? space.available - kDiskMargin : 0);
}

Result<void> OverrideRoom::check_recorded(const archive::ArchiveReader& archive,
                                          const std::vector<std::string>& prefixes) const {
    // Each size is below 2^63 and the sum stops once past the room, so it cannot wrap.
    std::uint64_t recorded = 0;
    KELO_TRY(archive.visit([&](const archive::EntryInfo& info, archive::EntryStream&) -> Result<archive::Visit> {
        for (const auto& prefix : prefixes)
            if (info.name.size() > prefix.size() && info.name.starts_with(prefix)) {
                recorded += info.size;
                break;
            }
        return recorded > room_ ? archive::Visit::stop : archive::Visit::next;
    }));
    if (recorded > room_) return refused();
    return success();
}

Result<void> OverrideRoom::take(std::uint64_t bytes) {
    taken_ += bytes;
    if (taken_ > room_) return refused();
    return success();
}

Result<void> OverrideRoom::refused() const {
    return fail("No hay espacio en disco para el modpack: sus archivos ocupan más de los " +
                std::to_string(room_ >> 20) + " MiB libres (se reservan 512 MiB)");
}

}  // namespace kelo::instances::modpacks
