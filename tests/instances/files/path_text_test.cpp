// Every command that joins outside text into a path refuses a control character in it before
// it touches a file: the system reads a name only up to a NUL, so "saves\0.bak" would name
// "saves".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "instances/cache/cache_commands.h"
#include "instances/content/content_commands.h"
#include "instances/files/file_commands.h"
#include "instances/modpacks/modpack_commands.h"
#include "support/headless_backend.h"
#include "support/modpack_fixtures.h"
#include "support/two_way_zips.h"
#include "support/zip_builder.h"

namespace kelo::instances {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using kelo::test::read_file;
using kelo::test::write_file;

// Registers the file, cache, content and modpack commands and points their endpoints at a local
// PackServer. It seeds the instance with a record, a world save, a mod and a zip, so that a
// wrongly accepted path would have real files to damage.
struct PathBackend : core::headless::Backend {
    // A local server: put_file serves bytes and returns their URL, and put_versions and
    // put_resolve register catalogue answers that point to those URLs.
    kelo::test::PackServer service;
    // Handed to the cache commands as their HTTP client.
    install::SharedHttpClient downloads;

    PathBackend() {
        // Dereferences the override result directly, so the test assumes the overrides are always
        // accepted.
        app.endpoints = *net::Endpoints::with_overrides(service.endpoint_overrides());
        add_instance_file_commands(table);
        add_cache_commands(table, downloads);
        add_content_commands(table);
        modpacks::add_modpack_commands(table);
        write_file(instance() / "instance.json", R"({"gameVersion":"1.20.1","id":"pack","inheritsFrom":"1.20.1"})");
        write_file(instance() / "saves/world/level.dat", "world");
        write_file(instance() / "mods/a.jar", "jar");
        kelo::test::ZipBuilder().file("cfg/a.txt", "A").write(instance() / "pack.zip");
    }
    fs::path instance() const { return data / "instances" / "pack"; }

    // Every path below the data folder with the bytes of its files; an empty folder (a pack's
    // refused install leaves `versions`) holds nothing and is left out.
    std::map<std::string, std::string> contents() const {
        std::map<std::string, std::string> out;
        // Keys are paths relative to the data folder, so two snapshots of the same backend compare
        // entry by entry.
        for (const auto& entry : fs::recursive_directory_iterator(data))
            if (!entry.is_directory() || !fs::is_empty(entry.path()))
                out[entry.path().lexically_relative(data).string()] =
                    entry.is_regular_file() ? read_file(entry.path()) : "(folder)";
        return out;
    }

