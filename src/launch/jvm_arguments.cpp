/*
 * Builds the JVM argument list: a heap flag, fixed G1 collector flags and the player's words. Any
 * word whose lowercase form starts with a refused prefix is dropped. Also decides whether a stored
 * Microsoft session is recent enough to use.
 */
#include "launch/jvm_arguments.h"

#include <iostream>
#include <limits>

#include "base/unicode_space.h"
#include "base/utf8.h"
#include "launch/unicode_lowercase.h"

namespace kelo::launch {
namespace {

constexpr std::string_view kCollectorDefaults[] = {
    "-XX:+UseG1GC",
    "-XX:+ParallelRefProcEnabled",
    "-XX:MaxGCPauseMillis=200",
    "-XX:+UnlockExperimentalVMOptions",
    "-XX:+DisableExplicitGC",
    "-XX:+AlwaysPreTouch",
    "-XX:G1NewSizePercent=30",
    "-XX:G1MaxNewSizePercent=40",
    "-XX:G1ReservePercent=20",
    "-XX:G1HeapRegionSize=8M",
};
// Kept lowercase because each word is lowercased before the check, so "-JavaAgent:x" is refused
// too.
constexpr std::string_view kRefusedPrefixes[] = {
    "-javaagent:",    "-agentlib:",
    "-agentpath:",    "-xbootclasspath",
    "-xx:onerror=",   "-xx:onoutofmemoryerror=",
    "-xx:errorfile=", "-dcom.sun.management.jmxremote",
};
constexpr std::int64_t kFreshSessionSeconds = 28'800;

}  // namespace

std::vector<std::string> compose_jvm_arguments(std::int32_t memory_mb, std::string_view user_arguments) {
    // A memory of 4096 gives "-Xmx4096M".
    std::vector<std::string> args{"-Xmx" + std::to_string(memory_mb) + "M"};
    for (const auto flag : kCollectorDefaults) args.emplace_back(flag);
    for (auto& word : split_unicode_whitespace(user_arguments)) {
        const std::string low = unicode_lowercase(word);
        bool refused = false;
        for (const auto prefix : kRefusedPrefixes) refused = refused || low.starts_with(prefix);
        if (refused) {
            std::cerr << "[SECURITY] Filtered out potentially dangerous JVM argument: " << word << "\n";
            continue;
        }
        args.push_back(std::move(word));
    }
    return args;
}

bool microsoft_session_is_fresh(std::optional<std::uint64_t> refreshed_at, bool has_access_token,
                                std::uint64_t now_unix_seconds) {
    if (!refreshed_at || !has_access_token) return false;
    // A refresh time at or after now counts as fresh, and this keeps the subtraction below from
    // wrapping.
    if (*refreshed_at >= now_unix_seconds) return true;
    const std::uint64_t age = now_unix_seconds - *refreshed_at;
    // 28,800 s is 8 hours; an age of exactly that still passes.
    return age <= static_cast<std::uint64_t>(kFreshSessionSeconds);
}

}  // namespace kelo::launch
