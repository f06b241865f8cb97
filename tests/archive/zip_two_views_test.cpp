// A zip is what its one central directory lists: one that readers could take two ways is
// refused by every reader, and what real tools write still reads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/extract.h"
#include "archive/extract_zip_entry.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"
#include "support/two_way_zips.h"
#include "support/zip_builder.h"

namespace kelo::archive {
namespace {

namespace fs = std::filesystem;
using ::testing::AnyOf;
using ::testing::HasSubstr;

const test::ZipFiles kShown{{"modrinth.index.json", "{}"}, {"overrides/config/a.txt", "a"}};
const std::pair<std::string, std::string> kHiddenEntry{"overrides/mods/evil.jar", "evil"};
const std::string& kHidden = kHiddenEntry.first;
constexpr const char* kDecoy = "overrides/config/aa.txt";

const auto kRefusal = AnyOf(HasSubstr("se lee de dos maneras"), HasSubstr("its local header names it"));

TEST(ZipTwoViews, EveryReaderRefusesAZipThatReadsTwoWaysAndWritesNothingOfIt) {
    for (const auto& [label, bytes] : test::two_way_zips(kShown, kHiddenEntry, kDecoy)) {
        SCOPED_TRACE(label);
        test::TempDir dir;
        test::write_file(dir / "two.zip", bytes);
        std::vector<Result<ArchiveReader>> readers;
        readers.push_back(ArchiveReader::open_memory(bytes));
        readers.push_back(ArchiveReader::open_file(dir / "two.zip"));
        for (const auto& reader : readers) {
            if (!reader) {
                EXPECT_THAT(reader.error(), AnyOf(kRefusal, HasSubstr("Cannot read archive")));
                continue;
            }
            auto entries = reader->entries();
            ASSERT_FALSE(entries);
            EXPECT_THAT(entries.error(), kRefusal);
            auto hidden = reader->read(kHidden);
            EXPECT_FALSE(hidden && hidden->has_value());
            auto extracted = extract_archive(*reader, dir / "out");
            ASSERT_FALSE(extracted);
            EXPECT_THAT(extracted.error(), kRefusal);
        }
        EXPECT_FALSE(fs::exists(dir / "out" / kHidden));
        EXPECT_FALSE(extract_zip_entry(dir / "two.zip", kHidden, dir / "evil.jar"));
        EXPECT_FALSE(fs::exists(dir / "evil.jar"));
    }
}

TEST(ZipTwoViews, NamesWhatDiffersInSpanish) {
    const auto zips = test::two_way_zips(kShown, kHiddenEntry, kDecoy);
    const std::pair<std::size_t, std::string> cases[] = {
        {0,
         "El zip se lee de dos maneras: el registro final y el registro zip64 nombran directorios centrales "
         "distintos"},
        {1, "El zip se lee de dos maneras: el localizador zip64 no nombra el registro zip64 que tiene delante"},
        {3, "El zip se lee de dos maneras: el directorio central no termina donde empieza el registro zip64"},
        {4, "El zip se lee de dos maneras: el registro final cuenta 2 entradas y el directorio central tiene 3"},
        {5,
         "El zip se lee de dos maneras: las entradas 'overrides/config/aa.txt' y 'overrides/mods/evil.jar' "
         "comparten bytes"},
        {6,
         "El zip se lee de dos maneras: tras el registro final hay bytes que no son su comentario, y Java toma "
         "otro registro final anterior"},
    };
    for (const auto& [index, text] : cases) {
        SCOPED_TRACE(zips[index].label);
        EXPECT_THAT(ArchiveReader::open_memory(zips[index].bytes), FailsWith(text));
    }
    // A name libarchive reads from elsewhere is refused where it is reached.
    const std::pair<std::size_t, std::string> reached[] = {
        {7,
         "El zip se lee de dos maneras: la entrada 'overrides/config/aa.txt' se lee como 'overrides/mods/evil.jar'"},
        {8,
         "El zip se lee de dos maneras: la entrada 'overrides/config/aa.txt\x82' se lee como "
         "'overrides/mods/evil.jar'"},
    };
    for (const auto& [index, text] : reached) {
        SCOPED_TRACE(zips[index].label);
        auto reader = ArchiveReader::open_memory(zips[index].bytes);
        ASSERT_THAT(reader, IsOk());
        EXPECT_THAT(reader->entries(), FailsWith(text));
    }
    test::TempDir dir;
    test::write_file(dir / "Pack.zip", zips[0].bytes);
    EXPECT_THAT(ArchiveReader::open_file(dir / "Pack.zip", "Pack.zip"),
                FailsWith("El zip Pack.zip se lee de dos maneras: el registro final y el registro zip64 nombran "
                          "directorios centrales distintos"));
}

// A zip whose local headers, walked from the start, hold another entry than its directory lists.
TEST(ZipTwoViews, NamesTheLocalHeaderThatNoEntryHolds) {
    const auto zips = test::two_way_zips(kShown, kHiddenEntry, kDecoy);
    // Where the unlisted entry goes in a zip of the shown entries: before the second, before the directory.
    test::ZipBuilder shown;
    for (const auto& [name, content] : kShown) shown.file(name, content);
    const std::string front = shown.bytes();
    const std::string second = std::to_string(front.find("PK\x03\x04", 1));
    const std::string directory = std::to_string(front.find("PK\x01\x02"));
    const std::string listed = ", 'modrinth.index.json', no es de ninguna entrada del directorio central";
    const std::string hidden = ", 'overrides/mods/evil.jar', no es de ninguna entrada del directorio central";
    const std::pair<const char*, std::string> cases[] = {
        {"a zip put in front of another, its offsets as they were", "la cabecera local del byte 0" + listed},
        {"a zip put in front of another, its offsets moved past it", "la cabecera local del byte 0" + listed},
        {"local headers with no directory in front of a zip", "la cabecera local del byte 0" + listed},
        {"an unlisted local entry before the listed ones", "la cabecera local del byte 0" + hidden},
        {"an unlisted local entry between two listed ones", "la cabecera local del byte " + second + hidden},
        {"an unlisted local entry after the listed ones", "la cabecera local del byte " + directory + hidden},
    };
    for (const auto& [label, why] : cases) {
        SCOPED_TRACE(label);
        const auto zip = std::find_if(zips.begin(), zips.end(), [&](const auto& z) { return z.label == label; });
        ASSERT_NE(zip, zips.end());
        EXPECT_THAT(ArchiveReader::open_memory(zip->bytes), FailsWith("El zip se lee de dos maneras: " + why));
    }
}

// The zips that the directory and the local headers list differently do so in the real readers:
// Python's zipfile by the directory, Java's ZipInputStream by the local headers from the start.
TEST(ZipTwoViews, TheZipsRefusedForTheirLocalHeadersListTwoWaysInPythonAndJava) {
    std::vector<std::string> bytes;
    std::vector<std::string> labels;
    for (const auto& zip : test::two_way_zips(kShown, kHiddenEntry, kDecoy)) {
        if (zip.label.find("in front of") == std::string::npos && zip.label.find("unlisted") == std::string::npos)
            continue;
        labels.push_back(zip.label);
        bytes.push_back(zip.bytes);
    }
    ASSERT_EQ(bytes.size(), 6u);
    const auto listings = test::real_listings(bytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        SCOPED_TRACE(labels[i]);
        const auto& [python, java] = listings[i];
        EXPECT_EQ(std::count(python.begin(), python.end(), "!") + std::count(java.begin(), java.end(), "!"), 0);
        EXPECT_NE(python, java) << ::testing::PrintToString(python);
    }
}

// Entries listed, in the order the directory gives, with nothing else: each of `files` with
// its content, and at most the folders above them, which some tools add.
void expect_reads_as_listed(const ArchiveReader& reader, const test::ZipFiles& files, const fs::path& out) {
    auto entries = reader.entries();
    ASSERT_THAT(entries, IsOk());
    std::set<std::string> seen;
    for (const auto& entry : *entries) {
        EXPECT_TRUE(seen.insert(entry.name).second) << entry.name << " twice";
        const bool listed = std::any_of(files.begin(), files.end(), [&](const auto& file) {
            return file.first == entry.name || (entry.name.ends_with('/') && file.first.starts_with(entry.name));
        });
        EXPECT_TRUE(listed) << entry.name;
    }
    for (const auto& [name, content] : files) {
        if (name.ends_with('/')) continue;
        auto read = reader.read(name);
        ASSERT_THAT(read, IsOk()) << name;
        EXPECT_EQ(read->value_or("absent"), content) << name;
    }
    ASSERT_THAT(extract_archive(reader, out), IsOk());
    for (const auto& [name, content] : files) {
        if (!name.ends_with('/')) {
            EXPECT_EQ(test::read_file(out / name), content) << name;
        }
    }
}

const test::ZipFiles& tool_files() {
    static const test::ZipFiles files{
        {"modrinth.index.json", "{}"},
        {"overrides/", ""},
        {"overrides/config/a.txt", std::string(5000, 'a') + "end"},
        {"overrides/mods/m.jar", "jar"},
        {"overrides/config/\xc3\x91"
         "and\xc3\xba.txt",
         "n"},
        {"overrides/config/empty.txt", ""},
    };
    return files;
}

// Made once: the tools take seconds.
const std::vector<test::LabelledZip>& tool_made_zips() {
    static const std::vector<test::LabelledZip> zips = test::tool_zips(tool_files());
    return zips;
}

TEST(ZipTwoViews, ZipsThatRealToolsWriteStillRead) {
    for (const auto& [label, bytes] : tool_made_zips()) {
        SCOPED_TRACE(label);
        test::TempDir dir;
        test::write_file(dir / "tool.zip", bytes);
        auto from_memory = ArchiveReader::open_memory(bytes);
        ASSERT_THAT(from_memory, IsOk());
        expect_reads_as_listed(*from_memory, tool_files(), dir / "memory");
        auto from_file = ArchiveReader::open_file(dir / "tool.zip");
        ASSERT_THAT(from_file, IsOk());
        expect_reads_as_listed(*from_file, tool_files(), dir / "file");
    }
}

// The local headers' offsets that the directory of a zip without zip64 or comment gives, in
// file order.
std::vector<std::size_t> local_header_offsets(const std::string& zip) {
    const auto get = [&](std::size_t at, unsigned width) {
        std::size_t value = 0;
        for (unsigned i = 0; i < width; ++i) value |= std::size_t{static_cast<unsigned char>(zip[at + i])} << (8 * i);
        return value;
    };
    const std::size_t end = zip.size() - 22;
    std::vector<std::size_t> offsets;
    for (std::size_t at = get(end + 16, 4); at < end;) {
        offsets.push_back(get(at + 42, 4));
        at += 46 + get(at + 28, 2) + get(at + 30, 2) + get(at + 32, 2);
    }
    std::sort(offsets.begin(), offsets.end());
    return offsets;
}

// Right after each writer's first entry (its data descriptor included, where it writes one), a
// local entry that the directory does not list.
TEST(ZipTwoViews, AnEntryHiddenAfterTheFirstOfARealToolsZipIsRefused) {
    const std::string hidden = test::ZipBuilder().file(kHidden, "evil", test::ZipMethod::stored).bytes();
    const std::string unlisted = hidden.substr(0, hidden.find("PK\x01\x02"));
    int tried = 0;
    for (const auto& [label, bytes] : tool_made_zips()) {
        // Zips whose end record ends the file, without zip64: those the directory can be moved in.
        if (bytes.size() < 42 || bytes.compare(bytes.size() - 22, 4, "PK\x05\x06") != 0 ||
            bytes.compare(bytes.size() - 42, 4, "PK\x06\x07") == 0 || bytes.compare(0, 4, "PK\x03\x04") != 0)
            continue;
        SCOPED_TRACE(label);
        ++tried;
        const std::size_t second = local_header_offsets(bytes).at(1);
        const std::string zip = test::with_bytes_inserted(bytes, second, unlisted);
        EXPECT_THAT(ArchiveReader::open_memory(zip),
                    FailsWith("El zip se lee de dos maneras: la cabecera local del byte " + std::to_string(second) +
                              ", '" + kHidden + "', no es de ninguna entrada del directorio central"));
    }
    EXPECT_GE(tried, 8);
}

// A zip of kShown's files, changed one way, and what opening it says.
struct ReadOrRefused {
    const char* label;
    std::string bytes;
    std::string refusal;  // empty: it reads
};

void expect_read_or_refused(const ReadOrRefused& c) {
    SCOPED_TRACE(c.label);
    auto reader = ArchiveReader::open_memory(c.bytes);
    if (!c.refusal.empty()) {
        EXPECT_THAT(reader, FailsWith("El zip se lee de dos maneras: " + c.refusal));
        return;
    }
    ASSERT_THAT(reader, IsOk());
    auto read = reader->read("overrides/config/a.txt");
    ASSERT_THAT(read, IsOk());
    EXPECT_EQ(read->value_or("absent"), "a");
}

// The one rule for bytes after the end record: they may follow, zip64 or not, while every
// reader still takes that end record.
TEST(ZipTwoViews, BytesAfterTheEndRecordAreTakenWhileEveryReaderTakesThatEndRecord) {
    test::ZipBuilder builder;
    for (const auto& [name, content] : kShown) builder.file(name, content);
    const std::string zip = builder.bytes();
    // Its end record's comment made to run over an empty end record and four bytes more.
    std::string commented = zip;
    commented[commented.size() - 2] = 22 + 4;
    commented += std::string("PK\x05\x06", 4) + std::string(18, '\0') + "tail";
    const ReadOrRefused cases[] = {
        {"zeros to a block", zip + std::string(10240 - zip.size() % 10240, '\0'), ""},
        {"a line", zip + "appended by a download\n", ""},
        {"the signatures of a local header and a directory record", zip + "PK\x03\x04 and PK\x01\x02", ""},
        {"the start of another end record", zip + "PK\x05\x06\x00\x00",
         "el archivo termina con un registro final cortado"},
        {"an empty end record inside the comment of the zip's own, which reaches the end", commented,
         "tras el registro final hay bytes que no son su comentario, y Java toma otro registro final anterior"},
    };
    for (const auto& c : cases) expect_read_or_refused(c);
}

// Only the bytes outside every entry are searched: a signature inside an entry's data is its
// content, and bytes without one may lie between entries.
TEST(ZipTwoViews, OnlyALocalHeaderOutsideEveryEntryIsRefused) {
    test::ZipBuilder builder;
    for (const auto& [name, content] : kShown) builder.file(name, content);
    const std::string front = builder.bytes();
    const std::size_t second = local_header_offsets(front).at(1);
    const std::string inner = test::ZipBuilder().file(kHidden, "evil", test::ZipMethod::stored).bytes();
    const std::string evil_name("mods/evil\0\x1b[2J.jar", 18);
    const std::string named = test::ZipBuilder().file(evil_name, "evil", test::ZipMethod::stored).bytes();
    const ReadOrRefused cases[] = {
        {"a stored entry holding a whole zip",
         test::ZipBuilder()
             .file("overrides/config/a.txt", "a")
             .file("overrides/inner.zip", inner, test::ZipMethod::stored)
             .bytes(),
         ""},
        {"zeros between two entries", test::with_bytes_inserted(front, second, std::string(100, '\0')), ""},
        {"a stub in front with the signature in it", "#!stub PK\x03\x04" + std::string(40, ' ') + front,
         "la cabecera local del byte 7 no es de ninguna entrada del directorio central"},
        {"an unlisted entry named with a NUL and an escape",
         test::with_bytes_inserted(front, second, named.substr(0, named.find("PK\x01\x02"))),
         "la cabecera local del byte " + std::to_string(second) +
             ", 'mods/evil\\u0000\\u001b[2J.jar', no es de ninguna entrada del directorio central"},
    };
    for (const auto& c : cases) expect_read_or_refused(c);
    auto holding = ArchiveReader::open_memory(cases[0].bytes);
    ASSERT_THAT(holding, IsOk());
    auto read = holding->read("overrides/inner.zip");
    ASSERT_THAT(read, IsOk());
    EXPECT_TRUE(read->value_or("absent") == inner);
}

// Past 65,535 entries the end record leaves the count to the zip64 one; a line appended after
// the end record does not change which directory is read.
TEST(ZipTwoViews, ZipsOfMoreThan65535EntriesWithBytesAppendedRead) {
    for (const auto& [label, bytes] : test::many_entry_tool_zips(65537)) {
        SCOPED_TRACE(label);
        auto reader = ArchiveReader::open_memory(bytes);
        ASSERT_THAT(reader, IsOk());
        auto entries = reader->entries();
        ASSERT_THAT(entries, IsOk());
        ASSERT_EQ(entries->size(), 65537u);
        EXPECT_EQ(entries->back().name, "f/65536");
    }
}

// Little-endian fields, for zips laid out by hand.
std::string le(std::uint64_t value, unsigned width) {
    std::string out;
    for (unsigned i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    return out;
}

std::uint32_t crc_of(std::string_view data) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

struct HandEntry {
    std::string name;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed = 0;
    std::uint64_t size = 0;
};

std::string local_header(const HandEntry& e, bool sizes_after) {
    return "PK\x03\x04" + le(20, 2) + le(e.flags, 2) + le(e.method, 2) + le(0, 4) + le(sizes_after ? 0 : e.crc, 4) +
           le(sizes_after ? 0 : e.compressed, 4) + le(sizes_after ? 0 : e.size, 4) + le(e.name.size(), 2) + le(0, 2) +
           e.name;
}

std::string central_record(const HandEntry& e, std::uint64_t offset) {
    return "PK\x01\x02" + le(20, 2) + le(20, 2) + le(e.flags, 2) + le(e.method, 2) + le(0, 4) + le(e.crc, 4) +
           le(e.compressed, 4) + le(e.size, 4) + le(e.name.size(), 2) + le(0, 6) + le(0, 6) + le(offset, 4) + e.name;
}

std::string with_directory(const std::string& locals,
                           const std::vector<std::pair<HandEntry, std::uint64_t>>& listed) {
    std::string cd;
    for (const auto& [entry, offset] : listed) cd += central_record(entry, offset);
    return locals + cd + "PK\x05\x06" + le(0, 4) + le(listed.size(), 2) + le(listed.size(), 2) + le(cd.size(), 4) +
           le(locals.size(), 4) + le(0, 2);
}

// Java's ZipInputStream ends a deflated entry whose sizes follow its data where its deflate
// stream ends; the directory, where its compressed size does. Where they differ, the one lists
// an entry that the other reads as data, or the other way round.
TEST(ZipTwoViews, ADeflatedEntryWhoseStreamEndsElsewhereThanTheDirectorySaysIsRefused) {
    constexpr std::uint16_t kSizesAfter = 0x0008;
    const HandEntry evil{kHidden, 0, 0, crc_of("evil"), 4, 4};
    const std::string evil_local = local_header(evil, false) + "evil";
    const std::string final_block("\x01\x00\x00\xff\xff", 5);  // an empty last stored block
    // A stream whose first stored block holds `held`: its first five bytes, then `held`, then the last block.
    const auto opening = [](std::size_t held) { return std::string(1, '\0') + le(held, 2) + le(held ^ 0xffff, 2); };
    struct Case {
        const char* label;
        std::string zip;
        std::string why;
    };
    std::vector<Case> cases;
    {  // The directory ends the entry after the opening, and lists the bytes its stream holds.
        const HandEntry readme{"README.md", 8, kSizesAfter, crc_of(evil_local), 5, evil_local.size()};
        const std::string locals = local_header(readme, true) + opening(evil_local.size()) + evil_local +
                                   final_block + "PK\x07\x08" + le(readme.crc, 4) + le(5 + evil_local.size() + 5, 4) +
                                   le(evil_local.size(), 4);
        cases.push_back(
            {"its stream runs on over the next listed entry",
             with_directory(locals, {{readme, 0}, {evil, local_header(readme, true).size() + 5}}),
             "el flujo comprimido de la entrada 'README.md' sigue tras donde la termina el directorio central"});
    }
    {  // The stream and its descriptor end, then an entry that the directory counts as data.
        const std::string data = "readme";
        std::string stream = opening(data.size()).replace(0, 1, 1, '\x01') + data;
        const std::string descriptor = "PK\x07\x08" + le(crc_of(data), 4) + le(stream.size(), 4) + le(data.size(), 4);
        const std::string held = stream + descriptor + evil_local;
        const HandEntry readme{"README.md", 8, kSizesAfter, crc_of(data), held.size(), data.size()};
        const std::string locals = local_header(readme, true) + held + "PK\x07\x08" + le(readme.crc, 4) +
                                   le(held.size(), 4) + le(data.size(), 4);
        cases.push_back(
            {"its stream ends before the directory's end of the entry", with_directory(locals, {{readme, 0}}),
             "el flujo comprimido de la entrada 'README.md' termina antes de donde la termina el directorio "
             "central"});
    }
    {
        const std::string data(5000, 'a');
        const std::string stream = test::ZipBuilder().file("x", data).bytes();
        const std::size_t compressed = stream.find("PK\x01\x02") - 31;
        const std::string deflated = stream.substr(31, compressed);
        const HandEntry readme{"README.md", 8, kSizesAfter, crc_of(data), deflated.size(), 100};
        const std::string locals = local_header(readme, true) + deflated + "PK\x07\x08" + le(readme.crc, 4) +
                                   le(deflated.size(), 4) + le(100, 4);
        cases.push_back({"its stream gives more than the directory's size", with_directory(locals, {{readme, 0}}),
                         "la entrada 'README.md' se descomprime en más bytes de los que dice el directorio central"});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_THAT(ArchiveReader::open_memory(c.zip), FailsWith("El zip se lee de dos maneras: " + c.why));
    }
}

// Writers without zip64 keep the count of a directory past 65535 entries in its low 16 bits.
TEST(ZipTwoViews, ReadsMoreThan65535EntriesCountedInSixteenBits) {
    test::ZipBuilder builder;
    for (int i = 0; i < 65537; ++i) builder.file("f/" + std::to_string(i), "", test::ZipMethod::stored);
    const std::string zip = builder.bytes();
    ASSERT_EQ(static_cast<unsigned char>(zip[zip.size() - 12]), 1u);  // the count's low byte
    auto reader = ArchiveReader::open_memory(zip);
    ASSERT_THAT(reader, IsOk());
    auto entries = reader->entries();
    ASSERT_THAT(entries, IsOk());
    EXPECT_EQ(entries->size(), 65537u);
}

// The directory is read when the archive is opened: a file that another process rewrites
// afterwards no longer matches it.
TEST(ZipTwoViews, AFileRewrittenAfterItWasOpenedIsRefusedWhenRead) {
    const std::string opened =
        test::ZipBuilder().file("modrinth.index.json", "{}").file(kDecoy, "evil", test::ZipMethod::stored).bytes();
    const std::pair<const char*, std::string> cases[] = {
        {"the same layout, another name",
         test::ZipBuilder().file("modrinth.index.json", "{}").file(kHidden, "evil", test::ZipMethod::stored).bytes()},
        {"another layout", test::ZipBuilder().file("modrinth.index.json", "{ }").file(kHidden, "evil").bytes()},
    };
    for (const auto& [label, rewritten] : cases) {
        SCOPED_TRACE(label);
        test::TempDir dir;
        test::write_file(dir / "pack.zip", opened);
        auto reader = ArchiveReader::open_file(dir / "pack.zip");
        ASSERT_THAT(reader, IsOk());
        test::write_file(dir / "pack.zip", rewritten);
        auto extracted = extract_archive(*reader, dir / "out");
        ASSERT_FALSE(extracted);
        EXPECT_THAT(extracted.error(), HasSubstr("se lee de dos maneras"));
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
}

// A stored entry whose local header and directory record different data: libarchive reads what
// the local header records, zip tools what the directory does, and each may find its CRC-32.
TEST(ZipTwoViews, ALocalHeaderThatRecordsOtherDataThanTheDirectoryIsRefused) {
    const std::string content = "0123456789";
    const auto crc_of = [](std::string_view data) {
        return static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    };
    const auto set_field = [](std::string& zip, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    };
    // The fields a local header and the directory's record share, counted from the same point:
    // the record holds one field more before them.
    constexpr std::size_t kLocal = 0;
    const auto central = [](const std::string& zip) { return zip.find("PK\x01\x02") + 2; };
    struct Case {
        const char* what;
        std::function<void(std::string&)> patch;
    };
    const Case cases[] = {
        {"the directory records the first half",
         [&](std::string& zip) {
             set_field(zip, central(zip) + 14, crc_of(content.substr(0, 5)));
             set_field(zip, central(zip) + 18, 5);
             set_field(zip, central(zip) + 22, 5);
         }},
        {"the local header records the first half",
         [&](std::string& zip) {
             set_field(zip, kLocal + 14, crc_of(content.substr(0, 5)));
             set_field(zip, kLocal + 18, 5);
             set_field(zip, kLocal + 22, 5);
         }},
        {"the local header records another CRC-32",
         [&](std::string& zip) { set_field(zip, kLocal + 14, 0x12345678); }},
        {"the local header records another method", [&](std::string& zip) { zip[kLocal + 8] = 8; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string zip = test::ZipBuilder{}.file("a.txt", content, test::ZipMethod::stored).bytes();
        ASSERT_THAT(ArchiveReader::open_memory(zip), IsOk());
        c.patch(zip);
        EXPECT_THAT(ArchiveReader::open_memory(zip),
                    FailsWith("El zip se lee de dos maneras: la cabecera local de la entrada 'a.txt' no describe sus "
                              "datos como el directorio central"));
    }
}

}  // namespace
}  // namespace kelo::archive
