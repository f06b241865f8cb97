/*
 * Carries out the actions offered by a crash diagnosis, chosen by kind. Memory and Java settings
 * are changed through the shared launcher state's lock and saved to the data folder. Addresses and
 * the game folder go to the platform opener, and a mod is disabled by renaming its jar. Folder
 * actions use the crashed game's folder, falling back to the data folder.
 */
#include "launch/crash_actions.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

#include "base/os_error.h"
#include "base/unicode_space.h"
#include "base/utf8.h"
#include "core/app_state.h"
#include "core/launcher_state.h"
#include "launch/unicode_lowercase.h"
#include "platform/opener.h"

namespace kelo::launch {
namespace {

namespace fs = std::filesystem;

// An optional sign, then digits only, within 32 bits.
std::optional<std::int32_t> parse_i32(std::string_view text) {
    bool negative = false;
    // Only digits may follow the sign; spaces, decimal points and empty text are refused.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        value = value * 10 + (c - '0');
        // Stopping above 2^31 keeps the sum from overflowing and still lets "-2147483648" through;
        // "2147483648" passes here and is refused below.
        if (value > std::int64_t{1} << 31) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

Result<void> change_settings(const CrashActionContext& context, void (*change)(core::LauncherState&, std::int32_t),
                             std::int32_t value) {
    // The change is made on the locked settings and then the whole state is saved; a failed save
    // is returned, with the change already made in memory.
    auto settings = context.state.launcher_state.lock();
    if (!settings) return fail(settings.error());
    change(**settings, value);
    return core::save_launcher_state(**settings, context.data_dir);
}

bool is_https(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    // The scheme alone, or shorter text, is refused; the scheme is matched without regard to case.
    if (url.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char c = url[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i]) return false;
    }
    return true;
}

fs::path game_folder(const CrashActionContext& context) {
    return context.crashed_game_folder.value_or(context.data_dir);
}

Result<std::string> disable_mod(std::string_view arg, const CrashActionContext& context) {
    const fs::path mods = game_folder(context) / "mods";
    std::error_code error;
    if (!fs::exists(mods, error)) return fail("Mods directory not found");
    const auto not_found = [arg] { return fail("Could not find .jar file matching \"" + std::string(arg) + "\""); };
    // Every name holds an empty needle: a crash that named no mod disables none.
    if (!has_non_whitespace(arg)) return not_found();
    const std::string needle = unicode_lowercase(arg);
    fs::directory_iterator entries(mods, error);
    if (error) return fail(os_error_text(error));
    // The first regular file in directory order whose name ends in lower-case ".jar" and holds the
    // lower-cased argument is renamed with ".disabled" appended; later matches stay. Example:
    // "Foo" matches "foo-1.0.jar".
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error) return fail(os_error_text(error));
        std::error_code status_error;
        // Entries whose type cannot be read are skipped, not reported.
        if (!entries->is_regular_file(status_error) || status_error) continue;
        const std::string name = utf8_lossy(entries->path().filename().string());
        if (!name.ends_with(".jar") || unicode_lowercase(name).find(needle) == std::string::npos) continue;
        fs::path renamed = entries->path();
        renamed += ".disabled";
        fs::rename(entries->path(), renamed, error);
        if (error) return fail(os_error_text(error));
        return "Disabled mod: " + name;
    }
    return not_found();
}

}  // namespace

Result<std::string> apply_crash_action(std::string_view kind, std::string_view arg,
                                       const CrashActionContext& context) {
    if (kind == "set-ram") {
        const auto amount = parse_i32(arg);
        if (!amount) return fail("Invalid RAM amount");
        // Example: "100" becomes 512 and "99999" becomes 65536; automatic memory is switched off
        // too.
        const std::int32_t memory = std::clamp(*amount, kMinMemoryMb, kMaxMemoryMb);
        KELO_TRY(change_settings(
            context,
            [](core::LauncherState& settings, std::int32_t value) {
                settings.memoryAmount = value;
                settings.autoMemory = false;
            },
            memory));
        return "Memory allocated to " + std::to_string(memory) + " MB";
    }
    if (kind == "install-java") {
        KELO_TRY(change_settings(
            context, [](core::LauncherState& settings, std::int32_t) { settings.javaPath.reset(); }, 0));
        return std::string("Reset Java configuration to auto-managed");
    }
    if (kind == "open-url") {
        // Only the scheme is checked before the address goes to the opener.
        if (!is_https(arg)) return fail("Only https addresses can be opened: " + std::string(arg));
        KELO_TRY(context.opener.open_url(arg));
        return std::string("URL opened in browser");
    }
    if (kind == "open-folder") {
        // Opens the crashed game's folder, or the data folder when none was recorded.
        KELO_TRY(context.opener.open_path(game_folder(context)));
        return std::string("Game folder opened");
    }
    if (kind == "disable-mod") return disable_mod(arg, context);
    return fail("Unknown crash action: " + std::string(kind));
}

}  // namespace kelo::launch
