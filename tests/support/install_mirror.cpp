/*
 * Builds a fake download mirror on a FixtureServer for install tests. The constructor points every
 * endpoint at its own prefix on the local server, then fills routes with asset indexes, version
 * descriptions, loader profiles, compiled processor jars and installer jars. put is the one way
 * content is added: it registers the route, keeps the bytes in files_ so later steps can hash
 * them, and returns the full URL. The build steps run in a fixed order, because some steps read
 * bytes that earlier ones stored or made.
 */
#include "support/install_mirror.h"

#include <stdexcept>

#include "base/digest.h"
#include "base/json.h"
#include "platform/run_command.h"
#include "support/loader_fixtures.h"
#include "support/manifest_fixtures.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace kelo::test {
namespace {

using Ids = MirrorIds;

// Compiled at setup into the processor jar. It reads the --input file, prepends Helper's prefix
// for --side and writes --output, creating parent folders. The loop pairs each flag with the next
// argument, so a trailing flag with no value is ignored. Class.forName fails unless Helper is on
// the classpath, so a successful run shows that the processor's classpath was assembled.
constexpr const char* kProcessorSource = R"(package kelo.test;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;

public class Processor {
    public static void main(String[] args) throws Exception {
        Path input = null;
        Path output = null;
        String side = "";
        for (int i = 0; i + 1 < args.length; i += 2) {
            if (args[i].equals("--input")) input = Paths.get(args[i + 1]);
            else if (args[i].equals("--output")) output = Paths.get(args[i + 1]);
            else if (args[i].equals("--side")) side = args[i + 1];
        }
        Class.forName("kelo.test.Helper");
        byte[] data = Files.readAllBytes(input);
        byte[] head = Helper.prefix(side).getBytes("UTF-8");
        byte[] all = new byte[head.length + data.length];
        System.arraycopy(head, 0, all, 0, head.length);
        System.arraycopy(data, 0, all, head.length, data.length);
        Files.createDirectories(output.getParent());
        Files.write(output, all);
    }
}
)";

// Packed into a jar of its own, so the processor can only run with the helper jar on its
// classpath; the prefix text has to match patched_client.
constexpr const char* kHelperSource = R"(package kelo.test;

public class Helper {
    public static String prefix(String side) { return "patched for " + side + ": "; }
}
)";

// A jar manifest: each attribute as a "key: value" line ending in CRLF, then a blank line that
// closes the main section; with no attributes it holds only the version line.
std::string manifest_of(const std::vector<std::pair<std::string, std::string>>& attributes) {
    std::string text = "Manifest-Version: 1.0\r\n";
    for (const auto& [key, value] : attributes) text += key + ": " + value + "\r\n";
    return text + "\r\n";
}

// The build's default base with its origin replaced: what a host serves at a path, the mirror
// serves at `prefix` followed by that path.
std::string mirrored_base(const FixtureServer& server, const std::string& prefix, net::Endpoint endpoint) {
    const std::string base = net::Endpoints().base(endpoint);
    const auto host = base.find("://") + 3;
    const auto path = base.find('/', host);
    return server.base_url() + prefix + (path == std::string::npos ? std::string() : base.substr(path));
}

}  // namespace

// Produces the bytes the Java processor writes for side "client", so tests can compute the
// expected output hash without running Java.
std::string InstallMirror::patched_client(std::string_view client_data) {
    return "patched for client: " + std::string(client_data);
}

InstallMirror::InstallMirror(const std::filesystem::path& work) {
    // Every endpoint gets a distinct prefix on the one server; the build steps below store their
    // files under these same prefixes.
    const std::pair<net::Endpoint, std::string> hosts[] = {
        {net::Endpoint::manifest, "/manifest"},       {net::Endpoint::libraries, "/libraries"},
        {net::Endpoint::resources, "/resources"},     {net::Endpoint::forge_files, "/forge-files"},
        {net::Endpoint::forge_maven, "/forge"},       {net::Endpoint::neoforge_maven, "/neoforge"},
        {net::Endpoint::fabric_meta, "/fabric-meta"}, {net::Endpoint::fabric_maven, "/fabric-maven"},
        {net::Endpoint::quilt_meta, "/quilt-meta"},   {net::Endpoint::quilt_maven, "/quilt"},
    };
    Json overrides = Json::object();
    for (const auto& [endpoint, prefix] : hosts)
        overrides[std::string(net::endpoint_key(endpoint))] = mirrored_base(server_, prefix, endpoint);
    // The overrides are kept as text in overrides_ and parsed once into endpoints_; if parsing
    // fails, construction throws with the parse error.
    overrides_ = overrides.dump();
    auto endpoints = net::Endpoints::with_overrides(overrides_);
    if (!endpoints) throw std::runtime_error(endpoints.error());
    endpoints_ = std::move(*endpoints);

    // The order matters: build_versions reads the index bytes through files_.at, which throws if
    // build_assets has not stored them yet, and build_forge and build_neoforge serve
    // processor_jar_ and helper_jar_, which only build_processor_jars fills.
    build_assets();
    build_versions();
    build_fabric_and_quilt();
    build_processor_jars(work);
    build_forge();
    build_forge_legacy();
    build_neoforge();
}

