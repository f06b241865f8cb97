/*
 * Runs the import_modpack and install_modpack commands end to end on a headless backend whose
 * endpoints point at a local pack server. Import sends the pack bytes in the command itself.
 * Install first has the server publish a version list and an archive, then asks for project pack1.
 * Each case checks the reply text, the instance folder under the data folder, and the
 * selectedVersionId that launcher_state.json holds. Failing cases also check that no instance
 * folder and no selection are left behind. The last test calls install_modpack directly with a 1
 * MiB limit to check that the staging file is removed in every outcome.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

#include "base/digest.h"
#include "base/json.h"
#include "instances/content/content_service.h"
#include "instances/modpacks/modpack_commands.h"
#include "support/headless_backend.h"
#include "support/modpack_fixtures.h"
#include "support/two_way_zips.h"

namespace kelo::instances::modpacks {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A minimal Modrinth index with a name and a Minecraft dependency but no files, so a pack built
// from it needs no downloads.
Json plain_index() { return {{"dependencies", {{"minecraft", "1.20.1"}}}, {"name", "Plain"}}; }

// Every case builds a fresh backend, so ids, saved selections and served routes never carry over
// from one case to the next; app, table, data, call and state come from the headless backend base.
struct ModpackBackend : core::headless::Backend {
    test::PackServer service;

    ModpackBackend() {
        // The endpoints are replaced before the commands are registered and run, so catalogue
        // lookups and downloads reach the local server; the dereference expects the overrides to
        // be accepted.
        app.endpoints = *net::Endpoints::with_overrides(service.endpoint_overrides());
        add_modpack_commands(table);
    }

    core::CommandReply import(const std::string& name, const std::string& bytes) {
        Json numbers = Json::array();
        // Each byte goes through unsigned char so the JSON array holds 0 to 255; a plain char
        // would give negative numbers for bytes above 0x7F.
        for (unsigned char byte : bytes) numbers.push_back(byte);
        return call("import_modpack", Json{{"fileName", name}, {"fileBytes", numbers}}.dump());
    }
    // The provider and project are fixed to match what the tests publish with put_versions;
    // version_id may be JSON null to ask for no particular version.
    core::CommandReply install(const Json& version_id) {
        return call("install_modpack",
                    Json{{"provider", "modrinth"}, {"projectId", "pack1"}, {"versionId", version_id}}.dump());
    }
    // Gives nullopt when the state file is absent or selectedVersionId is not a string, which the
    // failure tests use to mean no selection was saved.
    std::optional<std::string> saved_selection() const {
        const fs::path file = data / "launcher_state.json";
        if (!fs::exists(file)) return std::nullopt;
        const Json saved = Json::parse(test::read_file(file));
        if (!saved["selectedVersionId"].is_string()) return std::nullopt;
        return saved["selectedVersionId"].get<std::string>();
    }
};

TEST(ImportModpack, InstallsTheBytesAndSavesTheNewInstanceAsSelected) {
    ModpackBackend b;
    const auto reply = b.import("Plain Pack.mrpack", test::mrpack(plain_index()));
    ASSERT_TRUE(reply.ok) << reply.text;
    // The reply is the new id as a JSON string, hence the quotes; "Plain Pack.mrpack" loses its
    // extension, is lower-cased, and the space becomes a dash.
    EXPECT_EQ(reply.text, "\"plain-pack\"");
    EXPECT_EQ(b.saved_selection(), "plain-pack");
    EXPECT_TRUE(fs::is_regular_file(b.data / "instances/plain-pack/instance.json"));
}

// Packs as the real zip tools write them (zip64, data descriptors, a self-extracting stub and
// bytes appended included) import with their overrides.
TEST(ImportModpack, PacksThatRealToolsWriteImport) {
    // At 70003 bytes this file is larger than 64 KiB.
    const std::string big = std::string(70000, 'b') + "end";
    const test::ZipFiles files{
        {"modrinth.index.json", plain_index().dump()},
        {"overrides/", ""},
        {"overrides/config/a.txt", "a"},
        {"overrides/config/big.txt", big},
        {"overrides/mods/m.jar", "jar"},
    };
    for (const auto& [label, archive] : test::tool_zips(files)) {
        SCOPED_TRACE(label);
        // A new backend per archive keeps the id at tool-pack; reusing one would give tool-pack-2
        // on the second pass.
        ModpackBackend b;
        const auto reply = b.import("Tool Pack.mrpack", archive);
        ASSERT_TRUE(reply.ok) << reply.text;
        EXPECT_EQ(reply.text, "\"tool-pack\"");
        const fs::path instance = b.data / "instances/tool-pack";
        EXPECT_EQ(test::read_file(instance / "config/a.txt"), "a");
        EXPECT_TRUE(test::read_file(instance / "config/big.txt") == big);
        EXPECT_EQ(test::read_file(instance / "mods/m.jar"), "jar");
    }
}

TEST(ImportModpack, BytesThatAreNoZipChangeNeitherTheDataFolderNorTheSettings) {
    ModpackBackend b;
    const auto reply = b.import("x.mrpack", "no zip at all");
    ASSERT_FALSE(reply.ok);
    EXPECT_THAT(reply.text, HasSubstr("ZIP inválido: "));
    // A bad archive is refused before anything is written, so not even the data folder is created.
    EXPECT_FALSE(fs::exists(b.data));
    // Leaving out fileBytes fails argument checking with its own message, not a ZIP error.
    const auto missing = b.call("import_modpack", R"({"fileName":"x.mrpack"})");
    ASSERT_FALSE(missing.ok);
    EXPECT_THAT(missing.text, HasSubstr("invalid args `fileBytes` for command `import_modpack`"));
}

// The end record names a directory that repeats the local headers' names; a zip64 locator
// before it names another, which zip tools list, whose names differ from the local headers'.
TEST(ImportModpack, AZipWithTwoDirectoriesIsRefusedAndInstallsNothing) {
    ModpackBackend b;
    const auto zips = test::two_way_zips({{"modrinth.index.json", plain_index().dump()}},
                                         {"overrides/mods/evil.jar", "evil"}, "overrides/config/a.txt");
    const auto reply = b.import("Two.mrpack", zips.front().bytes);
    ASSERT_FALSE(reply.ok);
    EXPECT_EQ(reply.text,
              "ZIP inválido: El zip se lee de dos maneras: el registro final y el registro zip64 nombran "
              "directorios centrales distintos");
    // The refusal happens before any folder is made.
    EXPECT_FALSE(fs::exists(b.data));
    EXPECT_EQ(b.saved_selection(), std::nullopt);
}

TEST(ImportModpack, AVersionsFolderThatCannotTakeTheIdEndsTheImportWithItsError) {
    struct Case {
        const char* label;
        std::function<void(const fs::path& versions)> block;
        const char* message;
    };
    // Each block leaves the data/versions path unusable; the reply must be exactly the system's
    // error text for that case.
    const Case cases[] = {
        {"a plain file", [](const fs::path& versions) { test::write_file(versions, "in the way"); },
         "Not a directory (os error 20)"},
        // Left by a run as another user: nothing may be made in it, not even by root.
        {"a folder no one may write in",
         [](const fs::path& versions) { fs::create_directory_symlink("/sys", versions); },
         "Operation not permitted (os error 1)"},
    };
    for (const auto& c : cases) {
        ModpackBackend b;
        // The instances folder is made first so the emptiness check below shows the reserved
        // instance folder was removed again after the failure.
        fs::create_directories(b.data / "instances");
        c.block(b.data / "versions");
        const auto reply = b.import("Plain Pack.mrpack", test::mrpack(plain_index()));
        EXPECT_FALSE(reply.ok) << c.label;
        EXPECT_EQ(reply.text, c.message) << c.label;
        EXPECT_TRUE(fs::is_empty(b.data / "instances")) << c.label;
        EXPECT_EQ(b.saved_selection(), std::nullopt) << c.label;
    }
}

TEST(ImportModpack, AFileNameTooLongForAFolderGivesAnIdCutToSixtyFourCharacters) {
    ModpackBackend b;
    const std::string name = std::string(300, 'a') + ".mrpack";
    const std::string id(64, 'a');
    // A 300-character stem is cut to 64 characters; the repeat import finds that id taken and gets
    // the -2 suffix.
    const auto first = b.import(name, test::mrpack(plain_index()));
    ASSERT_TRUE(first.ok) << first.text;
    EXPECT_EQ(first.text, Json(id).dump());
    const auto second = b.import(name, test::mrpack(plain_index()));
    ASSERT_TRUE(second.ok) << second.text;
    EXPECT_EQ(second.text, Json(id + "-2").dump());
    EXPECT_TRUE(fs::is_regular_file(b.data / "instances" / (id + "-2") / "instance.json"));

    const std::string url = b.service.put_file("pack.mrpack", test::mrpack(plain_index()));
    b.service.put_versions("modrinth", "pack1",
                           {{"versions", {{{"id", "v1"}, {"file_name", name}, {"download_url", url}}}}});
    // Install names its instance from the version's file_name, so it shares the same numbering and
    // gets -3 after the two imports.
    const auto installed = b.install(nullptr);
    ASSERT_TRUE(installed.ok) << installed.text;
    EXPECT_EQ(installed.text, Json(id + "-3").dump());
}

TEST(InstallModpack, PicksTheAskedVersionElseTheFirstAndNamesTheArchiveFromIt) {
    struct Case {
        const char* label;
        Json version_id;
        Json versions;
        const char* id;
    };
    // Each case's server fills in the download address.
    Json v1 = {{"id", "v1"}, {"file_name", "First.mrpack"}};
    Json v2 = {{"id", "v2"}, {"file_name", "Second.mrpack"}};
    Json unnamed = {{"id", "v3"}};
    Json empty_name = {{"id", "v4"}, {"file_name", ""}};
    // An unknown, null or empty version id falls back to the first listed version; in the empty
    // case v2 is listed first, so the result is "second". A missing or empty file_name falls back
    // to "modpack".
    const Case cases[] = {
        {"asked version", "v2", {v1, v2}, "second"},     {"unknown version", "nope", {v1, v2}, "first"},
        {"null version", nullptr, {v1, v2}, "first"},    {"empty version", "", {v2, v1}, "second"},
        {"no file name", nullptr, {unnamed}, "modpack"}, {"empty file name", nullptr, {empty_name}, "modpack"},
    };
    for (const auto& c : cases) {
        ModpackBackend b;
        const std::string url = b.service.put_file("pack.mrpack", test::mrpack(plain_index()));
        Json versions = c.versions;
        // Every version gets the same served archive, so only the chosen file_name decides the id.
        for (auto& version : versions) version["download_url"] = url;
        b.service.put_versions("modrinth", "pack1", {{"versions", versions}});
        const auto reply = b.install(c.version_id);
        ASSERT_TRUE(reply.ok) << c.label << ": " << reply.text;
        EXPECT_EQ(reply.text, Json(c.id).dump()) << c.label;
        EXPECT_EQ(b.saved_selection(), c.id) << c.label;
    }
}

TEST(InstallModpack, CatalogueAndDownloadFailuresWriteNothing) {
    struct Case {
        const char* label;
        std::function<Json(ModpackBackend&)> answer;  // null: no versions route answer
        const char* message;
    };
    const Case cases[] = {
        {"no versions array",
         [](ModpackBackend&) {
             return Json{{"items", Json::array()}};
         },
         "El proveedor no devolvió versiones"},
        {"empty versions",
         [](ModpackBackend&) {
             return Json{{"versions", Json::array()}};
         },
         "No hay archivos disponibles para este modpack"},
        {"no download address",
         [](ModpackBackend&) {
             return Json{{"versions", {{{"id", "v1"}, {"download_url", ""}}}}};
         },
         "El proveedor no ofrece descarga directa para este modpack"},
        {"archive missing",
         [](ModpackBackend& b) {
             return Json{
                 {"versions", {{{"id", "v1"}, {"download_url", b.service.base_url() + "/files/none.mrpack"}}}}};
         },
         "HTTP status client error (404 Not Found) for url (http://"},
        {"archive host down",
         [](ModpackBackend&) {
             // Port 1 is not served by the test server, so the download itself fails.
             return Json{{"versions", {{{"id", "v1"}, {"download_url", "http://127.0.0.1:1/x.mrpack"}}}}};
         },
         "No se pudo descargar el modpack: "},
        {"archive hash differs",
         [](ModpackBackend& b) {
             return Json{{"versions",
                          {{{"id", "v1"},
                            {"sha1", sha1_hex("other")},
                            {"download_url", b.service.put_file("p.mrpack", test::mrpack(plain_index()))}}}}};
         },
         "SHA-1 no coincide (esperado "},
        {"archive is no pack",
         [](ModpackBackend& b) {
             return Json{{"versions", {{{"id", "v1"}, {"download_url", b.service.put_file("bad.mrpack", "junk")}}}}};
         },
         "ZIP inválido: "},
    };
    for (const auto& c : cases) {
        ModpackBackend b;
        b.service.put_versions("modrinth", "pack1", c.answer(b));
        const auto reply = b.install(nullptr);
        ASSERT_FALSE(reply.ok) << c.label;
        EXPECT_THAT(reply.text, HasSubstr(c.message)) << c.label;
        // None of these failures leaves an instances folder behind.
        EXPECT_FALSE(fs::exists(b.data / "instances")) << c.label;
        EXPECT_EQ(b.saved_selection(), std::nullopt) << c.label;
    }
    // Nothing is published for pack1 here, so the catalogue request itself fails with 404.
    ModpackBackend b;  // the catalogue itself refuses
    const auto reply = b.install(nullptr);
    ASSERT_FALSE(reply.ok);
    EXPECT_EQ(reply.text, "API de contenido respondio 404: no such project");
}

// The archive's hash matches (given in upper case); only the save fails.
TEST(InstallModpack, ASettingsSaveThatFailsKeepsTheInstalledInstance) {
    ModpackBackend b;
    const std::string archive = test::mrpack(plain_index());
    std::string upper = sha1_hex(archive);
    // The expected hash is sent in upper case; the install still gets as far as the instance,
    // which shows the check ignores letter case.
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::string url = b.service.put_file("p.mrpack", archive);
    b.service.put_versions(
        "modrinth", "pack1",
        {{"versions", {{{"id", "v1"}, {"download_url", url}, {"file_name", "P.mrpack"}, {"sha1", upper}}}}});
    // A directory in the state file's place makes only the final settings save fail.
    fs::create_directories(b.data / "launcher_state.json");  // a folder where the file goes
    const auto reply = b.install(nullptr);
    ASSERT_FALSE(reply.ok);
    // The instance stays on disk even though the command reports failure.
    EXPECT_TRUE(fs::is_regular_file(b.data / "instances/p/instance.json"));
}

// An import whose marker goes while its pack's last file downloads (a sweep took it for a
// killed run's) says so in the language of its other texts.
TEST(ImportModpack, AnImportWhoseMarkerWentSaysSoInSpanish) {
    ModpackBackend b;
    const std::string jar(64 * 1024, 'j');
    test::Reply halfway{200, jar};
    // The server sends half of the 64 KiB jar, then stalls until released, which holds the import
    // mid-download.
    halfway.stall_after_bytes = jar.size() / 2;
    halfway.stall_in_body = test::stall_until_released();
    b.service.server().route("/files/late.jar", halfway);
    Json index = plain_index();
    index["files"] =
        Json::array({test::modrinth_file("mods/late.jar", b.service.server().url("/files/late.jar"), jar)});
    std::optional<core::CommandReply> reply;
    // The import runs on its own thread so the test can act while the download is stalled.
    std::jthread import([&] { reply = b.import("Plain.mrpack", test::mrpack(index)); });
    // Once the first request arrives, the instance folder and its marker already exist.
    ASSERT_TRUE(b.service.server().wait_for_requests(1));
    // Removing the marker stands in for a sweep that took the import for a killed run's.
    ASSERT_TRUE(fs::remove(b.data / "instances/plain/.kelo-importing"));
    b.service.server().release_stalls();
    import.join();
    ASSERT_TRUE(reply);
    ASSERT_FALSE(reply->ok);
    // The import notices its marker is gone, fails with this message, and saves no selection.
    EXPECT_EQ(reply->text, "La instancia plain se eliminó mientras se instalaba");
    EXPECT_EQ(b.saved_selection(), std::nullopt);
}

}  // namespace
}  // namespace kelo::instances::modpacks

namespace kelo::instances::modpacks {
namespace {

// The archive streams into a staging file held to its limit; the file is gone once the
// command ends, whether the archive was past its limit, no pack, or installed.
TEST(InstallModpack, TheArchiveIsHeldToItsLimitAndItsStagingFileGoesWhenTheCommandEnds) {
    // The limit is 1 MiB, small enough that the generated bodies can exceed it quickly.
    constexpr std::uint64_t limit = std::uint64_t{1} << 20;
    struct Case {
        const char* label;
        std::function<test::Reply()> archive;
        const char* message;  // empty: installed
    };
    // Builds a reply of the given number of generated bytes, sent either chunked with no length or
    // with the full length declared up front.
    const auto generated = [](std::uint64_t bytes, bool chunked) {
        test::Reply reply = test::Reply::text("");
        reply.generated_bytes = bytes;
        reply.chunked = chunked;
        return reply;
    };
    // Both oversized cases fail on the size limit, whether the size is only discovered while
    // streaming or declared in advance. Exactly limit bytes of non-zip data passes the size check
    // and fails as an invalid ZIP instead.
    const Case cases[] = {
        {"endless, no length", [&] { return generated(std::uint64_t{64} << 20, true); },
         "El archivo del modpack ocupa más de 1 MiB"},
        {"a huge declared length", [&] { return generated(std::uint64_t{64} << 30, false); },
         "El archivo del modpack ocupa más de 1 MiB"},
        {"no pack, within the limit", [&] { return generated(limit, true); }, "ZIP inválido: "},
        {"a pack", [] { return test::Reply::text(test::mrpack(plain_index())); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ModpackBackend b;
        b.service.server().route("/files/archive.mrpack", c.archive());
        b.service.put_versions(
            "modrinth", "pack1",
            {{"versions", {{{"id", "v1"}, {"download_url", b.service.base_url() + "/files/archive.mrpack"}}}}});
        // install_modpack is called directly rather than through the command, because only this
        // call takes the size limit.
        const ModpackTarget target{b.data, b.app.endpoints};
        const auto versions = [&](std::string_view provider, std::string_view project_id) {
            return fetch_content_versions(target.endpoints, provider, project_id, "", "");
        };
        auto id = install_modpack(b.state, target, versions, "modrinth", "pack1", std::nullopt, limit);
        // In every case no temporary file is left under the data folder once the call returns.
        EXPECT_TRUE(test::temporary_files_below(b.data).empty());
        // An empty message marks the one case expected to install.
        if (std::string_view(c.message).empty()) {
            ASSERT_TRUE(id) << id.error();
            EXPECT_TRUE(fs::is_regular_file(b.data / "instances" / *id / "instance.json"));
        } else {
            ASSERT_FALSE(id);
            EXPECT_THAT(id.error(), HasSubstr(c.message));
            EXPECT_FALSE(fs::exists(b.data / "instances"));
        }
    }
}

}  // namespace
}  // namespace kelo::instances::modpacks