    Json import_args(const std::string& file_name, const std::string& bytes) const {
        Json numbers = Json::array();
        // Each byte goes in as a number from 0 to 255; reading through unsigned char keeps bytes
        // from 0x80 up from turning negative.
        for (unsigned char byte : bytes) numbers.push_back(byte);
        return {{"fileName", file_name}, {"fileBytes", numbers}};
    }
};

// A minimal Modrinth index that needs only Minecraft 1.20.1 and lists the given files.
Json path_index(Json files = Json::array()) {
    return {{"dependencies", {{"minecraft", "1.20.1"}}}, {"files", std::move(files)}};
}

// args takes the backend so that a case can put files on the server or in the instance before
// building its request.
struct PathCase {
    const char* label;
    const char* command;
    std::function<Json(PathBackend&)> args;
    std::string message;
};

template <std::size_t N>
void expect_refused(const PathCase (&cases)[N]) {
    // Each case gets a fresh backend, so no refusal can lean on what an earlier case left behind.
    for (const auto& c : cases) {
        PathBackend b;
        const Json args = c.args(b);
        // The snapshot is taken after args runs, so files the setup writes, such as nul.zip, are
        // not counted as changes made by the command.
        const auto before = b.contents();
        const auto reply = b.call(c.command, args.dump());
        EXPECT_FALSE(reply.ok) << c.label;
        EXPECT_EQ(reply.text, c.message) << c.label;
        EXPECT_EQ(b.contents(), before) << c.label;
    }
}

TEST(PathTexts, EveryCommandRefusesAControlCharacterInAPathAndChangesNothing) {
    const PathCase cases[] = {
        {"subpath cut at a NUL", "delete_instance_file",
         [](PathBackend&) {
             // The s suffix makes a std::string that keeps the NUL. A plain literal would stop at
             // the NUL, and the command would be sent just "saves".
             return Json{{"instanceId", "pack"}, {"subpath", "saves\0.bak"s}};
         },
         "Invalid subpath"},
        {"subpath of a NUL alone", "delete_instance_file",
         [](PathBackend&) {
             return Json{{"instanceId", "pack"}, {"subpath", "\0"s}};
         },
         "Invalid subpath"},
        {"subpath with a line feed", "delete_instance_file",
         [](PathBackend&) {
             // A line feed, not only a NUL, is a control character that is refused.
             return Json{{"instanceId", "pack"}, {"subpath", "saves/world\n"}};
         },
         "Invalid subpath"},
        {"instance id cut at a NUL", "delete_instance_file",
         [](PathBackend&) {
             // The NUL is in the identifier here, so the identifier check must refuse it rather
             // than the subpath check.
             return Json{{"instanceId", "pack\0x"s}, {"subpath", "saves"}};
         },
         "Invalid identifier"},
        {"zip subpath cut at a NUL", "extract_instance_zip_folder",
         [](PathBackend&) {
             return Json{{"instanceId", "pack"},
                         {"zipSubpath", "pack.zip\0.txt"s},
                         {"folderPrefix", ""},
                         {"destSubpath", "x"}};
         },
         "Invalid subpath"},
        {"destination cut at a NUL", "extract_instance_zip_folder",
         [](PathBackend&) {
             return Json{{"instanceId", "pack"},
                         {"zipSubpath", "pack.zip"},
                         {"folderPrefix", ""},
                         {"destSubpath", "out\0x"s}};
         },
         "Invalid subpath"},
        {"zip to read cut at a NUL", "read_instance_zip_entry",
         [](PathBackend&) {
             // This command words its subpath refusal as "Invalid zip_subpath", not "Invalid
             // subpath".
             return Json{{"instanceId", "pack"}, {"zipSubpath", "pack.zip\0x"s}, {"entryPath", "cfg/a.txt"}};
         },
         "Invalid zip_subpath"},
        {"download subpath cut at a NUL", "download_instance_file",
         [](PathBackend& b) {
             // The download is served and would succeed, so only the subpath check can refuse it;
             // this command has its own wording.
             return Json{
                 {"instanceId", "pack"}, {"url", b.service.put_file("b.jar", "b")}, {"subpath", "mods/b.jar\0.txt"s}};
         },
         "Invalid subpath (directory traversal forbidden)"},
        {"content file name cut at a NUL", "install_content",
         [](PathBackend& b) {
             // The file name comes from the catalogue's answer rather than the request, and it is
             // checked all the same.
             b.service.put_versions("modrinth", "P1",
                                    {{"versions",
                                      {{{"id", "v1"},
                                        {"download_url", b.service.put_file("b.jar", "b")},
                                        {"file_name", "b.jar\0.txt"s}}}}});
             return Json{{"instanceId", "pack"},
                         {"provider", "modrinth"},
                         {"projectId", "P1"},
                         {"versionId", nullptr},
                         {"kind", "mod"}};
         },
         "Nombre de archivo invalido"},
        {"content file to remove cut at a NUL", "remove_installed_content",
         [](PathBackend&) {
             // Removal names a file directly, and the same file-name check refuses it.
             return Json{{"instanceId", "pack"}, {"kind", "mod"}, {"fileName", "a.jar\0.old"s}};
         },
         "Nombre de archivo invalido"},
        {"pack file path of the record cut at a NUL", "import_modpack",
         [](PathBackend& b) {
             const Json file =
                 kelo::test::modrinth_file("instance.json\0"s, b.service.put_file("r.json", "{}"), "{}");
             return b.import_args("p.mrpack", kelo::test::mrpack(path_index({file})));
         },
         "Invalid archive entry: control character in 'instance.json\\u0000'"s},
        {"catalogue pack file path cut at a NUL", "install_modpack",
         [](PathBackend& b) {
             // The same index check applies when the pack comes from the catalogue rather than
             // from uploaded bytes.
             const Json file = kelo::test::modrinth_file("mods/m.jar\0.txt"s, b.service.put_file("m.jar", "m"), "m");
             const std::string url = b.service.put_file("p.mrpack", kelo::test::mrpack(path_index({file})));
             b.service.put_versions(
                 "modrinth", "MP",
                 {{"versions", {{{"id", "v1"}, {"download_url", url}, {"file_name", "p.mrpack"}}}}});
             return Json{{"provider", "modrinth"}, {"projectId", "MP"}, {"versionId", nullptr}};
         },
         "Invalid archive entry: control character in 'mods/m.jar\\u0000.txt'"s},
        {"override name with a control character", "import_modpack",
         [](PathBackend& b) {
             // A control character other than NUL survives the zip reader and is refused when the
             // override is joined; the message shows the path with overrides/ removed.
             return b.import_args("p.mrpack", kelo::test::mrpack(path_index(), {{"overrides/a\x01.txt", "a"}}));
         },
         "Invalid archive entry: control character in 'a\\u0001.txt'"},
        {"override name holding a NUL in the zip", "import_modpack",
         [](PathBackend& b) {
             // A NUL in a stored entry name is refused while the archive is read, with the full
             // entry name and a different wording from the case above.
             return b.import_args("p.mrpack",
                                  kelo::test::mrpack(path_index(), {{"overrides/mods/evil.jar\0.txt"s, "e"}}));
         },
         "Refused archive entry 'overrides/mods/evil.jar\\u0000.txt': control character"s},
        {"zip entry to extract holding a NUL", "extract_instance_zip_folder",
         [](PathBackend& b) {
             // The good entry comes first, yet nothing is written, so the whole archive is checked
             // before any entry is extracted.
             kelo::test::ZipBuilder().file("cfg/ok.txt", "ok").file("cfg/a\0x"s, "x").write(b.instance() / "nul.zip");
             return Json{
                 {"instanceId", "pack"}, {"zipSubpath", "nul.zip"}, {"folderPrefix", "cfg"}, {"destSubpath", ""}};
         },
         "Refused archive entry 'cfg/a\\u0000x': control character"s},
        {"zip entry to read holding a NUL", "read_instance_zip_entry",
         [](PathBackend& b) {
             kelo::test::ZipBuilder().file("cfg/a\0x"s, "x").write(b.instance() / "nul.zip");
             // Asking for the name as cut at the NUL is refused rather than matched against the
             // entry.
             return Json{{"instanceId", "pack"}, {"zipSubpath", "nul.zip"}, {"entryPath", "cfg/a"}};
         },
         "Refused archive entry 'cfg/a\\u0000x': control character"s},
        {"CurseForge file name cut at a NUL", "import_modpack",
         [](PathBackend& b) {
             // The file name in the resolver's answer for project 1, file 2 carries the NUL and is
             // checked before anything is downloaded or written.
             b.service.put_resolve(1, 2,
                                   kelo::test::Reply::json(Json{
                                       {"download_url", b.service.put_file("c.jar", "c")},
                                       {"file_name", "c.jar\0.txt"s},
                                       {"sha1", ""}}.dump()));
             const Json manifest = {{"minecraft", {{"version", "1.20.1"}}},
                                    {"files", {{{"projectID", 1}, {"fileID", 2}}}}};
             return b.import_args("p.zip", kelo::test::curseforge_zip(manifest));
         },
         "Invalid archive entry: control character in 'c.jar\\u0000.txt'"s},
    };
    expect_refused(cases);
}

// What zip tools list of an entry is its central directory's name; an entry whose local header
// (whose name libarchive hands out) names another, or holds a NUL, is refused by every
// command that reads the archive, before anything is written.
TEST(PathTexts, EveryCommandThatReadsAZipRefusesAnEntryWhoseLocalHeaderNamesAnother) {
    // Builds a Modrinth pack whose readme entry is named one way in the central directory and
    // another way, given by local, in its local header.
    const auto hiding = [](const std::string& local) {
        return kelo::test::ZipBuilder()
            .file("modrinth.index.json", path_index().dump())
            .file("overrides/config/a.txt", "a")
            .file_named_locally("overrides/config/readme.txt", local, "evil")
            .bytes();
    };
    // The message gives both the central directory name and the local header name.
    const std::string refused =
        "Refused archive entry 'overrides/config/readme.txt': its local header names it 'overrides/mods/evil.jar'";
    const PathCase cases[] = {
        {"pack imported", "import_modpack",
         [&](PathBackend& b) { return b.import_args("p.mrpack", hiding("overrides/mods/evil.jar")); }, refused},
        {"pack imported, a NUL in the local name", "import_modpack",
         [&](PathBackend& b) { return b.import_args("p.mrpack", hiding("overrides/mods/evil.jar\0.txt"s)); },
         "Refused archive entry 'overrides/config/readme.txt': its local header names it "
         "'overrides/mods/evil.jar\\u0000.txt'"},
        {"pack from the catalogue", "install_modpack",
         [&](PathBackend& b) {
             const std::string url = b.service.put_file("p.mrpack", hiding("overrides/mods/evil.jar"));
             b.service.put_versions(
                 "modrinth", "MP",
                 {{"versions", {{{"id", "v1"}, {"download_url", url}, {"file_name", "p.mrpack"}}}}});
             return Json{{"provider", "modrinth"}, {"projectId", "MP"}, {"versionId", nullptr}};
         },
         refused},
        {"folder extracted", "extract_instance_zip_folder",
         [&](PathBackend& b) {
             write_file(b.instance() / "hiding.zip", hiding("overrides/mods/evil.jar"));
             return Json{{"instanceId", "pack"},
                         {"zipSubpath", "hiding.zip"},
                         {"folderPrefix", "overrides"},
                         {"destSubpath", ""}};
         },
         refused},
        {"entry read", "read_instance_zip_entry",
         [&](PathBackend& b) {
             // The request asks for the name found only in the local header; the mismatch is
             // refused instead of the entry being reported as not found.
             write_file(b.instance() / "hiding.zip", hiding("overrides/mods/evil.jar"));
             return Json{
                 {"instanceId", "pack"}, {"zipSubpath", "hiding.zip"}, {"entryPath", "overrides/mods/evil.jar"}};
         },
         refused},
    };
    expect_refused(cases);
}

// Every command that reads a zip refuses one that readers take two ways, and writes nothing.
TEST(PathTexts, EveryCommandThatReadsAZipRefusesOneThatReadsTwoWays) {
    using ::testing::AnyOf;
    using ::testing::HasSubstr;
    // The entry that a second reading would reveal, and the decoy name it sits behind in the other
    // reading.
    const std::pair<std::string, std::string> hidden{"overrides/mods/evil.jar", "evil"};
    const std::string decoy = "overrides/config/aa.txt";
    const Json plain_curseforge_manifest{{"minecraft", {{"version", "1.20.1"}}}, {"files", Json::array()}};
    // One command that reads a zip, the zip variants to feed it, and how to turn a variant into
    // that command's arguments.
    struct Reader {
        const char* label;
        const char* command;
        std::vector<kelo::test::LabelledZip> zips;
        std::function<Json(PathBackend&, const std::string& zip)> args;
    };
    // Builds the two-way variants of a pack from its index file plus one ordinary override.
    const auto pack_zips = [&](const std::string& index_name, const Json& index) {
        return kelo::test::two_way_zips({{index_name, index.dump()}, {"overrides/config/a.txt", "a"}}, hidden, decoy);
    };
    // Stores the zip in the instance and returns the subpath the request should name.
    const auto in_instance = [](PathBackend& b, const std::string& zip) {
        write_file(b.instance() / "two.zip", zip);
        return "two.zip";
    };
    const Reader readers[] = {
        {"Modrinth pack imported", "import_modpack", pack_zips("modrinth.index.json", path_index()),
         [](PathBackend& b, const std::string& zip) { return b.import_args("p.mrpack", zip); }},
        {"CurseForge pack imported", "import_modpack", pack_zips("manifest.json", plain_curseforge_manifest),
         [](PathBackend& b, const std::string& zip) { return b.import_args("p.zip", zip); }},
        {"pack from the catalogue", "install_modpack", pack_zips("modrinth.index.json", path_index()),
         [](PathBackend& b, const std::string& zip) {
             const std::string url = b.service.put_file("p.mrpack", zip);
             b.service.put_versions(
                 "modrinth", "MP",
                 {{"versions", {{{"id", "v1"}, {"download_url", url}, {"file_name", "p.mrpack"}}}}});
             return Json{{"provider", "modrinth"}, {"projectId", "MP"}, {"versionId", nullptr}};
         }},
        {"folder extracted", "extract_instance_zip_folder", pack_zips("modrinth.index.json", path_index()),
         [&](PathBackend& b, const std::string& zip) {
             return Json{{"instanceId", "pack"},
                         {"zipSubpath", in_instance(b, zip)},
                         {"folderPrefix", "overrides"},
                         {"destSubpath", ""}};
         }},
        {"entry read", "read_instance_zip_entry", pack_zips("modrinth.index.json", path_index()),
         [&](PathBackend& b, const std::string& zip) {
             return Json{{"instanceId", "pack"}, {"zipSubpath", in_instance(b, zip)}, {"entryPath", hidden.first}};
         }},
    };
    // Every command is tried against every variant, each with a fresh backend, and the trace names
    // the pair that fails.
    for (const auto& reader : readers) {
        for (const auto& zip : reader.zips) {
            SCOPED_TRACE(std::string(reader.label) + ", " + zip.label);
            PathBackend b;
            const Json args = reader.args(b, zip.bytes);
            const auto before = b.contents();
            const auto reply = b.call(reader.command, args.dump());
            EXPECT_FALSE(reply.ok);
            // Which of the three refusals applies depends on where the variant's two readings part
            // ways, so any one of them is accepted.
            EXPECT_THAT(reply.text, AnyOf(HasSubstr("se lee de dos maneras"), HasSubstr("its local header names it"),
                                          HasSubstr("Cannot read archive")));
            // However a variant is refused, nothing below the data folder may change.
            EXPECT_EQ(b.contents(), before);
        }
    }
}

}  // namespace
}  // namespace kelo::instances
