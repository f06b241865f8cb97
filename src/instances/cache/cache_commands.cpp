#include "instances/cache/cache_commands.h"

#include "base/json.h"
#include "instances/cache/content_repair.h"
#include "instances/cache/object_cache.h"

namespace kelo::instances {

void add_cache_commands(core::CommandTable& table, const install::SharedHttpClient& downloads) {
    using core::param;
    table.add({"download_instance_file",
               core::Run::spawned,
               {param<std::string>("instanceId"), param<std::string>("url"), param<std::string>("subpath")},
               [&downloads](core::CommandCall& call) -> Result<Json> {
                   auto placed = download_instance_file(call.app.data_dir, downloads.get().http,
                                                        call.args.get<std::string>("instanceId"),
                                                        call.args.get<std::string>("url"),
                                                        call.args.get<std::string>("subpath"));
                   if (!placed) return fail(placed.error());
                   return Json(std::move(*placed));
               }});
    table.add({"verify_and_repair_content", core::Run::spawned, {}, [](core::CommandCall& call) -> Result<Json> {
                   auto report = verify_content_manifests(call.app.data_dir);
                   if (!report) return fail(report.error());
                   return to_json(*report);
               }});
    table.add({"clear_content_cache", core::Run::spawned, {}, [](core::CommandCall& call) -> Result<Json> {
                   auto size = clear_object_cache(call.app.data_dir);
                   if (!size) return fail(size.error());
                   return Json(*size);
               }});
    table.add({"get_storage_usage", core::Run::spawned, {},
               [](core::CommandCall& call) -> Result<Json> { return to_json(measure_storage(call.app.data_dir)); }});
}

}  // namespace kelo::instances
