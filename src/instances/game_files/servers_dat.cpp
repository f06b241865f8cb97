/*
 * Reads and writes the game's multiplayer server list, which is stored as NBT, and makes sure the
 * "Principal" entry is in it. decode_server_list takes raw or gzip bytes and hands the root to
 * decode_root, which decodes each compound in `servers` through decode_entry and take_field.
 * encode_server_list builds the reverse tree. write_servers_dat joins the two: it reads the
 * existing file, renames or inserts the principal entry, re-encodes the list and replaces the file
 * atomically. Any failure to read or decode leaves the player's file untouched.
 */
#include "instances/game_files/servers_dat.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "archive/gzip.h"
#include "base/atomic_file.h"
#include "base/os_error.h"
#include "base/whole_file.h"
#include "core/data_layout.h"
#include "instances/game_files/nbt.h"

namespace kelo::instances {
namespace {

// Fills one optional field from an NBT value. A key that is already set, or a value of another tag
// type, fails with the field's name in the text. So a second "name" key in one entry rejects the
// whole file.
template <class T>
Result<void> take_field(std::optional<T>& slot, const std::string& name, const NbtValue& value) {
    if (slot) return fail("duplicate field `" + name + "`");
    const T* typed = std::get_if<T>(&value.data);
    if (!typed) return fail("wrong tag type for field `" + name + "`");
    slot = *typed;
    return success();
}

// Keys other than the five known ones are skipped. Only `name` and `ip` are required. A missing
// icon becomes "", and missing flags become 0, so an entry written with fewer fields still
// decodes.
Result<ServerEntry> decode_entry(const NbtValue& value) {
    std::optional<std::string> name, ip, icon;
    std::optional<std::int8_t> accept_textures, hidden;
    for (const auto& [key, member] : std::get<NbtCompound>(value.data)) {
        if (key == "name") KELO_TRY(take_field(name, key, member));
        else if (key == "ip") KELO_TRY(take_field(ip, key, member));
        else if (key == "icon") KELO_TRY(take_field(icon, key, member));
        else if (key == "acceptTextures") KELO_TRY(take_field(accept_textures, key, member));
        else if (key == "hidden") KELO_TRY(take_field(hidden, key, member));
    }
    if (!name) return fail("missing field `name`");
    if (!ip) return fail("missing field `ip`");
    return ServerEntry{std::move(*name), std::move(*ip), icon.value_or(""), accept_textures.value_or(0),
                       hidden.value_or(0)};
}

// A root with no `servers` key gives an empty list. A list whose element tag is End is accepted
// only when it is empty, since an empty NBT list may carry that tag. A single bad entry fails the
// whole decode.
Result<ServerList> decode_root(const NbtRoot& root) {
    const auto* members = std::get_if<NbtCompound>(&root.value.data);
    if (!members) return fail("the root tag is not a compound");
    ServerList list;
    bool seen = false;
    for (const auto& [key, value] : *members) {
        if (key != "servers") continue;
        if (seen) return fail("duplicate field `servers`");
        seen = true;
        const auto* servers = std::get_if<NbtList>(&value.data);
        if (!servers) return fail("`servers` is not a list");
        if (servers->element != NbtTag::Compound && !(servers->element == NbtTag::End && servers->items.empty()))
            return fail("`servers` is not a list of compounds");
        for (const auto& item : servers->items) {
            auto entry = decode_entry(item);
            if (!entry) return fail(entry.error());
            list.servers.push_back(std::move(*entry));
        }
    }
    return list;
}

std::span<const std::uint8_t> as_bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Tests for the two gzip magic bytes 0x1f 0x8b.
bool is_gzip(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b;
}

}  // namespace

Result<ServerList> decode_server_list(std::span<const std::uint8_t> bytes) {
    // Compressed input is inflated under kServersDatLimit, so a small file that inflates past the
    // limit fails as unreadable.
    if (is_gzip(bytes)) {
        auto raw =
            archive::decompress_gzip({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, kServersDatLimit);
        if (!raw) return fail(raw.error());
        // Only one layer of compression is accepted: inflated bytes that start with the gzip magic
        // again are refused.
        if (is_gzip(as_bytes(*raw))) return fail("gzip data inside gzip data");
        auto root = read_nbt(as_bytes(*raw));
        if (!root) return fail(root.error());
        return decode_root(*root);
    }
    auto root = read_nbt(bytes);
    if (!root) return fail(root.error());
    return decode_root(*root);
}

// Every entry is written with all five fields, so a file that was read with defaults comes back
// with them spelled out. The root compound has an empty name.
Result<std::string> encode_server_list(const ServerList& list) {
    NbtList servers{NbtTag::Compound, {}};
    for (const auto& entry : list.servers) {
        servers.items.push_back(NbtValue{NbtCompound{
            {"name", NbtValue{entry.name}},
            {"ip", NbtValue{entry.ip}},
            {"icon", NbtValue{entry.icon}},
            {"acceptTextures", NbtValue{entry.accept_textures}},
            {"hidden", NbtValue{entry.hidden}},
        }});
    }
    return write_nbt(NbtRoot{"", NbtValue{NbtCompound{{"servers", NbtValue{std::move(servers)}}}}});
}

Result<void> write_servers_dat(const std::filesystem::path& folder) {
    std::error_code error;
    // The folder is created first, so the atomic write below has a directory to put its temporary
    // file in.
    std::filesystem::create_directories(folder, error);
    if (error) return fail(os_error_text(error));

    const auto path = core::InstanceLayout(folder).servers_dat();
    ServerList list;
    // An error from exists() is treated like an unreadable file. It is routed into the same
    // failure path, which logs and returns success without writing.
    const bool present = std::filesystem::exists(path, error);
    if (present || error) {
        auto bytes = error ? Result<std::string>(fail(os_error_text(error)))
                           : read_whole_file(path, {.size_limit = kServersDatLimit});
        auto decoded = bytes ? decode_server_list(as_bytes(*bytes)) : Result<ServerList>(fail(bytes.error()));
        if (!decoded) {
            std::fprintf(stderr, "[SERVERS] No se pudo leer servers.dat existente: %s\n", decoded.error().c_str());
            return success();
        }
        list = std::move(*decoded);
    }

    // Only the first entry whose ip matches PRINCIPAL_SERVER_HOST is renamed. Its icon and flags
    // are kept.
    auto principal = std::find_if(list.servers.begin(), list.servers.end(),
                                  [](const ServerEntry& entry) { return entry.ip == PRINCIPAL_SERVER_HOST; });
    if (principal != list.servers.end()) {
        principal->name = "Principal";
    } else {
        // With no match, the principal is put at the front with acceptTextures 1 and hidden 0,
        // ahead of the player's own servers.
        list.servers.insert(list.servers.begin(),
                            ServerEntry{"Principal", std::string(PRINCIPAL_SERVER_HOST), "", 1, 0});
    }

    auto encoded = encode_server_list(list);
    if (!encoded) return fail(encoded.error());
    // A list that would no longer read is not written: the player's list stays as it is.
    if (encoded->size() > kServersDatLimit) {
        std::fprintf(stderr, "[SERVERS] %s\n", std::string(kServersDatTooLarge).c_str());
        return success();
    }
    return write_file_atomically(path, *encoded);
}

}  // namespace kelo::instances
