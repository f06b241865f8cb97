/*
 * Maps a path inside an instance to the byte limit of the reader that later loads that file whole,
 * matching by lexically normalized paths, and builds the refusal text that names the pack's entry.
 */
#include "instances/modpacks/read_back_limit.h"

#include "base/safe_path.h"
#include "core/data_layout.h"
#include "instances/content/content_manifest.h"
#include "instances/game_files/options_txt.h"
#include "instances/game_files/servers_dat.h"

namespace kelo::instances::modpacks {

namespace fs = std::filesystem;

std::optional<std::uint64_t> read_back_limit(const fs::path& instance_dir, const fs::path& target) {
    const core::InstanceLayout layout(instance_dir);
    // Normalizing both sides lets "a/./options.txt" match "a/options.txt"; links are not followed.
    const fs::path normal = target.lexically_normal();
    if (normal == layout.options_txt().lexically_normal()) return kOptionsTxtLimit;
    if (normal == layout.servers_dat().lexically_normal()) return kServersDatLimit;
    if (normal == content_manifest_path(instance_dir).lexically_normal()) return kContentManifestLimit;
    return std::nullopt;
}

std::string read_back_refusal(std::string_view entry, std::uint64_t limit) {
    // Whole MiB, rounded down: a limit of 8 MiB plus 1 byte still reads as 8.
    return escape_control_characters(entry) + " ocupa más de " + std::to_string(limit >> 20) + " MiB";
}

}  // namespace kelo::instances::modpacks
