/*
 * Runs whole installs through InstallWorld against the fixture mirror and checks the resulting
 * data folder. It covers vanilla, legacy, Fabric, Quilt, Forge and NeoForge versions, repeat
 * installs that fetch nothing, progress stages, size limits, faulty answers and documents that
 * name paths outside their folders. Each test uses a fresh InstallWorld, usually resolves a
 * Launcher with world.launcher, runs world.install, then reads files under world.root, inspects
 * the Launcher's fields or counts mirror requests. Some tests rewrite mirror files with mirror.put
 * and re-hash the documents that name them, so the change gets past the hash checks.
 */
#include <gtest/gtest.h>

#include "base/digest.h"
#include "base/json.h"
#include "install/document_file.h"
#include "install_world.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"

namespace kelo::install {
namespace {

using test::read_file;
namespace fs = std::filesystem;

// Lists regular files only, as sorted relative paths. The error_code overloads turn a missing
// folder into an empty list instead of an exception.
std::vector<std::string> world_files_below(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file()) names.push_back(fs::relative(it->path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every object is stored under its own hash, and nothing temporary is left.
void expect_sound_data_folder(const fs::path& root) {
    // Names ending in .tmp or .part mark a leftover temporary file. Each file under assets/objects
    // must be named by the SHA-1 of its content.
    for (const auto& name : world_files_below(root)) {
        EXPECT_FALSE(name.ends_with(".tmp") || name.ends_with(".part")) << name;
        if (name.starts_with("assets/objects/")) {
            EXPECT_EQ(sha1_hex(read_file(root / name)), fs::path(name).filename().string()) << name;
        }
    }
}

// The first install fills the data folder. The second, with the same request count afterwards,
// must find everything in place and fetch nothing.
TEST(InstallWorld, InstallsAModernVanillaVersionAndThenFindsEverythingInPlace) {
    InstallWorld world;
    ASSERT_TRUE(world.install("1.20.1")) << "first";
    const fs::path& root = world.root;
    EXPECT_EQ(read_file(root / "versions/1.20.1/1.20.1.jar"), "modern client jar");
    // The stored version document matches the mirror's after parsing, and is written compactly on
    // a single line.
    EXPECT_EQ(parse_document(read_file(root / "versions/1.20.1/1.20.1.json")).value(),
              Json::parse(world.mirror.file("/manifest/v1/packages/1.20.1.json")));
    EXPECT_EQ(read_file(root / "versions/1.20.1/1.20.1.json").find('\n'), std::string::npos);
    EXPECT_EQ(read_file(root / "libraries/com/test/artifact/1.0/artifact-1.0.jar"), "artifact jar");
    EXPECT_EQ(read_file(root / "libraries/com/test/bare/2.0/bare-2.0.jar"), "bare jar");
    EXPECT_EQ(read_file(root / "libraries/com/test/own/3.0/own-3.0.jar"), "own jar");
    EXPECT_EQ(read_file(root / "libraries/com/test/classified/1.0/classified-1.0-extra.jar"), "classified jar");
    EXPECT_FALSE(path_exists(root / "libraries/com/test/mac-only"));
    // The index marker holds "1" after the index's objects are installed; this fixture index has
    // three objects.
    EXPECT_EQ(read_file(root / "assets/indexes/5.installed"), "1");
    EXPECT_EQ(world_files_below(root / "assets/objects").size(), 3u);
    // A modern version gets neither a resources copy nor a natives record.
    EXPECT_FALSE(path_exists(root / "resources"));
    EXPECT_FALSE(path_exists(root / "versions/1.20.1-natives/natives.json"));
    expect_sound_data_folder(root);

    const std::size_t requests = world.mirror.server().request_count();
    ASSERT_TRUE(world.install("1.20.1")) << "second";
    EXPECT_EQ(world.mirror.server().request_count(), requests);
}

// A legacy version also downloads a log configuration, whose path becomes the Launcher's only JVM
// argument. It copies assets into resources/ by name and extracts native files into
// versions/1.12.2-natives.
TEST(InstallWorld, InstallsALegacyVersionWithNativesLoggingAndResourceCopies) {
    InstallWorld world;
    auto l = world.launcher("1.12.2");
    ASSERT_TRUE(l);
    auto installed = world.install(*l);
    ASSERT_THAT(installed, IsOk());
    const fs::path& root = world.root;
    const fs::path log_file = root / "assets/log_configs/client-1.12.xml";
    EXPECT_EQ(read_file(log_file), "<Configuration/>");
    EXPECT_EQ(l->jvm_args, (std::vector<std::string>{"-Dlog4j.configurationFile=" + log_file.string()}));
    EXPECT_EQ(read_file(root / "resources/sounds/ambient/cave/cave1.ogg"), "old cave");
    EXPECT_EQ(read_file(root / "resources/lang/en_US.lang"), "en=US");

    const fs::path natives = root / "versions/1.12.2-natives";
    EXPECT_EQ(world_files_below(natives), (std::vector<std::string>{"liblwjgl.so", "natives.json", "sub/libsub.so"}));
    EXPECT_FALSE(path_exists(root / "versions/x.so"));
    // The natives record maps each library name to the hash and path of every file extracted from
    // it, and is stored as a compact dump.
    const Json expected_record = {
        {"org.lwjgl.lwjgl:lwjgl-platform:2.9.4",
         {{{"hash", sha1_hex("lwjgl native")}, {"path", (natives / "liblwjgl.so").string()}},
          {{"hash", sha1_hex("sub native")}, {"path", (natives / "sub/libsub.so").string()}}}}};
    EXPECT_EQ(read_file(natives / "natives.json"), nlohmann::json(expected_record).dump());
    // The last stage the Launcher holds is the extraction of the single native library, 1 of 1.
    EXPECT_EQ(l->stage_progress, (StageProgress{"extracting_natives", "org.lwjgl.lwjgl:lwjgl-platform:2.9.4", 1, 1}));
    expect_sound_data_folder(root);

    // Removing a resources copy together with the legacy.installed marker makes the next install
    // write the copy again.
    fs::remove(root / "resources/lang/en_US.lang");
    fs::remove(root / "assets/indexes/legacy.installed");
    ASSERT_TRUE(world.install("1.12.2"));
    EXPECT_EQ(read_file(root / "resources/lang/en_US.lang"), "en=US");
}

// The Fabric folder and file are named game version first, while the profile's id puts the loader
// version first.
TEST(InstallWorld, InstallsFabricAndQuiltProfiles) {
    InstallWorld world;
    auto fabric = world.launcher("1.20.1", "fabric", "0.16.10");
    ASSERT_TRUE(fabric);
    auto installed = world.install(*fabric);
    ASSERT_THAT(installed, IsOk());
    const fs::path profile = world.root / "versions/fabric-loader-1.20.1-0.16.10/fabric-loader-1.20.1-0.16.10.json";
    EXPECT_EQ(read_file(profile),
              Json::parse(world.mirror.file("/fabric-meta/v2/versions/loader/1.20.1/0.16.10/profile/json")).dump());
    EXPECT_EQ(fabric->loader_profile["id"], "fabric-loader-0.16.10-1.20.1");
    EXPECT_EQ(read_file(world.root / "libraries/net/fabricmc/fabric-loader/0.16.10/fabric-loader-0.16.10.jar"),
              "fabric loader");
    EXPECT_EQ(read_file(world.root / "libraries/net/fabricmc/intermediary/1.20.1/intermediary-1.20.1.jar"),
              "intermediary");

    // Quilt's folder name has no game version, so every game version shares one profile file.
    ASSERT_TRUE(world.install("1.20.1", "quilt", "0.27.0"));
    const fs::path quilt = world.root / "versions/quilt-loader-0.27.0/quilt-loader-0.27.0.json";
    EXPECT_EQ(parse_document(read_file(quilt)).value()["inheritsFrom"], "1.20.1");
    EXPECT_EQ(read_file(world.root / "libraries/org/quiltmc/quilt-loader/0.27.0/quilt-loader-0.27.0.jar"),
              "quilt loader");

    // One Quilt folder serves every game version: another game version fetches its own profile.
    auto legacy = world.launcher("1.12.2", "quilt", "0.27.0");
    ASSERT_TRUE(legacy);
    ASSERT_TRUE(world.install(*legacy));
    EXPECT_EQ(legacy->loader_profile["inheritsFrom"], "1.12.2");
    // Installing for 1.12.2 overwrites the shared file, which now inherits from 1.12.2.
    EXPECT_EQ(parse_document(read_file(quilt)).value()["inheritsFrom"], "1.12.2");
}

// The recorder subscribes before the install, so every stage message is caught; stopping it before
// the assertions joins its thread. The installer jar is removed afterwards, while
// install_profile.json, the extracted client.lzma and the processor's patched client jar remain.
TEST(InstallWorld, RunsTheModernForgeProcessorAndChecksItsOutput) {
    InstallWorld world;
    auto l = world.launcher("1.20.1", "forge", "47.3.0");
    ASSERT_TRUE(l);
    ProgressRecorder recorder(*l);
    auto installed = world.install(*l);
    const auto messages = recorder.stop();
    ASSERT_THAT(installed, IsOk());
    const fs::path& root = world.root;
    const fs::path folder = root / "versions/forge-1.20.1-47.3.0";
    EXPECT_FALSE(path_exists(folder / "forge-1.20.1-47.3.0-installer.jar"));
    EXPECT_TRUE(path_exists(folder / "forge-1.20.1-47.3.0.json"));
    EXPECT_TRUE(path_exists(folder / "install_profile.json"));
    EXPECT_EQ(read_file(root / "data/client.lzma"), "forge binary patches");
    EXPECT_EQ(read_file(root / "libraries/net/minecraftforge/forge/1.20.1-47.3.0/forge-1.20.1-47.3.0-client.jar"),
              test::InstallMirror::patched_client("forge binary patches"));
    EXPECT_EQ(read_file(root / "libraries/net/minecraftforge/eventbus/6.0.5/eventbus-6.0.5.jar"), "event bus");
    EXPECT_FALSE(path_exists(root / "libraries/kelo/test/missing"));

    // Processing posts a start message with no detail, then one naming the processor's class, both
    // against a total of 2.
    std::vector<StageProgress> processing;
    for (const auto& m : messages)
        if (m.stage == "post_processing") processing.push_back(m);
    EXPECT_EQ(processing, (std::vector<StageProgress>{{"post_processing", "", 2, 0},
                                                      {"post_processing", "kelo.test.Processor", 2, 1}}));

    // Installed: a second launch runs no processor.
    auto again = world.launcher("1.20.1", "forge", "47.3.0");
    ASSERT_TRUE(again);
    ProgressRecorder second(*again);
    ASSERT_TRUE(world.install(*again));
    // The second launch finds the processor's output and posts no post_processing stage.
    for (const auto& m : second.stop()) EXPECT_NE(m.stage, "post_processing");
}

// Removing the processor's output makes the next install run the processors again, and it then
// rejects the helper library whose content no longer matches its hash.
TEST(InstallWorld, RefusesAProcessorJarThatDoesNotMatchItsHash) {
    InstallWorld world;
    ASSERT_TRUE(world.install("1.20.1", "forge", "47.3.0"));
    fs::remove(world.root / "libraries/net/minecraftforge/forge/1.20.1-47.3.0/forge-1.20.1-47.3.0-client.jar");
    const fs::path helper = world.root / "libraries/kelo/test/helper/1.0/helper-1.0.jar";
    test::write_file(helper, "tampered");
    auto l = world.launcher("1.20.1", "forge", "47.3.0");
    ASSERT_TRUE(l);
    auto installed = world.install(*l);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), "Processor library does not match its hash: " + helper.string());
}

// A legacy Forge version is flagged at resolve time. Its universal jar becomes the version jar and
// launchwrapper the main class, with no processor data extracted.
TEST(InstallWorld, InstallsLegacyForgeFromItsUniversalJar) {
    InstallWorld world;
    auto l = world.launcher("1.12.2", "forge", "14.23.5.2847");
    ASSERT_TRUE(l);
    ASSERT_TRUE(l->forge_legacy);
    auto installed = world.install(*l);
    ASSERT_THAT(installed, IsOk());
    const fs::path folder = world.root / "versions/forge-1.12.2-14.23.5.2847";
    EXPECT_EQ(read_file(folder / "forge-1.12.2-14.23.5.2847.jar"), "forge universal");
    EXPECT_FALSE(path_exists(folder / "forge-1.12.2-14.23.5.2847-installer.jar"));
    EXPECT_EQ(l->loader_profile["mainClass"], "net.minecraft.launchwrapper.Launch");
    EXPECT_EQ(read_file(world.root / "libraries/net/minecraft/launchwrapper/1.12/launchwrapper-1.12.jar"),
              "launch wrapper");
    EXPECT_FALSE(path_exists(world.root / "data/client.lzma"));
}

// NeoForge installed after Forge replaces data/client.lzma with its own patches and patches its
// own client jar.
TEST(InstallWorld, InstallsNeoForgeWithItsOwnClientData) {
    InstallWorld world;
    ASSERT_TRUE(world.install("1.20.1", "forge", "47.3.0"));
    auto installed = world.install("1.20.1", "neoforge", "20.1.99");
    ASSERT_THAT(installed, IsOk());
    EXPECT_EQ(read_file(world.root / "data/client.lzma"), "neoforge binary patches");
    EXPECT_EQ(read_file(world.root / "libraries/net/neoforged/neoforge/20.1.99/neoforge-20.1.99-client.jar"),
              test::InstallMirror::patched_client("neoforge binary patches"));
    EXPECT_EQ(read_file(world.root / "libraries/net/neoforged/fancymodloader/loader/1.0/loader-1.0.jar"),
              "fancy mod loader");
    EXPECT_FALSE(path_exists(world.root / "versions/neoforge-20.1.99/neoforge-20.1.99-installer.jar"));
    expect_sound_data_folder(world.root);
}

// An installer that cannot be downloaded fails the install, removes versions/1.20.1 and leaves the
// version document null.
TEST(InstallWorld, AMissingInstallerRemovesTheVersionFolder) {
    InstallWorld world;
    auto l = world.launcher("1.20.1", "forge", "0.0.1");
    ASSERT_TRUE(l);
    auto installed = world.install(*l);
    ASSERT_THAT(installed, FailsWith("Failed to download installer jar"));
    EXPECT_FALSE(path_exists(world.root / "versions/1.20.1"));
    EXPECT_TRUE(l->version_document.is_null());
}

// An unknown version fails before anything is written under its folder.
TEST(InstallWorld, FailsForAVersionTheManifestDoesNotList) {
    InstallWorld world;
    auto installed = world.install("9.9.9");
    ASSERT_THAT(installed, FailsWith("Version 9.9.9 is not in the version manifest"));
    EXPECT_TRUE(world_files_below(world.root / "versions/9.9.9").empty());
}

// Every document the install fetches is held to its limit, without a length or declared; the
// installer jar goes to a file, held to its own.
TEST(InstallWorld, AnAnswerPastItsLimitFailsNamingWhatWasTooLarge) {
    // endless is how many bytes the server generates when it sends no length.
    struct LimitCase {
        const char* path;
        const char* loader;
        std::uint64_t endless;
        const char* text;
    };
    // The documents are held to 32 MiB and fed 64 MiB; the installer jar is held to 256 MiB and
    // fed 300 MiB.
    const LimitCase cases[] = {
        {"/manifest/mc/game/version_manifest_v2.json", "vanilla", std::uint64_t{64} << 20,
         "The version manifest is larger than 32 MiB"},
        {"/manifest/v1/packages/1.20.1.json", "vanilla", std::uint64_t{64} << 20,
         "The version document is larger than 32 MiB"},
        {"/fabric-meta/v2/versions/loader/1.20.1/0.16.10/profile/json", "fabric", std::uint64_t{64} << 20,
         "The loader profile is larger than 32 MiB"},
        {"/forge/net/minecraftforge/forge/1.20.1-47.3.0/forge-1.20.1-47.3.0-installer.jar", "forge",
         std::uint64_t{300} << 20, "The loader installer is larger than 256 MiB"},
    };
    for (const auto& c : cases) {
        // Each limit is tested twice: a chunked answer with no length, and a declared length of 64
        // << 30 bytes (64 GiB). Either way the install must fail naming the item and leave no
        // temporary file.
        for (const bool chunked : {true, false}) {
            SCOPED_TRACE(std::string(c.path) + (chunked ? ", no length" : ", a huge declared length"));
            InstallWorld world;
            test::Reply endless = test::Reply::text("");
            endless.generated_bytes = chunked ? c.endless : std::uint64_t{64} << 30;
            endless.chunked = chunked;
            world.mirror.server().route(c.path, endless);
            const std::string_view loader = c.loader;
            // Each loader gets a version the fixture mirror serves.
            auto l = world.launcher("1.20.1", loader,
                                    loader == "fabric"  ? "0.16.10"
                                    : loader == "forge" ? "47.3.0"
                                                        : "");
            ASSERT_TRUE(l);
            EXPECT_THAT(world.install(*l), FailsWith(c.text));
            EXPECT_TRUE(test::temporary_files_below(world.root).empty());
        }
    }
}

// Consecutive messages of one stage are collapsed, so stages lists each stage once, in the order
// it was first posted.
TEST(InstallWorld, PostsTheStagesInOrder) {
    InstallWorld world;
    auto l = world.launcher("1.20.1");
    ASSERT_TRUE(l);
    ProgressRecorder recorder(*l);
    ASSERT_TRUE(world.install(*l));
    const auto messages = recorder.stop();
    std::vector<std::string> stages;
    for (const auto& m : messages)
        if (stages.empty() || stages.back() != m.stage) stages.push_back(m.stage);
    EXPECT_EQ(stages, (std::vector<std::string>{"checking_assets", "downloading_assets", "checking_libraries",
                                                "downloading_libraries", "checking_natives"}));
    std::vector<StageProgress> assets, libraries;
    for (const auto& m : messages) {
        if (m.stage == "downloading_assets") assets.push_back(m);
        if (m.stage == "downloading_libraries") libraries.push_back(m);
    }
    // The asset stage posts five messages: the first at 0 of 39, then strictly rising counts of
    // the same total, each naming an object, ending at 39.
    ASSERT_EQ(assets.size(), 5u);
    EXPECT_EQ(assets[0], (StageProgress{"downloading_assets", "", 39, 0}));
    for (std::size_t i = 1; i < assets.size(); ++i) {
        EXPECT_GT(assets[i].current, assets[i - 1].current);
        EXPECT_EQ(assets[i].total, 39u);
        EXPECT_TRUE(assets[i].detail.starts_with("minecraft/") || assets[i].detail.starts_with("icons/"));
    }
    EXPECT_EQ(assets.back().current, 39u);
    ASSERT_EQ(libraries.size(), 5u);
    // Library messages count up from 0 with no gaps.
    for (std::size_t i = 0; i < libraries.size(); ++i) EXPECT_EQ(libraries[i].current, i) << i;
    EXPECT_EQ(messages.back(), (StageProgress{"checking_natives", "", 0, 0}));
    EXPECT_EQ(l->stage_progress, (StageProgress{"checking_natives", "", 0, 0}));
}

}  // namespace
}  // namespace kelo::install

