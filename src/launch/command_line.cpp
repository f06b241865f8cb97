/*
 * Builds the Java command for a launch from the installed version document and an optional loader
 * profile. build_launch_command starts from the launcher's own JVM arguments. It then adds the
 * version and loader JVM arguments and the defaults, the main class, the user's game arguments,
 * and either the legacy argument text or the game argument lists. Every argument then has its
 * "${key}" placeholders filled from a map of features, paths, auth values and the class path.
 * Window and quick-play options from the features are appended last, after substitution.
 */
#include "launch/command_line.h"

#include <algorithm>
#include <system_error>

#include "base/json.h"
#include "base/launcher_version.h"
#include "base/utf8.h"
#include "core/data_layout.h"
#include "install/launcher.h"
#include "install/libraries/classpath.h"
#include "install/mc_version.h"
#include "launch/argument_rules.h"

namespace kelo::launch {
namespace {

// Each is pushed split and deduplicated, so one already given by the version or loader is not
// added twice.
constexpr std::string_view kDefaultJvmArguments[] = {
    "-XX:-UseAdaptiveSizePolicy",
    "-XX:-OmitStackTraceInFastThrow",
    "-Dfml.ignoreInvalidMinecraftCertificates=true",
    "-Dfml.ignorePatchDiscrepancies=true",
    "-Djava.library.path=${natives_directory}",
};

Result<std::string> path_text(const std::filesystem::path& path) {
    std::string text = path.string();
    // Path text that is not UTF-8 fails, naming the path in lossy form.
    if (!is_valid_utf8(text)) return fail("Path is not valid Unicode: " + utf8_lossy(text));
    return text;
}

// Member `key` of an object when it is a text; fails when it is present but not a text or
// when `required` and missing.
Result<std::optional<std::string>> text_member(const Json& object, std::string_view key, bool required,
                                               std::string_view owner) {
    const auto it = object.find(key);
    if (it == object.end()) {
        if (required) return fail(std::string(owner) + " has no \"" + std::string(key) + "\" text");
        return std::optional<std::string>();
    }
    if (!it->is_string()) return fail(std::string(owner) + " member \"" + std::string(key) + "\" is not a text");
    return std::optional<std::string>(it->get<std::string>());
}

// A missing or non-object parent, or a missing child, yields a shared null value, which the
// argument collectors treat as an absent list.
const Json& member_or_null(const Json& object, std::string_view parent, std::string_view child) {
    static const Json null_value;
    const auto outer = object.find(parent);
    if (outer == object.end() || !outer->is_object()) return null_value;
    const auto inner = outer->find(child);
    return inner == outer->end() ? null_value : *inner;
}

// Order: version libraries, then loader libraries not yet present, then the client jar, then at
// most one loader jar.
Result<std::vector<std::string>> classpath_entries(const install::Launcher& launcher) {
    const Json& document = launcher.version_document;
    const auto libraries = document.find("libraries");
    if (libraries == document.end() || !libraries->is_array())
        return fail("Version document has no \"libraries\" list");
    auto entries = install::build_classpath(launcher.root_dir, *libraries);
    if (!entries) return fail(entries.error());
    const Json& loader = launcher.loader_profile;
    if (loader.is_object()) {
        const auto loader_libraries = loader.find("libraries");
        if (loader_libraries != loader.end() && loader_libraries->is_array()) {
            auto more = install::build_classpath(launcher.root_dir, *loader_libraries);
            if (!more) return fail(more.error());
            for (auto& path : *more)
                if (std::find(entries->begin(), entries->end(), path) == entries->end())
                    entries->push_back(std::move(path));
        }
    }
    auto client = path_text(core::DataLayout(launcher.root_dir).version_jar(launcher.mc_version));
    if (!client) return fail(client.error());
    entries->push_back(std::move(*client));
    // Only the first enabled target is looked at, whether or not its jar exists, so the second
    // target counts only when the first is disabled.
    for (const install::LoaderTarget* target : {&launcher.forge, &launcher.neoforge}) {
        if (!target->enabled) continue;
        const auto jar = target->dir / (target->id + ".jar");
        std::error_code error;
        // A failed existence check counts as no jar.
        if (std::filesystem::exists(jar, error)) {
            auto text = path_text(jar);
            if (!text) return fail(text.error());
            entries->push_back(std::move(*text));
        }
        break;
    }
    // Library entries from build_classpath are checked here too.
    for (const auto& entry : *entries)
        if (!is_valid_utf8(entry)) return fail("Path is not valid Unicode: " + utf8_lossy(entry));
    return std::move(*entries);
}

Result<PlaceholderMap> placeholder_map(const install::Launcher& launcher, const std::string& game_folder,
                                       const std::vector<std::string>& classpath) {
    const Json& document = launcher.version_document;
    const auto& root = launcher.root_dir;
    auto assets = text_member(document, "assets", false, "Version document");
    if (!assets) return fail(assets.error());
    auto type = text_member(document, "type", true, "Version document");
    if (!type) return fail(type.error());
    // Without an assets member the index id is "legacy", which also selects the legacy assets
    // folder below.
    const std::string index_id = assets->value_or("legacy");

    // Features go in first so that every launch value set below overrides a feature of the same
    // name.
    PlaceholderMap map(launcher.features.begin(), launcher.features.end());
    auto set = [&](std::string key, std::string value) { map.insert_or_assign(std::move(key), std::move(value)); };
    auto set_path = [&](std::string key, const std::filesystem::path& path) -> Result<void> {
        auto text = path_text(path);
        if (!text) return fail(text.error());
        set(std::move(key), std::move(*text));
        return success();
    };

    set("classpath", install::join_classpath(classpath));
    set("classpath_separator", std::string(install::kClasspathSeparator));
    // Minor 18 and below use the version's natives folder; above that, the data folder itself is
    // used.
    if (install::parse_mc_version(launcher.mc_version).minor <= 18)
        KELO_TRY(set_path("natives_directory", core::DataLayout(root).natives_dir(launcher.mc_version)));
    else KELO_TRY(set_path("natives_directory", root));
    KELO_TRY(set_path("library_directory", core::DataLayout(root).libraries()));
    set("launcher_name", "open_launcher");
    // minimumLauncherVersion, when it is a text, stands as launcher_version; otherwise this
    // launcher's own version is used.
    const auto minimum = document.find("minimumLauncherVersion");
    set("launcher_version", minimum != document.end() && minimum->is_string() ? minimum->get<std::string>()
                                                                              : std::string(launcher_version()));
    set("auth_player_name", launcher.auth.name);
    set("version_name", launcher.mc_version);
    set("game_directory", game_folder);
    KELO_TRY(set_path("assets_root", core::DataLayout(root).assets()));
    set("assets_index_name", index_id);
    set("auth_uuid", launcher.auth.uuid);
    set("auth_access_token", launcher.auth.access_token);
    set("user_type", launcher.auth.user_type);
    set("version_type", **type);
    set("user_properties", launcher.auth.user_properties);
    // Index ids "legacy" and "pre-1.6" point game_assets at the resources folder under the data
    // folder.
    const bool legacy_assets = index_id == "legacy" || index_id == "pre-1.6";
    KELO_TRY(set_path("game_assets", legacy_assets ? root / "resources" : core::DataLayout(root).assets()));
    set("auth_session", launcher.auth.access_token);
    set("clientid", "0");
    set("auth_xuid", "0");
    return map;
}

const std::string* feature(const FeatureMap& features, const std::string& key) {
    const auto it = features.find(key);
    return it == features.end() ? nullptr : &it->second;
}

// An option with its value is added as a pair, or not at all when the option is there.
void push_option_pair(ArgumentList& list, std::string_view option, std::string_view value) {
    // Only the option is searched, so an option already present, for instance from version
    // arguments, keeps its own value.
    if (std::find(list.begin(), list.end(), option) != list.end()) return;
    list.emplace_back(option);
    push_argument_checked(list, value, true);
}

void push_feature_arguments(ArgumentList& list, const FeatureMap& features) {
    const std::string* demo = feature(features, "is_demo_user");
    // Demo and fullscreen need the value "true"; custom resolution needs only its key, plus both
    // sizes.
    if (demo && *demo == "true") push_argument_checked(list, "--demo", false);
    if (feature(features, "has_custom_resolution")) {
        const std::string* width = feature(features, "resolution_width");
        const std::string* height = feature(features, "resolution_height");
        if (width && height) {
            push_option_pair(list, "--width", *width);
            push_option_pair(list, "--height", *height);
        }
    }
    const std::string* fullscreen = feature(features, "fullscreen");
    if (fullscreen && *fullscreen == "true") push_argument_checked(list, "--fullscreen", false);
    const struct {
        const char* flag;
        const char* option;
        const char* value_key;
    } quick_plays[] = {
        {"has_quick_plays_support", "--quickPlayPath", "quickPlayPath"},
        {"is_quick_play_singleplayer", "--quickPlaySingleplayer", "quickPlaySingleplayer"},
        {"is_quick_play_multiplayer", "--quickPlayMultiplayer", "quickPlayMultiplayer"},
        {"is_quick_play_realms", "--quickPlayRealms", "quickPlayRealms"},
    };
    // Each quick-play option needs its flag key present and a value; values go in as given, since
    // this runs after substitution.
    for (const auto& entry : quick_plays) {
        if (!feature(features, entry.flag)) continue;
        if (const std::string* value = feature(features, entry.value_key))
            push_option_pair(list, entry.option, *value);
    }
}

}  // namespace

// One scan: text before each "${" is copied, and a known key is replaced and skipped; otherwise
// "${" is copied and the scan resumes after it. Example with a="${b}" and b="X": "${a}${b}" gives
// "${b}X", and "${q}" with q unknown stays "${q}".
std::string substitute_placeholders(std::string_view text, const PlaceholderMap& values) {
    std::string out;
    out.reserve(text.size());
    for (;;) {
        const auto open = text.find("${");
        if (open == std::string_view::npos) break;
        out.append(text.substr(0, open));
        const auto close = text.find('}', open + 2);
        if (close != std::string_view::npos) {
            const auto value = values.find(std::string(text.substr(open + 2, close - open - 2)));
            if (value != values.end()) {
                out += value->second;
                text.remove_prefix(close + 1);
                continue;
            }
        }
        out.append("${");
        text.remove_prefix(open + 2);
    }
    out.append(text);
    return out;
}

Result<platform::Command> build_launch_command(const install::Launcher& launcher) {
    const Json& document = launcher.version_document;
    // A null document means no version is installed.
    if (document.is_null()) return fail("Please install a version before launching");
    if (!document.is_object()) return fail("Version document is not an object");
    const Json& loader = launcher.loader_profile;

    // The game folder is the instance's folder when set, else the data folder; it is also the
    // working directory.
    auto game_folder = path_text(launcher.game_dir.value_or(launcher.root_dir));
    if (!game_folder) return fail(game_folder.error());

    // The launcher's JVM arguments go first, as given.
    ArgumentList list = launcher.jvm_args;
    auto classpath = classpath_entries(launcher);
    if (!classpath) return fail(classpath.error());

    // Loader JVM arguments are read only when the loader has "arguments"; otherwise its missing
    // list would add a second -cp pair.
    KELO_TRY(collect_jvm_arguments(list, member_or_null(document, "arguments", "jvm")));
    if (loader.is_object() && loader.contains("arguments"))
        KELO_TRY(collect_jvm_arguments(list, member_or_null(loader, "arguments", "jvm")));
    for (const std::string_view argument : kDefaultJvmArguments) push_argument_checked(list, argument, false);

    // A loader profile supplies the main class and must have one; the version's main class is then
    // unused.
    auto main_class = loader.is_object() ? text_member(loader, "mainClass", true, "Loader profile")
                                         : text_member(document, "mainClass", true, "Version document");
    if (!main_class) return fail(main_class.error());
    // Pushed split, so a main class already in the list is not added again.
    push_argument_checked(list, **main_class, false);

    // User game arguments come before the version's game arguments.
    for (const auto& argument : launcher.game_args) push_argument_checked(list, argument, false);

    // The legacy text is used whenever the version document has it, taken from the loader profile
    // when that holds one too; the structured lists are then skipped.
    if (document.contains("minecraftArguments")) {
        const bool from_loader = loader.is_object() && loader.contains("minecraftArguments");
        auto legacy = from_loader ? text_member(loader, "minecraftArguments", true, "Loader profile")
                                  : text_member(document, "minecraftArguments", true, "Version document");
        if (!legacy) return fail(legacy.error());
        push_split_arguments(list, **legacy);
    } else {
        KELO_TRY(collect_game_arguments(list, member_or_null(document, "arguments", "game"), launcher.features));
        if (loader.is_object() && loader.contains("arguments"))
            KELO_TRY(collect_game_arguments(list, member_or_null(loader, "arguments", "game"), launcher.features));
    }

    auto placeholders = placeholder_map(launcher, *game_folder, *classpath);
    if (!placeholders) return fail(placeholders.error());
    // Substitution covers every argument, the launcher's own JVM arguments included.
    for (auto& argument : list) argument = substitute_placeholders(argument, *placeholders);

    // Feature options are added after substitution, so their values reach the command literally.
    push_feature_arguments(list, launcher.features);

    platform::Command command;
    command.program = launcher.java_path;
    command.args = std::move(list);
    command.working_dir = std::filesystem::path(*game_folder);
    return command;
}

}  // namespace kelo::launch