// Registers a fixed 200 reply with the content as body and records the same bytes under the path;
// putting to a path again replaces both the route and the record.
std::string InstallMirror::put(const std::string& path, std::string content) {
    server_.route(path, Reply{200, content});
    files_[path] = std::move(content);
    return server_.url(path);
}

void InstallMirror::build_assets() {
    // Two names share one hash, so a single stored object serves both. Each size equals its
    // content's byte count; for example, "cave sound" is 10 bytes.
    const Json modern = {
        {"objects",
         {{"minecraft/sounds/ambient/cave1.ogg", {{"hash", sha1_hex("cave sound")}, {"size", 10}}},
          {"minecraft/sounds/ambient/cave1-copy.ogg", {{"hash", sha1_hex("cave sound")}, {"size", 10}}},
          {"minecraft/lang/en_us.json", {{"hash", sha1_hex("{\"lang\":1}")}, {"size", 10}}},
          {"icons/icon_16x16.png", {{"hash", sha1_hex("png bytes")}, {"size", 9}}}}}};
    const Json legacy = {{"objects",
                          {{"sounds/ambient/cave/cave1.ogg", {{"hash", sha1_hex("old cave")}, {"size", 8}}},
                           {"lang/en_US.lang", {{"hash", sha1_hex("en=US")}, {"size", 5}}}}}};
    // Each object is served under the first two hex digits of its hash and then the full hash: a
    // hash beginning "ab" lands at /resources/ab/ followed by the whole hash.
    for (const char* content : {"cave sound", "{\"lang\":1}", "png bytes", "old cave", "en=US"}) {
        const std::string hash = sha1_hex(content);
        put("/resources/" + hash.substr(0, 2) + "/" + hash, content);
    }
    // The version descriptions take these URLs and hash the stored bytes, so an index's sha1
    // always matches what is served.
    put("/manifest/indexes/5.json", modern.dump());
    put("/manifest/indexes/legacy.json", legacy.dump());
}

