// The JVM arguments a launch starts with: the heap size, the collector defaults and the
// player's own arguments without those that could run code or open the JVM to others.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelo::launch {

// Each refused argument is logged as "[SECURITY] Filtered out potentially dangerous JVM
// argument: {}" on standard error.
std::vector<std::string> compose_jvm_arguments(std::int32_t memory_mb, std::string_view user_arguments);

// A Microsoft session is used as it is when refreshed at most 8 hours ago (or "later" than
// now) and it has an access token.
bool microsoft_session_is_fresh(std::optional<std::uint64_t> refreshed_at, bool has_access_token,
                                std::uint64_t now_unix_seconds);

}  // namespace kelo::launch
