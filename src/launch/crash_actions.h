// Carries out one suggested action of a crash diagnosis.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kelo::core {
struct AppState;
}
namespace kelo::platform {
class Opener;
}

namespace kelo::launch {

// The memory range the settings normaliser keeps `memoryAmount` in.
inline constexpr std::int32_t kMinMemoryMb = 512;
inline constexpr std::int32_t kMaxMemoryMb = 65536;

struct CrashActionContext {
    core::AppState& state;
    std::filesystem::path data_dir;
    platform::Opener& opener;
    // The folder the crashed game ran in; the data folder when no crash was seen.
    std::optional<std::filesystem::path> crashed_game_folder;
};

// The success message, or the rejection text. "set-ram" clamps to the normaliser's range;
// "open-url" opens only https addresses; "disable-mod" and "open-folder" act on the crashed
// game's folder.
Result<std::string> apply_crash_action(std::string_view kind, std::string_view arg,
                                       const CrashActionContext& context);

}  // namespace kelo::launch
