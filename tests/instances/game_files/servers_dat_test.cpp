/*
 * Checks how servers.dat is kept so that the game's server list holds the principal entry.
 * write_servers_dat creates a raw NBT file with only that entry, renames the first entry with the
 * same host, or inserts the entry at the top, reading raw or gzip input and writing raw NBT with
 * only the known fields. An unreadable file, a directory in its place or a list that would pass
 * kServersDatLimit is left as it is with a logged line, while a folder that cannot be made is an
 * error. Lists are built with write_nbt or encode_server_list and read back with
 * decode_server_list.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "instances/game_files/nbt.h"
#include "instances/game_files/servers_dat.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"

namespace kelo::instances {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// Views the file text's bytes without copying; the span is valid only while that string lives.
std::span<const std::uint8_t> dat_bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Compresses raw into a gzip stream with zlib in one Z_FINISH call; window bits of 16 + MAX_WBITS
// select the gzip wrapper instead of zlib's own header.
std::string gzip(const std::string& raw) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The whole output must fit this buffer, because only one deflate call is made; the string is
    // then cut down to total_out bytes.
    std::string out(raw.size() + 128, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

NbtValue server_entry(std::string name, std::string ip) {
    return NbtValue{NbtCompound{{"name", NbtValue{std::move(name)}}, {"ip", NbtValue{std::move(ip)}}}};
}

// Writes a root compound with extra_top's members first and the servers list of compound entries
// last; the write result is dereferenced directly, so the entries must be writable.
std::string list_file(std::vector<NbtValue> entries, NbtCompound extra_top = {}) {
    NbtCompound top = std::move(extra_top);
    top.emplace_back("servers", NbtValue{NbtList{NbtTag::Compound, std::move(entries)}});
    return *write_nbt(NbtRoot{"", NbtValue{std::move(top)}});
}

// The entry the writer is expected to add: an empty icon, acceptTextures 1 and hidden 0, in
// ServerEntry's field order.
ServerEntry principal() { return {"Principal", std::string(PRINCIPAL_SERVER_HOST), "", 1, 0}; }

// A decoding failure is reported through EXPECT and an empty list is returned, so the caller's
// size assertion fails instead of dereferencing a failed result.
ServerList read_list(const fs::path& file) {
    auto list = decode_server_list(dat_bytes(read_file(file)));
    EXPECT_THAT(list, IsOk());
    return list ? *list : ServerList{};
}

TEST(WriteServersDat, CreatesAListWithThePrincipalEntryOnly) {
    TempDir dir;
    ASSERT_TRUE(write_servers_dat(dir / "inst"));
    const std::string host(PRINCIPAL_SERVER_HOST);
    // A two-byte length with the most significant byte first, as NBT writes name and string
    // lengths.
    const auto u16 = [](std::size_t n) {
        return std::string{static_cast<char>(n >> 8), static_cast<char>(n & 0xff)};
    };
    // Root compound with an empty name, a servers list of compounds with count 1, then the entry's
    // fields in the order name, ip, icon, acceptTextures and hidden; the last three zero bytes are
    // hidden's value, the end of the entry and the end of the root.
    const std::string expected = std::string("\x0a\x00\x00", 3) + "\x09" + u16(7) + "servers" + "\x0a" +
                                 std::string("\x00\x00\x00\x01", 4) + "\x08" + u16(4) + "name" + u16(9) +
                                 "Principal" + "\x08" + u16(2) + "ip" + u16(host.size()) + host + "\x08" + u16(4) +
                                 "icon" + u16(0) + "\x01" + u16(14) + "acceptTextures" + "\x01" + "\x01" + u16(6) +
                                 "hidden" + std::string("\x00\x00\x00", 3);
    EXPECT_EQ(read_file(dir / "inst" / "servers.dat"), expected);
    EXPECT_TRUE(test::temporary_files_below(dir / "inst").empty());
}

TEST(WriteServersDat, RenamesTheFirstEntryOfTheHostInPlace) {
    TempDir dir;
    const std::string host(PRINCIPAL_SERVER_HOST);
    // The host appears at index 3 and at index 4; only the first is renamed, and it keeps its
    // place and its acceptTextures value of 0.
    write_file(dir / "servers.dat",
               list_file({server_entry("a", "a.example"), server_entry("b", "b.example"),
                          server_entry("c", "c.example"), server_entry("Ours", host), server_entry("Again", host)}));
    ASSERT_TRUE(write_servers_dat(dir.path()));
    const auto list = read_list(dir / "servers.dat");
    ASSERT_EQ(list.servers.size(), 5u);
    EXPECT_EQ(list.servers[3].name, "Principal");
    EXPECT_EQ(list.servers[3].accept_textures, 0);
    EXPECT_EQ(list.servers[4].name, "Again");
    EXPECT_EQ(list.servers[0], (ServerEntry{"a", "a.example", "", 0, 0}));
}

TEST(WriteServersDat, InsertsFirstWhenOnlyAHostWithPortIsListed) {
    TempDir dir;
    // An ip with a port suffix does not count as the host, so the principal entry goes in front
    // and the existing one follows it.
    write_file(dir / "servers.dat", list_file({server_entry("Port", std::string(PRINCIPAL_SERVER_HOST) + ":25565")}));
    ASSERT_TRUE(write_servers_dat(dir.path()));
    const auto list = read_list(dir / "servers.dat");
    ASSERT_EQ(list.servers.size(), 2u);
    EXPECT_EQ(list.servers[0], principal());
    EXPECT_EQ(list.servers[1].name, "Port");
}

TEST(WriteServersDat, ReadsGzipAndWritesRawDroppingUnknownTags) {
    TempDir dir;
    NbtValue full{NbtCompound{
        {"junk", NbtValue{std::vector<std::int64_t>{1, 2}}},
        {"name", NbtValue{std::string("Full")}},
        {"ip", NbtValue{std::string("full.example")}},
        {"icon", NbtValue{std::string("aWNvbg==")}},
        {"acceptTextures", NbtValue{std::int8_t{1}}},
        {"hidden", NbtValue{std::int8_t{1}}},
    }};
    NbtCompound extra = {{"version", NbtValue{std::int32_t{3}}}};
    // The input is gzip, with an extra top-level member and an unknown member inside the entry.
    write_file(dir / "servers.dat", gzip(list_file({full}, extra)));
    ASSERT_TRUE(write_servers_dat(dir.path()));
    const std::string raw = read_file(dir / "servers.dat");
    // The first byte is raw NBT's compound tag, not the gzip magic, and neither unknown name
    // survives the rewrite.
    EXPECT_EQ(raw[0], '\x0a');
    EXPECT_EQ(raw.find("version"), std::string::npos);
    EXPECT_EQ(raw.find("junk"), std::string::npos);
    const auto list = read_list(dir / "servers.dat");
    // The principal entry is inserted before the existing one, which keeps all five known fields.
    ASSERT_EQ(list.servers.size(), 2u);
    EXPECT_EQ(list.servers[1], (ServerEntry{"Full", "full.example", "aWNvbg==", 1, 1}));
}

TEST(WriteServersDat, EmptyListOfEndTagsReceivesThePrincipalEntry) {
    TempDir dir;
    // An empty servers list written with the default element tag counts as no servers, so the
    // principal entry becomes the only one.
    write_file(dir / "servers.dat", *write_nbt(NbtRoot{"", NbtValue{NbtCompound{{"servers", NbtValue{NbtList{}}}}}}));
    ASSERT_TRUE(write_servers_dat(dir.path()));
    const auto list = read_list(dir / "servers.dat");
    ASSERT_EQ(list.servers.size(), 1u);
    EXPECT_EQ(list.servers[0], principal());
}

TEST(WriteServersDat, SkipsEveryTagTypeBesideTheKnownFields) {
    TempDir dir;
    NbtValue noisy{NbtCompound{{"name", NbtValue{std::string("N")}}, {"ip", NbtValue{std::string("n.example")}}}};
    // Adds one member of each other value kind, a nested list and compound among them; reading
    // must pass over all of them and keep name and ip.
    auto& members = std::get<NbtCompound>(noisy.data);
    members.emplace_back("b", NbtValue{std::int8_t{1}});
    members.emplace_back("s", NbtValue{std::int16_t{1}});
    members.emplace_back("i", NbtValue{std::int32_t{1}});
    members.emplace_back("l", NbtValue{std::int64_t{1}});
    members.emplace_back("f", NbtValue{1.0f});
    members.emplace_back("d", NbtValue{1.0});
    members.emplace_back("ba", NbtValue{std::vector<std::int8_t>{1}});
    members.emplace_back("str", NbtValue{std::string("x")});
    members.emplace_back("li", NbtValue{NbtList{NbtTag::Compound, {NbtValue{NbtCompound{}}}}});
    members.emplace_back("c", NbtValue{NbtCompound{{"deep", NbtValue{NbtList{}}}}});
    members.emplace_back("ia", NbtValue{std::vector<std::int32_t>{1}});
    members.emplace_back("la", NbtValue{std::vector<std::int64_t>{1}});
    write_file(dir / "servers.dat", list_file({noisy}));
    ASSERT_TRUE(write_servers_dat(dir.path()));
    const auto list = read_list(dir / "servers.dat");
    ASSERT_EQ(list.servers.size(), 2u);
    EXPECT_EQ(list.servers[1], (ServerEntry{"N", "n.example", "", 0, 0}));
}

struct UnreadableCase {
    std::string_view what;
    std::string bytes;
};

TEST(WriteServersDat, LeavesAnUnreadableFileAlone) {
    const NbtValue good = server_entry("a", "a.example");
    // Copies the good entry and appends one member, so each such case differs from a readable file
    // by that member alone.
    const auto with = [&](std::string key, NbtValue value) {
        NbtValue e = good;
        std::get<NbtCompound>(e.data).emplace_back(std::move(key), std::move(value));
        return list_file({e});
    };
    // Each case breaks decoding in its own way: too short, a missing ip, a repeated name or
    // servers key, a field of the wrong type, a list as root, a list of ints, trailing bytes, gzip
    // nested twice, or gzip cut short.
    const UnreadableCase cases[] = {
        {"empty file", ""},
        {"one byte", "\x0a"},
        {"entry without ip", list_file({NbtValue{NbtCompound{{"name", NbtValue{std::string("x")}}}}})},
        {"name twice", with("name", NbtValue{std::string("again")})},
        {"icon as a number", with("icon", NbtValue{std::int32_t{1}})},
        {"flag as an int", with("hidden", NbtValue{std::int32_t{1}})},
        {"root is a list", *write_nbt(NbtRoot{"", NbtValue{NbtList{}}})},
        {"servers twice", list_file({good}, NbtCompound{{"servers", NbtValue{NbtList{}}}})},
        {"servers of ints",
         *write_nbt(NbtRoot{
             "", NbtValue{NbtCompound{{"servers", NbtValue{NbtList{NbtTag::Int, {NbtValue{std::int32_t{1}}}}}}}}})},
        {"trailing bytes", list_file({good}) + "x"},
        {"gzip inside gzip", gzip(gzip(list_file({good})))},
        {"cut gzip", gzip(list_file({good})).substr(0, 12)},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_file(dir / "servers.dat", c.bytes);
        testing::internal::CaptureStderr();
        // An unreadable file is not an error: the call succeeds, the bytes stay as they were, and
        // one line with the fixed prefix goes to stderr.
        EXPECT_TRUE(write_servers_dat(dir.path())) << c.what;
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_EQ(read_file(dir / "servers.dat"), c.bytes) << c.what;
        EXPECT_TRUE(logged.starts_with("[SERVERS] No se pudo leer servers.dat existente: ")) << c.what << logged;
    }
}

// Entries with large icons, `first` at the top, filling exactly kServersDatLimit bytes.
std::string list_at_the_limit(const ServerEntry& first) {
    // 128 entries with 65000-byte icons make up the bulk of the file; the last entry's icon is
    // then sized to close the gap to the limit.
    ServerList list{{first}};
    for (int i = 0; i < 128; ++i)
        list.servers.push_back(
            {"Server " + std::to_string(i), "s" + std::to_string(i) + ".example", std::string(65000, 'i'), 1, 0});
    list.servers.push_back({"Last", "last.example", "", 0, 0});
    // The gap has to be below 65536 because an NBT string length has two bytes; each ASCII icon
    // character adds exactly one byte, so filling the gap lands on kServersDatLimit.
    const std::size_t short_by = kServersDatLimit - encode_server_list(list)->size();
    EXPECT_LT(short_by, 65536u);
    list.servers.back().icon.assign(short_by, 'j');
    const std::string bytes = *encode_server_list(list);
    EXPECT_EQ(bytes.size(), kServersDatLimit);
    return bytes;
}

// A list at its limit that the principal entry would take past it is left as it is (the game
// still reads it, and so does the next start); one that already lists it is rewritten.
TEST(WriteServersDat, NeverWritesAListPastItsLimit) {
    struct Case {
        const char* what;
        ServerEntry first;
        bool rewritten;
    };
    // Without the principal entry the writer would have to add one and pass the limit, so it logs
    // kServersDatTooLarge and keeps the file; with it first, the rewrite gives the same bytes and
    // nothing is logged.
    const Case cases[] = {
        {"no principal entry", {"Mine", "mine.example", "", 0, 0}, false},
        {"the principal entry first", principal(), true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string bytes = list_at_the_limit(c.first);
        write_file(dir / "servers.dat", bytes);
        testing::internal::CaptureStderr();
        EXPECT_THAT(write_servers_dat(dir.path()), IsOk()) << c.what;
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_LE(fs::file_size(dir / "servers.dat"), kServersDatLimit) << c.what;
        // In both cases the file keeps its exact bytes and its first entry, and no temporary file
        // is left.
        EXPECT_EQ(read_file(dir / "servers.dat"), bytes) << c.what;
        EXPECT_EQ(logged, c.rewritten ? "" : "[SERVERS] " + std::string(kServersDatTooLarge) + "\n") << c.what;
        EXPECT_EQ(read_list(dir / "servers.dat").servers.front(), c.first) << c.what;
        EXPECT_TRUE(test::temporary_files_below(dir.path()).empty()) << c.what;
    }
}

TEST(WriteServersDat, ReportsAFolderThatCannotBeMade) {
    TempDir dir;
    write_file(dir / "file", "x");
    // The parent is a regular file, so the folder cannot be made and the operating system's text
    // comes back as the error.
    auto result = write_servers_dat(dir / "file" / "inst");
    ASSERT_THAT(result, FailsWith("Not a directory (os error 20)"));
}

TEST(WriteServersDat, LeavesAFolderInItsPlaceAlone) {
    TempDir dir;
    // A directory with content stands where the file would be; the call still succeeds after
    // logging, and the directory stays.
    fs::create_directories(dir / "servers.dat" / "sub");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(write_servers_dat(dir.path()));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(fs::is_directory(dir / "servers.dat"));
}

}  // namespace
}  // namespace kelo::instances
