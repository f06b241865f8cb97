#include "instances/files/file_commands.h"

#include "base/json.h"
#include "instances/files/instance_files.h"

namespace kelo::instances {
namespace {

using core::param;

std::string& text(core::CommandCall& call, const char* key) { return call.args.get<std::string>(key); }

}  // namespace

void add_instance_file_commands(core::CommandTable& table) {
    table.add({"delete_instance_file", core::Run::spawned,
               {param<std::string>("instanceId"), param<std::string>("subpath")},
               [](core::CommandCall& call) -> Result<Json> {
                   KELO_TRY(delete_instance_file(call.app.data_dir, text(call, "instanceId"), text(call, "subpath")));
                   return Json(nullptr);
               }});
    table.add({"extract_instance_zip_folder",
               core::Run::spawned,
               {param<std::string>("instanceId"), param<std::string>("zipSubpath"), param<std::string>("folderPrefix"),
                param<std::string>("destSubpath")},
               [](core::CommandCall& call) -> Result<Json> {
                   KELO_TRY(extract_instance_zip_folder(call.app.data_dir, text(call, "instanceId"),
                                                        text(call, "zipSubpath"), text(call, "folderPrefix"),
                                                        text(call, "destSubpath")));
                   return Json(nullptr);
               }});
    table.add({"read_instance_zip_entry",
               core::Run::spawned,
               {param<std::string>("instanceId"), param<std::string>("zipSubpath"), param<std::string>("entryPath")},
               [](core::CommandCall& call) -> Result<Json> {
                   auto entry = read_instance_zip_entry(call.app.data_dir, text(call, "instanceId"),
                                                        text(call, "zipSubpath"), text(call, "entryPath"));
                   if (!entry) return fail(entry.error());
                   return Json(std::move(*entry));
               }});
}

}  // namespace kelo::instances
