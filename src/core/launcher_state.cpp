/*
 * Loads, normalises and saves the launcher's settings record as JSON in the data folder.
 * describe_json ties each member to its key, and the parse and write helpers build on it.
 * load_launcher_state reads the file under a size limit, checks that it is UTF-8 and parses it,
 * falling back to the defaults after moving an unreadable file aside. Every loaded record passes
 * through normalize_launcher_state before it is saved back, and each save measures its text
 * against kLauncherStateLimit before touching the disk.
 */
#include "core/launcher_state.h"

#include "base/atomic_file.h"
#include "base/json.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/os_error.h"
#include "base/unreadable_file.h"
#include "base/utf8.h"
#include "base/whole_file.h"
#include "core/data_layout.h"
#include "platform/memory_info.h"
#include "runtime/unix_clock.h"

namespace kelo::core {
namespace {

namespace fs = std::filesystem;

// Assumes low <= high and keeps the bounds themselves, so clamp(25, 0, 20) is 20 and clamp(0, 0,
// 20) stays 0.
std::int32_t clamp(std::int32_t value, std::int32_t low, std::int32_t high) {
    return value < low ? low : value > high ? high : value;
}

}  // namespace

void describe_json(JsonRecord<LauncherState>& record) {
    // Registers every LauncherState member as an optional key spelled like the member, in
    // declaration order. A member added to the struct must also be added here before it reaches
    // the file.
    record.name("LauncherState")
        .optional("scale", &LauncherState::scale)
        .optional("language", &LauncherState::language)
        .optional("theme", &LauncherState::theme)
        .optional("memoryAmount", &LauncherState::memoryAmount)
        .optional("autoMemory", &LauncherState::autoMemory)
        .optional("screenWidth", &LauncherState::screenWidth)
        .optional("screenHeight", &LauncherState::screenHeight)
        .optional("fullscreen", &LauncherState::fullscreen)
        .optional("lockAspectRatio", &LauncherState::lockAspectRatio)
        .optional("jvmArguments", &LauncherState::jvmArguments)
        .optional("javaPath", &LauncherState::javaPath)
        .optional("closeAfterLaunch", &LauncherState::closeAfterLaunch)
        .optional("minimizeOnLaunch", &LauncherState::minimizeOnLaunch)
        .optional("refocusOnGameClose", &LauncherState::refocusOnGameClose)
        .optional("visualEffects", &LauncherState::visualEffects)
        .optional("reduceMotion", &LauncherState::reduceMotion)
        .optional("syncTheme", &LauncherState::syncTheme)
        .optional("advancedRendering", &LauncherState::advancedRendering)
        .optional("nativeDecorations", &LauncherState::nativeDecorations)
        .optional("syncFeatures", &LauncherState::syncFeatures)
        .optional("showWorldsTab", &LauncherState::showWorldsTab)
        .optional("showFilesTab", &LauncherState::showFilesTab)
        .optional("showScreenshotsTab", &LauncherState::showScreenshotsTab)
        .optional("showAllScreenshotsSidebar", &LauncherState::showAllScreenshotsSidebar)
        .optional("showSkinSelectorSidebar", &LauncherState::showSkinSelectorSidebar)
        .optional("quickInstances", &LauncherState::quickInstances)
        .optional("showPlaySection", &LauncherState::showPlaySection)
        .optional("showRecentInstances", &LauncherState::showRecentInstances)
        .optional("syncBehavior", &LauncherState::syncBehavior)
        .optional("showSidebar", &LauncherState::showSidebar)
        .optional("compactMode", &LauncherState::compactMode)
        .optional("showPlaytime", &LauncherState::showPlaytime)
        .optional("hideNametag", &LauncherState::hideNametag)
        .optional("warnUnknownModpacks", &LauncherState::warnUnknownModpacks)
        .optional("skipNonEssentialWarnings", &LauncherState::skipNonEssentialWarnings)
        .optional("environmentVariables", &LauncherState::environmentVariables)
        .optional("preLaunchCommand", &LauncherState::preLaunchCommand)
        .optional("wrapperCommand", &LauncherState::wrapperCommand)
        .optional("postExitCommand", &LauncherState::postExitCommand)
        .optional("syncGameOptions", &LauncherState::syncGameOptions)
        .optional("syncServers", &LauncherState::syncServers)
        .optional("syncResourcePacks", &LauncherState::syncResourcePacks)
        .optional("syncCommandHistory", &LauncherState::syncCommandHistory)
        .optional("syncHotbars", &LauncherState::syncHotbars)
        .optional("cacheLimitGb", &LauncherState::cacheLimitGb)
        .optional("maxConcurrentDownloads", &LauncherState::maxConcurrentDownloads)
        .optional("maxConcurrentWrites", &LauncherState::maxConcurrentWrites)
        .optional("releaseFilter", &LauncherState::releaseFilter)
        .optional("moddedFilter", &LauncherState::moddedFilter)
        .optional("snapshotFilter", &LauncherState::snapshotFilter)
        .optional("legacyFilter", &LauncherState::legacyFilter)
        .optional("selectedProfileId", &LauncherState::selectedProfileId)
        .optional("selectedVersionId", &LauncherState::selectedVersionId);
}

TotalMemory system_total_memory() {
    // Asks the platform only when called, so a record without autoMemory never queries the system.
    return [] { return platform::total_physical_memory(); };
}

fs::path launcher_state_path(const fs::path& data_dir) { return DataLayout(data_dir).launcher_state(); }

LauncherState default_launcher_state() { return LauncherState{}; }

Result<LauncherState> parse_launcher_state(std::string_view text) { return read_json<LauncherState>(text); }

Result<LauncherState> launcher_state_from_value(const Json& value) { return read_json_value<LauncherState>(value); }

Json launcher_state_json(const LauncherState& state) { return to_json(state); }

std::string launcher_state_file_text(const LauncherState& state) {
    return write_json_pretty(launcher_state_json(state));
}

std::int32_t automatic_memory_amount(std::optional<std::uint64_t> total_memory_bytes) {
    // Half the memory in MiB, taken as a signed 32-bit number as the record holds it.
    const auto half_mib = static_cast<std::int32_t>(static_cast<std::uint32_t>(total_memory_bytes.value_or(0) >> 21));
    return clamp(half_mib, 2048, 8192);
}

void normalize_launcher_state(LauncherState& state, const TotalMemory& total_memory) {
    // scale has only a floor, with no upper bound.
    if (state.scale < 1) state.scale = 1;
    // The manual amount is clamped first, even when autoMemory then replaces it. With autoMemory
    // off, 100 becomes 512 and 100000 becomes 65536.
    state.memoryAmount = clamp(state.memoryAmount, 512, 65536);
    // An empty total_memory function counts as an unknown total and gives 2048.
    if (state.autoMemory) state.memoryAmount = automatic_memory_amount(total_memory ? total_memory() : std::nullopt);
    // A zero or negative size falls back to the default 854 by 480; a large one is kept as it is.
    if (state.screenWidth <= 0) state.screenWidth = 854;
    if (state.screenHeight <= 0) state.screenHeight = 480;
    state.quickInstances = clamp(state.quickInstances, 0, 20);
    state.cacheLimitGb = clamp(state.cacheLimitGb, 1, 100);
    state.maxConcurrentDownloads = clamp(state.maxConcurrentDownloads, 1, 10);
    state.maxConcurrentWrites = clamp(state.maxConcurrentWrites, 1, 50);
}

Result<void> check_launcher_state_fits(const LauncherState& state) {
    // Measures the exact text that save_launcher_state would write, so this check and the save
    // agree byte for byte.
    if (launcher_state_file_text(state).size() > kLauncherStateLimit)
        return fail(std::string(kLauncherStateTooLarge));
    return success();
}

Result<void> save_launcher_state(const LauncherState& state, const fs::path& data_dir) {
    const fs::path path = launcher_state_path(data_dir);
    const std::string text = launcher_state_file_text(state);
    // The size is refused before any folder is created or any file is touched, so an oversized
    // record leaves the existing file as it was.
    if (text.size() > kLauncherStateLimit) return fail(std::string(kLauncherStateTooLarge));
    if (path.has_parent_path()) {
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        if (error) return fail(os_error_text(error));
    }
    return write_file_atomically(path, text);
}

LauncherState clone_launcher_state(const LauncherState& state) { return state; }

LauncherState load_launcher_state(const fs::path& data_dir, const TotalMemory& total_memory) {
    const fs::path path = launcher_state_path(data_dir);
    LauncherState state = default_launcher_state();
    std::error_code error;
    // An error while checking whether the file exists still leads on to the read, so the read's
    // own outcome decides whether the file is moved aside.
    if (fs::exists(path, error) || error) {
        const auto text = read_whole_file(path, {.size_limit = kLauncherStateLimit});
        // A failed read, bytes that are not UTF-8 and text that does not parse all take the same
        // failure branch. The "unreadable" text itself is never shown.
        auto parsed =
            text && is_valid_utf8(*text) ? parse_launcher_state(*text) : Result<LauncherState>(fail("unreadable"));
        // When move_aside, given the current Unix time, succeeds, the record stays at the
        // defaults. Those defaults are saved below in place of the moved file.
        if (parsed) {
            state = std::move(*parsed);
        } else if (!move_aside(path, runtime::system_unix_clock()())) {
            // A file that could not be kept aside is never replaced by the defaults.
            normalize_launcher_state(state, total_memory);
            return state;
        }
    }
    // Normalising before saving means a parsed file is rewritten with its clamped values. The
    // save's result is dropped, so start-up goes on with the in-memory record even when the write
    // fails.
    normalize_launcher_state(state, total_memory);
    (void)save_launcher_state(state, data_dir);
    return state;
}

}  // namespace kelo::core