void InstallMirror::build_versions() {
    const std::string base = server_.base_url();
    const std::string artifact_jar = "artifact jar";
    const std::string classified_jar = "classified jar";
    // Besides an ordinary library, the natives archive holds names that point outside the target
    // folder ("../x.so", "/abs.so"), side files ending .sha1 and .git, and a nested folder, so
    // extraction tests can check how each kind of entry is treated.
    const std::string natives_jar = ZipBuilder()
                                        .directory("META-INF/")
                                        .file("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n")
                                        .file("liblwjgl.so", "lwjgl native")
                                        .file("liblwjgl.so.sha1", "hash")
                                        .file("liblwjgl.so.git", "git")
                                        .file("../x.so", "escape")
                                        .file("/abs.so", "absolute")
                                        .directory("sub/")
                                        .file("sub/libsub.so", "sub native")
                                        .bytes();
    // Only artifact, classified and natives carry download entries with hashes. bare and own are
    // listed by name alone (own with a url base of /own/), but their jars are still served at the
    // matching repository paths.
    const std::string artifact_url = put("/libraries/com/test/artifact/1.0/artifact-1.0.jar", artifact_jar);
    const std::string classified_url =
        put("/libraries/com/test/classified/1.0/classified-1.0-extra.jar", classified_jar);
    put("/libraries/com/test/bare/2.0/bare-2.0.jar", "bare jar");
    put("/own/com/test/own/3.0/own-3.0.jar", "own jar");
    const std::string natives_url =
        put("/libraries/org/lwjgl/lwjgl/lwjgl-platform/2.9.4/lwjgl-platform-2.9.4-natives-linux.jar", natives_jar);
    // Libraries shared by both versions: one with a full download entry, one by name only, one
    // allowed only on osx, one with its own repository url, and one whose coordinates carry a
    // classifier.
    const Json common = Json::array({
        {{"name", "com.test:artifact:1.0"}, {"downloads", {{"artifact", artifact(artifact_url, artifact_jar)}}}},
        {{"name", "com.test:bare:2.0"}},
        {{"name", "com.test:mac-only:1.0"}, {"rules", {{{"action", "allow"}, {"os", {{"name", "osx"}}}}}}},
        {{"name", "com.test:own:3.0"}, {"url", base + "/own/"}},
        {{"name", "com.test:classified:1.0:extra"},
         {"downloads", {{"artifact", artifact(classified_url, classified_jar)}}}},
    });

    const std::string modern_client = "modern client jar";
    const std::string modern_client_url = put("/manifest/client-1.20.1.jar", modern_client);
    // The modern shape: an arguments object with game and jvm lists, and an asset index whose sha1
    // comes from the stored index bytes.
    Json modern = {
        {"id", Ids::modern},
        {"type", "release"},
        {"mainClass", "net.minecraft.client.main.Main"},
        {"arguments", {{"game", {"--username", "${auth_player_name}"}}, {"jvm", {"-cp", "${classpath}"}}}},
        {"assetIndex",
         {{"id", "5"},
          {"url", server_.url("/manifest/indexes/5.json")},
          {"sha1", sha1_hex(files_.at("/manifest/indexes/5.json"))}}},
        {"assets", "5"},
        {"downloads", {{"client", artifact(modern_client_url, modern_client)}}},
        {"libraries", common},
    };

    const std::string legacy_client = "legacy client jar";
    const std::string legacy_client_url = put("/manifest/client-1.12.2.jar", legacy_client);
    const std::string log_config = "<Configuration/>";
    const std::string log_url = put("/manifest/log_configs/client-1.12.xml", log_config);
    // The legacy version adds a natives library whose rules first allow it and then disallow it on
    // linux, while its natives map and classifier download still name the linux variant.
    Json legacy_libraries = common;
    legacy_libraries.push_back(
        {{"name", "org.lwjgl.lwjgl:lwjgl-platform:2.9.4"},
         {"natives", {{"linux", "natives-linux"}}},
         {"downloads", {{"classifiers", {{"natives-linux", artifact(natives_url, natives_jar)}}}}},
         {"rules", {{{"action", "allow"}}, {{"action", "disallow"}, {"os", {{"name", "linux"}}}}}}});
    // The legacy shape uses one minecraftArguments string instead of an arguments object, and adds
    // a logging entry whose file hash matches the served config.
    Json legacy = {
        {"id", Ids::legacy},
        {"type", "release"},
        {"mainClass", "net.minecraft.client.main.Main"},
        {"minecraftArguments", "--username ${auth_player_name} --version ${version_name}"},
        {"assetIndex",
         {{"id", "legacy"},
          {"url", server_.url("/manifest/indexes/legacy.json")},
          {"sha1", sha1_hex(files_.at("/manifest/indexes/legacy.json"))}}},
        {"assets", "legacy"},
        {"logging",
         {{"client",
           {{"argument", "-Dlog4j.configurationFile=${path}"},
            {"file", {{"id", "client-1.12.xml"}, {"url", log_url}, {"sha1", sha1_hex(log_config)}}},
            {"type", "log4j2-xml"}}}}},
        {"downloads", {{"client", artifact(legacy_client_url, legacy_client)}}},
        {"libraries", legacy_libraries},
    };

    // Each description is dumped once, and that same text is both served and hashed, so the
    // manifest's sha1 matches byte for byte.
    const std::string modern_text = modern.dump(2);
    const std::string legacy_text = legacy.dump(2);
    const std::string modern_url = put("/manifest/v1/packages/1.20.1.json", modern_text);
    const std::string legacy_url = put("/manifest/v1/packages/1.12.2.json", legacy_text);
    // Only the two releases are served. The entries for 24w14a, b1.7.3 and a1.0.4 point at paths
    // with no route, which the server answers with 404, and they carry no sha1.
    const Json manifest = {
        {"latest", {{"release", Ids::modern}, {"snapshot", "24w14a"}}},
        {"versions",
         {{{"id", "24w14a"}, {"type", "snapshot"}, {"url", server_.url("/manifest/v1/packages/24w14a.json")}},
          {{"id", Ids::modern}, {"type", "release"}, {"url", modern_url}, {"sha1", sha1_hex(modern_text)}},
          {{"id", Ids::legacy}, {"type", "release"}, {"url", legacy_url}, {"sha1", sha1_hex(legacy_text)}},
          {{"id", "b1.7.3"}, {"type", "old_beta"}, {"url", server_.url("/manifest/v1/packages/b1.7.3.json")}},
          {{"id", "a1.0.4"}, {"type", "old_alpha"}, {"url", server_.url("/manifest/v1/packages/a1.0.4.json")}}}},
    };
    put("/manifest/mc/game/version_manifest_v2.json", manifest.dump());
}

