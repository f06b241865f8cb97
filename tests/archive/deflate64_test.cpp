/*
 * Checks that Deflate64-compressed zip entries read back exactly. Entries are read from memory and
 * from a file, through whole-archive extraction, beside entries of other methods, and under names
 * the reader rewrites. Archives come from test::seven_zip_archive or test::ZipBuilder. Small
 * helpers walk the central directory by hand, both to confirm which method was used and to locate
 * fields to damage. The damage tests patch the same field in the first entry's central record and
 * in its local header, so the archive still opens; the read must then fail with the entry's name.
 * Contents are pseudo-random but fixed by their seed, so every run sees the same bytes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/extract.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace kelo::archive {
namespace {

using ::testing::HasSubstr;

// Each byte takes one linear congruential step of a 32-bit state, which wraps modulo 2^32 through
// unsigned arithmetic, and keeps the top 8 bits. The same size and seed always give the same
// string.
std::string random_bytes(std::size_t size, std::uint32_t seed) {
    std::string out(size, '\0');
    for (auto& ch : out) {
        seed = seed * 1103515245u + 12345u;
        ch = static_cast<char>(seed >> 24);
    }
    return out;
}

// A random block repeated: its matches reach back further than deflate's 32 KiB window.
std::string far_repeats(std::size_t block, std::size_t copies) {
    // Seed 7 is fixed, so every call makes the same block. With block 50000 and copies 4 the
    // result is 200000 bytes whose repeats lie 50000 bytes back: inside Deflate64's 64 KiB window
    // but beyond deflate's.
    const std::string once = random_bytes(block, 7);
    std::string out;
    for (std::size_t i = 0; i < copies; ++i) out += once;
    return out;
}

struct Deflate64Case {
    const char* name;
    std::string content;
};

// The list is built fresh for each test. Names containing '/' place entries in subfolders, which
// the extraction test finds by joining the name to its output folder.
std::vector<Deflate64Case> deflate64_cases() {
    return {
        {"empty.txt", ""},
        {"small.txt", "a creeper, a creeper, a creeper"},
        {"far/repeats.bin", far_repeats(50000, 4)},          // distances past 32 KiB
        {"long/run.bin", std::string(300000, 'x') + "end"},  // matches longer than 258
        {"noise.bin", random_bytes(150000, 3)},              // stored blocks
    };
}

std::vector<std::pair<std::string, std::string>> as_files(const std::vector<Deflate64Case>& cases) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& c : cases) files.emplace_back(c.name, c.content);
    return files;
}

// Reads four bytes at `at`, low byte first. std::string::at throws std::out_of_range past the end,
// so a bad offset aborts the test instead of reading beyond the buffer. Two-byte fields are read
// this way and then masked with 0xffff.
std::uint32_t get32(const std::string& in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(in.at(at + static_cast<std::size_t>(i)));
    return v;
}

// Writes low byte first and is bounds-checked through at(), like get32.
void put32(std::string& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.at(at + static_cast<std::size_t>(i)) = static_cast<char>(v >> (8 * i));
}

// Offset of the central-directory record of the first entry.
std::size_t first_central_record(const std::string& zip) {
    // Searches for the end-of-central-directory signature from the back, then reads the central
    // directory's start offset stored 16 bytes into that record.
    const std::size_t end = zip.rfind("PK\x05\x06");
    return get32(zip, end + 16);
}

// The compression method of each entry, by name, from the central directory.
std::map<std::string, unsigned> methods(const std::string& zip) {
    std::map<std::string, unsigned> out;
    // Walks the records while each one begins with the central-header signature; the end record's
    // different signature stops the loop.
    for (std::size_t at = first_central_record(zip); get32(zip, at) == 0x02014b50;) {
        // The name, extra-field and comment lengths are the 16-bit fields at 28, 30 and 32. The
        // name itself begins at 46, the size of the fixed part.
        const std::size_t name = get32(zip, at + 28) & 0xffff;
        const std::size_t extra = get32(zip, at + 30) & 0xffff;
        const std::size_t comment = get32(zip, at + 32) & 0xffff;
        // The method is the 16-bit field at offset 10; Deflate64 is method 9.
        out[zip.substr(at + 46, name)] = get32(zip, at + 10) & 0xffff;
        // Skips the fixed part and all three variable-length fields to reach the next record.
        at += 46 + name + extra + comment;
    }
    return out;
}

TEST(Deflate64, ArchivesMadeBy7zzReadBackByteForByteFromMemoryAndFile) {
    const auto cases = deflate64_cases();
    const std::string zip = test::seven_zip_archive(as_files(cases), "Deflate64");
    const auto used = methods(zip);
    // Only these three entries must be Deflate64; the method 7zz picked for the empty and noise
    // entries is not checked.
    for (const char* name : {"small.txt", "far/repeats.bin", "long/run.bin"})
        ASSERT_EQ(used.at(name), 9u) << name << ": 7zz did not use Deflate64";
    test::TempDir dir;
    test::write_file(dir / "pack.zip", zip);
    auto from_memory = ArchiveReader::open_memory(zip);
    auto from_file = ArchiveReader::open_file(dir / "pack.zip");
    ASSERT_TRUE(from_memory) << from_memory.error();
    ASSERT_TRUE(from_file) << from_file.error();
    for (const auto& c : cases) {
        // Both readers must return identical bytes. A failure reports the reader's description, so
        // a fault in only one of the two paths shows which path it was.
        for (const ArchiveReader* reader : {&*from_memory, &*from_file}) {
            auto read = reader->read(c.name);
            ASSERT_TRUE(read) << c.name << ": " << read.error();
            // read() gives a result holding an optional: the check above catches errors, and this
            // one checks that the entry was found.
            ASSERT_TRUE(read->has_value()) << c.name;
            EXPECT_TRUE(**read == c.content) << c.name << " from " << reader->description();
        }
    }
}

TEST(Deflate64, WholeArchiveExtractionDecodesDeflate64Entries) {
    const auto cases = deflate64_cases();
    test::TempDir dir;
    test::write_file(dir / "pack.zip", test::seven_zip_archive(as_files(cases), "Deflate64"));
    auto reader = ArchiveReader::open_file(dir / "pack.zip");
    ASSERT_TRUE(reader) << reader.error();
    auto extracted = extract_archive(*reader, dir / "out");
    ASSERT_TRUE(extracted) << extracted.error();
    // Names with '/' land in subfolders of out, so extraction must create those folders.
    for (const auto& c : cases) EXPECT_TRUE(test::read_file(dir / "out" / c.name) == c.content) << c.name;
}

TEST(Deflate64, EntriesOfOtherMethodsBesideDeflate64OnesStillRead) {
    // 120000 bytes repeating 40000 back, so this entry needs Deflate64's larger window.
    const std::string big = far_repeats(40000, 3);
    // plain.txt uses the builder's default method and after.txt is stored. The Deflate64 entry
    // sits between them, so the reader has to choose a decoder for each entry separately.
    const std::string zip = test::ZipBuilder()
                                .file("plain.txt", "plain")
                                .file("old.bin", big, test::ZipMethod::deflate64)
                                .file("after.txt", "after", test::ZipMethod::stored)
                                .bytes();
    auto reader = ArchiveReader::open_memory(zip);
    ASSERT_TRUE(reader) << reader.error();
    auto old = reader->read("old.bin");
    ASSERT_TRUE(old) << old.error();
    EXPECT_TRUE(old->value_or("") == big);
    EXPECT_EQ(reader->read("plain.txt")->value_or(""), "plain");
    EXPECT_EQ(reader->read("after.txt")->value_or(""), "after");
}

TEST(Deflate64, EntriesAreFoundByTheirPlaceWhateverTheReaderMakesOfTheirNames) {
    // Names the reader rewrites: decomposed UTF-8 as macOS writes it (read back composed), and
    // Windows separators in an archive made on Windows.
    const char* names[] = {"cafe\xCC\x81.txt", "config\\options.txt", "plain.txt"};
    test::ZipBuilder zip;
    // Appending the name makes each content distinct, so a lookup that lands on the wrong entry is
    // caught.
    for (const char* name : names) zip.file(name, far_repeats(20000, 3) + name, test::ZipMethod::deflate64);
    auto reader = ArchiveReader::open_memory(zip.bytes());
    ASSERT_TRUE(reader) << reader.error();
    std::vector<std::string> contents;
    auto visited = reader->visit([&](const EntryInfo& info, EntryStream& stream) -> Result<Visit> {
        auto bytes = stream.read_all();
        if (!bytes) return fail(bytes.error());
        contents.push_back(*bytes);
        // Looks the entry up again by the name the reader reports, which may differ from the
        // stored bytes; the lookup must still reach this same entry.
        auto again = reader->read(info.name);
        if (!again || !*again || **again != *bytes) return fail("not found again by its name: " + info.name);
        return Visit::next;
    });
    ASSERT_TRUE(visited) << visited.error();
    // visit must reach every entry, and the loop below expects them in the order they were added.
    ASSERT_EQ(contents.size(), std::size(names));
    for (std::size_t i = 0; i < contents.size(); ++i)
        EXPECT_TRUE(contents[i] == far_repeats(20000, 3) + names[i]) << names[i];
}

// Each damage is made to the first entry of a one-entry archive, alike in its local header and
// its directory record (a zip whose two headers differ is refused when opened).
struct DamageCase {
    const char* label;
    // Edits the archive in place. message is a substring that the read error must contain.
    void (*damage)(std::string& zip);
    const char* message;
};

// The field at `at` of the first directory record, and the same field of its local header.
std::uint32_t get_recorded(const std::string& zip, std::size_t at) {
    // Reads only the central record; put_recorded keeps the local header equal to it.
    return get32(zip, first_central_record(zip) + at);
}
void put_recorded(std::string& zip, std::size_t at, std::uint32_t value) {
    const std::size_t central = first_central_record(zip);
    put32(zip, central + at, value);
    // Offset 42 of the central record holds the local header's offset. Local fields sit 2 bytes
    // earlier than their central counterparts, so a CRC at 16 in the record is written at 14 in
    // the local header.
    put32(zip, get32(zip, central + 42) + at - 2, value);
}

TEST(Deflate64, DamagedEntriesFailWithTheirNameAndNeverPassAsRead) {
    // Field 20 is the compressed size, 16 is the CRC-32 and 24 is the uncompressed size. Halving
    // the compressed size ends the stream early. Flipping CRC bits leaves the data whole but
    // mismatched. Recording one byte less makes the decoder yield more than recorded.
    const DamageCase cases[] = {
        {"stream cut to half its length", [](std::string& zip) { put_recorded(zip, 20, get_recorded(zip, 20) / 2); },
         "truncated"},
        {"recorded CRC-32 wrong",
         [](std::string& zip) { put_recorded(zip, 16, get_recorded(zip, 16) ^ 0x5a5a5a5au); }, "Invalid checksum"},
        {"recorded size too small", [](std::string& zip) { put_recorded(zip, 24, get_recorded(zip, 24) - 1); },
         "longer than its recorded size"},
    };
    const std::string content = far_repeats(30000, 4);
    const std::string made = test::seven_zip_archive({{"mod.jar", content}}, "Deflate64");
    for (const auto& c : cases) {
        // Each case gets a fresh copy, so damage never accumulates across cases.
        std::string zip = made;
        c.damage(zip);
        auto reader = ArchiveReader::open_memory(zip);
        // The two headers still agree, so opening must succeed and the failure must show up only
        // on read.
        ASSERT_TRUE(reader) << c.label << ": " << reader.error();
        auto read = reader->read("mod.jar");
        ASSERT_FALSE(read) << c.label;
        EXPECT_THAT(read.error(), HasSubstr("mod.jar")) << c.label;
        EXPECT_THAT(read.error(), HasSubstr(c.message)) << c.label;
    }
}

TEST(Deflate64, GarbageInPlaceOfTheStreamFailsWithoutReadingOutOfBounds) {
    const std::string content = far_repeats(20000, 3);
    std::string zip = test::seven_zip_archive({{"mod.jar", content}}, "Deflate64");
    const std::size_t central = first_central_record(zip);
    const std::size_t local = get32(zip, central + 42);
    // Data starts after the 30-byte fixed local header plus its name and extra field, whose
    // lengths are the 16-bit values at 26 and 28.
    const std::size_t start = local + 30 + (static_cast<std::uint8_t>(zip[local + 26]) | zip[local + 27] << 8) +
                              (static_cast<std::uint8_t>(zip[local + 28]) | zip[local + 29] << 8);
    const std::size_t size = get32(zip, central + 20);
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        std::string broken = zip;
        // Overwrites exactly the compressed bytes with noise of equal length and leaves the sizes
        // and CRC untouched, so only decoding or its checks can notice.
        broken.replace(start, size, random_bytes(size, seed));
        auto reader = ArchiveReader::open_memory(broken);
        ASSERT_TRUE(reader) << reader.error();
        auto read = reader->read("mod.jar");
        // All 20 seeds must fail; noise that happens to decode must still be caught by the length
        // or CRC-32 checks.
        EXPECT_FALSE(read) << "seed " << seed;
    }
}

}  // namespace
}  // namespace kelo::archive
