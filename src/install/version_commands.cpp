/*
 * Registers the version-related commands on the command table, each run spawned. get_versions
 * builds its sources from the application context (data folder, manifest address, spawner) with an
 * HTTP client of its own, and reads the version-type switches from the launcher state under its
 * lock only when the list asks for them. The two loader commands build the API client per call and
 * pass any failure through. list_java_installations runs the injected search for the data folder
 * and reports the installations it finds.
 */
#include "install/version_commands.h"

#include <chrono>
#include <exception>

#include "base/json.h"
#include "core/api_http_client.h"
#include "install/java/java_installations.h"
#include "install/loaders/loader_versions.h"
#include "install/versions/game_version_list.h"

namespace kelo::install {
namespace {

// The shared client's settings: idle connections kept 90 s, 50 per host, no user agent and no
// overall time-out (each manifest request sets its own).
std::optional<net::HttpClient> manifest_client() {
    net::ClientSettings settings;
    settings.idle_connection_age = std::chrono::seconds(90);
    settings.max_idle_per_host = 50;
    settings.tcp_nodelay = true;
    // Tries the tuned settings first, then a client with library defaults. With neither,
    // get_versions gets no client and so skips both the background refresh and the direct fetch.
    if (auto client = net::HttpClient::create(settings)) return std::move(*client);
    if (auto plain = net::HttpClient::create()) return std::move(*plain);
    return std::nullopt;
}

Result<Json> get_versions_command(core::CommandCall& call) {
    VersionListSources sources;
    sources.data_dir = call.app.data_dir;
    sources.client = manifest_client();
    sources.manifest_url = call.app.endpoints.url(net::Endpoint::manifest, kVersionManifestPath);
    sources.spawn = call.app.spawn;
    // get_versions calls this only after its file and network work, so the state lock is held just
    // long enough to copy the three switches.
    auto list = get_versions(sources, [&]() -> Result<VersionFilters> {
        return call.state.launcher_state.with([](core::LauncherState& state) -> Result<VersionFilters> {
            return VersionFilters{state.releaseFilter, state.snapshotFilter, state.legacyFilter};
        });
    });
    if (!list) return fail(list.error());
    return to_json(*list);
}

Result<Json> resolve_loader_version_command(core::CommandCall& call, const std::string& loader,
                                            const std::string& mc_version) {
    // A failure to build the API client becomes the command's error before any request is made.
    auto client = core::api_http_client();
    if (!client) return fail(client.error());
    auto version = pick_loader_version({call.app.endpoints, *client}, loader, mc_version);
    if (!version) return fail(version.error());
    return Json(*version);
}

Result<Json> get_loader_mc_versions_command(core::CommandCall& call, const std::string& loader) {
    auto client = core::api_http_client();
    if (!client) return fail(client.error());
    auto versions = loader_mc_versions({call.app.endpoints, *client}, loader);
    if (!versions) return fail(versions.error());
    return Json(*versions);
}

}  // namespace

JavaSearchSource system_java_search_source() {
    return [](const std::filesystem::path& data_dir) {
        return system_java_search(platform::SystemEnvironment(), data_dir);
    };
}

void add_version_commands(core::CommandTable& table, JavaSearchSource java_search) {
    using core::typed_command;
    // The braced names list the command's arguments, matched in order to the handler's string
    // parameters after the call.
    table.add(typed_command("get_versions", core::Run::spawned, get_versions_command));
    table.add(typed_command("resolve_loader_version", core::Run::spawned, {"loader", "mcVersion"},
                            resolve_loader_version_command));
    table.add(
        typed_command("get_loader_mc_versions", core::Run::spawned, {"loader"}, get_loader_mc_versions_command));
    table.add(typed_command("list_java_installations", core::Run::spawned,
                            [java_search = std::move(java_search)](core::CommandCall& call) -> Result<Json> {
                                // A scan that ends abnormally lists nothing.
                                try {
                                    return to_json(detect_java_installations(java_search(call.app.data_dir)));
                                } catch (const std::exception&) {
                                    return Json::array();
                                }
                            }));
}

}  // namespace kelo::install
