/*
 * Registers the content commands, all run spawned, each binding its named JSON arguments to a
 * handler's parameters in the listed order. The handlers with many arguments pack them into
 * InstallRequest or SearchQuery and call install_content or content_search. The rest are lambdas
 * that forward straight to the catalogue, manifest and service functions and return their Result
 * unchanged.
 */
#include "instances/content/content_commands.h"

#include <cstdint>

#include "base/json.h"
#include "instances/content/catalogue_queries.h"
#include "instances/content/content_service.h"
#include "instances/content/install_content.h"

namespace kelo::instances {
namespace {

using core::typed_command;

// Parameters are taken by value so they can be moved into the request.
Result<Json> install_command(core::CommandCall& call, std::string instance_id, std::string provider,
                             std::string project_id, std::optional<std::string> version_id, std::string kind) {
    // This is aggregate initialisation, so the positions must follow InstallRequest's member
    // order.
    InstallRequest request{std::move(instance_id), std::move(provider), std::move(project_id), std::move(version_id),
                           std::move(kind)};
    return install_content(call.app.data_dir, call.app.endpoints, request);
}

Result<Json> remove_command(core::CommandCall& call, const std::string& instance_id, const std::string& kind,
                            const std::string& file_name) {
    KELO_TRY(remove_installed_content(call.app.data_dir, instance_id, kind, file_name));
    // Removal has no answer beyond success, so the command replies null.
    return Json(nullptr);
}

Result<Json> search_command(core::CommandCall& call, std::string provider, std::string kind, std::string query,
                            std::string game_version, std::string loader, std::optional<std::uint32_t> offset,
                            std::optional<std::uint32_t> limit, std::optional<std::string> sort) {
    // Positional like the install request, so the order must follow SearchQuery's members. The
    // optional fields keep their absence so that content_search applies the defaults.
    SearchQuery search{std::move(provider),
                       std::move(kind),
                       std::move(query),
                       std::move(game_version),
                       std::move(loader),
                       offset,
                       limit,
                       std::move(sort)};
    return content_search(call.app.endpoints, search);
}

}  // namespace

void add_content_commands(core::CommandTable& table) {
    // The name list maps each JSON argument onto the handler's parameters in order; versionId
    // feeds the std::optional parameter.
    table.add(typed_command("install_content", core::Run::spawned,
                            {"instanceId", "provider", "projectId", "versionId", "kind"}, install_command));
    table.add(typed_command("remove_installed_content", core::Run::spawned, {"instanceId", "kind", "fileName"},
                            remove_command));
    // list_installed_content's Result is returned as it is.
    table.add(typed_command("list_installed_content", core::Run::spawned, {"instanceId"},
                            [](core::CommandCall& call, const std::string& instance_id) {
                                return list_installed_content(call.app.data_dir, instance_id);
                            }));
    // Eight names for eight parameters; offset, limit and sort feed the optionals.
    table.add(typed_command("content_search", core::Run::spawned,
                            {"provider", "kind", "query", "gameVersion", "loader", "offset", "limit", "sort"},
                            search_command));
    table.add(typed_command("content_project", core::Run::spawned, {"provider", "projectId"},
                            [](core::CommandCall& call, const std::string& provider, const std::string& project_id) {
                                return content_project(call.app.endpoints, provider, project_id);
                            }));
    table.add(typed_command(
        "content_versions", core::Run::spawned, {"provider", "projectId", "gameVersion", "loader"},
        [](core::CommandCall& call, const std::string& provider, const std::string& project_id,
           const std::string& game_version, const std::string& loader) {
            return fetch_content_versions(call.app.endpoints, provider, project_id, game_version, loader);
        }));
    table.add(typed_command("get_instance_metadata", core::Run::spawned, {"instanceId"},
                            [](core::CommandCall& call, const std::string& instance_id) {
                                return get_instance_metadata(call.app.data_dir, instance_id);
                            }));
}

}  // namespace kelo::instances
