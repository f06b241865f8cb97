// The commands that tell the interface what a player can choose: get_versions,
// resolve_loader_version, get_loader_mc_versions and list_java_installations.
#pragma once

#include <filesystem>
#include <functional>

#include "core/dispatcher.h"
#include "install/java/java_search.h"

namespace kelo::install {

// Where list_java_installations looks, for a data folder.
using JavaSearchSource = std::function<JavaSearch(const std::filesystem::path& data_dir)>;

// The launcher's own environment: JAVA_HOME, PATH, HOME.
JavaSearchSource system_java_search_source();

void add_version_commands(core::CommandTable& table, JavaSearchSource java_search = system_java_search_source());

}  // namespace kelo::install
