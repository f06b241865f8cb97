// The settings record: 53 values that the interface reads and sends back whole, stored as
// launcher_state.json in the data folder, clamped by the normaliser on every load and
// replacement.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "base/json_record.h"
#include "base/result.h"

namespace kelo::core {

// A real launcher_state.json is a few KiB; a larger one is kept aside unread, as one that no
// longer parses.
inline constexpr std::uint64_t kLauncherStateLimit = std::uint64_t{4} << 20;

enum class Language { English, French, German, Turkish, Russian, Chinese, Japanese, Hindi, Spanish, Portuguese };

constexpr auto json_enum_names(Language) {
    return std::array{
        JsonName{"ENGLISH", Language::English},   JsonName{"FRENCH", Language::French},
        JsonName{"GERMAN", Language::German},     JsonName{"TURKISH", Language::Turkish},
        JsonName{"RUSSIAN", Language::Russian},   JsonName{"CHINESE", Language::Chinese},
        JsonName{"JAPANESE", Language::Japanese}, JsonName{"HINDI", Language::Hindi},
        JsonName{"SPANISH", Language::Spanish},   JsonName{"PORTUGUESE", Language::Portuguese},
    };
}

enum class Theme { Light, Dark, Oled, System };

constexpr auto json_enum_names(Theme) {
    return std::array{JsonName{"LIGHT", Theme::Light}, JsonName{"DARK", Theme::Dark}, JsonName{"OLED", Theme::Oled},
                      JsonName{"SYSTEM", Theme::System}};
}

// Members in the order of the file and of every answer; the initialisers are the defaults.
struct LauncherState {
    std::int32_t scale = 1;
    Language language = Language::English;
    Theme theme = Theme::Light;
    std::int32_t memoryAmount = 4096;
    bool autoMemory = true;
    std::int32_t screenWidth = 854;
    std::int32_t screenHeight = 480;
    bool fullscreen = false;
    bool lockAspectRatio = false;
    std::string jvmArguments;
    std::optional<std::string> javaPath;
    bool closeAfterLaunch = false;
    bool minimizeOnLaunch = false;
    bool refocusOnGameClose = true;
    bool visualEffects = true;
    bool reduceMotion = false;
    bool syncTheme = false;
    bool advancedRendering = true;
    bool nativeDecorations = false;
    bool syncFeatures = false;
    bool showWorldsTab = true;
    bool showFilesTab = true;
    bool showScreenshotsTab = true;
    bool showAllScreenshotsSidebar = true;
    bool showSkinSelectorSidebar = true;
    std::int32_t quickInstances = 20;
    bool showPlaySection = true;
    bool showRecentInstances = true;
    bool syncBehavior = false;
    bool showSidebar = true;
    bool compactMode = false;
    bool showPlaytime = true;
    bool hideNametag = false;
    bool warnUnknownModpacks = true;
    bool skipNonEssentialWarnings = false;
    std::string environmentVariables;
    std::string preLaunchCommand;
    std::string wrapperCommand;
    std::string postExitCommand;
    bool syncGameOptions = false;
    bool syncServers = false;
    bool syncResourcePacks = false;
    bool syncCommandHistory = false;
    bool syncHotbars = false;
    std::int32_t cacheLimitGb = 5;
    std::int32_t maxConcurrentDownloads = 10;
    std::int32_t maxConcurrentWrites = 10;
    bool releaseFilter = true;
    bool moddedFilter = true;
    bool snapshotFilter = false;
    bool legacyFilter = false;
    std::optional<std::string> selectedProfileId;
    std::optional<std::string> selectedVersionId;

    bool operator==(const LauncherState&) const = default;
};

void describe_json(JsonRecord<LauncherState>& record);

// The machine's total physical memory in bytes; none when the system does not say.
using TotalMemory = std::function<std::optional<std::uint64_t>()>;

// The platform's figure.
TotalMemory system_total_memory();

std::filesystem::path launcher_state_path(const std::filesystem::path& data_dir);

LauncherState default_launcher_state();

// From the settings file's text: one object, white space around it, no repeated key.
Result<LauncherState> parse_launcher_state(std::string_view text);

// From an argument already parsed by the shell.
Result<LauncherState> launcher_state_from_value(const Json& value);

Json launcher_state_json(const LauncherState& state);

// The file's bytes: pretty-printed, two-space indent, no final line feed.
std::string launcher_state_file_text(const LauncherState& state);

// Half the total memory in MiB, clamped to 2048 ... 8192 (2048 when unknown).
std::int32_t automatic_memory_amount(std::optional<std::uint64_t> total_memory_bytes);

// Clamps the numbers; with autoMemory, replaces memoryAmount by the automatic amount
// (asking `total_memory` only then).
void normalize_launcher_state(LauncherState& state, const TotalMemory& total_memory);

inline constexpr std::string_view kLauncherStateTooLarge = "Los ajustes ocuparían más de 4 MiB: no se guardaron";

// Fails with kLauncherStateTooLarge when the record's file would pass kLauncherStateLimit, so
// that it would no longer read; a command checks it before it changes the record.
Result<void> check_launcher_state_fits(const LauncherState& state);

// Writes the settings file through a sibling temporary file; errors are the system's texts,
// and kLauncherStateTooLarge for a record whose file would pass its limit (the file is then
// left as it is).
Result<void> save_launcher_state(const LauncherState& state, const std::filesystem::path& data_dir);

LauncherState clone_launcher_state(const LauncherState& state);

// The start-up load: the file's record, else the defaults; normalised and saved. A file
// that exists but does not read is first moved aside (see base/unreadable_file.h); one that
// cannot be moved is left as it is and nothing is saved.
LauncherState load_launcher_state(const std::filesystem::path& data_dir, const TotalMemory& total_memory);

}  // namespace kelo::core