namespace kelo::install {
namespace {

// The expected error text must contain error_names.
struct FaultCase {
    const char* name;
    std::string path;
    test::Reply reply;
    std::string error_names;  // a part of the failure text
};

// For each fault, the install must fail naming the file and leave no target behind. Then the
// original file is restored and a fresh install must succeed with the right content.
TEST(InstallWorld, AFaultyServerFailsNamingTheFileAndTheNextInstallSucceeds) {
    const std::string bare = "/libraries/com/test/bare/2.0/bare-2.0.jar";
    const std::string hashed = "/libraries/com/test/artifact/1.0/artifact-1.0.jar";
    // The dropped answer closes after 3 bytes. The stalled answer stops after 2 bytes and is
    // aborted by test_client_settings' low-speed limit.
    test::Reply dropped{200, "bare jar"};
    dropped.drop_after_bytes = 3;
    test::Reply stalled{200, "bare jar"};
    stalled.stall_after_bytes = 2;
    stalled.stall_in_body = test::stall_until_released();
    const FaultCase cases[] = {
        {"server error", bare, test::Reply::text("oops", 500), "HTTP status 500 for"},
        {"wrong body", hashed, test::Reply{200, "not the artifact"}, "Failed to download file (hash mismatch): "},
        {"dropped connection", bare, dropped, "bare-2.0.jar"},
        {"stalled body", bare, stalled, "bare-2.0.jar"},
    };
    for (const auto& c : cases) {
        InstallWorld world;
        const std::string original = world.mirror.file(c.path);
        world.mirror.server().route(c.path, c.reply);
        auto failed = world.install("1.20.1");
        // Releasing the stall after the install lets the server's handler end before the world is
        // torn down.
        world.mirror.server().release_stalls();
        ASSERT_FALSE(failed) << c.name;
        EXPECT_NE(failed.error().find(c.error_names), std::string::npos) << c.name << ": " << failed.error();
        // Strips the "/libraries" prefix of the mirror path, e.g.
        // "/libraries/com/test/bare/2.0/bare-2.0.jar" becomes
        // root/libraries/com/test/bare/2.0/bare-2.0.jar.
        const fs::path target = world.root / ("libraries" + c.path.substr(std::string("/libraries").size()));
        EXPECT_NE(failed.error().find(target.filename().string()), std::string::npos)
            << c.name << ": " << failed.error();
        EXPECT_FALSE(path_exists(target)) << c.name;

        world.mirror.put(c.path, original);
        auto retried = world.install("1.20.1");
        ASSERT_TRUE(retried) << c.name << ": " << retried.error();
        EXPECT_EQ(read_file(target), original) << c.name;
        expect_sound_data_folder(world.root);
    }
}

TEST(InstallWorld, RefusesDocumentsThatWouldPlaceFilesOutsideTheirFolders) {
    struct UnsafeCase {
        const char* name;
        std::string path;
        std::function<void(Json&)> change;
        std::string error;
    };
    const std::string document = "/manifest/v1/packages/1.20.1.json";
    // A case with an empty error is checked only for the "Unsafe asset object: " prefix.
    const UnsafeCase cases[] = {
        {"library", document,
         [](Json& d) {
             // A library name containing ../ segments.
             d["libraries"].push_back({{"name", "evil:../../../x:1"}});
         },
         "Unsafe library name: evil:../../../x:1"},
        {"index id", document, [](Json& d) { d["assets"] = ".."; }, "Unsafe asset index id: .."},
        {"object name", "/manifest/indexes/5.json",
         [](Json& d) {
             // An object name with ../ segments; its hash is a well-formed 40 characters, so only
             // the name is unsafe.
             d["objects"]["../../escape"] = {{"hash", std::string(40, 'a')}, {"size", 1}};
         },
         ""},
        {"object hash", "/manifest/indexes/5.json",
         [](Json& d) {
             // An object whose hash is a path with ../ segments.
             d["objects"]["x"] = {{"hash", "../../../../etc"}, {"size", 1}};
         },
         "Unsafe asset object: x"},
    };
    for (const auto& c : cases) {
        InstallWorld world;
        Json changed = Json::parse(world.mirror.file(c.path));
        c.change(changed);
        world.mirror.put(c.path, changed.dump());
        if (c.path != document) {  // the version document names the index by its hash
            Json version = Json::parse(world.mirror.file(document));
            // The changed index is named by its new SHA-1, the version is switched to the index id
            // legacy, and the manifest's second entry then gets the new document's SHA-1, so every
            // hash check passes.
            version["assetIndex"]["sha1"] = sha1_hex(changed.dump());
            version["assets"] = "legacy";
            version["assetIndex"]["id"] = "legacy";
            world.mirror.put(document, version.dump());
            Json manifest = Json::parse(world.mirror.file("/manifest/mc/game/version_manifest_v2.json"));
            manifest["versions"][1]["sha1"] = sha1_hex(version.dump());
            world.mirror.put("/manifest/mc/game/version_manifest_v2.json", manifest.dump());
        } else {
            Json manifest = Json::parse(world.mirror.file("/manifest/mc/game/version_manifest_v2.json"));
            // A changed version document only needs its new SHA-1 in the manifest's second entry.
            manifest["versions"][1]["sha1"] = sha1_hex(changed.dump());
            world.mirror.put("/manifest/mc/game/version_manifest_v2.json", manifest.dump());
        }
        auto installed = world.install("1.20.1");
        ASSERT_FALSE(installed) << c.name;
        if (!c.error.empty()) EXPECT_EQ(installed.error(), c.error) << c.name;
        else EXPECT_TRUE(installed.error().starts_with("Unsafe asset object: ")) << installed.error();
        // No file may appear at work/escape, outside the data folder.
        EXPECT_FALSE(path_exists(world.work / "escape")) << c.name;
    }
}

}  // namespace
}  // namespace kelo::install
