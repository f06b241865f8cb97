/*
 * Runs the servers.dat pass and then the options.txt pass over the subfolders of the data folder's
 * instances folder, listing the folders afresh for each pass.
 */
#include "instances/game_files/instance_game_files.h"

#include <cstdio>

#include "core/data_layout.h"
#include "instances/game_files/options_txt.h"
#include "instances/game_files/servers_dat.h"

namespace kelo::instances {
namespace {

namespace fs = std::filesystem;

template <class Write>
void for_each_instance_folder(const fs::path& instances, const char* failure_prefix, Write write) {
    // A missing or unreadable instances folder ends the pass quietly, as does an error while
    // advancing; an entry whose type cannot be read is skipped like a plain file.
    std::error_code error;
    fs::directory_iterator it(instances, error);
    if (error) return;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return;
        std::error_code entry_error;
        if (!it->is_directory(entry_error)) continue;
        if (auto written = write(it->path()); !written)
            std::fprintf(stderr, "%s%s\n", failure_prefix, written.error().c_str());
    }
}

}  // namespace

void write_game_files_of_instances(const fs::path& data_dir) {
    const fs::path instances = core::DataLayout(data_dir).instances();
    for_each_instance_folder(instances, "[SERVERS] Error configurando servidor: ", write_servers_dat);
    for_each_instance_folder(instances, "[OPTIONS] Error configurando opciones: ", write_options_txt);
}

}  // namespace kelo::instances
