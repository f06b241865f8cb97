/*
 * Checks build_launch_command by comparing the whole argument list it returns for version
 * documents, optional loader profiles and feature maps. Each test makes a fresh temporary data
 * folder and writes only the library jars it needs. It then builds a launcher with make_launcher
 * and sets features, JVM arguments, game folder or loader data on it before the single build call.
 * Expected lists are bar-separated texts holding {root}, {cp} and {uuid} tokens. These are filled
 * in only after the folder and launcher exist, so the same case tables work in any folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "launch/command_line.h"
#include "launcher_fixture.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"

namespace kelo::launch {
namespace {

using test_support::make_launcher;

// "{root}" in an expected argument stands for the data folder, "{cp}" for the class path.
std::vector<std::string> expand(const std::vector<std::string>& arg_list, const std::string& root,
                                const std::string& cp) {
    std::vector<std::string> out;
    for (std::string arg : arg_list) {
        for (auto [token, value] : {std::pair<std::string, std::string>{"{root}", root}, {"{cp}", cp}}) {
            // Every token is replaced in each argument, {root} before {cp}. The search resumes
            // after the inserted value, so text inside a value is never scanned again and the loop
            // cannot run forever. With root /tmp/x, "{root}/assets" becomes "/tmp/x/assets".
            for (auto at = arg.find(token); at != std::string::npos; at = arg.find(token, at + value.size()))
                arg.replace(at, token.size(), value);
        }
        out.push_back(std::move(arg));
    }
    return out;
}

// Feature values are texts, not booleans or numbers. This map turns on a custom 854 by 480 window
// and leaves full screen off, and most cases start from it.
const std::map<std::string, std::string> kWindow = {{"has_custom_resolution", "true"},
                                                    {"resolution_width", "854"},
                                                    {"resolution_height", "480"},
                                                    {"fullscreen", "false"}};

// One row of the first test: mc_version picks the versions folder and jar that the class path ends
// with, jvm_args are set on the launcher, and expected holds the bar-separated lists still
// carrying their tokens.
struct CommandCase {
    std::string name;
    std::string mc_version;
    std::string document;
    std::string loader;  // empty: none
    std::map<std::string, std::string> features;
    std::vector<std::string> jvm_args;
    std::vector<std::string> expected;
};

// Four JVM flags, written as one bar-separated text. Every expected list in the first test carries
// them in this order right after the class path or natives entries.
const std::string kDefaults4 =
    "-XX:-UseAdaptiveSizePolicy|-XX:-OmitStackTraceInFastThrow|-Dfml.ignoreInvalidMinecraftCertificates=true|"
    "-Dfml.ignorePatchDiscrepancies=true";

// Splits at every bar and keeps empty pieces: "a||b" gives three pieces and "" gives one empty
// piece. On the last pass find returns npos, so the substr length runs past the end and is cut at
// the end of the text.
std::vector<std::string> split_bars(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto bar = text.find('|', start);
        out.push_back(text.substr(start, bar - start));
        if (bar == std::string::npos) return out;
        start = bar + 1;
    }
}

// Flattens several bar-separated texts into one list, so a case can mix shared pieces such as
// kDefaults4 with its own.
std::vector<std::string> arg_list(std::initializer_list<std::string> parts) {
    std::vector<std::string> out;
    for (const auto& part : parts)
        for (auto& piece : split_bars(part)) out.push_back(std::move(piece));
    return out;
}

TEST(BuildLaunchCommand, AssemblesEveryKindOfDocument) {
    // The JVM entries exercise rule filtering. The expected lists keep -Xss1M but drop
    // -XstartOnFirstThread, -Dnever with its empty rule list, and -Dnot-here, which a later
    // disallow rule for linux turns off. org.lib:missing:1 has no jar on disk and is left out of
    // every class path.
    const std::string modern = R"({
        "id": "1.20.1", "type": "release", "mainClass": "net.minecraft.client.main.Main", "assets": "5",
        "libraries": [{"name": "org.lib:a:1"}, {"name": "org.lib:missing:1"}],
        "arguments": {
            "jvm": [
                {"rules": [{"action": "allow", "os": {"name": "osx"}}], "value": ["-XstartOnFirstThread"]},
                {"rules": [{"action": "allow", "os": {"arch": "x86"}}], "value": "-Xss1M"},
                {"rules": [], "value": "-Dnever"},
                {"rules": [{"action": "allow"}, {"action": "disallow", "os": {"name": "linux"}}], "value": "-Dnot-here"},
                "-Djava.library.path=${natives_directory}", "-cp", "${classpath}"
            ],
            "game": [
                "--username", "${auth_player_name}", "--version", "${version_name}", "--gameDir", "${game_directory}",
                "--assetsDir", "${assets_root}", "--assetIndex", "${assets_index_name}", "--uuid", "${auth_uuid}",
                "--accessToken", "${auth_access_token}", "--userType", "${user_type}", "--versionType", "${version_type}",
                {"rules": [{"action": "allow", "features": {"is_demo_user": true}}], "value": "--demo"},
                {"rules": [{"action": "allow", "features": {"has_custom_resolution": true}}],
                 "value": ["--width", "${resolution_width}", "--height", "${resolution_height}"]},
                {"rules": [{"action": "allow", "features": {"has_quick_plays_support": true}}],
                 "value": ["--quickPlayPath", "${quickPlayPath}"]}
            ]
        }})";
    // Has no "arguments" member, so the game arguments come from splitting minecraftArguments at
    // spaces. The expected lists put the class path ahead of the defaults and the natives folder
    // after them, under versions/1.12.2-natives; ${user_properties} becomes "{}".
    const std::string legacy = R"({
        "id": "1.12.2", "type": "release", "mainClass": "net.minecraft.launchwrapper.Launch", "assets": "legacy",
        "minimumLauncherVersion": 18,
        "libraries": ["org.lib:a:1"],
        "minecraftArguments": "--username ${auth_player_name} --version ${version_name} --assetsDir ${game_assets} --userProperties ${user_properties}"
        })";
    // A loader profile with its own main class, one extra library and game arguments, but no JVM
    // list. Its game arguments follow the document's, and its org.lib:a:1 repeats a library the
    // document already lists.
    const std::string loader_without_jvm = R"({
        "mainClass": "net.fabricmc.loader.impl.launch.knot.KnotClient",
        "libraries": [{"name": "net.loader:l:2"}, {"name": "org.lib:a:1"}],
        "arguments": {"game": ["--loaderFlag"]}})";
    // Its minecraftArguments take the place of the document's, so --version and --assetsDir are
    // absent from that case's expected list.
    const std::string forge_legacy_loader = R"({
        "mainClass": "net.minecraft.launchwrapper.Launch",
        "minecraftArguments": "--username ${auth_player_name} --tweakClass net.minecraftforge.fml.common.launcher.FMLTweaker"})";

    // {uuid} appears twice because the expected access token is the same text as the player's
    // uuid; ${user_type} resolves to mojang.
    const std::string modern_game =
        "--username|Steve|--version|1.20.1|--gameDir|{root}|--assetsDir|{root}/assets|--assetIndex|5|--uuid|{uuid}|"
        "--accessToken|{uuid}|--userType|mojang|--versionType|release";

    // The legacy document has no resolution rules, yet its expected list ends with --width 500
    // --height 500 --fullscreen. So these three values are read from the feature map itself.
    std::map<std::string, std::string> square = kWindow;
    square["resolution_width"] = "500";
    square["resolution_height"] = "500";
    square["fullscreen"] = "true";
    // has_quick_plays_support enables the --quickPlayPath rule. The trailing
    // --quickPlaySingleplayer "My World" has no document entry, so it is driven by the last two
    // features.
    std::map<std::string, std::string> quick = kWindow;
    quick["has_quick_plays_support"] = "true";
    quick["quickPlayPath"] = "qp.json";
    quick["is_quick_play_singleplayer"] = "true";
    quick["quickPlaySingleplayer"] = "My World";

    // -Xmx2048M is the only launcher-set JVM argument and comes first. The loader case expects -cp
    // and the class path twice. The forge case has an empty feature map, so no window size is
    // added.
    const CommandCase cases[] = {
        {"modern, no loader",
         "1.20.1",
         modern,
         "",
         kWindow,
         {"-Xmx2048M"},
         arg_list({"-Xmx2048M|-Xss1M|-Djava.library.path={root}|-cp|{cp}", kDefaults4,
                   "net.minecraft.client.main.Main", modern_game, "--width|854|--height|480"})},
        {"modern with quick play",
         "1.20.1",
         modern,
         "",
         quick,
         {},
         arg_list({"-Xss1M|-Djava.library.path={root}|-cp|{cp}", kDefaults4, "net.minecraft.client.main.Main",
                   modern_game,
                   "--width|854|--height|480|--quickPlayPath|qp.json|--quickPlaySingleplayer|My World"})},
        {"legacy, square window, full screen",
         "1.12.2",
         legacy,
         "",
         square,
         {},
         arg_list({"-cp|{cp}", kDefaults4, "-Djava.library.path={root}/versions/1.12.2-natives",
                   "net.minecraft.launchwrapper.Launch",
                   "--username|Steve|--version|1.12.2|--assetsDir|{root}/resources|--userProperties|{}",
                   "--width|500|--height|500|--fullscreen"})},
        {"loader with arguments but no jvm",
         "1.20.1",
         modern,
         loader_without_jvm,
         kWindow,
         {},
         arg_list({"-Xss1M|-Djava.library.path={root}|-cp|{cp}|-cp|{cp}", kDefaults4,
                   "net.fabricmc.loader.impl.launch.knot.KnotClient", modern_game,
                   "--width|854|--height|480|--loaderFlag"})},
        {"legacy forge loader arguments",
         "1.12.2",
         legacy,
         forge_legacy_loader,
         {},
         {},
         arg_list({"-cp|{cp}", kDefaults4, "-Djava.library.path={root}/versions/1.12.2-natives",
                   "net.minecraft.launchwrapper.Launch",
                   "--username|Steve|--tweakClass|net.minecraftforge.fml.common.launcher.FMLTweaker"})},
    };

    // Each case gets its own folder, so jars written for one case cannot reach the next.
    for (const auto& c : cases) {
        test::TempDir dir;
        const std::string root = dir.path().string();
        test::write_file(dir / "libraries/org/lib/a/1/a-1.jar", "jar");
        test::write_file(dir / "libraries/net/loader/l/2/l-2.jar", "jar");
        // Cases without a loader pass a null Json instead of parsing an empty text.
        auto launcher = make_launcher(dir.path(), c.mc_version, Json::parse(c.document),
                                      c.loader.empty() ? Json() : Json::parse(c.loader));
        launcher->features = c.features;
        launcher->jvm_args = c.jvm_args;
        // Pointing the game folder at the data folder makes --gameDir {root} and the
        // working-folder check agree.
        launcher->game_dir = dir.path();
        // Colon-separated: document libraries found on disk, then loader-only ones, then the
        // version jar last. For example:
        // /tmp/x/libraries/org/lib/a/1/a-1.jar:/tmp/x/versions/1.20.1/1.20.1.jar.
        std::string cp = root + "/libraries/org/lib/a/1/a-1.jar:";
        // Keyed by the case name, so renaming that case drops the loader jar from the expected
        // class path.
        if (c.name == "loader with arguments but no jvm") cp += root + "/libraries/net/loader/l/2/l-2.jar:";
        cp += root + "/versions/" + c.mc_version + "/" + c.mc_version + ".jar";

        auto command = build_launch_command(*launcher);
        ASSERT_TRUE(command) << c.name << ": " << command.error();
        auto expected = expand(c.expected, root, cp);
        // The uuid is known only after make_launcher, so it is filled in here; 6 is the length of
        // "{uuid}".
        for (auto& arg : expected)
            for (auto at = arg.find("{uuid}"); at != std::string::npos; at = arg.find("{uuid}"))
                arg.replace(at, 6, launcher->auth.uuid);
        EXPECT_EQ(command->args, expected) << c.name;
        EXPECT_EQ(command->program, "/usr/bin/java") << c.name;
        EXPECT_EQ(command->working_dir, dir.path()) << c.name;
    }
}

struct PlaceholderCase {
    std::string document_members;
    std::string mc_version;
    std::string argument;
    std::string expected;  // "{root}" for the data folder
};

// Each case puts one game argument into a minimal document and reads it back as args.at(6). With
// an empty JVM list, six entries come before the game arguments.
TEST(BuildLaunchCommand, FillsPlaceholdersFromTheDocument) {
    // A numeric minimumLauncherVersion yields the fixed 1.15.46, while a text one is used as is.
    // Assets named "pre-1.6", or no assets on 1.5.2, map to resources with index legacy. Natives
    // sit under versions/<id>-natives for 1.18.2 but in the data folder for 1.19. Bars here stay
    // inside one argument, because the expected text goes through expand only and is never split.
    const PlaceholderCase cases[] = {
        {R"("minimumLauncherVersion": 21)", "1.20.1", "${launcher_version}", "1.15.46"},
        {R"("minimumLauncherVersion": "2.1")", "1.20.1", "${launcher_version}", "2.1"},
        {R"("assets": "pre-1.6")", "1.5.2", "${game_assets}", "{root}/resources"},
        {R"("assets": "1.7.10")", "1.7.10", "${game_assets}", "{root}/assets"},
        {R"("x": 0)", "1.5.2", "${game_assets}|${assets_index_name}", "{root}/resources|legacy"},
        {R"("x": 0)", "1.18.2", "${natives_directory}", "{root}/versions/1.18.2-natives"},
        {R"("x": 0)", "1.19", "${natives_directory}", "{root}"},
        {R"("x": 0)", "1.20.1", "${launcher_name}|${clientid}|${auth_xuid}|${classpath_separator}",
         "open_launcher|0|0|:"},
        {R"("x": 0)", "1.20.1", "${library_directory}|${resolution_width}", "{root}/libraries|854"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        // document_members comes last, so each case adds exactly one member after the arguments.
        const std::string document = R"({"type": "release", "mainClass": "M", "libraries": [],
            "arguments": {"jvm": [], "game": [")" +
                                     c.argument + R"("]}, )" + c.document_members + "}";
        auto launcher = make_launcher(dir.path(), c.mc_version, Json::parse(document));
        // Needed so ${resolution_width} resolves to 854.
        launcher->features = kWindow;
        auto command = build_launch_command(*launcher);
        ASSERT_TRUE(command) << c.document_members << ": " << command.error();
        auto expected = expand({c.expected}, dir.path().string(), "")[0];
        EXPECT_EQ(command->args.at(6), expected) << c.document_members << " " << c.argument;
    }
}

// The document lists a and the loader lists b then a. The class path keeps a once, in the
// document's place, then b, then the version jar.
TEST(BuildLaunchCommand, ListsEachLibraryOnceAndTheLoaderJarWhenPresent) {
    test::TempDir dir;
    test::write_file(dir / "libraries/org/lib/a/1/a-1.jar", "jar");
    test::write_file(dir / "libraries/org/lib/b/1/b-1.jar", "jar");
    const Json document = Json::parse(R"({"type": "release", "mainClass": "M",
        "libraries": [{"name": "org.lib:a:1"}], "arguments": {"jvm": ["${classpath}"]}})");
    const Json loader =
        Json::parse(R"({"mainClass": "F", "libraries": [{"name": "org.lib:b:1"}, {"name": "org.lib:a:1"}]})");
    const std::string root = dir.path().string();
    const std::string base = root + "/libraries/org/lib/a/1/a-1.jar:" + root +
                             "/libraries/org/lib/b/1/b-1.jar:" + root + "/versions/1.20.1/1.20.1.jar";
    // Both passes share one folder, so the run without the forge jar has to go first.
    for (const bool jar_present : {false, true}) {
        auto launcher = make_launcher(dir.path(), "1.20.1", document, loader);
        // Gives an id, its folder and a flag. The forge jar is added after the version jar, with a
        // ':' before it, only once the file exists.
        launcher->forge = {"forge-1.20.1-47.2.0", dir.path() / "versions/forge-1.20.1-47.2.0", true};
        if (jar_present) test::write_file(launcher->forge.dir / "forge-1.20.1-47.2.0.jar", "jar");
        auto command = build_launch_command(*launcher);
        ASSERT_THAT(command, IsOk());
        const std::string expected =
            jar_present ? base + ":" + (launcher->forge.dir / "forge-1.20.1-47.2.0.jar").string() : base;
        // at(0) is the class path, because the document's only JVM argument is ${classpath}.
        EXPECT_EQ(command->args.at(0), expected) << jar_present;
    }
}

struct FaultCase {
    std::string document;
    std::string loader;
    std::string error_start;
};

// Only the start of each error is compared, so the builder may add details after it. A null
// document gets the install prompt rather than a shape error.
TEST(BuildLaunchCommand, RefusesDocumentsOfTheWrongShape) {
    const std::string base = R"("type": "release", "mainClass": "M", "libraries": [])";
    // JVM entries are refused when: the entry is a number; rules is an object; a rule lacks
    // action; os is a text; a disallow has an empty os; or a value list holds a number. Game
    // entries are refused when: value is missing; features is not an object; or an allow rule has
    // an empty os.
    const FaultCase cases[] = {
        {"null", "", "Please install a version before launching"},
        {"[]", "", "Version document is not an object"},
        {R"({"type": "release", "mainClass": "M"})", "", "Version document has no \"libraries\" list"},
        {R"({"type": "release", "mainClass": "M", "libraries": [{"name": 3}]})", "", "Invalid library entry"},
        {R"({"type": "release", "libraries": []})", "", "Version document has no \"mainClass\" text"},
        {"{" + base + "}", R"({"id": "x"})", "Loader profile has no \"mainClass\" text"},
        {"{" + base + R"(, "minecraftArguments": 5})", "", "Version document member \"minecraftArguments\""},
        {R"({"mainClass": "M", "libraries": []})", "", "Version document has no \"type\" text"},
        {"{" + base + R"(, "assets": 7})", "", "Version document member \"assets\""},
        {"{" + base + R"(, "arguments": {"jvm": [5]}})", "", "Invalid JVM argument"},
        {"{" + base + R"(, "arguments": {"jvm": [{"value": "x", "rules": {}}]}})", "", "Invalid JVM argument"},
        {"{" + base + R"(, "arguments": {"jvm": [{"value": "x", "rules": [{"os": {}}]}]}})", "",
         "Invalid JVM argument"},
        {"{" + base + R"(, "arguments": {"jvm": [{"value": "x", "rules": [{"action": "allow", "os": "linux"}]}]}})",
         "", "Invalid JVM argument"},
        {"{" + base + R"(, "arguments": {"jvm": [{"value": "x", "rules": [{"action": "disallow", "os": {}}]}]}})", "",
         "Invalid JVM argument"},
        {"{" + base + R"(, "arguments": {"jvm": [{"value": [1]}]}})", "", "Invalid JVM argument"},
        {"{" + base + R"(, "arguments": {"game": [{"rules": []}]}})", "", "Invalid game argument"},
        {"{" + base + R"(, "arguments": {"game": [{"value": "x", "rules": [{"action": "allow", "features": 1}]}]}})",
         "", "Invalid game argument"},
        {"{" + base + R"(, "arguments": {"game": [{"value": "x", "rules": [{"action": "allow", "os": {}}]}]}})", "",
         "Invalid game argument"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        auto launcher = make_launcher(dir.path(), "1.20.1", Json::parse(c.document),
                                      c.loader.empty() ? Json() : Json::parse(c.loader));
        auto command = build_launch_command(*launcher);
        ASSERT_FALSE(command) << c.document;
        EXPECT_TRUE(command.error().starts_with(c.error_start)) << c.document << ": " << command.error();
    }
}

// Feature values are compared as JSON text, so the "x" rule matches only because the map holds the
// quoted text "\"x\"". An empty features object allows its argument, while is_demo_user, being
// absent, blocks its own. A later disallow or an unknown action drops the argument. Keeping
// --on-linux assumes a Linux host.
TEST(BuildLaunchCommand, RulesOfGameArgumentsMatchFeatureTexts) {
    test::TempDir dir;
    const Json document = Json::parse(R"({"type": "release", "mainClass": "M", "libraries": [],
        "arguments": {"jvm": [], "game": [
            {"rules": [{"action": "allow", "features": {"is_demo_user": true}}], "value": "--demo-arg"},
            {"rules": [{"action": "allow", "features": {}}], "value": "--empty-features"},
            {"rules": [{"action": "allow", "features": {"mode": "x"}}], "value": "--quoted"},
            {"rules": [{"action": "allow", "os": {"name": "linux"}}], "value": "--on-linux"},
            {"rules": [{"action": "allow", "os": {"name": "windows"}}], "value": "--on-windows"},
            {"rules": [{"action": "allow"}, {"action": "disallow"}], "value": "--disallowed"},
            {"rules": [{"action": "other"}], "value": "--unknown-action"}
        ]}})");
    auto launcher = make_launcher(dir.path(), "1.20.1", document);
    launcher->features = {{"mode", "\"x\""}};
    auto command = build_launch_command(*launcher);
    ASSERT_THAT(command, IsOk());
    // Six entries come before the game arguments when the JVM list is empty.
    const std::vector<std::string> tail(command->args.begin() + 6, command->args.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"--empty-features", "--quoted", "--on-linux"}));
}

}  // namespace
}  // namespace kelo::launch
