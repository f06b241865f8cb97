/*
 * Tests the content commands registered on a headless backend, run against a fake content service.
 * The commands cover installing, listing and removing installed content, searching, project and
 * version queries, and instance metadata. Each test builds a ContentBackend whose endpoints lead
 * to the fake service and whose data folder holds the instance "pack", targeting Minecraft 1.20.1
 * with fabric 0.16.10. A command takes its arguments as JSON text and answers a CommandReply with
 * an ok flag and a text. An install queries the versions, downloads the chosen file into the
 * kind's folder, and records an entry in the instance's content manifest, leaving no temporary
 * files behind.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <latch>
#include <set>
#include <thread>
#include <vector>

#include "base/digest.h"
#include "base/json_reader.h"
#include "instances/content/content_commands.h"
#include "instances/content/content_manifest.h"
#include "support/fake_content_service.h"
#include "support/headless_backend.h"

namespace kelo::instances {
namespace {

namespace fs = std::filesystem;
using kelo::test::FakeContentService;
using kelo::test::FakeVersion;
using kelo::test::QueryPairList;
using kelo::test::read_file;
using kelo::test::Reply;
using kelo::test::write_file;

// A headless backend with the content commands added to its command table. Its constructor writes
// instance.json for "pack", so every test starts with one instance whose target is 1.20.1 / fabric
// / 0.16.10.
struct ContentBackend : core::headless::Backend {
    // Serves version lists, search and project answers, and the files themselves; each test sets
    // its answers before calling a command.
    FakeContentService service;

    ContentBackend() {
        add_content_commands(table);
        // Without this, the commands would send their requests to the configured API instead of
        // the fake service.
        app.endpoints = service.endpoints();
        write_file(
            instance_dir() / "instance.json",
            R"({"gameVersion":"1.20.1","id":"pack","inheritsFrom":"1.20.1","loader":"fabric","loaderVersion":"0.16.10"})");
    }

    // The folder of the one instance the constructor writes, below the backend's data folder.
    fs::path instance_dir() const { return data / "instances" / "pack"; }

    // Builds install_content arguments by concatenating text, so extra must be valid JSON object
    // members. Example: install() sends
    // {"instanceId":"pack","provider":"modrinth","projectId":"P1","kind":"mod","versionId":null},
    // and install("\"versionId\":\"v2\"") asks for v2 instead.
    core::CommandReply install(const std::string& extra = R"("versionId":null)", const std::string& kind = "mod") {
        return call("install_content", R"({"instanceId":"pack","provider":"modrinth","projectId":"P1","kind":")" +
                                           kind + "\"," + extra + "}");
    }
};

TEST(InstallContent, WritesTheFileAndItsEntryAndAsksForTheInstancesTarget) {
    ContentBackend b;
    const std::string url = b.service.serve_file("sodium.jar", "jar bytes");
    // The version fields, as the entry assertions below bear out, are id, name, version number,
    // download URL, file name and expected SHA-1.
    b.service.answer_versions({{"v1", "Sodium 0.5", "0.5.0", url, "sodium.jar", sha1_hex("jar bytes")}});
    const auto reply = b.install();
    ASSERT_TRUE(reply.ok) << reply.text;

    // The version query carries the instance's game version and loader, read from instance.json,
    // as pairs in this exact order.
    EXPECT_EQ(b.service.last_query("/launcher/content/versions"),
              (QueryPairList{
                  {"provider", "modrinth"}, {"project_id", "P1"}, {"game_version", "1.20.1"}, {"loader", "fabric"}}));
    EXPECT_EQ(read_file(b.instance_dir() / "mods/sodium.jar"), "jar bytes");
    const Json answer = parse_json(reply.text).value();
    // The keys are compared as an ordered list, so a missing or extra key fails, and so does any
    // order other than this alphabetical one.
    const std::vector<std::string> keys = {"entry", "file_name", "ok", "path"};
    std::vector<std::string> seen;
    for (auto it = answer.begin(); it != answer.end(); ++it) seen.push_back(it.key());
    EXPECT_EQ(seen, keys);
    EXPECT_EQ(answer["path"], (b.instance_dir() / "mods/sodium.jar").string());
    const Json& entry = answer["entry"];
    EXPECT_EQ(entry["name"], "Sodium 0.5");
    EXPECT_EQ(entry["version_id"], "v1");
    EXPECT_EQ(entry["version_number"], "0.5.0");
    EXPECT_EQ(entry["sha1"], sha1_hex("jar bytes"));
    // 9 is the byte length of "jar bytes".
    EXPECT_EQ(entry["size"], 9);
    EXPECT_EQ(entry["kind"], "mod");
    EXPECT_EQ(entry["provider"], "modrinth");
    EXPECT_EQ(entry["project_id"], "P1");

    const auto listed = b.call("list_installed_content", R"({"instanceId":"pack"})");
    ASSERT_TRUE(listed.ok) << listed.text;
    // The listing is exactly a one-element array holding the entry the install answered, so
    // install and list agree on every field.
    EXPECT_EQ(parse_json(listed.text).value(), Json::array({entry}));
    // Staged download files must be gone once the install has finished.
    EXPECT_THAT(kelo::test::temporary_files_below(b.instance_dir()), testing::IsEmpty());
}

TEST(InstallContent, InstallsIntoOneInstanceAtOnceAllSucceedAndAllAreListed) {
    ContentBackend b;
    constexpr int kInstalls = 12;
    std::vector<FakeVersion> versions;
    for (int i = 0; i < kInstalls; ++i) {
        const std::string name = "mod-" + std::to_string(i) + ".jar";
        // Each served file's content equals its name. The empty SHA-1 means no hash is checked, as
        // the hash test below shows.
        versions.push_back({"v" + std::to_string(i), "", "", b.service.serve_file(name, name), name, ""});
    }
    b.service.answer_versions(versions);

    // Every thread waits at the latch until all 12 have arrived, so the installs overlap as much
    // as possible.
    std::latch start(kInstalls);
    std::vector<core::CommandReply> replies(kInstalls);
    {
        // jthreads join when this block ends, so every reply has been written before the listing
        // below reads it.
        std::vector<std::jthread> installs;
        for (int i = 0; i < kInstalls; ++i)
            installs.emplace_back([&, i] {
                start.arrive_and_wait();
                // Thread i asks for version v<i>, so it installs mod-i.jar, and only thread i
                // writes replies[i].
                replies[i] = b.install(R"("versionId":"v)" + std::to_string(i) + "\"");
            });
    }
    const Json list = parse_json(b.call("list_installed_content", R"({"instanceId":"pack"})").text).value();
    std::set<std::string> listed;
    for (const auto& entry : list) listed.insert(entry["file_name"].get<std::string>());
    for (int i = 0; i < kInstalls; ++i) {
        const std::string name = "mod-" + std::to_string(i) + ".jar";
        EXPECT_TRUE(replies[i].ok) << name << ": " << replies[i].text;
        EXPECT_EQ(read_file(b.instance_dir() / "mods" / name), name);
        // Every file must be listed, so concurrent manifest updates into one instance must not
        // lose each other's entries.
        EXPECT_TRUE(listed.contains(name)) << name;
    }
    EXPECT_THAT(kelo::test::temporary_files_below(b.instance_dir()), testing::IsEmpty());
}

TEST(InstallContent, ChecksTheExpectedHashBeforeWritingAnything) {
    struct HashCase {
        std::string sha1;
        bool installs;
    };
    const std::string right = sha1_hex("payload");
    std::string upper = right;
    // An upper-case copy of the right hash; it is expected to install, so the hash comparison
    // ignores case.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Exact and upper-case hashes install, and an empty hash skips the check. A trailing space,
    // another content's hash and a hash one character short are all refused.
    const HashCase cases[] = {
        {right, true},           {upper, true}, {"", true}, {right + " ", false}, {sha1_hex("other"), false},
        {right.substr(1), false}};
    for (const auto& c : cases) {
        // A fresh backend for each case, so files from an earlier case cannot satisfy the exists
        // checks.
        ContentBackend b;
        const std::string url = b.service.serve_file("a.jar", "payload");
        b.service.answer_versions({{"v1", "", "", url, "a.jar", c.sha1}});
        const auto reply = b.install();
        EXPECT_EQ(reply.ok, c.installs) << c.sha1 << " " << reply.text;
        EXPECT_EQ(fs::exists(b.instance_dir() / "mods/a.jar"), c.installs) << c.sha1;
        // Neither the file nor the manifest exists after a mismatch, so the hash is checked before
        // either is written.
        EXPECT_EQ(fs::exists(b.instance_dir() / ".kelo/content.json"), c.installs) << c.sha1;
        if (!c.installs) {
            // The message quotes the expected value exactly as given and the lower-case hash of
            // the downloaded bytes.
            EXPECT_EQ(reply.text, "SHA-1 no coincide (esperado " + c.sha1 + ", obtenido " + right + ")");
        }
    }
}

TEST(InstallContent, RefusesBadVersionsBeforeDownloading) {
    struct VersionCase {
        std::string versions;  // the answer's body
        std::string message;
    };
    // Two answers with no list of versions (an object instead of an array, or no "versions" key)
    // give the same text. An empty list names the instance's game version. A missing download URL
    // is refused. Names with a slash, a leading dot or backslashes, and a missing name, are
    // refused. The last entry is valid, but nothing is served at its URL.
    const VersionCase cases[] = {
        {R"({"versions": {}})", "La API no devolvio versiones"},
        {R"({"hits": []})", "La API no devolvio versiones"},
        {R"({"versions": []})", "No hay versiones compatibles para Minecraft 1.20.1"},
        {R"({"versions": [{"file_name": "a.jar"}]})",
         "El proveedor no ofrece una URL de descarga directa para este archivo"},
        {R"({"versions": [{"download_url": "URL", "file_name": "a/b.jar"}]})", "Nombre de archivo invalido"},
        {R"({"versions": [{"download_url": "URL", "file_name": ".hidden.jar"}]})", "Nombre de archivo invalido"},
        {R"({"versions": [{"download_url": "URL", "file_name": "..\\..\\x.jar"}]})", "Nombre de archivo invalido"},
        {R"({"versions": [{"download_url": "URL"}]})", "Nombre de archivo invalido"},
        {R"({"versions": [{"download_url": "URL", "file_name": "a.jar"}]})", "La descarga respondio 404"},
    };
    for (const auto& c : cases) {
        ContentBackend b;
        std::string body = c.versions;
        // A path the fake server does not serve, so a download from it answers 404.
        const std::string url = b.service.server().url("/files/missing.jar");
        // Replaces only the first "URL" placeholder; bodies without one are sent unchanged.
        if (auto at = body.find("URL"); at != std::string::npos) body.replace(at, 3, url);
        b.service.answer_versions(Reply::json(body));
        const auto reply = b.install();
        EXPECT_FALSE(reply.ok) << body;
        EXPECT_EQ(reply.text, c.message) << body;
        // Not even the 404 case, which gets as far as downloading, leaves a mods folder behind.
        EXPECT_FALSE(fs::exists(b.instance_dir() / "mods")) << body;
    }
}

TEST(InstallContent, ChoosesTheRequestedVersionOrTheFirst) {
    ContentBackend b;
    const std::string first = b.service.serve_file("first.jar", "1");
    const std::string second = b.service.serve_file("second.jar", "2");
    b.service.answer_versions({{"v1", "", "", first, "first.jar", ""}, {"v2", "", "", second, "second.jar", ""}});
    // A matching id picks v2. An unknown id, an empty id, null or an absent versionId key all fall
    // back to the first version listed.
    const std::pair<std::string, std::string> cases[] = {{R"("versionId":"v2")", "second.jar"},
                                                         {R"("versionId":"nope")", "first.jar"},
                                                         {R"("versionId":"")", "first.jar"},
                                                         {R"("versionId":null)", "first.jar"},
                                                         {R"("unused":0)", "first.jar"}};
    // One backend for every case, so first.jar is installed four times over the same instance.
    for (const auto& [extra, file] : cases) {
        const auto reply = b.install(extra);
        ASSERT_TRUE(reply.ok) << reply.text;
        EXPECT_EQ(parse_json(reply.text).value()["file_name"], file) << extra;
    }
    const auto listed = parse_json(b.call("list_installed_content", R"({"instanceId":"pack"})").text).value();
    EXPECT_EQ(listed.size(), 2u);
}

TEST(InstallContent, RefusesKindsInstancesAndIdsBeforeAnyRequest) {
    ContentBackend b;
    // The kind is checked first; modpack is not an installable kind.
    EXPECT_EQ(b.install(R"("versionId":null)", "modpack").text, "Tipo de contenido no instalable: modpack");
    // An instance id containing path parts is refused as an identifier before any folder is looked
    // at.
    EXPECT_EQ(b.call("install_content", R"({"instanceId":"../x","provider":"m","projectId":"p","kind":"mod"})").text,
              "Invalid identifier");
    EXPECT_EQ(b.call("install_content", R"({"instanceId":"gone","provider":"m","projectId":"p","kind":"mod"})").text,
              "La instancia seleccionada no existe");
    // An instance folder that exists but has no instance.json is refused with its own text.
    fs::create_directories(b.data / "instances" / "bare");
    EXPECT_EQ(b.call("install_content", R"({"instanceId":"bare","provider":"m","projectId":"p","kind":"mod"})").text,
              "La instancia no tiene instance.json");
    // None of the refusals above sent a request to the service.
    EXPECT_EQ(b.service.requests_to("/launcher/content/versions"), 0u);
}

TEST(InstallContent, OnlyHttpAddressesAreDownloaded) {
    ContentBackend b;
    write_file(b.dir / "secret.txt", "local file");
    b.service.answer_versions({{"v1", "", "", "file://" + (b.dir / "secret.txt").string(), "a.jar", ""}});
    const auto reply = b.install();
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.text.starts_with("No se pudo descargar el archivo: ")) << reply.text;
    EXPECT_FALSE(fs::exists(b.instance_dir() / "mods/a.jar"));
}

TEST(RemoveInstalledContent, DeletesTheFileAndTheEntryEvenWhenTheFileIsGone) {
    ContentBackend b;
    const std::string url = b.service.serve_file("a.jar", "a");
    b.service.answer_versions({{"v1", "", "", url, "a.jar", ""}});
    ASSERT_TRUE(b.install().ok);
    const std::string remove = R"({"instanceId":"pack","kind":"mod","fileName":"a.jar"})";
    // A successful removal answers the text "null".
    ASSERT_EQ(b.call("remove_installed_content", remove).text, "null");
    EXPECT_FALSE(fs::exists(b.instance_dir() / "mods/a.jar"));
    EXPECT_EQ(b.call("list_installed_content", R"({"instanceId":"pack"})").text, "[]");
    // Removing the same file again also answers "null", so a missing file or entry is not an
    // error.
    ASSERT_EQ(b.call("remove_installed_content", remove).text, "null");

    // An unknown instance also succeeds, and the check below shows the removal writes an empty
    // manifest, creating that instance's .kelo folder.
    EXPECT_EQ(b.call("remove_installed_content", R"({"instanceId":"nowhere","kind":"mod","fileName":"a.jar"})").text,
              "null");
    EXPECT_EQ(read_file(b.data / "instances/nowhere/.kelo/content.json"), "{\n  \"entries\": {}\n}");
    // fileName passes the same validation as downloaded names.
    EXPECT_EQ(b.call("remove_installed_content", R"({"instanceId":"pack","kind":"mod","fileName":"../x"})").text,
              "Nombre de archivo invalido");
    // Kinds are case-sensitive: "Mod" is refused.
    EXPECT_EQ(b.call("remove_installed_content", R"({"instanceId":"pack","kind":"Mod","fileName":"a.jar"})").text,
              "Tipo de contenido no instalable: Mod");
    // Listing an instance with no manifest gives an empty array.
    EXPECT_EQ(b.call("list_installed_content", R"({"instanceId":"none"})").text, "[]");
}

TEST(ContentSearch, SendsEveryPairInOrderFormEncodedWithDefaults) {
    ContentBackend b;
    b.service.answer_search(Reply::json(R"({"z": 1, "hits": []})"));
    auto reply =
        b.call("content_search",
               R"({"provider":"modrinth","kind":"mod","query":"fast & light mods","gameVersion":"","loader":""})");
    ASSERT_TRUE(reply.ok) << reply.text;
    // The service's answer is passed through re-serialized: compact, with its keys in sorted
    // order.
    EXPECT_EQ(reply.text, R"({"hits":[],"z":1})");
    // The pairs always come in this fixed order. Missing offset, limit and sort become 0, 20 and
    // "relevance", and empty gameVersion and loader are still sent as empty values.
    EXPECT_EQ(b.service.last_query("/launcher/content/search"), (QueryPairList{{"provider", "modrinth"},
                                                                               {"kind", "mod"},
                                                                               {"query", "fast & light mods"},
                                                                               {"game_version", ""},
                                                                               {"loader", ""},
                                                                               {"offset", "0"},
                                                                               {"limit", "20"},
                                                                               {"sort", "relevance"}}));
    // The raw target proves form encoding: spaces become "+" and "&" becomes "%26", and empty
    // values keep their "key=" pair.
    const auto raw = b.service.server().requests().back().target;
    EXPECT_NE(raw.find("query=fast+%26+light+mods&game_version=&loader=&"), std::string::npos) << raw;

    // A null offset falls back to 0, an explicit limit of 50 is forwarded, and an empty sort is
    // sent empty rather than replaced by the default.
    ASSERT_TRUE(b.call("content_search", R"({"provider":"p","kind":"k","query":"q","gameVersion":"1.20.1",)"
                                         R"("loader":"fabric","offset":null,"limit":50,"sort":""})")
                    .ok);
    EXPECT_EQ(b.service.last_query("/launcher/content/search"), (QueryPairList{{"provider", "p"},
                                                                               {"kind", "k"},
                                                                               {"query", "q"},
                                                                               {"game_version", "1.20.1"},
                                                                               {"loader", "fabric"},
                                                                               {"offset", "0"},
                                                                               {"limit", "50"},
                                                                               {"sort", ""}}));
    // A negative limit is refused while the arguments are parsed, before any request is sent.
    const auto refused = b.call("content_search", R"({"provider":"p","kind":"k","query":"q","gameVersion":"",)"
                                                  R"("loader":"","limit":-1})");
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.text.starts_with("invalid args `limit` for command `content_search`")) << refused.text;
}

TEST(ContentQueries, ProjectAndVersionsForwardTheirPairs) {
    ContentBackend b;
    b.service.answer_project(Reply::json(R"({"title": "Sodium"})"));
    b.service.answer_versions(Reply::json(R"({"versions": [1]})"));
    // The space in the project id arrives intact in the decoded query pairs.
    EXPECT_EQ(b.call("content_project", R"({"provider":"modrinth","projectId":"AA BB"})").text,
              R"({"title":"Sodium"})");
    EXPECT_EQ(b.service.last_query("/launcher/content/project"),
              (QueryPairList{{"provider", "modrinth"}, {"project_id", "AA BB"}}));
    EXPECT_EQ(
        b.call("content_versions", R"({"provider":"c","projectId":"9","gameVersion":"1.21","loader":"neoforge"})")
            .text,
        R"({"versions":[1]})");
    EXPECT_EQ(
        b.service.last_query("/launcher/content/versions"),
        (QueryPairList{{"provider", "c"}, {"project_id", "9"}, {"game_version", "1.21"}, {"loader", "neoforge"}}));
}

TEST(ContentQueries, FailuresCarryTheirTexts) {
    ContentBackend b;
    // The body is 299 'a's, a two-byte 'é', then 700 'b's. The expected text keeps the first 300
    // characters (301 bytes), so the cut counts characters and does not split the 'é'.
    const std::string long_body = std::string(299, 'a') + "é" + std::string(700, 'b');
    b.service.answer_search(Reply::text(long_body, 500));
    const auto search =
        b.call("content_search", R"({"provider":"p","kind":"k","query":"","gameVersion":"","loader":""})");
    EXPECT_EQ(search.text, "API de contenido respondio 500: " + std::string(299, 'a') + "é");

    // A Latin-1 body whose content type names its charset; the expected text shows byte 0xE9
    // turned into a UTF-8 'é'.
    Reply latin1 = Reply::text("caf\xe9", 503);
    latin1.content_type = "text/plain; charset=ISO-8859-1";
    b.service.answer_project(latin1);
    EXPECT_EQ(b.call("content_project", R"({"provider":"p","projectId":"x"})").text,
              "API de contenido respondio 503: café");

    // A success status with a body that is not JSON; the error is the JSON parser's own message.
    b.service.answer_versions(Reply::text("not json"));
    const auto versions =
        b.call("content_versions", R"({"provider":"p","projectId":"x","gameVersion":"","loader":""})");
    EXPECT_EQ(versions.text, "expected ident at line 1 column 2");

    // Points the API at port 1 on the loopback address, so the requests fail to connect. Each
    // command then prefixes the failure with its own text.
    b.app.endpoints = net::Endpoints::with_overrides(R"({"api":"http://127.0.0.1:1"})").value();
    EXPECT_TRUE(b.call("content_project", R"({"provider":"p","projectId":"x"})")
                    .text.starts_with("No se pudo consultar el proyecto: "));
    EXPECT_TRUE(b.call("content_search", R"({"provider":"p","kind":"k","query":"","gameVersion":"","loader":""})")
                    .text.starts_with("No se pudo consultar la API de contenido: "));
    EXPECT_TRUE(b.call("content_versions", R"({"provider":"p","projectId":"x","gameVersion":"","loader":""})")
                    .text.starts_with("No se pudieron consultar las versiones: "));
}

TEST(GetInstanceMetadata, AnswersTheTargetOfAnInstance) {
    ContentBackend b;
    // inheritsFrom gives the game version, and the "-forge" gameVersion is not used. With no
    // loader key, the loader is vanilla and the loader version is empty.
    write_file(b.data / "instances/forge/instance.json", R"({"inheritsFrom":"1.20.1","gameVersion":"1.20.1-forge"})");
    EXPECT_EQ(b.call("get_instance_metadata", R"({"instanceId":"forge"})").text,
              R"({"game_version":"1.20.1","id":"forge","loader":"vanilla","loader_version":""})");
    EXPECT_EQ(b.call("get_instance_metadata", R"({"instanceId":"pack"})").text,
              R"({"game_version":"1.20.1","id":"pack","loader":"fabric","loader_version":"0.16.10"})");
    // A document that is not an object gives an empty game version and vanilla.
    write_file(b.data / "instances/list/instance.json", "[1]");
    EXPECT_EQ(b.call("get_instance_metadata", R"({"instanceId":"list"})").text,
              R"({"game_version":"","id":"list","loader":"vanilla","loader_version":""})");
    // An unparsable instance.json answers the parser's message instead of metadata.
    write_file(b.data / "instances/broken/instance.json", "{");
    EXPECT_EQ(b.call("get_instance_metadata", R"({"instanceId":"broken"})").text,
              "EOF while parsing an object at line 1 column 1");
    EXPECT_EQ(b.call("get_instance_metadata", R"({"instanceId":"a/b"})").text, "Invalid identifier");
    EXPECT_EQ(b.call("get_instance_metadata", R"({"instanceId":"missing"})").text,
              "La instancia no tiene instance.json");
}

}  // namespace
}  // namespace kelo::instances
