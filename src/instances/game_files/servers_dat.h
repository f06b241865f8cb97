// The game's multiplayer server list, servers.dat: every instance lists the maker's game
// server under the name "Principal".
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "build_config.h"

namespace kelo::instances {

inline constexpr std::string_view PRINCIPAL_SERVER_HOST = KELO_PRINCIPAL_SERVER_HOST;

// A list of a hundred servers with icons is about 1 MiB; a larger file, or a gzip one that
// inflates past this, is left alone unread, as one that cannot be read.
inline constexpr std::size_t kServersDatLimit = std::size_t{8} << 20;

struct ServerEntry {
    std::string name;
    std::string ip;
    std::string icon;
    std::int8_t accept_textures = 0;
    std::int8_t hidden = 0;

    bool operator==(const ServerEntry&) const = default;
};

struct ServerList {
    std::vector<ServerEntry> servers;
};

// Reads the list from raw or gzip-compressed NBT of at most kServersDatLimit bytes.
Result<ServerList> decode_server_list(std::span<const std::uint8_t> bytes);

// Writes the list as uncompressed NBT with all five fields of every entry.
Result<std::string> encode_server_list(const ServerList& list);

inline constexpr std::string_view kServersDatTooLarge =
    "servers.dat ocuparía más de 8 MiB con el servidor Principal: se deja como está";

// Renames the entry of PRINCIPAL_SERVER_HOST to "Principal", or inserts it first, and
// rewrites <folder>/servers.dat. An existing file that does not read, or whose list would then
// pass kServersDatLimit, is left alone (logged, the latter as kServersDatTooLarge).
Result<void> write_servers_dat(const std::filesystem::path& folder);

}  // namespace kelo::instances
