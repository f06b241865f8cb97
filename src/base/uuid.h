// UUIDs of version 3 (name-based, MD5) and version 4 (random).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelo {

using UuidBytes = std::array<std::uint8_t, 16>;

// MD5 of `ns` followed by `name`, with the version 3 and variant bits set. An empty
// namespace gives the form that Java's UUID.nameUUIDFromBytes produces.
UuidBytes uuid_v3(std::string_view ns, std::string_view name);
UuidBytes uuid_v4();

// Namespace bytes parsed from the 36-character form; used for the RFC 4122 namespaces.
UuidBytes uuid_from_text(std::string_view text);
std::string to_bytes(const UuidBytes& uuid);

// 36-character lower-case form with hyphens (8-4-4-4-12).
std::string uuid_hyphenated(const UuidBytes& uuid);
// 32 lower-case hex digits.
std::string uuid_simple(const UuidBytes& uuid);

inline constexpr std::string_view kUuidNamespaceOid = "6ba7b812-9dad-11d1-80b4-00c04fd430c8";

}  // namespace kelo