void InstallMirror::build_fabric_and_quilt() {
    const std::string base = server_.base_url();
    // The loader jar sits under the url base that its library entry names; intermediary is listed
    // by name only.
    put("/fabric-maven/net/fabricmc/fabric-loader/0.16.10/fabric-loader-0.16.10.jar", "fabric loader");
    put("/fabric-maven/net/fabricmc/intermediary/1.20.1/intermediary-1.20.1.jar", "intermediary");
    const Json fabric = {
        {"id", "fabric-loader-0.16.10-1.20.1"},
        {"inheritsFrom", Ids::modern},
        {"type", "release"},
        {"mainClass", "net.fabricmc.loader.impl.launch.knot.KnotClient"},
        {"arguments", {{"game", Json::array()}, {"jvm", {"-DFabricMcEmu= net.minecraft.client.main.Main "}}}},
        {"libraries",
         {{{"name", "net.fabricmc:fabric-loader:0.16.10"}, {"url", base + "/fabric-maven/"}},
          {{"name", "net.fabricmc:intermediary:1.20.1"}}}},
    };
    put("/fabric-meta/v2/versions/loader/1.20.1/0.16.10/profile/json", fabric.dump(2));

    put("/quilt/repository/release/org/quiltmc/quilt-loader/0.27.0/quilt-loader-0.27.0.jar", "quilt loader");
    // For each of the two game versions, a loader profile that inherits from it is served, along
    // with a loader list naming 0.26.4 and Ids::quilt.
    for (const std::string_view mc : {Ids::modern, Ids::legacy}) {
        const Json quilt = {
            {"id", "quilt-loader-0.27.0-" + std::string(mc)},
            {"inheritsFrom", mc},
            {"mainClass", "org.quiltmc.loader.impl.launch.knot.KnotClient"},
            {"libraries", {{{"name", "org.quiltmc:quilt-loader:0.27.0"}}}},
        };
        put("/quilt-meta/v3/versions/loader/" + std::string(mc) + "/0.27.0/profile/json", quilt.dump(2));
        put("/quilt-meta/v3/versions/loader/" + std::string(mc),
            meta_loader_list({"0.26.4", std::string(Ids::quilt)}));
    }
    // The game list marks both served versions true.
    put("/quilt-meta/v3/versions/game",
        meta_game_list({{std::string(Ids::modern), true}, {std::string(Ids::legacy), true}}));
}

// Compiles the two Java sources with a javac found by program name. A launch failure or a nonzero
// exit throws, carrying either the captured standard error or the launch error.
void InstallMirror::build_processor_jars(const std::filesystem::path& work) {
    const auto source = work / "processor-src";
    const auto classes = work / "processor-classes";
    write_file(source / "kelo/test/Processor.java", kProcessorSource);
    write_file(source / "kelo/test/Helper.java", kHelperSource);
    platform::Command javac;
    javac.program = "javac";
    javac.arg("-d")
        .arg(classes.string())
        .arg((source / "kelo/test/Processor.java").string())
        .arg((source / "kelo/test/Helper.java").string());
    auto compiled = platform::run_and_capture(javac);
    if (!compiled || compiled->exit_code != 0)
        throw std::runtime_error("javac failed: " + (compiled ? compiled->standard_error : compiled.error()));
    // Processor and Helper go into separate jars, and only the processor's manifest names a
    // Main-Class.
    processor_jar_ = ZipBuilder()
                         .directory("META-INF/")
                         .file("META-INF/MANIFEST.MF", manifest_of({{"Main-Class", "kelo.test.Processor"}}))
                         .file("kelo/test/Processor.class", read_file(classes / "kelo/test/Processor.class"))
                         .bytes();
    helper_jar_ = ZipBuilder()
                      .directory("META-INF/")
                      .file("META-INF/MANIFEST.MF", manifest_of({}))
                      .file("kelo/test/Helper.class", read_file(classes / "kelo/test/Helper.class"))
                      .bytes();
}

