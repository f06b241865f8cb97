/*
 * Publishes a complete playable version on the install mirror: two library jars, two asset objects
 * with their index, the client jar and the version document. It then adds the version to the
 * manifest the mirror already holds. Each SHA-1 in the document and manifest is computed from the
 * exact text or bytes put on the mirror, so hash checks on the served files pass. The returned
 * FakeGameVersion keeps the paths and bytes a test compares with what was installed.
 */
#include "support/fake_game_version.h"

#include "base/digest.h"
#include "base/json.h"
#include "support/fake_game.h"
#include "support/manifest_fixtures.h"
#include "support/zip_builder.h"

namespace kelo::test {
namespace {

constexpr std::string_view kManifest = "/manifest/mc/game/version_manifest_v2.json";

// Packs one text file into a jar and keeps the path, jar bytes, file name and text together for
// later checks.
FakeGameLibrary library_jar(const std::string& path, const std::string& resource, const std::string& text) {
    return {path, jar_builder().file(resource, text).bytes(), resource, text};
}

}  // namespace

FakeGameVersion serve_fake_game_version(InstallMirror& mirror) {
    const std::string id(FakeGameVersion::id);
    FakeGameVersion version;
    version.libraries = {
        library_jar("/libraries/com/test/game/gamelib/1.0/gamelib-1.0.jar", "kelo/gamelib.txt", "game library"),
        library_jar("/libraries/com/test/game/gamedata/2.0/gamedata-2.0.jar", "kelo/gamedata.txt", "game data"),
    };
    // Only the first library's address is kept, because the document gives only that library a
    // download artifact; the second is listed by name alone.
    const std::string hashed_url = mirror.put(version.libraries[0].path, version.libraries[0].content);
    mirror.put(version.libraries[1].path, version.libraries[1].content);

    // The sizes 9 and 10 are the lengths of the two contents stored just below.
    const Json index = {{"objects",
                         {{"minecraft/lang/fake_game.json", {{"hash", sha1_hex("fake lang")}, {"size", 9}}},
                          {"minecraft/sounds/fake_game.ogg", {{"hash", sha1_hex("fake sound")}, {"size", 10}}}}}};
    for (const char* content : {"fake lang", "fake sound"}) {
        const std::string hash = sha1_hex(content);
        // Objects are stored under /resources/, then the hash's first two characters, then the
        // full hash.
        mirror.put("/resources/" + hash.substr(0, 2) + "/" + hash, content);
    }
    const std::string index_text = index.dump();
    const std::string index_url = mirror.put("/manifest/indexes/fake-game.json", index_text);
    version.client =
        jar_builder({{"Main-Class", "FakeGame"}}).file("FakeGame.class", fake_game_class_bytes()).bytes();
    version.client_path = "/manifest/client-" + id + ".jar";
    const std::string client_url = mirror.put(version.client_path, version.client);

    // These two arguments apply only when their rule's feature is set, so the resolution flags and
    // the demo flag each appear only when enabled.
    const Json resolution = {{"rules", {{{"action", "allow"}, {"features", {{"has_custom_resolution", true}}}}}},
                             {"value", {"--width", "${resolution_width}", "--height", "${resolution_height}"}}};
    const Json demo = {{"rules", {{{"action", "allow"}, {"features", {{"is_demo_user", true}}}}}},
                       {"value", "--demo"}};
    const Json document = {
        {"id", id},
        {"type", "release"},
        {"mainClass", "FakeGame"},
        {"javaVersion", {{"component", "java-runtime-gamma"}, {"majorVersion", 17}}},
        {"arguments",
         {{"game",
           {"--username", "${auth_player_name}", "--uuid", "${auth_uuid}", "--accessToken", "${auth_access_token}",
            "--userType", "${user_type}", "--version", "${version_name}", "--gameDir", "${game_directory}",
            "--assetIndex", "${assets_index_name}", resolution, demo}},
          {"jvm",
           {"-Djava.library.path=${natives_directory}", "-Dkelo.launcher=${launcher_name}", "-cp", "${classpath}"}}}},
        {"assetIndex", {{"id", "fake-game"}, {"url", index_url}, {"sha1", sha1_hex(index_text)}}},
        {"assets", "fake-game"},
        {"downloads", {{"client", artifact(client_url, version.client)}}},
        {"libraries",
         {{{"name", "com.test.game:gamelib:1.0"},
           {"downloads", {{"artifact", artifact(hashed_url, version.libraries[0].content)}}}},
          {{"name", "com.test.game:gamedata:2.0"}}}},
    };
    // The document's SHA-1 is taken from this exact indented text, which is the text the mirror
    // serves.
    const std::string document_text = document.dump(2);
    const std::string document_url = mirror.put("/manifest/v1/packages/" + id + ".json", document_text);

    // Reads the manifest already on the mirror and appends this version after the versions it
    // lists.
    Json manifest = Json::parse(mirror.file(std::string(kManifest)));
    manifest["versions"].push_back(
        {{"id", id}, {"type", "release"}, {"url", document_url}, {"sha1", sha1_hex(document_text)}});
    mirror.put(std::string(kManifest), manifest.dump());
    return version;
}

}  // namespace kelo::test
