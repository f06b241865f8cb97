/*
 * Registers three instance file commands in the command table, each run spawned. Each command
 * lists its argument names in the order of its lambda's text parameters. Every lambda forwards to
 * instance_files with the app's data folder.
 */
#include "instances/files/file_commands.h"

#include "base/json.h"
#include "instances/files/instance_files.h"

namespace kelo::instances {

void add_instance_file_commands(core::CommandTable& table) {
    using core::typed_command;
    using Text = const std::string&;
    table.add(typed_command("delete_instance_file", core::Run::spawned, {"instanceId", "subpath"},
                            [](core::CommandCall& call, Text instance_id, Text subpath) -> Result<Json> {
                                KELO_TRY(delete_instance_file(call.app.data_dir, instance_id, subpath));
                                // A successful delete answers JSON null; a failure passes on the
                                // text from delete_instance_file.
                                return Json(nullptr);
                            }));
    table.add(typed_command("extract_instance_zip_folder", core::Run::spawned,
                            {"instanceId", "zipSubpath", "folderPrefix", "destSubpath"},
                            [](core::CommandCall& call, Text instance_id, Text zip_subpath, Text folder_prefix,
                               Text dest_subpath) -> Result<Json> {
                                KELO_TRY(extract_instance_zip_folder(call.app.data_dir, instance_id, zip_subpath,
                                                                     folder_prefix, dest_subpath));
                                return Json(nullptr);
                            }));
    table.add(typed_command(
        "read_instance_zip_entry", core::Run::spawned, {"instanceId", "zipSubpath", "entryPath"},
        [](core::CommandCall& call, Text instance_id, Text zip_subpath, Text entry_path) -> Result<Json> {
            auto entry = read_instance_zip_entry(call.app.data_dir, instance_id, zip_subpath, entry_path);
            if (!entry) return fail(entry.error());
            // The entry's text is answered as one JSON string, bounded in size by
            // read_instance_zip_entry.
            return Json(std::move(*entry));
        }));
}

}  // namespace kelo::instances
