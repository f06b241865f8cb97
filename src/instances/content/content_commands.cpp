#include "instances/content/content_commands.h"

#include <cstdint>

#include "base/json.h"
#include "instances/content/catalogue_queries.h"
#include "instances/content/content_service.h"
#include "instances/content/install_content.h"

namespace kelo::instances {
namespace {

using core::param;

std::string& text(core::CommandCall& call, const char* key) { return call.args.get<std::string>(key); }

Result<Json> install_command(core::CommandCall& call) {
    InstallRequest request{text(call, "instanceId"), text(call, "provider"), text(call, "projectId"),
                           call.args.get<std::optional<std::string>>("versionId"), text(call, "kind")};
    return install_content(call.app.data_dir, call.app.endpoints, request);
}

Result<Json> remove_command(core::CommandCall& call) {
    KELO_TRY(remove_installed_content(call.app.data_dir, text(call, "instanceId"), text(call, "kind"),
                                      text(call, "fileName")));
    return Json(nullptr);
}

Result<Json> search_command(core::CommandCall& call) {
    SearchQuery search{text(call, "provider"),
                       text(call, "kind"),
                       text(call, "query"),
                       text(call, "gameVersion"),
                       text(call, "loader"),
                       call.args.get<std::optional<std::uint32_t>>("offset"),
                       call.args.get<std::optional<std::uint32_t>>("limit"),
                       call.args.get<std::optional<std::string>>("sort")};
    return content_search(call.app.endpoints, search);
}

}  // namespace

void add_content_commands(core::CommandTable& table) {
    table.add({"install_content",
               core::Run::spawned,
               {param<std::string>("instanceId"), param<std::string>("provider"), param<std::string>("projectId"),
                param<std::optional<std::string>>("versionId"), param<std::string>("kind")},
               install_command});
    table.add({"remove_installed_content",
               core::Run::spawned,
               {param<std::string>("instanceId"), param<std::string>("kind"), param<std::string>("fileName")},
               remove_command});
    table.add({"list_installed_content", core::Run::spawned, {param<std::string>("instanceId")},
               [](core::CommandCall& call) { return list_installed_content(call.app.data_dir, text(call, "instanceId")); }});
    table.add({"content_search",
               core::Run::spawned,
               {param<std::string>("provider"), param<std::string>("kind"), param<std::string>("query"),
                param<std::string>("gameVersion"), param<std::string>("loader"),
                param<std::optional<std::uint32_t>>("offset"), param<std::optional<std::uint32_t>>("limit"),
                param<std::optional<std::string>>("sort")},
               search_command});
    table.add({"content_project", core::Run::spawned,
               {param<std::string>("provider"), param<std::string>("projectId")}, [](core::CommandCall& call) {
                   return content_project(call.app.endpoints, text(call, "provider"), text(call, "projectId"));
               }});
    table.add({"content_versions",
               core::Run::spawned,
               {param<std::string>("provider"), param<std::string>("projectId"), param<std::string>("gameVersion"),
                param<std::string>("loader")},
               [](core::CommandCall& call) {
                   return fetch_content_versions(call.app.endpoints, text(call, "provider"), text(call, "projectId"),
                                                 text(call, "gameVersion"), text(call, "loader"));
               }});
    table.add({"get_instance_metadata", core::Run::spawned, {param<std::string>("instanceId")},
               [](core::CommandCall& call) { return get_instance_metadata(call.app.data_dir, text(call, "instanceId")); }});
}

}  // namespace kelo::instances