namespace {

// The installer profile of a modern installer whose one client processor patches the
// extracted client data into `output`; a server-only processor must never run.
Json modern_install_profile(const std::string& output, const std::string& output_sha1, const Json& libraries) {
    // PATCHED wraps the output coordinate in brackets, PATCHED_SHA wraps the hash in single
    // quotes, and BINPATCH names paths inside the installer. The first processor is limited to the
    // server side and names a jar that no route serves. The second lists kelo.test:absent, which
    // is also not served, on its classpath and declares its output hash.
    return {
        {"spec", 1},
        {"minecraft", MirrorIds::modern},
        {"data",
         {{"BINPATCH", {{"client", "/data/client.lzma"}, {"server", "/data/server.lzma"}}},
          {"PATCHED", {{"client", "[" + output + "]"}, {"server", "[" + output + ":server]"}}},
          {"PATCHED_SHA", {{"client", "'" + output_sha1 + "'"}, {"server", "''"}}}}},
        {"processors",
         {{{"sides", {"server"}}, {"jar", "kelo.test:missing:1.0"}, {"args", {"--output", "{PATCHED}"}}},
          {{"jar", "kelo.test:processor:1.0"},
           {"classpath", {"kelo.test:helper:1.0", "kelo.test:absent:1.0"}},
           {"args", {"--input", "{BINPATCH}", "--output", "{PATCHED}", "--side", "{SIDE}"}},
           {"outputs", {{"{PATCHED}", "{PATCHED_SHA}"}}}}}},
        {"libraries", libraries},
    };
}

}  // namespace

// The processor and helper jars are served under /forge and listed as installer libraries with
// hashes. The expected output hash is patched_client of the same client_data that is stored as
// data/client.lzma, so the hashes agree only if the processor prepends exactly "patched for
// client: ".
void InstallMirror::build_forge() {
    const std::string maven = "/forge";
    const std::string processor_url = put(maven + "/kelo/test/processor/1.0/processor-1.0.jar", processor_jar_);
    const std::string helper_url = put(maven + "/kelo/test/helper/1.0/helper-1.0.jar", helper_jar_);
    const std::string fml = "fml loader";
    const std::string fml_url =
        put(maven + "/net/minecraftforge/fmlloader/1.20.1-47.3.0/fmlloader-1.20.1-47.3.0.jar", fml);
    put(maven + "/net/minecraftforge/eventbus/6.0.5/eventbus-6.0.5.jar", "event bus");
    const std::string client_data = "forge binary patches";
    // The version lists fmlloader with a download entry and eventbus by name only; both jars are
    // served under /forge.
    const Json version = {
        {"id", "1.20.1-forge-47.3.0"},
        {"inheritsFrom", Ids::modern},
        {"mainClass", "cpw.mods.bootstraplauncher.BootstrapLauncher"},
        {"arguments", {{"game", {"--launchTarget", "forgeclient"}}, {"jvm", Json::array()}}},
        {"libraries",
         {{{"name", "net.minecraftforge:fmlloader:1.20.1-47.3.0"},
           {"downloads", {{"artifact", artifact(fml_url, fml)}}}},
          {{"name", "net.minecraftforge:eventbus:6.0.5"}}}},
    };
    const Json libraries = {
        {{"name", "kelo.test:processor:1.0"}, {"downloads", {{"artifact", artifact(processor_url, processor_jar_)}}}},
        {{"name", "kelo.test:helper:1.0"}, {"downloads", {{"artifact", artifact(helper_url, helper_jar_)}}}},
    };
    const Json profile = modern_install_profile("net.minecraftforge:forge:1.20.1-47.3.0:client",
                                                sha1_hex(patched_client(client_data)), libraries);
    // The installer carries the profile, the version description and one patch file per side under
    // data/.
    const std::string installer = jar_builder()
                                      .file("install_profile.json", profile.dump(2))
                                      .file("version.json", version.dump(2))
                                      .directory("data/")
                                      .file("data/client.lzma", client_data)
                                      .file("data/server.lzma", "server patches")
                                      .bytes();
    put(maven + "/net/minecraftforge/forge/1.20.1-47.3.0/forge-1.20.1-47.3.0-installer.jar", installer);
    // The promotion values are passed already quoted as JSON strings. 1.20.1-latest names 47.3.1,
    // while the installer route exists only for 47.3.0.
    put("/forge-files/net/minecraftforge/forge/promotions_slim.json",
        forge_promotions_json({{"1.20.1-latest", "\"47.3.1\""},
                               {"1.20.1-recommended", "\"47.3.0\""},
                               {"1.12.2-recommended", "\"14.23.5.2847\""}}));
}

