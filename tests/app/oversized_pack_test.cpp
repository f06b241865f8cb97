// Packs that would leave in the instance a file the launcher later reads whole, larger than its
// reader takes: the import refuses them, naming the entry, leaves nothing, and never inflates
// the entry whole; a zip inside an instance is extracted without holding an entry whole.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/json.h"
#include "net/url_encoding.h"
#include "support/modpack_fixtures.h"
#include "support/peak_memory.h"
#include "support/run_zip.h"
#include "support/temp_dir.h"
#include "test_host_process.h"

namespace kelo::app {
namespace {

namespace fs = std::filesystem;

// A 1 GiB entry is far past every limit the cases expect (4, 8 and 16 MiB). Inflating it whole
// would also pass kPackPeakLimit, so the peak check catches a reader that holds it.
constexpr std::uint64_t kHugeEntry = std::uint64_t{1} << 30;
// The host's own peak is about 140 MiB under the sanitizers.
constexpr std::uint64_t kPackPeakLimit = std::uint64_t{384} << 20;

// The pack as the raw body of import_modpack.
Json import_raw(int port, const std::string& file_name, const std::string& bytes) {
    // The pack bytes fill the request body, so the arguments travel as JSON in the Kelo-Arguments
    // header, encoded as a query component.
    httplib::Client client("127.0.0.1", port);
    // Refused cases may make the host scan a gigabyte run before it answers, hence two minutes.
    client.set_read_timeout(120, 0);
    const Json arguments = {{"fileName", file_name}};
    auto response =
        client.Post("/ipc/import_modpack", {{"Kelo-Arguments", net::encode_query_component(arguments.dump())}}, bytes,
                    "application/octet-stream");
    // With no response, the function returns an answer shaped like a host error. The callers'
    // checks on "ok" and "error" then fail with readable output.
    if (!response) return Json{{"ok", false}, {"error", "no answer"}};
    return Json::parse(response->body);
}

// An index that lists no files, so the pack's only content is the overrides run. The listed-file
// test copies it and fills "files".
const Json kModrinthIndex = {{"formatVersion", 1},
                             {"game", "minecraft"},
                             {"name", "Big"},
                             {"dependencies", {{"minecraft", "1.20.1"}}},
                             {"files", Json::array()}};
// Its "overrides" names the folder the run's "overrides/" prefix points into.
const Json kCurseManifest = {{"minecraft", {{"version", "1.20.1"}, {"modLoaders", Json::array()}}},
                             {"files", Json::array()},
                             {"overrides", "overrides"}};

// run is one entry of a single repeated byte. refused_with is a part of the expected error text. A
// null refused_with means the import must succeed with the file name's stem as its id.
struct PackCase {
    const char* what;
    const char* file_name;
    const char* index_name;
    const Json* index;
    test::RunEntry run;
    const char* refused_with;  // none: imported
};

// Two cases cover the refusal decision. The case with a stated size of 100 beside 1 GiB of data
// must still be refused. The 64 MiB big.cfg, which no reader takes whole, must be accepted.
TEST(OversizedPack, AnEntryLargerThanItsFilesReaderIsRefusedByNameAndNeverInflatedWhole) {
    const PackCase cases[] = {
        {"options.txt of a gigabyte",
         "big.mrpack",
         "modrinth.index.json",
         &kModrinthIndex,
         {"overrides/options.txt", kHugeEntry, 'a', std::nullopt},
         "overrides/options.txt ocupa más de 4 MiB"},
        {"options.txt recording a small size",
         "big.mrpack",
         "modrinth.index.json",
         &kModrinthIndex,
         {"overrides/options.txt", kHugeEntry, 'a', 100},
         "overrides/options.txt ocupa más de 4 MiB"},
        {"servers.dat among the client's overrides",
         "big.mrpack",
         "modrinth.index.json",
         &kModrinthIndex,
         {"client-overrides/servers.dat", kHugeEntry, '\0', std::nullopt},
         "client-overrides/servers.dat ocupa más de 8 MiB"},
        {"the content manifest",
         "big.mrpack",
         "modrinth.index.json",
         &kModrinthIndex,
         {"overrides/.kelo/content.json", kHugeEntry, ' ', 10},
         "overrides/.kelo/content.json ocupa más de 16 MiB"},
        {"a CurseForge pack's options.txt",
         "big.zip",
         "manifest.json",
         &kCurseManifest,
         {"overrides/options.txt", kHugeEntry, 'a', std::nullopt},
         "overrides/options.txt ocupa más de 4 MiB"},
        {"options.txt within the limit",
         "fine.mrpack",
         "modrinth.index.json",
         &kModrinthIndex,
         {"overrides/options.txt", std::uint64_t{3} << 20, 'a', std::nullopt},
         nullptr},
        {"a large file the launcher never reads whole",
         "fine.mrpack",
         "modrinth.index.json",
         &kModrinthIndex,
         {"overrides/config/big.cfg", std::uint64_t{64} << 20, 'a', std::nullopt},
         nullptr},
    };
    // Each case gets its own folder, fixture server and host, so nothing one import leaves can
    // change the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        test::FixtureServer services;
        test::write_file(dir / "endpoints.json", every_endpoint_at(services.base_url()));
        // The pack holds the index under its expected name plus the one run entry.
        const std::string pack = test::zip_with_run({{c.index_name, c.index->dump()}}, c.run);
        TestHostProcess host(dir / "data", dir / "endpoints.json", dir.path());
        const Json answer = import_raw(host.port, c.file_name, pack);
        // For example, "big.mrpack" gives "big", the id an accepted import answers with and a
        // refused one must not leave behind.
        const std::string id = fs::path(c.file_name).stem().string();
        if (c.refused_with) {
            EXPECT_EQ(answer["ok"], false) << answer.dump();
            EXPECT_NE(answer.value("error", "").find(c.refused_with), std::string::npos) << answer.dump();
            // A refusal must leave neither an instance folder nor a version folder under that id.
            EXPECT_FALSE(fs::exists(dir / "data/instances" / id));
            EXPECT_FALSE(fs::exists(dir / "data/versions" / id));
        } else {
            EXPECT_EQ(answer, Json({{"ok", true}, {"value", id}}));
        }
        // The peak is checked whether the pack was accepted or refused.
        EXPECT_LT(test::peak_memory(host.process->id()), kPackPeakLimit);
    }
}

// A file the pack lists for download to such a place is held to the same limit.
TEST(OversizedPack, AListedFileLargerThanItsFilesReaderIsRefusedByName) {
    // The pack holds only its index. The oversized file arrives by download from the pack service.
    test::TempDir dir;
    test::PackServer service;
    test::write_file(dir / "endpoints.json", service.endpoint_overrides());
    // 5 MiB is just over the 4 MiB limit the error names for options.txt.
    const std::string big(std::size_t{5} << 20, 'o');
    Json index = kModrinthIndex;
    // put_file serves the bytes and gives the URL. modrinth_file lists them for the path
    // options.txt.
    index["files"] = Json::array({test::modrinth_file("options.txt", service.put_file("o.txt", big), big)});
    TestHostProcess host(dir / "data", dir / "endpoints.json", dir.path());
    const Json answer = import_raw(host.port, "listed.mrpack", test::mrpack(index));
    EXPECT_EQ(answer["ok"], false) << answer.dump();
    EXPECT_NE(answer.value("error", "").find("options.txt ocupa más de 4 MiB"), std::string::npos) << answer.dump();
    // A refused pack leaves no instance folder under its stem "listed".
    EXPECT_FALSE(fs::exists(dir / "data/instances/listed"));
}

// No limit applies here; the point is extracting a half-gigabyte entry while the peak stays under
// 384 MiB.
TEST(OversizedPack, AZipInsideAnInstanceIsExtractedWithoutHoldingAnEntryWhole) {
    test::TempDir dir;
    test::FixtureServer services;
    test::write_file(dir / "endpoints.json", every_endpoint_at(services.base_url()));
    // 512 MiB is larger than kPackPeakLimit, so holding the entry whole would fail the peak check.
    const std::uint64_t size = std::uint64_t{512} << 20;
    // The instance "box" exists only through this file.
    test::write_file(dir / "data/instances/box/instance.json", R"({"id":"box"})");
    test::write_file(dir / "data/instances/box/world.zip",
                     test::zip_with_run({}, {"world/region.bin", size, 'a', std::nullopt}));
    TestHostProcess host(dir / "data", dir / "endpoints.json", dir.path());
    // Half a gigabyte written under the sanitizers on a busy machine: far longer than a
    // client's usual read time-out.
    httplib::Client client("127.0.0.1", host.port);
    client.set_read_timeout(std::chrono::minutes(10));
    // The host extracts entries under "world" in world.zip into the instance's "saves" folder. The
    // size check below expects world/region.bin to land as saves/region.bin, with the prefix
    // dropped.
    const Json arguments = {
        {"instanceId", "box"}, {"zipSubpath", "world.zip"}, {"folderPrefix", "world"}, {"destSubpath", "saves"}};
    const auto response = client.Post("/ipc/extract_instance_zip_folder", arguments.dump(), "application/json");
    ASSERT_TRUE(response) << "no answer";
    const Json answer = Json::parse(response->body);
    EXPECT_EQ(answer, Json({{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(fs::file_size(dir / "data/instances/box/saves/region.bin"), size);
    EXPECT_LT(test::peak_memory(host.process->id()), kPackPeakLimit);
}

}  // namespace
}  // namespace kelo::app
