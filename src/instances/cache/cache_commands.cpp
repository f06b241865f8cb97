/*
 * Registers four commands on the table, each run as spawned work. Each lambda forwards its typed
 * arguments to a cache or repair function, turns a failed Result into a failed command and turns a
 * success into Json.
 */
#include "instances/cache/cache_commands.h"

#include "base/json.h"
#include "instances/cache/content_repair.h"
#include "instances/cache/object_cache.h"

namespace kelo::instances {

void add_cache_commands(core::CommandTable& table, const install::SharedHttpClient& downloads) {
    using core::typed_command;
    // `downloads` is captured by reference and read through get() on each call rather than once at
    // registration.
    table.add(typed_command("download_instance_file", core::Run::spawned, {"instanceId", "url", "subpath"},
                            [&downloads](core::CommandCall& call, const std::string& instance_id,
                                         const std::string& url, const std::string& subpath) -> Result<Json> {
                                auto placed = download_instance_file(call.app.data_dir, downloads.get().http,
                                                                     instance_id, url, subpath);
                                if (!placed) return fail(placed.error());
                                return Json(std::move(*placed));
                            }));
    table.add(
        typed_command("verify_and_repair_content", core::Run::spawned, [](core::CommandCall& call) -> Result<Json> {
            auto report = verify_content_manifests(call.app.data_dir);
            if (!report) return fail(report.error());
            return to_json(*report);
        }));
    table.add(typed_command("clear_content_cache", core::Run::spawned, [](core::CommandCall& call) -> Result<Json> {
        auto size = clear_object_cache(call.app.data_dir);
        if (!size) return fail(size.error());
        return Json(*size);
    }));
    table.add(typed_command("get_storage_usage", core::Run::spawned, [](core::CommandCall& call) -> Result<Json> {
        // measure_storage cannot fail, so this command always succeeds.
        return to_json(measure_storage(call.app.data_dir));
    }));
}

}  // namespace kelo::instances
