// Launch contexts for command-line tests: a temporary data folder and a Launcher over it.
#pragma once

#include <memory>
#include <string>

#include "base/json.h"
#include "install/launcher.h"
#include "support/temp_dir.h"

namespace kelo::launch::test_support {

inline std::unique_ptr<install::Launcher> make_launcher(const std::filesystem::path& root, std::string mc_version,
                                                        Json document, Json loader = nullptr) {
    auto launcher = std::make_unique<install::Launcher>(root, "/usr/bin/java");
    launcher->mc_version = std::move(mc_version);
    launcher->version_document = std::move(document);
    launcher->loader_profile = std::move(loader);
    launcher->auth = install::offline_auth("Steve");
    return launcher;
}

}  // namespace kelo::launch::test_support