// The legacy installer has no processors. Its profile holds an install section naming the
// universal jar stored inside the installer, and a versionInfo that inherits from the legacy
// version.
void InstallMirror::build_forge_legacy() {
    const std::string maven = "/forge";
    put(maven + "/net/minecraft/launchwrapper/1.12/launchwrapper-1.12.jar", "launch wrapper");
    // The launchwrapper library is listed by name only; its jar was put under /forge just above.
    const Json profile = {
        {"install",
         {{"profileName", "forge"},
          {"path", "net.minecraftforge:forge:1.12.2-14.23.5.2847"},
          {"filePath", "forge-1.12.2-14.23.5.2847-universal.jar"}}},
        {"versionInfo",
         {{"id", "1.12.2-forge-14.23.5.2847"},
          {"inheritsFrom", Ids::legacy},
          {"mainClass", "net.minecraft.launchwrapper.Launch"},
          {"minecraftArguments",
           "--username ${auth_player_name} --tweakClass net.minecraftforge.fml.common.launcher.FMLTweaker"},
          {"libraries", {{{"name", "net.minecraft:launchwrapper:1.12"}}}}}},
    };
    const std::string installer = jar_builder()
                                      .file("install_profile.json", profile.dump(2))
                                      .file("forge-1.12.2-14.23.5.2847-universal.jar", "forge universal")
                                      .bytes();
    put(maven + "/net/minecraftforge/forge/1.12.2-14.23.5.2847/forge-1.12.2-14.23.5.2847-installer.jar", installer);
}

// Unlike build_forge, the prefix adds /releases, the helper library has no download entry although
// its jar is served at the layout path, and the installer has no data/ folder entry and no server
// patch, even though the profile's BINPATCH still names /data/server.lzma.
void InstallMirror::build_neoforge() {
    const std::string maven = "/neoforge/releases";
    const std::string processor_url = put(maven + "/kelo/test/processor/1.0/processor-1.0.jar", processor_jar_);
    const std::string helper_url = put(maven + "/kelo/test/helper/1.0/helper-1.0.jar", helper_jar_);
    put(maven + "/net/neoforged/fancymodloader/loader/1.0/loader-1.0.jar", "fancy mod loader");
    const std::string client_data = "neoforge binary patches";
    const Json version = {
        {"id", "neoforge-20.1.99"},
        {"inheritsFrom", Ids::modern},
        {"mainClass", "cpw.mods.bootstraplauncher.BootstrapLauncher"},
        {"arguments", {{"game", {"--fml.neoForgeVersion", "20.1.99"}}, {"jvm", Json::array()}}},
        {"libraries", {{{"name", "net.neoforged.fancymodloader:loader:1.0"}}}},
    };
    const Json libraries = {
        {{"name", "kelo.test:processor:1.0"}, {"downloads", {{"artifact", artifact(processor_url, processor_jar_)}}}},
        {{"name", "kelo.test:helper:1.0"}},
    };
    const Json profile = modern_install_profile("net.neoforged:neoforge:20.1.99:client",
                                                sha1_hex(patched_client(client_data)), libraries);
    const std::string installer = jar_builder()
                                      .file("install_profile.json", profile.dump(2))
                                      .file("version.json", version.dump(2))
                                      .file("data/client.lzma", client_data)
                                      .bytes();
    put(maven + "/net/neoforged/neoforge/20.1.99/neoforge-20.1.99-installer.jar", installer);
    // The metadata lists 20.1.98 and 20.1.99 with 20.1.99 as latest and release; only 20.1.99 has
    // an installer route.
    put(maven + "/net/neoforged/neoforge/maven-metadata.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<metadata>\n  <groupId>net.neoforged</groupId>\n"
        "  <artifactId>neoforge</artifactId>\n  <versioning>\n    <latest>20.1.99</latest>\n"
        "    <release>20.1.99</release>\n    <versions>\n      <version>20.1.98</version>\n"
        "      <version>20.1.99</version>\n    </versions>\n  </versioning>\n</metadata>\n");
}

}  // namespace kelo::test
