/*
 * Tests the instance file commands delete_instance_file, extract_instance_zip_folder and
 * read_instance_zip_entry by calling them by name on a headless backend. Each call passes a JSON
 * argument string. Each test builds files or a zip under the instance folder, calls a command, and
 * checks the reply text and what is left on disk. The reply text is "null" on success, or
 * otherwise a message. The tests pin both which inputs are refused and which check's message wins
 * when several could apply.
 */
#include <gtest/gtest.h>

#include "instances/files/file_commands.h"
#include "support/headless_backend.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace kelo::instances {
namespace {

namespace fs = std::filesystem;
using kelo::test::read_file;
using kelo::test::write_file;
using kelo::test::ZipBuilder;
using kelo::test::ZipEntry;

// Registers only the instance file commands in the backend's table, and creates the instance
// folder up front so the commands find an existing instance.
struct FilesBackend : core::headless::Backend {
    FilesBackend() {
        add_instance_file_commands(table);
        fs::create_directories(instance());
    }
    // The id "pack" used in every request resolves to this folder below the backend's data folder.
    fs::path instance() const { return data / "instances" / "pack"; }

    // An empty prefix takes the whole archive and an empty destination means the instance folder
    // itself, as the last extraction in TakesOneFolderBelowTheDestination shows.
    core::CommandReply extract(const std::string& zip, const std::string& prefix, const std::string& dest) {
        return call("extract_instance_zip_folder",
                    Json{{"instanceId", "pack"}, {"zipSubpath", zip}, {"folderPrefix", prefix}, {"destSubpath", dest}}
                        .dump());
    }
    // Sends the zip's subpath inside the instance and the exact entry name to look up.
    core::CommandReply read_entry(const std::string& zip, const std::string& entry) {
        return call("read_instance_zip_entry",
                    Json{{"instanceId", "pack"}, {"zipSubpath", zip}, {"entryPath", entry}}.dump());
    }
};

TEST(DeleteInstanceFile, RemovesFilesAndFoldersAndRefusesEscapes) {
    FilesBackend b;
    write_file(b.instance() / "config/a.toml", "a");
    write_file(b.instance() / "mods/x.jar", "x");
    // A backslash is read as a separator, so this removes config/a.toml.
    EXPECT_EQ(b.call("delete_instance_file", R"({"instanceId":"pack","subpath":"config\\a.toml"})").text, "null");
    EXPECT_FALSE(fs::exists(b.instance() / "config/a.toml"));
    // A folder is removed together with everything in it.
    EXPECT_EQ(b.call("delete_instance_file", R"({"instanceId":"pack","subpath":"mods"})").text, "null");
    EXPECT_FALSE(fs::exists(b.instance() / "mods"));
    // A path that does not exist still answers "null": there is nothing to delete, and that is not
    // an error.
    EXPECT_EQ(b.call("delete_instance_file", R"({"instanceId":"pack","subpath":"nothing/here"})").text, "null");
    // Each is refused before anything is touched: ".." inside a name, a rooted path, a UNC prefix,
    // a drive-relative prefix, and a bare "..".
    for (const char* bad : {"config/a..b.txt", "/etc", "\\\\srv\\x", "C:x", ".."})
        EXPECT_EQ(b.call("delete_instance_file", Json{{"instanceId", "pack"}, {"subpath", bad}}.dump()).text,
                  "Invalid subpath")
            << bad;
    // The instance id gets its own check and message, separate from the subpath's.
    EXPECT_EQ(b.call("delete_instance_file", R"({"instanceId":"..","subpath":"x"})").text, "Invalid identifier");
    // An empty subpath names the instance folder itself, so the whole instance is removed, as the
    // next line confirms.
    EXPECT_EQ(b.call("delete_instance_file", R"({"instanceId":"pack","subpath":""})").text, "null");
    EXPECT_FALSE(fs::exists(b.instance()));
}

TEST(DeleteInstanceFile, ReportsARemovalThatFailed) {
    FilesBackend b;
    write_file(b.instance() / "locked/inner/file", "x");
    // Leaving inner readable and enterable but not writable stops its file from being unlinked, so
    // the recursive removal of locked fails partway through.
    fs::permissions(b.instance() / "locked/inner", fs::perms::owner_read | fs::perms::owner_exec);
    if (::geteuid() == 0) {
        // Root ignores permissions; an immutable file stops even root.
        const fs::path stuck = b.instance() / "locked/inner/file";
        // Where chattr cannot set the flag, for example on a filesystem without that attribute,
        // there is no way to make removal fail, so the test is skipped.
        if (std::system(("chattr +i '" + stuck.string() + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "no chattr";
        const auto reply = b.call("delete_instance_file", R"({"instanceId":"pack","subpath":"locked"})");
        // The flag is cleared straight after the call, before the expectation, so that the folder
        // can still be removed afterwards.
        std::system(("chattr -i '" + stuck.string() + "'").c_str());
        // Only the fixed prefix is checked; the rest of the message is the system's reason and
        // varies.
        EXPECT_TRUE(reply.text.starts_with("No se pudo eliminar ")) << reply.text;
    } else {
        const auto reply = b.call("delete_instance_file", R"({"instanceId":"pack","subpath":"locked"})");
        EXPECT_TRUE(reply.text.starts_with("No se pudo eliminar ")) << reply.text;
    }
    // Restores write permission so the test folder can be cleaned up.
    fs::permissions(b.instance() / "locked/inner", fs::perms::owner_all);
}

TEST(ExtractInstanceZipFolder, TakesOneFolderBelowTheDestination) {
    FilesBackend b;
    // overridesX shares the prefix's letters but is not below the folder. The bare directory entry
    // writes nothing of its own. The ".." entry and the drive-letter entry are skipped quietly,
    // since the reply is still "null".
    ZipBuilder()
        .file("overrides/a.txt", "A")
        .file("overrides/cfg/b.txt", "B")
        .file("overridesX/c.txt", "C")
        .directory("overrides/")
        .file("overrides/../evil.txt", "E")
        .file("overrides/C:\\evil.txt", "E")
        .write(b.instance() / "pack.zip");
    ASSERT_EQ(b.extract("pack.zip", "overrides", "out").text, "null");
    EXPECT_EQ(read_file(b.instance() / "out/a.txt"), "A");
    EXPECT_EQ(read_file(b.instance() / "out/cfg/b.txt"), "B");
    EXPECT_FALSE(fs::exists(b.instance() / "out/c.txt"));
    EXPECT_FALSE(fs::exists(b.instance() / "evil.txt"));
    EXPECT_FALSE(fs::exists(b.data / "instances/evil.txt"));
    // Three entries: a.txt, the cfg folder and cfg/b.txt. So the directory entry and both unsafe
    // entries wrote nothing below out either.
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(b.instance() / "out"), {}), 3);

    // A second extraction overwrites a changed file, and a prefix with a trailing slash means the
    // same folder as one without it.
    write_file(b.instance() / "out/a.txt", "changed");
    ASSERT_EQ(b.extract("pack.zip", "overrides/", "out").text, "null");
    EXPECT_EQ(read_file(b.instance() / "out/a.txt"), "A");

    // With both empty, every entry is extracted under the instance with its folder names kept.
    ASSERT_EQ(b.extract("pack.zip", "", "").text, "null");
    EXPECT_EQ(read_file(b.instance() / "overridesX/c.txt"), "C");
    EXPECT_EQ(read_file(b.instance() / "overrides/cfg/b.txt"), "B");
}

// Files named "<name>.<16 hex>.tmp" are what an interrupted write leaves beside its target.
// Extracting a name removes every such file of that name, including both leftovers of a.txt.
TEST(ExtractInstanceZipFolder, RemovesWhatKilledWritesOfItsFilesLeft) {
    FilesBackend b;
    ZipBuilder().file("overrides/a.txt", "A").file("overrides/cfg/b.txt", "B").write(b.instance() / "pack.zip");
    for (const char* left : {"out/a.txt.0123456789abcdef.tmp", "out/a.txt.fedcba9876543210.tmp",
                             "out/cfg/b.txt.0123456789abcdef.tmp", "out/cfg/z.txt.0123456789abcdef.tmp"})
        write_file(b.instance() / left, "killed");
    ASSERT_EQ(b.extract("pack.zip", "overrides", "out").text, "null");
    EXPECT_EQ(read_file(b.instance() / "out/a.txt"), "A");
    EXPECT_EQ(read_file(b.instance() / "out/cfg/b.txt"), "B");
    // Only the file of a name not extracted stays.
    EXPECT_EQ(test::temporary_files_below(b.instance()),
              std::vector<fs::path>{b.instance() / "out/cfg/z.txt.0123456789abcdef.tmp"});
}

// Which message wins shows the order of the checks. The zip subpath is checked first. A
// destination with ".." inside a name is refused as a subpath, while other destinations reach a
// later check that tells absolute paths from traversal. The last case shows that the zip is opened
// before that later check, since a missing zip wins over "/tmp".
TEST(ExtractInstanceZipFolder, RefusesPathsInTheirOrder) {
    FilesBackend b;
    ZipBuilder().file("a.txt", "A").write(b.instance() / "pack.zip");
    struct Case {
        const char* zip;
        const char* dest;
        const char* message;
    };
    const Case cases[] = {
        {"../pack.zip", "", "Invalid subpath"},
        {"pack.zip", "a..b", "Invalid subpath"},
        {"/pack.zip", "", "Invalid subpath"},
        {"pack.zip", "C:\\x", "Invalid file path: absolute path not allowed"},
        {"pack.zip", "\\\\srv\\share", "Invalid file path: absolute path not allowed"},
        {"pack.zip", "/tmp", "Invalid file path: path traversal detected"},
        {"pack.zip", "C:x", "Invalid file path: path traversal detected"},
        {"missing.zip", "/tmp", "No such file or directory (os error 2)"},
    };
    for (const auto& c : cases) EXPECT_EQ(b.extract(c.zip, "", c.dest).text, c.message) << c.zip << " " << c.dest;
    // A file that is not a zip must fail, but its exact error text is not pinned.
    write_file(b.instance() / "not.zip", "plain text");
    const auto reply = b.extract("not.zip", "", "");
    EXPECT_FALSE(reply.ok);
    EXPECT_NE(reply.text, "null");
}

TEST(ExtractInstanceZipFolder, ReportsADamagedEntryAndStillExtractsTheOthers) {
    FilesBackend b;
    // The entry built with the last flag set is the damaged one, placed between two good entries
    // so the test can see that extraction goes on past it.
    ZipBuilder()
        .file("first.txt", "one")
        .add(ZipEntry{"bad.txt", "damaged", kelo::test::ZipEntryKind::file, kelo::test::ZipMethod::stored,
                      std::nullopt, std::nullopt, true})
        .file("last.txt", "three")
        .write(b.instance() / "pack.zip");
    const auto reply = b.extract("pack.zip", "", "out");
    EXPECT_FALSE(reply.ok);
    // The failure names each entry that could not be written, after a fixed prefix, while the good
    // entries before and after it are still written.
    EXPECT_TRUE(reply.text.starts_with("No se pudieron extraer archivos: bad.txt: ")) << reply.text;
    EXPECT_EQ(read_file(b.instance() / "out/first.txt"), "one");
    EXPECT_EQ(read_file(b.instance() / "out/last.txt"), "three");
    // No partial file is left for the damaged entry.
    EXPECT_FALSE(fs::exists(b.instance() / "out/bad.txt"));
}

TEST(ReadInstanceZipEntry, AnswersTextCheckedForUtf8AndChecksum) {
    FilesBackend b;
    ZipBuilder()
        .file("config/a.json", R"({"a":1})")
        .file("latin1.txt", "caf\xe9")
        .add(ZipEntry{"bad.txt", "text", kelo::test::ZipEntryKind::file, kelo::test::ZipMethod::deflate, std::nullopt,
                      std::nullopt, true})
        .add(ZipEntry{"stored-bad.txt", "text", kelo::test::ZipEntryKind::file, kelo::test::ZipMethod::stored,
                      std::nullopt, std::nullopt, true})
        .add(ZipEntry{"deflate64-bad.txt", std::string(5000, 't'), kelo::test::ZipEntryKind::file,
                      kelo::test::ZipMethod::deflate64, std::nullopt, std::nullopt, true})
        .write(b.instance() / "pack.zip");
    // A found entry comes back as a JSON string of its text. Lookup is case-sensitive. Bytes that
    // are not UTF-8 are refused rather than converted. The checksum is checked for stored, deflate
    // and deflate64 entries alike.
    const std::pair<const char*, const char*> cases[] = {
        {"config/a.json", R"("{\"a\":1}")"},
        {"CONFIG/a.json", "specified file not found in archive"},
        {"latin1.txt", "stream did not contain valid UTF-8"},
        {"bad.txt", "Invalid checksum"},
        {"stored-bad.txt", "Invalid checksum"},
        {"deflate64-bad.txt", "Invalid checksum"},
    };
    for (const auto& [entry, answer] : cases) EXPECT_EQ(b.read_entry("pack.zip", entry).text, answer) << entry;
    // This command words its subpath refusal differently from extract.
    EXPECT_EQ(b.read_entry("../pack.zip", "x").text, "Invalid zip_subpath");
    // A missing zip passes on the system's error text.
    EXPECT_EQ(b.read_entry("none.zip", "x").text, "No such file or directory (os error 2)");
}

TEST(ReadInstanceZipEntry, RefusesAnAnswerLargerThan256MiBWithoutReadingItAllFirst) {
    FilesBackend b;
    // 48 MiB of NUL bytes, each written as six characters in the answer: 288 MiB of text.
    ZipBuilder().file("zeros.bin", std::string(std::size_t{48} << 20, '\0')).write(b.instance() / "zeros.zip");
    // The limit counts the escaped JSON text, so an entry of 48 MiB in bytes is still refused once
    // it is escaped to 288 MiB.
    EXPECT_EQ(b.read_entry("zeros.zip", "zeros.bin").text, "entry 'zeros.bin' is larger than 256 MiB as JSON text");
}

// The first name is stored with a combining mark, and the reader hands it out in composed form.
// Both commands must find the deflate64 entry by that rewritten name, and the entries are large
// enough to need real decompression.
TEST(InstanceZipCommands, FindDeflate64EntriesWhoseNamesTheReaderRewrites) {
    FilesBackend b;
    const std::string content = std::string(20000, 'w') + "end";
    ZipBuilder()
        .file("cfg/cafe\xCC\x81.txt", content, kelo::test::ZipMethod::deflate64)
        .file("cfg/plain.txt", content + "2", kelo::test::ZipMethod::deflate64)
        .write(b.instance() / "pack.zip");
    ASSERT_EQ(b.extract("pack.zip", "cfg", "out").text, "null");
    // EXPECT_TRUE with == keeps the 20000-character content out of the failure output.
    EXPECT_TRUE(read_file(b.instance() / "out/caf\xC3\xA9.txt") == content);
    EXPECT_TRUE(read_file(b.instance() / "out/plain.txt") == content + "2");
    // The read reply is the entry text encoded as a JSON string.
    EXPECT_EQ(b.read_entry("pack.zip", "cfg/caf\xC3\xA9.txt").text, Json(content).dump());
}

}  // namespace
}  // namespace kelo::instances
