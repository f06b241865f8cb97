/*
 * Runs install_modpack_archive end to end against a local pack server that serves both pack files
 * and CurseForge resolve answers. Installer ties a temporary data folder, that server and a
 * ModpackTarget pointed at it together. Each test builds a Modrinth .mrpack or a CurseForge zip
 * with the support fixtures, installs it, and checks the instance folder, the instance record
 * under instances/<id> and versions/<id>, and the server's request counts. Refusals and failures
 * are checked by their error text and by nothing_written, which demands that no partial instance
 * remain.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>

#include "base/digest.h"
#include "base/json.h"
#include "base/os_error.h"
#include "instances/modpacks/custom_version.h"
#include "instances/modpacks/install_modpack_archive.h"
#include "support/forked_child.h"
#include "support/modpack_fixtures.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace kelo::instances::modpacks {
namespace {

namespace fs = std::filesystem;
using test::curseforge_zip;
using test::modrinth_file;
using test::mrpack;
using ::testing::HasSubstr;

// A data folder and the pack server as file host and content service.
struct Installer {
    // Members are built in declaration order: dir must exist before data is derived from it, and
    // service must be constructed before target reads its endpoint overrides.
    test::TempDir dir;
    fs::path data = dir / ".kelo";
    test::PackServer service;
    // Every service address points at the local pack server; the result of with_overrides is
    // dereferenced, so the overrides must be accepted.
    ModpackTarget target{data, *net::Endpoints::with_overrides(service.endpoint_overrides())};

    Result<std::string> install(const std::string& file_name, std::string archive) {
        return install_modpack_archive(target, file_name, std::move(archive));
    }
    // Parses the instance record written under instances/<id>.
    Json record(const std::string& id) const {
        return Json::parse(test::read_file(data / "instances" / id / "instance.json"));
    }
    fs::path instance(const std::string& id) const { return data / "instances" / id; }

    // Nothing below instances/ or versions/, and nothing else in the data folder.
    bool nothing_written() const {
        // An iteration error, a missing data folder among them, leaves the loop empty and counts
        // as nothing written; any file, and any directory other than instances and versions
        // themselves, counts as written.
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(data, error))
            if (!entry.is_directory() || (entry.path() != data / "instances" && entry.path() != data / "versions"))
                return false;
        return true;
    }
};

// A minimal Modrinth index: format 1, the name Test Pack, and the given dependencies and files.
Json modrinth_index(Json dependencies, Json files = Json::array()) {
    return {{"formatVersion", 1},
            {"name", "Test Pack"},
            {"dependencies", std::move(dependencies)},
            {"files", std::move(files)}};
}

TEST(InstallModpackArchive, WritesTheSevenKeyRecordInBothPlacesPrettyPrinted) {
    Installer in;
    // The id comes from the pack name, Test Pack giving test-pack.
    auto id = in.install("Test Pack.mrpack",
                         mrpack(modrinth_index({{"minecraft", "1.20.1"}, {"fabric-loader", "0.16.10"}})));
    ASSERT_TRUE(id) << id.error();
    EXPECT_EQ(*id, "test-pack");
    // Seven keys in alphabetical order with a two-space indent; inheritsFrom repeats gameVersion,
    // type is custom, and the same text goes to both places.
    const std::string expected =
        "{\n  \"gameVersion\": \"1.20.1\",\n  \"id\": \"test-pack\",\n"
        "  \"inheritsFrom\": \"1.20.1\",\n  \"loader\": \"fabric\",\n"
        "  \"loaderVersion\": \"0.16.10\",\n  \"name\": \"Test Pack\",\n  \"type\": \"custom\"\n}";
    EXPECT_EQ(test::read_file(in.instance(*id) / "instance.json"), expected);
    EXPECT_EQ(test::read_file(in.data / "versions" / *id / (*id + ".json")), expected);
    // The launcher's servers.dat and options.txt are written into the new instance as well.
    EXPECT_TRUE(fs::is_regular_file(in.instance(*id) / "servers.dat"));
    EXPECT_TRUE(fs::is_regular_file(in.instance(*id) / "options.txt"));
}

struct LoaderCase {
    const char* label;
    Json dependencies;
    const char* game_version;
    const char* loader;
    const char* loader_version;
};

TEST(InstallModpackArchive, ModrinthDependenciesChooseTheGameVersionAndTheLoaderInFixedOrder) {
    // Quilt is taken over fabric and neoforge over forge whatever else the dependencies hold, a
    // loader version that is not text is passed over, no loader gives vanilla with an empty
    // version, and a missing game version falls back to 1.21.4.
    const LoaderCase cases[] = {
        {"quilt before fabric",
         {{"minecraft", "1.20.1"}, {"fabric-loader", "0.16"}, {"quilt-loader", "0.27"}},
         "1.20.1",
         "quilt",
         "0.27"},
        {"neoforge before forge",
         {{"minecraft", "1.20.1"}, {"forge", "47.3.0"}, {"neoforge", "20.1.99"}},
         "1.20.1",
         "neoforge",
         "20.1.99"},
        {"a loader that is no text is passed over",
         {{"minecraft", "1.20.1"}, {"forge", 47}, {"fabric-loader", "0.16"}},
         "1.20.1",
         "fabric",
         "0.16"},
        {"game version only", {{"minecraft", "1.20.1"}}, "1.20.1", "vanilla", ""},
        {"no game version", {{"fabric-loader", "0.16"}}, "1.21.4", "fabric", "0.16"},
    };
    // A fresh Installer per case, so each record is read from its own data folder.
    for (const auto& c : cases) {
        Installer in;
        auto id = in.install("p.mrpack", mrpack(modrinth_index(c.dependencies)));
        ASSERT_TRUE(id) << c.label << ": " << id.error();
        const Json record = in.record(*id);
        EXPECT_EQ(record["gameVersion"], c.game_version) << c.label;
        EXPECT_EQ(record["inheritsFrom"], c.game_version) << c.label;
        EXPECT_EQ(record["loader"], c.loader) << c.label;
        EXPECT_EQ(record["loaderVersion"], c.loader_version) << c.label;
    }
}

TEST(InstallModpackArchive, CurseForgeTakesThePrimaryLoaderElseTheFirstSplitAtItsFirstDash) {
    // The primary loader wins; without one the first is taken and split at its first dash, so
    // fabric-loader-0.15 gives fabric and loader-0.15, while an id without a dash or an empty list
    // gives vanilla.
    const LoaderCase cases[] = {
        {"primary wins",
         {{"version", "1.20.1"},
          {"modLoaders",
           {{{"id", "forge-47.2.0"}, {"primary", false}}, {{"id", "neoforge-20.4.1"}, {"primary", true}}}}},
         "1.20.1",
         "neoforge",
         "20.4.1"},
        {"first without a primary",
         {{"version", "1.20.1"}, {"modLoaders", {{{"id", "fabric-loader-0.15"}}}}},
         "1.20.1",
         "fabric",
         "loader-0.15"},
        {"an id without a dash",
         {{"version", "1.20.1"}, {"modLoaders", {{{"id", "forge"}}}}},
         "1.20.1",
         "vanilla",
         ""},
        {"no loaders", {{"version", "1.20.1"}, {"modLoaders", Json::array()}}, "1.20.1", "vanilla", ""},
        {"no game version", Json::object(), "1.21.4", "vanilla", ""},
    };
    for (const auto& c : cases) {
        Installer in;
        auto id = in.install("p.zip", curseforge_zip({{"minecraft", c.dependencies}, {"files", Json::array()}}));
        ASSERT_TRUE(id) << c.label << ": " << id.error();
        const Json record = in.record(*id);
        EXPECT_EQ(record["gameVersion"], c.game_version) << c.label;
        EXPECT_EQ(record["loader"], c.loader) << c.label;
        EXPECT_EQ(record["loaderVersion"], c.loader_version) << c.label;
        EXPECT_EQ(record["name"], *id) << c.label;  // no name in the manifest
    }
}

struct RefusalCase {
    const char* label;
    std::string archive;
    const char* message;
};

// An index document followed by white space up to one byte past 64 MiB: it deflates to some
// 64 KiB, so a reader that inflated it whole would hold all of it.
std::string index_past_64_mib(const Json& document) {
    // Pads the dumped document with spaces to 64 MiB plus one byte, 67108865 bytes in all.
    std::string text = document.dump();
    text.resize((std::size_t{64} << 20) + 1, ' ');
    return text;
}

// Override entries whose recorded sizes add up to more than the data folder's disk holds;
// their stored bytes are a few each.
std::string pack_larger_than_the_disk(const fs::path& data_folder_disk) {
    // Each entry declares 0xFFFF0000 bytes, 4294901760, while storing a single byte.
    constexpr std::uint32_t kDeclared = 0xFFFF0000u;
    std::error_code error;
    const auto free = fs::space(data_folder_disk, error).available;
    test::ZipBuilder zip;
    zip.file("modrinth.index.json", modrinth_index({{"minecraft", "1.20.1"}}).dump());
    // free / kDeclared + 2 entries put the declared total above the free space: with 10 GiB free,
    // 10737418240 / 4294901760 is 2, so 4 entries declare about 17.2 GB.
    for (std::uint64_t i = 0; i < free / kDeclared + 2; ++i)
        zip.file_declaring_size("overrides/big-" + std::to_string(i) + ".bin", "x", kDeclared);
    return zip.bytes();
}

TEST(InstallModpackArchive, RefusedPacksLeaveTheDataFolderUntouched) {
    const std::string valid_manifest = Json{{"minecraft", {{"version", "1.20.1"}}}}.dump();
    // Each case must fail with its text: a non-zip, an archive with neither index, missing
    // dependencies, identifiers that would leave their folder or are empty, an index or manifest
    // past 64 MiB, overrides declaring more than the free disk, and a record that would pass 1
    // MiB.
    const RefusalCase cases[] = {
        {"no zip", "just some bytes", "ZIP inválido: "},
        {"neither index", test::ZipBuilder().file("readme.txt", "hi").bytes(),
         "El archivo no es un modpack válido de Modrinth (.mrpack) o CurseForge (.zip)"},
        {"no dependencies", mrpack({{"name", "x"}}), "El modpack no tiene dependencias"},
        {"index not an object", test::pack_archive("modrinth.index.json", Json::array()),
         "El modpack no tiene dependencias"},
        {"game version leaves its folder", mrpack(modrinth_index({{"minecraft", "../../x"}})), "Invalid identifier"},
        {"empty game version", mrpack(modrinth_index({{"minecraft", ""}})), "Invalid identifier"},
        {"loader version leaves its folder",
         mrpack(modrinth_index({{"minecraft", "1.20.1"}, {"fabric-loader", "a/b"}})), "Invalid identifier"},
        {"CurseForge game version with a separator", curseforge_zip({{"minecraft", {{"version", "1.20\\..\\x"}}}}),
         "Invalid identifier"},
        {"Modrinth index past 64 MiB",
         test::ZipBuilder()
             .file("modrinth.index.json", index_past_64_mib(modrinth_index({{"minecraft", "1.20.1"}})))
             .bytes(),
         "modrinth.index.json ocupa más de 64 MiB"},
        {"CurseForge manifest past 64 MiB",
         test::ZipBuilder()
             .file("manifest.json", index_past_64_mib({{"minecraft", {{"version", "1.20.1"}}}}))
             .bytes(),
         "manifest.json ocupa más de 64 MiB"},
        {"overrides larger than the free disk", pack_larger_than_the_disk(fs::temp_directory_path()),
         "No hay espacio en disco para el modpack"},
        {"a name past the instance record's limit",
         mrpack({{"name", std::string(std::size_t{1} << 20, 'n')}, {"dependencies", {{"minecraft", "1.20.1"}}}}),
         "instance.json ocuparía más de 1 MiB"},
    };
    // A fresh data folder per case; nothing_written then requires that the refusal left no
    // instance or version behind.
    for (const auto& c : cases) {
        Installer in;
        auto id = in.install("pack.mrpack", c.archive);
        ASSERT_FALSE(id) << c.label;
        EXPECT_THAT(id.error(), HasSubstr(c.message)) << c.label;
        EXPECT_TRUE(in.nothing_written()) << c.label;
    }
}

TEST(InstallModpackArchive, DetectionPrefersModrinthAndFallsBackToAReadableManifest) {
    const std::string manifest = Json{{"minecraft", {{"version", "1.19.2"}}}, {"name", "From Manifest"}}.dump();
    {
        Installer in;
        // With both an index and a manifest present, the Modrinth index is the one used.
        auto id =
            in.install("both.zip", mrpack(modrinth_index({{"minecraft", "1.20.1"}}), {{"manifest.json", manifest}}));
        ASSERT_TRUE(id) << id.error();
        EXPECT_EQ(in.record(*id)["gameVersion"], "1.20.1");
    }
    {
        Installer in;
        // A Modrinth index that does not parse falls back to the manifest, whose version and name
        // are then used.
        const std::string zip =
            test::ZipBuilder().file("modrinth.index.json", "{not json").file("manifest.json", manifest).bytes();
        auto id = in.install("broken.zip", zip);
        ASSERT_TRUE(id) << id.error();
        EXPECT_EQ(in.record(*id)["gameVersion"], "1.19.2");
        EXPECT_EQ(in.record(*id)["name"], "From Manifest");
    }
}

TEST(InstallModpackArchive, OverridesLandInTheInstanceClientOnesLastAndNeverTheRecord) {
    Installer in;
    // Directory entries become folders, client-overrides are applied after overrides so their
    // options.txt wins, an overrides/instance.json must not replace the record, and entries under
    // other prefixes, overridesX/ included, are skipped.
    const std::string archive = mrpack(modrinth_index({{"minecraft", "1.20.1"}}),
                                       {{"overrides/", ""},
                                        {"overrides/config/", ""},
                                        {"overrides/config/a.toml", "common"},
                                        {"overrides/options.txt", "fov:1\n"},
                                        {"client-overrides/options.txt", "fov:2\n"},
                                        {"overrides/instance.json", "{\"inheritsFrom\":\"../../x\"}"},
                                        {"overridesX/skipped.txt", "no"},
                                        {"other/skipped.txt", "no"}});
    auto id = in.install("p.mrpack", archive);
    ASSERT_TRUE(id) << id.error();
    const fs::path instance = in.instance(*id);
    EXPECT_TRUE(fs::is_directory(instance / "config"));
    EXPECT_EQ(test::read_file(instance / "config/a.toml"), "common");
    const std::string options = test::read_file(instance / "options.txt");
    EXPECT_THAT(options, HasSubstr("fov:2"));
    EXPECT_THAT(options, ::testing::Not(HasSubstr("fov:1")));
    EXPECT_THAT(options, HasSubstr("lang:"));  // passed through the launcher's options again
    EXPECT_EQ(in.record(*id)["inheritsFrom"], "1.20.1");
    EXPECT_FALSE(fs::exists(instance / "skipped.txt"));
    EXPECT_FALSE(fs::exists(instance / "X"));
}

TEST(InstallModpackArchive, ModrinthFilesAreFetchedInOrderSkippingClientUnsupportedAndIncompleteOnes) {
    Installer in;
    const std::string mod = "mod bytes";
    const std::string url = in.service.put_file("mod.jar", mod);
    const std::string shader = in.service.put_file("shader.zip", "shader");
    const std::string server_only = in.service.put_file("server.jar", "server");
    Json upper = modrinth_file("mods/upper.jar", url, mod);
    // The same hash in upper case must still be accepted.
    upper["hashes"]["sha1"] = [&] {
        std::string hash = sha1_hex(mod);
        for (auto& ch : hash) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return hash;
    }();
    // A file is skipped when the client is unsupported, its downloads are empty, its path is
    // missing or not text, or the entry is not an object; a server-only flag does not skip it, an
    // empty sha1 is stored without a check, and a file named instance.json must not replace the
    // record.
    Json files = Json::array({
        modrinth_file("mods/mod.jar", url, mod),
        upper,
        {{"path", "shaderpacks/shader.zip"}, {"downloads", {shader}}, {"env", {{"client", "optional"}}}},
        {{"path", "mods/server.jar"}, {"downloads", {server_only}}, {"env", {{"client", "unsupported"}}}},
        {{"path", "mods/server-side-only.jar"}, {"downloads", {url}}, {"env", {{"server", "unsupported"}}}},
        {{"path", "mods/nothing.jar"}, {"downloads", Json::array()}},
        {{"path", 5}, {"downloads", {url}}},
        {{"downloads", {url}}},
        {{"path", "mods/empty-hash.jar"}, {"downloads", {url}}, {"hashes", {{"sha1", ""}}}},
        {{"path", "instance.json"}, {"downloads", {url}}},
        "not an object",
    });
    auto id = in.install("p.mrpack", mrpack(modrinth_index({{"minecraft", "1.20.1"}}, files)));
    ASSERT_TRUE(id) << id.error();
    const fs::path instance = in.instance(*id);
    for (const char* name : {"mods/mod.jar", "mods/upper.jar", "mods/server-side-only.jar", "mods/empty-hash.jar"})
        EXPECT_EQ(test::read_file(instance / name), mod) << name;
    EXPECT_EQ(test::read_file(instance / "shaderpacks/shader.zip"), "shader");
    EXPECT_FALSE(fs::exists(instance / "mods/server.jar"));
    EXPECT_FALSE(fs::exists(instance / "mods/nothing.jar"));
    EXPECT_EQ(in.record(*id)["type"], "custom");
    // The file skipped for the client is never requested from the server.
    EXPECT_EQ(in.service.server().request_count("/files/server.jar"), 0u);
}

// Bytes that no piece of another file repeats.
std::string numbered_bytes(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    // Byte i is taken from bit 13 upward of i times a fixed multiplier plus seed, cut to a char.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u + seed) >> 13);
    return bytes;
}

TEST(InstallModpackArchive, FilesOfEverySizeArriveWholeAndAWrongLargeOneIsNeverKept) {
    Installer in;
    Json files = Json::array();
    std::vector<std::pair<std::string, std::string>> expected;
    std::uint32_t seed = 1;
    // Sizes of zero, one, just either side of 64 KiB, 300 KiB and 5 MiB; each file gets its own
    // seed and path.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{64 * 1024}, std::size_t{64 * 1024 + 1},
                                   std::size_t{300 * 1024}, std::size_t{5 << 20}}) {
        std::string body = numbered_bytes(size, seed++);
        const std::string path = "mods/m-" + std::to_string(size) + ".jar";
        // put_file serves the body and returns its address; modrinth_file takes the path, that
        // address and the body its hash is made from.
        files.push_back(modrinth_file(path, in.service.put_file(path, body), body));
        expected.emplace_back(path, std::move(body));
    }
    auto id = in.install("p.mrpack", mrpack(modrinth_index({{"minecraft", "1.20.1"}}, files)));
    ASSERT_TRUE(id) << id.error();
    for (const auto& [path, body] : expected) {
        const std::string stored = test::read_file(in.instance(*id) / path);
        // The size is compared first and the contents through EXPECT_TRUE, so a mismatch does not
        // print megabytes of bytes.
        EXPECT_EQ(stored.size(), body.size()) << path;
        EXPECT_TRUE(stored == body) << path;
    }

    const std::string large = numbered_bytes(3 << 20, 99);
    // The hash is made from the body plus one byte, so the 3 MiB download cannot match it.
    Json wrong = Json::array({modrinth_file("mods/big.jar", in.service.put_file("big.jar", large), large + "x")});
    auto refused = in.install("q.mrpack", mrpack(modrinth_index({{"minecraft", "1.20.1"}}, wrong)));
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error(), HasSubstr("Hash inválido para http://"));
    // The failed install leaves neither the q instance nor any temporary file below the data
    // folder.
    EXPECT_FALSE(fs::exists(in.data / "instances/q"));
    EXPECT_TRUE(test::temporary_files_below(in.data).empty());
}

TEST(InstallModpackArchive, AWriteThatFailsPastALargeFilesFirstBytesEndsTheInstallationWithItsText) {
    // Files past 1 MiB cannot be written in the child: its writes past that fail with EFBIG.
    // The fixture server starts in the child too: a fork while its threads run could leave the
    // child holding a lock one of them had.
    const std::string answer = test::run_in_forked_child([] {
        Installer in;
        // 3 MiB, three times the child's file size limit, built in memory before the limit is set.
        const std::string large = numbered_bytes(3 << 20, 7);
        Json files = Json::array({modrinth_file("mods/big.jar", in.service.put_file("big.jar", large), large)});
        const std::string archive = mrpack(modrinth_index({{"minecraft", "1.20.1"}}, files));
        ::signal(SIGXFSZ, SIG_IGN);
        // Both the soft and the hard file size limit are 1 MiB; ignoring SIGXFSZ makes an
        // oversized write fail with EFBIG instead of ending the child.
        const rlimit limit{1 << 20, 1 << 20};
        // A refused limit returns a text that cannot equal the expected one, so the test fails
        // rather than passing unchecked.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
        auto id = in.install("big.mrpack", archive);
        const std::string text = id ? "installed " + *id : id.error();
        // Anything left on disk adds a suffix, so the answer equals the bare EFBIG text only when
        // the write's error is passed through unchanged and everything was removed.
        return in.nothing_written() ? text : text + " (files left behind)";
    });
    EXPECT_EQ(answer, os_error_text(EFBIG));
}

TEST(InstallModpackArchive, AFailedDownloadOrHostilePathRemovesTheWholeInstance) {
    struct Case {
        const char* label;
        std::function<Json(test::PackServer&)> file;
        const char* message;
    };
    // Each pack also holds a good file and an override, so the whole instance, not just the bad
    // file, has to be removed.
    const Case cases[] = {
        {"hash mismatch",
         [](test::PackServer& s) { return modrinth_file("mods/a.jar", s.put_file("a.jar", "real"), "other"); },
         "Hash inválido para http://"},
        {"path leaves the instance",
         [](test::PackServer& s) { return modrinth_file("../evil.jar", s.put_file("e.jar", "e"), "e"); },
         "Path traversal detected in archive entry: '../evil.jar'"},
        {"absolute path",
         [](test::PackServer& s) { return modrinth_file("/tmp/evil.jar", s.put_file("e.jar", "e"), "e"); },
         "archive entry"},
        {"missing file",
         [](test::PackServer& s) { return modrinth_file("mods/a.jar", s.base_url() + "/files/none", "x"); },
         "respondió 404 Not Found"},
        {"not a web address",
         [](test::PackServer&) { return modrinth_file("mods/a.jar", "file:///etc/hostname", "x"); },
         "No se pudo descargar file:///etc/hostname: "},
    };
    for (const auto& c : cases) {
        Installer in;
        const std::string good = in.service.put_file("good.jar", "good");
        Json files = Json::array({modrinth_file("mods/good.jar", good, "good"), c.file(in.service)});
        auto id = in.install(
            "p.mrpack", mrpack(modrinth_index({{"minecraft", "1.20.1"}}, files), {{"overrides/config/a.txt", "a"}}));
        ASSERT_FALSE(id) << c.label;
        EXPECT_THAT(id.error(), HasSubstr(c.message)) << c.label;
        EXPECT_TRUE(in.nothing_written()) << c.label;
        // The escaping paths must not have created files above the instance.
        EXPECT_FALSE(fs::exists(in.dir / "evil.jar")) << c.label;
        EXPECT_FALSE(fs::exists(in.data / "evil.jar")) << c.label;
    }
}

TEST(InstallModpackArchive, AHostileOverrideNameRemovesTheWholeInstance) {
    Installer in;
    // The second override climbs out of the instance; the harmless first one must be removed with
    // the rest.
    auto id = in.install("p.mrpack", mrpack(modrinth_index({{"minecraft", "1.20.1"}}),
                                            {{"overrides/ok.txt", "ok"}, {"overrides/../../escape.txt", "bad"}}));
    ASSERT_FALSE(id);
    EXPECT_THAT(id.error(), HasSubstr("Path traversal detected in archive entry"));
    EXPECT_TRUE(in.nothing_written());
    EXPECT_FALSE(fs::exists(in.dir / "escape.txt"));
}

// The overrides field names /custom/ with slashes around it; entries under custom/ are used and
// those under overrides/ are ignored.
Json curseforge_manifest(Json files) {
    return {{"minecraft", {{"version", "1.20.1"}, {"modLoaders", {{{"id", "forge-47.3.0"}, {"primary", true}}}}}},
            {"name", "Forge Pack"},
            {"files", std::move(files)},
            {"overrides", "/custom/"}};
}

// Builds a resolve answer with a download address, a file name and a sha1; the tests pass empty
// strings where a pack gives none.
Json resolve_answer(const std::string& url, const std::string& name, const std::string& sha1) {
    return {{"download_url", url}, {"file_name", name}, {"sha1", sha1}};
}

TEST(InstallModpackArchive, CurseForgeResolvesRequiredFilesIntoModsAndSkipsTheRest) {
    Installer in;
    const std::string jar = "jar bytes";
    // Project 10 file 20 resolves to a named file with its hash; project 11 file 21 has no name
    // and no hash, so its file is stored under the address's last segment without a check.
    in.service.put_resolve(
        10, 20,
        test::Reply::json(resolve_answer(in.service.put_file("a.jar", jar), "named.jar", sha1_hex(jar)).dump()));
    in.service.put_resolve(
        11, 21, test::Reply::json(resolve_answer(in.service.put_file("x/files/mod-1.0.jar", jar), "", "").dump()));
    // Only the first two are fetched: a missing required counts as required, while required false,
    // a zero or negative project, a fileID given as text, a project given as 12.0 and an entry
    // that is no object are all skipped.
    const Json files = Json::array({
        {{"projectID", 10}, {"fileID", 20}},
        {{"projectID", 11}, {"fileID", 21}, {"required", true}},
        {{"projectID", 12}, {"fileID", 22}, {"required", false}},
        {{"projectID", 0}, {"fileID", 23}},
        {{"projectID", 13}, {"fileID", "123"}},
        {{"projectID", 12.0}, {"fileID", 24}},
        {{"projectID", -4}, {"fileID", 25}},
        "no ids",
    });
    auto id = in.install("Forge Pack.zip",
                         curseforge_zip(curseforge_manifest(files),
                                        {{"custom/config/x.cfg", "cfg"}, {"overrides/ignored.txt", "no"}}));
    ASSERT_TRUE(id) << id.error();
    const fs::path instance = in.instance(*id);
    EXPECT_EQ(test::read_file(instance / "mods/named.jar"), jar);
    EXPECT_EQ(test::read_file(instance / "mods/mod-1.0.jar"), jar);  // the address's last segment
    EXPECT_EQ(test::read_file(instance / "config/x.cfg"), "cfg");
    EXPECT_FALSE(fs::exists(instance / "ignored.txt"));
    // Two resolve requests show that the skipped entries never reached the service.
    EXPECT_EQ(in.service.resolve_count(), 2u);
    EXPECT_EQ(in.record(*id)["loader"], "forge");
    EXPECT_EQ(in.record(*id)["loaderVersion"], "47.3.0");
    EXPECT_EQ(in.record(*id)["name"], "Forge Pack");
}

TEST(InstallModpackArchive, CurseForgeResolveFailuresEndTheInstallationAndRemoveIt) {
    struct Case {
        const char* label;
        std::function<test::Reply(test::PackServer&)> answer;
        const char* message;
    };
    // Each answer makes the resolve or the download fail: an error status, no address, a file name
    // that leaves mods or names no file, a body that is not JSON, an endless resolve answer past 1
    // MiB, an endless pack file past 1 GiB, and a scheme other than http.
    const Case cases[] = {
        {"not found", [](test::PackServer&) { return test::Reply::text("gone", 404); },
         "CurseForge respondió 404 Not Found al resolver archivo"},
        {"no direct download",
         [](test::PackServer&) { return test::Reply::json(resolve_answer("", "x.jar", "").dump()); },
         "CurseForge no ofrece descarga directa para x.jar"},
        {"file name leaves mods",
         [](test::PackServer& s) {
             return test::Reply::json(resolve_answer(s.put_file("e.jar", "e"), "../evil.jar", "").dump());
         },
         "Path traversal detected in archive entry: '../evil.jar'"},
        {"file name of the folder itself",
         [](test::PackServer& s) {
             return test::Reply::json(resolve_answer(s.put_file("d.jar", "d"), ".", "").dump());
         },
         "Invalid archive entry: no file name in '.'"},
        {"file name of the folder with a separator",
         [](test::PackServer& s) {
             return test::Reply::json(resolve_answer(s.put_file("d.jar", "d"), "./", "").dump());
         },
         "Invalid archive entry: no file name in './'"},
        {"file name of the parent folder",
         [](test::PackServer& s) {
             return test::Reply::json(resolve_answer(s.put_file("d.jar", "d"), "..", "").dump());
         },
         "Path traversal detected in archive entry: '..'"},
        {"not JSON", [](test::PackServer&) { return test::Reply::text("<html>"); }, "error decoding response body"},
        {"an answer without end",
         [](test::PackServer&) {
             // 256 MiB sent in chunks with no declared length, so only a count kept while reading
             // can stop it at 1 MiB.
             test::Reply endless = test::Reply::json("");
             endless.generated_bytes = std::uint64_t{256} << 20;
             endless.chunked = true;
             return endless;
         },
         "La respuesta del archivo de CurseForge ocupa más de 1 MiB"},
        {"a pack file without end",
         [](test::PackServer& s) {
             test::Reply endless = test::Reply::text("");
             // 64 GiB of generated bytes, which must be refused once the download passes 1 GiB.
             endless.generated_bytes = std::uint64_t{64} << 30;
             s.server().route("/files/endless.jar", endless);
             return test::Reply::json(resolve_answer(s.base_url() + "/files/endless.jar", "x.jar", "").dump());
         },
         "Un archivo del modpack ocupa más de 1 GiB"},
        {"address of another scheme",
         [](test::PackServer&) {
             return test::Reply::json(resolve_answer("ftp://127.0.0.1/x.jar", "x.jar", "").dump());
         },
         "No se pudo descargar ftp://127.0.0.1/x.jar: "},
    };
    for (const auto& c : cases) {
        Installer in;
        // The manifest's single file, project 1 file 2, gets this case's answer from the resolve
        // endpoint.
        in.service.put_resolve(1, 2, c.answer(in.service));
        auto id = in.install("p.zip",
                             curseforge_zip(curseforge_manifest(Json::array({{{"projectID", 1}, {"fileID", 2}}}))));
        ASSERT_FALSE(id) << c.label;
        EXPECT_THAT(id.error(), HasSubstr(c.message)) << c.label;
        EXPECT_TRUE(in.nothing_written()) << c.label;
        EXPECT_FALSE(fs::exists(in.data / "instances" / "evil.jar")) << c.label;
        // Not even the mods folder may remain.
        EXPECT_FALSE(fs::exists(in.data / "instances" / "mods")) << c.label;
    }
}

TEST(InstallModpackArchive, APackCompressedWithDeflate64Installs) {
    Installer in;
    std::string big;
    // Appends lines until the text reaches 200000 bytes.
    for (int i = 0; big.size() < 200000; ++i) big += "setting-" + std::to_string(i * 7919 % 100003) + "=on\n";
    // The archive comes from seven_zip_archive with the Deflate64 method for its entries.
    const std::string archive =
        test::seven_zip_archive({{"modrinth.index.json", modrinth_index({{"minecraft", "1.20.1"}}).dump()},
                                 {"overrides/config/big.txt", big}},
                                "Deflate64");
    auto id = in.install("Big.mrpack", archive);
    ASSERT_TRUE(id) << id.error();
    // Compared through EXPECT_TRUE, so a mismatch does not print 200000 bytes.
    EXPECT_TRUE(test::read_file(in.instance(*id) / "config/big.txt") == big);
}

TEST(InstallModpackArchive, Deflate64OverridesWhoseNamesTheReaderRewritesInstall) {
    Installer in;
    const std::string content = std::string(20000, 'o') + "end";
    // The override name is e followed by a combining accent, and the file must land under the
    // precomposed form of that name.
    const std::string archive = test::ZipBuilder()
                                    .file("modrinth.index.json", modrinth_index({{"minecraft", "1.20.1"}}).dump())
                                    .file("overrides/config/cafe\xCC\x81.txt", content, test::ZipMethod::deflate64)
                                    .bytes();
    auto id = in.install("Mac.mrpack", archive);
    ASSERT_TRUE(id) << id.error();
    EXPECT_TRUE(test::read_file(in.instance(*id) / "config/caf\xC3\xA9.txt") == content);
}

TEST(InstallModpackArchive, TheSameArchiveTwiceGivesTheNextFreeId) {
    Installer in;
    const std::string archive = mrpack(modrinth_index({{"minecraft", "1.20.1"}}));
    auto first = in.install("Pack.mrpack", archive);
    // The second install finds pack taken and receives the next free id, pack-2, instead of
    // writing over the first.
    auto second = in.install("Pack.mrpack", archive);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, "pack");
    EXPECT_EQ(*second, "pack-2");
}

}  // namespace
}  // namespace kelo::instances::modpacks
