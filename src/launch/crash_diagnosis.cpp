/*
 * Reads a game's output and exit code and, when the output holds a crash marker or the exit code
 * is nonzero, builds a diagnosis: a reason, the last output lines and suggested actions. The
 * lowercased output is tested against rules in a fixed order: memory, Java version, blamed mods,
 * then graphics driver. Only the first rule that matches sets the reason and its actions. An
 * action to open the game folder is always appended last. The action kinds and arguments are the
 * ones apply_crash_action carries out.
 */
#include "launch/crash_diagnosis.h"

#include <algorithm>
#include <vector>

#include "base/unicode_space.h"
#include "launch/unicode_lowercase.h"

namespace kelo::launch {
namespace {

// All markers are lower case because they are searched in lowercased output.
constexpr std::string_view kCrashMarkers[] = {
    "outofmemoryerror",          "unsupportedclassversionerror", "a fatal error has been detected",
    "incompatiblemodsexception", "duplicatemodsexception",       "could not find required mod",
    "minecraft has crashed",
};
// A blamed mod whose line also mentions one of these is reported as built for another game or
// loader version.
constexpr std::string_view kPlatformDependencyMarkers[] = {
    " of minecraft", "'minecraft'", "'neoforge'", "'forge'", "'fabricloader'", "'fabric loader'",
};
constexpr std::string_view kGpuDriverMarkers[] = {"igdrcl", "nvoglv", "atio6axx"};
// At most this many output lines form the tail.
constexpr std::size_t kTailLines = 12;
// Quoted names longer than this many bytes are not taken as mod names.
constexpr std::size_t kMaxModNameBytes = 60;

template <std::size_t N>
bool contains_any(std::string_view text, const std::string_view (&markers)[N]) {
    return std::any_of(std::begin(markers), std::end(markers),
                       [&](std::string_view marker) { return text.find(marker) != std::string_view::npos; });
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Lines at each "\n", a final "\r" removed; a "\n" at the very end starts no further line.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string last_lines(const std::vector<std::string_view>& lines) {
    std::string tail;
    const std::size_t first = lines.size() > kTailLines ? lines.size() - kTailLines : 0;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (i > first) tail += '\n';
        tail += lines[i];
    }
    return tail;
}

struct Culprit {
    std::string name;
    bool platform_dependency;
};

std::vector<Culprit> blamed_mods(const std::vector<std::string_view>& lines) {
    std::vector<Culprit> culprits;
    for (const std::string_view line : lines) {
        const std::string low = unicode_lowercase(line);
        std::optional<std::string> name;
        bool platform = false;
        // The test uses the lowercased line, but the name is taken after the exact spelling
        // "Requested by:" in the original; only the text before that marker is checked for
        // platform markers.
        if (const auto at = low.find("requested by:"); at != std::string::npos) {
            name = quoted_name_after(line, "Requested by:");
            platform = contains_any(std::string_view(low).substr(0, at), kPlatformDependencyMarkers);
        } else if (contains(low, "requires") && contains(low, "mod '")) {
            name = quoted_name_after(line, "Mod ");
            platform = contains_any(low, kPlatformDependencyMarkers);
        }
        if (!name) continue;
        // A name seen before is dropped, keeping the first line's platform flag.
        const bool known =
            std::any_of(culprits.begin(), culprits.end(), [&](const Culprit& c) { return c.name == *name; });
        if (!known) culprits.push_back({std::move(*name), platform});
    }
    return culprits;
}

// The memory the out-of-memory rule suggests: 2 GiB more than now, at most 16 GiB.
std::uint32_t suggested_memory(std::int32_t memory_mb) {
    const auto m = static_cast<std::uint32_t>(memory_mb);
    // Examples: 4096 gives 6144 and 20000 gives 16384; a negative amount, cast to a huge unsigned
    // value, gives 2048.
    if (m >= 2'147'481'600u) return 2048;
    return std::min<std::uint32_t>(m, 14'336) + 2048;
}

}  // namespace

std::optional<std::string> quoted_name_after(std::string_view line, std::string_view marker) {
    const auto at = line.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view rest = line.substr(at + marker.size());
    const auto open = rest.find('\'');
    if (open == std::string_view::npos) return std::nullopt;
    const auto close = rest.find('\'', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    // The quoted text is trimmed; empty or over-long names give nothing.
    const std::string_view name = trim_unicode(rest.substr(open + 1, close - open - 1));
    if (name.empty() || name.size() > kMaxModNameBytes) return std::nullopt;
    return std::string(name);
}

std::optional<CrashDiagnostics> diagnose_crash(std::string_view output, std::optional<std::int32_t> exit_code,
                                               std::string_view version_id, std::int32_t memory_mb,
                                               const CrashLookups& lookups) {
    const std::string low = unicode_lowercase(output);
    // Exit code 0 or none, with no marker, means no crash and no diagnosis.
    const bool crashed = contains_any(low, kCrashMarkers) || (exit_code && *exit_code != 0);
    if (!crashed) return std::nullopt;

    CrashDiagnostics diagnosis;
    diagnosis.exitCode = exit_code;
    diagnosis.reason = "The game exited unexpectedly.";
    const auto lines = split_lines(output);
    diagnosis.tail = last_lines(lines);

    if (contains(low, "outofmemoryerror") || contains(low, "insufficient memory")) {
        const std::uint32_t memory = suggested_memory(memory_mb);
        diagnosis.reason = "Minecraft ran out of allocated memory (OutOfMemoryError).";
        diagnosis.actions.push_back(
            new_crash_action("set-ram", "Allocate " + std::to_string(memory / 1024) + " GB RAM",
                             std::to_string(memory), "Increase memory allocation for smoother gameplay"));
    } else if (contains(low, "unsupportedclassversionerror") ||
               contains(low, "compiled by a more recent version of the java")) {
        // Without a lookup function, the required Java major version is taken as 8.
        const unsigned java = lookups.required_java_major ? lookups.required_java_major(version_id) : 8;
        diagnosis.reason = "Java version mismatch. Minecraft " + std::string(version_id) + " requires Java " +
                           std::to_string(java) + ".";
        diagnosis.actions.push_back(new_crash_action("install-java", "Use Recommended Java " + std::to_string(java),
                                                     std::to_string(java),
                                                     "Download or switch to the required Java version"));
    } else if (auto culprits = blamed_mods(lines); !culprits.empty()) {
        std::string names;
        for (const auto& culprit : culprits) {
            if (!names.empty()) names += ", ";
            names += culprit.name;
            diagnosis.culprits.push_back(culprit.name);
            diagnosis.actions.push_back(
                new_crash_action("disable-mod", "Disable \"" + culprit.name + "\"", culprit.name,
                                 culprit.platform_dependency ? "Mod is built for a different game/loader version"
                                                             : "Mod has unmet dependencies"));
        }
        diagnosis.reason = "Mod loading issue detected with: " + names;
    } else if (contains_any(low, kGpuDriverMarkers)) {
        diagnosis.reason = "Crash detected inside your graphics card driver.";
        // The address comes from the lookups unchecked; apply_crash_action opens it only if it is
        // https.
        diagnosis.actions.push_back(new_crash_action("open-url", "Update GPU Drivers", lookups.driver_page,
                                                     "Driver crash detected \u2014 consider updating GPU drivers"));
    }
    diagnosis.actions.push_back(new_crash_action("open-folder", "Open Game Directory", "",
                                                 "Open the .minecraft folder to inspect logs or configs"));
    return diagnosis;
}

}  // namespace kelo::launch
