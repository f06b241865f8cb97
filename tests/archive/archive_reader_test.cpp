/*
 * Tests ArchiveReader on archives built in memory by the test builders: zips in each compression
 * method, a tar.gz, a bare gzip stream and a jar. The tests cover archive order and raw names in
 * listings, exact-name lookup, UTF-8 checks on names and on text, and refusal of entries whose
 * names hold control characters or disagree with their local header. They also cover corrupt data,
 * input that is not an archive, visits that stop or fail, and reads from several threads at once.
 * Every failure comes back as a result, so the tests check errors and their text with IsOk,
 * FailsWith and HasSubstr.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "archive/archive_reader.h"
#include "support/result_matchers.h"
#include "support/tar_builder.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace kelo::archive {
namespace {

using test::ZipBuilder;
using test::ZipEntry;
using test::ZipEntryKind;
using test::ZipMethod;
using ::testing::HasSubstr;

// Compressible but not trivial text, the same on every run.
std::string sample_text(std::size_t size) {
    // The newline among the words makes the text break into lines, as ordinary text files do.
    static const char* const words[] = {"block", "stone", "creeper", "nether", "ender", "pickaxe", "\n"};
    std::string out;
    // A fixed seed, so the same text comes out on every run; unsigned arithmetic wraps modulo
    // 2^32.
    std::uint32_t state = 12345;
    while (out.size() < size) {
        state = state * 1103515245u + 12345u;
        // The higher bits of the state are used to pick one of the seven words.
        out += words[(state >> 16) % 7];
        out += ' ';
    }
    // Cuts the last word so the text is exactly `size` bytes long.
    out.resize(size);
    return out;
}

std::vector<std::string> names_of(const std::vector<EntryInfo>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
}

struct MethodCase {
    const char* label;
    ZipMethod method;
};

TEST(ArchiveReader, ReadsEveryZipCompressionMethodFromMemoryAndFile) {
    const MethodCase cases[] = {
        {"stored", ZipMethod::stored}, {"deflate", ZipMethod::deflate}, {"bzip2", ZipMethod::bzip2},
        {"lzma", ZipMethod::lzma},     {"xz", ZipMethod::xz},           {"zstd", ZipMethod::zstd},
        {"ppmd", ZipMethod::ppmd},
    };
    // A large entry and a small one, so that each method is read beyond a small first block as
    // well.
    const std::string content = sample_text(200000);
    const std::string small = sample_text(3000);
    for (const auto& c : cases) {
        const std::string zip =
            ZipBuilder().file("first.txt", small, c.method).file("data/big.txt", content, c.method).bytes();
        test::TempDir dir;
        test::write_file(dir / "a.zip", zip);
        auto from_memory = ArchiveReader::open_memory(zip);
        auto from_file = ArchiveReader::open_file(dir / "a.zip");
        ASSERT_TRUE(from_memory) << c.label << ": " << from_memory.error();
        ASSERT_TRUE(from_file) << c.label << ": " << from_file.error();
        // The same checks on both readers, so reading from memory and reading from a file must
        // agree.
        for (const ArchiveReader* reader : {&*from_memory, &*from_file}) {
            auto big = reader->read("data/big.txt");
            ASSERT_TRUE(big) << c.label << ": " << big.error();
            // read returns a result that holds an optional: the outer part fails on an error, and
            // the inner part is empty when no such entry exists.
            ASSERT_TRUE(big->has_value()) << c.label;
            // EXPECT_TRUE on == rather than EXPECT_EQ, so that a mismatch does not print two
            // 200000-byte strings.
            EXPECT_TRUE(**big == content) << c.label;
            auto first = reader->read_text("first.txt");
            ASSERT_TRUE(first) << c.label << ": " << first.error();
            EXPECT_TRUE(first->value_or("") == small) << c.label;
        }
    }
}

TEST(ArchiveReader, ListsEntriesInArchiveOrderWithRawNames) {
    ZipBuilder builder;
    // Added out of alphabetical order, so the listing must keep archive order rather than sort.
    builder.file("zeta.txt", "z")
        .directory("assets/")
        .file("assets/icon.png", "png", ZipMethod::stored)
        .file("Caf\xc3\xa9.txt", "utf8")  // flagged UTF-8
        .add(ZipEntry{"raw\xff\xfe.txt", "raw", ZipEntryKind::file, ZipMethod::deflate, {}, false, false})
        .file("alpha.txt", "a");
    auto reader = ArchiveReader::open_memory(builder.bytes());
    ASSERT_THAT(reader, IsOk());
    auto entries = reader->entries();
    ASSERT_THAT(entries, IsOk());
    EXPECT_EQ(names_of(*entries), (std::vector<std::string>{"zeta.txt", "assets/", "assets/icon.png",
                                                            "Caf\xc3\xa9.txt", "raw\xff\xfe.txt", "alpha.txt"}));
    EXPECT_EQ((*entries)[1].kind, EntryKind::directory);
    EXPECT_EQ((*entries)[2].kind, EntryKind::file);
    // The size is the uncompressed length of "png".
    EXPECT_EQ((*entries)[2].size, 3u);
    auto raw = reader->read("raw\xff\xfe.txt");
    ASSERT_THAT(raw, IsOk());
    EXPECT_EQ(raw->value_or(""), "raw");
}

TEST(ArchiveReader, RefusesANameFlaggedUtf8ThatIsNot) {
    const std::string zip =
        ZipBuilder()
            .file("good.txt", "g")
            .add(ZipEntry{"bad\xff.txt", "b", ZipEntryKind::file, ZipMethod::stored, {}, true, false})
            .bytes();
    // Opening succeeds; the refusal shows only when the entries are listed.
    auto reader = ArchiveReader::open_memory(zip);
    ASSERT_THAT(reader, IsOk());
    auto entries = reader->entries();
    ASSERT_FALSE(entries);
    EXPECT_THAT(entries.error(), HasSubstr("entry name"));
}

TEST(ArchiveReader, RefusesAZipEntryWhoseStoredNameHoldsANul) {
    using namespace std::string_literals;
    // Each method, deflate64 included, so the refusal does not depend on how the content is
    // stored.
    for (const ZipMethod method : {ZipMethod::deflate, ZipMethod::stored, ZipMethod::deflate64}) {
        const std::string zip = ZipBuilder()
                                    .file("assets/ok.txt", "ok")
                                    .file("assets/a\0x"s, sample_text(3000), method)
                                    .file("assets/last.txt", "last")
                                    .bytes();
        auto reader = ArchiveReader::open_memory(zip);
        ASSERT_THAT(reader, IsOk());
        std::vector<std::string> visited;
        auto done = reader->visit([&](const EntryInfo& info, EntryStream&) -> Result<Visit> {
            visited.push_back(info.name);
            return Visit::next;
        });
        ASSERT_THAT(done, FailsWith("Refused archive entry 'assets/a\\u0000x': control character"s));
        EXPECT_EQ(visited, std::vector<std::string>{"assets/ok.txt"});
        // Reading the name cut at the NUL fails instead of matching the refused entry, while the
        // entry before it still reads.
        EXPECT_FALSE(reader->read("assets/a"));
        auto first = reader->read("assets/ok.txt");
        ASSERT_THAT(first, IsOk());
        EXPECT_EQ(first->value_or(""), "ok");
    }
}

// What zip tools list is the central directory; libarchive hands the local header's name. An
// entry whose two names differ, or whose local name holds a NUL, ends the visit when reached,
// its names escaped; the entries before it read.
TEST(ArchiveReader, RefusesAZipEntryWhoseLocalHeaderNamesAnotherEntry) {
    using namespace std::string_literals;
    struct Case {
        std::string central;
        std::string local;
        std::string error;
    };
    const Case cases[] = {
        {"overrides/config/readme.txt", "overrides/mods/evil.jar",
         "Refused archive entry 'overrides/config/readme.txt': its local header names it 'overrides/mods/evil.jar'"},
        {"mods/a.jar", "mods/a.jar\0.txt"s,
         "Refused archive entry 'mods/a.jar': its local header names it 'mods/a.jar\\u0000.txt'"},
        {"mods/a.jar\0.txt"s, "mods/a.jar", "Refused archive entry 'mods/a.jar\\u0000.txt': control character"},
        {"cfg/a\x01\x1b[2J\x7f\xc2\x85.txt", "cfg/b.txt",
         "Refused archive entry 'cfg/a\\u0001\\u001b[2J\\u007f\\u0085.txt': its local header names it 'cfg/b.txt'"},
    };
    for (const ZipMethod method : {ZipMethod::deflate, ZipMethod::stored, ZipMethod::deflate64}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.error);
            const std::string zip = ZipBuilder()
                                        .file("assets/ok.txt", "ok")
                                        .file_named_locally(c.central, c.local, sample_text(3000), method)
                                        .file("assets/last.txt", "last")
                                        .bytes();
            auto reader = ArchiveReader::open_memory(zip);
            ASSERT_THAT(reader, IsOk());
            std::vector<std::string> visited;
            auto done = reader->visit([&](const EntryInfo& info, EntryStream&) -> Result<Visit> {
                visited.push_back(info.name);
                return Visit::next;
            });
            ASSERT_THAT(done, FailsWith(c.error));
            EXPECT_EQ(visited, std::vector<std::string>{"assets/ok.txt"});
            // Listing reaches the same entry and fails too.
            EXPECT_FALSE(reader->entries());
            // The local name up to its NUL, the name the refused entry would otherwise be found
            // by.
            EXPECT_FALSE(reader->read(c.local.substr(0, c.local.find('\0'))));
            auto first = reader->read("assets/ok.txt");
            ASSERT_THAT(first, IsOk());
            EXPECT_EQ(first->value_or(""), "ok");
        }
    }
}

TEST(ArchiveReader, FindsOnlyTheExactName) {
    const std::string zip = ZipBuilder().directory("config/").file("config/Options.txt", "x").bytes();
    auto reader = ArchiveReader::open_memory(zip);
    ASSERT_THAT(reader, IsOk());
    // Lookup is exact: case matters, nothing is stripped or added at either end, and a backslash
    // is not read as a slash, so the directory is found only with its trailing slash.
    const std::pair<const char*, bool> cases[] = {
        {"config/Options.txt", true},
        {"config/options.txt", false},
        {"CONFIG/Options.txt", false},
        {"Options.txt", false},
        {"config/Options.txt/", false},
        {"/config/Options.txt", false},
        {"config\\Options.txt", false},
        {"config/", true},
        {"config", false},
    };
    for (const auto& [name, present] : cases) {
        auto found = reader->find(name);
        ASSERT_THAT(found, IsOk());
        // find and read must agree on every name.
        EXPECT_EQ(found->has_value(), present) << name;
        auto read = reader->read(name);
        ASSERT_THAT(read, IsOk());
        EXPECT_EQ(read->has_value(), present) << name;
    }
}

TEST(ArchiveReader, ReadTextRefusesBytesThatAreNotUtf8) {
    const std::string zip =
        ZipBuilder().file("good.json", "{\"a\":\"\xc3\xb1\"}").file("bad.json", "\xc3\x28").bytes();
    auto reader = ArchiveReader::open_memory(zip);
    ASSERT_THAT(reader, IsOk());
    auto good = reader->read_text("good.json");
    ASSERT_THAT(good, IsOk());
    EXPECT_EQ(good->value_or(""), "{\"a\":\"\xc3\xb1\"}");
    auto bad = reader->read_text("bad.json");
    ASSERT_THAT(bad, FailsWith("stream did not contain valid UTF-8"));
    // read still hands back the raw bytes; only read_text checks UTF-8.
    auto bytes = reader->read("bad.json");
    ASSERT_THAT(bytes, IsOk());
    EXPECT_EQ(bytes->value_or(""), "\xc3\x28");
}

TEST(ArchiveReader, RefusesWhatIsNotAReadableZip) {
    const std::string zip = ZipBuilder().file("a.txt", sample_text(4000)).file("b.txt", "b").bytes();
    // Empty input, plain text, half an archive, and an archive missing its last 22 bytes, the size
    // of an end of central directory record without a comment.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"text", "this is not an archive at all"},
        {"truncated", zip.substr(0, zip.size() / 2)},
        {"no end record", zip.substr(0, zip.size() - 22)},
    };
    for (const auto& [label, bytes] : cases) {
        auto reader = ArchiveReader::open_memory(bytes);
        ASSERT_FALSE(reader) << label;
        EXPECT_THAT(reader.error(), HasSubstr("Cannot read archive")) << label;
    }
}

TEST(ArchiveReader, ReportsCorruptEntriesWhenRead) {
    // Built with a wrong CRC while its data stays readable.
    ZipEntry wrong_crc{"crc.txt", "checked", ZipEntryKind::file, ZipMethod::stored, {}, {}, true};
    std::string zip = ZipBuilder().add(wrong_crc).file("deflated.txt", sample_text(20000)).bytes();
    // Garble the middle of the deflate stream of the second entry.
    const std::size_t at = zip.find("deflated.txt") + 12 + 200;
    // Flipping bits in 64 bytes with XOR 0x55 damages the stream without changing its length.
    for (std::size_t i = 0; i < 64; ++i) zip[at + i] = static_cast<char>(zip[at + i] ^ 0x55);
    auto reader = ArchiveReader::open_memory(zip);
    // The damage does not stop the archive from opening; it shows only when each entry is read,
    // and the error names the entry.
    ASSERT_THAT(reader, IsOk());
    for (const char* name : {"crc.txt", "deflated.txt"}) {
        auto read = reader->read(name);
        ASSERT_FALSE(read) << name;
        EXPECT_THAT(read.error(), HasSubstr(name));
    }
}

TEST(ArchiveReader, NamesAMissingFileInItsError) {
    test::TempDir dir;
    auto reader = ArchiveReader::open_file(dir / "missing.zip");
    ASSERT_FALSE(reader);
    // The error names the file that could not be opened.
    EXPECT_THAT(reader.error(), HasSubstr("missing.zip"));
}

TEST(ArchiveReader, ReadsTarGzAndSingleGzipStreams) {
    test::TempDir dir;
    test::TarGzBuilder()
        .directory("jdk/")
        .file("jdk/release", "JAVA_VERSION=17")
        .symlink("jdk/link", "release")
        .write(dir / "jdk.tar.gz");
    auto tar = ArchiveReader::open_file(dir / "jdk.tar.gz");
    ASSERT_THAT(tar, IsOk());
    auto entries = tar->entries();
    ASSERT_THAT(entries, IsOk());
    EXPECT_EQ(names_of(*entries), (std::vector<std::string>{"jdk/", "jdk/release", "jdk/link"}));
    // The symlink is listed as a link with its target, not followed.
    EXPECT_EQ((*entries)[2].kind, EntryKind::symlink);
    EXPECT_EQ((*entries)[2].link_target, "release");
    auto release = tar->read_text("jdk/release");
    ASSERT_THAT(release, IsOk());
    EXPECT_EQ(release->value_or(""), "JAVA_VERSION=17");

    const std::string content = sample_text(30000);
    // A bare gzip stream holds no names; its content is read as the single entry named "data".
    auto gz = ArchiveReader::open_memory(test::gzip_bytes(content));
    ASSERT_THAT(gz, IsOk());
    auto data = gz->read("data");
    ASSERT_THAT(data, IsOk());
    EXPECT_TRUE(data->value_or("") == content);
}

TEST(ArchiveReader, VisitsEntriesWithTheirContentsAndStopsOnRequest) {
    const std::string zip = ZipBuilder().file("1", "one").file("2", "two").file("3", "three").bytes();
    auto reader = ArchiveReader::open_memory(zip);
    ASSERT_THAT(reader, IsOk());
    std::vector<std::string> seen;
    auto visited = reader->visit([&](const EntryInfo& info, EntryStream& stream) -> Result<Visit> {
        auto bytes = stream.read_all();
        if (!bytes) return fail(bytes.error());
        seen.push_back(info.name + "=" + *bytes);
        // Returning Visit::stop after "2" ends the visit with success, so "3" is never read.
        return info.name == "2" ? Visit::stop : Visit::next;
    });
    ASSERT_THAT(visited, IsOk());
    EXPECT_EQ(seen, (std::vector<std::string>{"1=one", "2=two"}));

    // An error returned by the callback ends the visit and becomes its result, word for word.
    auto failed = reader->visit([](const EntryInfo&, EntryStream&) -> Result<Visit> { return fail("stop here"); });
    ASSERT_THAT(failed, FailsWith("stop here"));
}

TEST(ArchiveReader, ServesSeveralThreadsAtOnce) {
    const std::string content = sample_text(50000);
    auto reader = ArchiveReader::open_memory(ZipBuilder().file("a.txt", content).file("b.txt", "b").bytes());
    ASSERT_THAT(reader, IsOk());
    std::atomic<int> good{0};
    {
        std::vector<std::jthread> threads;
        // Four threads read ten times each on one reader; the block's end joins them before the
        // count is checked.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 10; ++i) {
                    auto read = reader->read("a.txt");
                    if (read && read->value_or("") == content) ++good;
                }
            });
    }
    // 4 threads × 10 reads: every read must succeed and match.
    EXPECT_EQ(good.load(), 40);
}

TEST(ArchiveReader, ReadsAJarManifest) {
    const std::string jar = test::jar_builder({{"Main-Class", "net.example.Main"}})
                                .file("net/example/Main.class", "\xca\xfe\xba\xbe")
                                .bytes();
    auto reader = ArchiveReader::open_memory(jar);
    ASSERT_THAT(reader, IsOk());
    auto manifest = reader->read_text("META-INF/MANIFEST.MF");
    ASSERT_THAT(manifest, IsOk());
    // Manifest lines end in "\r\n", and read_text keeps them as they are.
    EXPECT_THAT(manifest->value_or(""), HasSubstr("Main-Class: net.example.Main\r\n"));
}

}  // namespace
}  // namespace kelo::archive
