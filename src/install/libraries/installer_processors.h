// The processors of modern Forge and NeoForge installers: Java programs named in the
// installer profile, run one at a time with the launch's Java to produce the loader's files.
#pragma once

#include <filesystem>
#include <string>

#include "base/result.h"
#include "install/launcher.h"

namespace kelo::install {

// Nothing runs (and nothing is posted) when every processor's outputs are in place. Otherwise
// "post_processing" is posted with current 0 and then once per processor run; a processor
// whose jar or class-path library does not match the SHA-1 that the profile gives for it is
// not started; a non-zero exit or an output missing afterwards fails with "Processor failed".
Result<void> run_installer_processors(Launcher& launcher);

// The "Main-Class: " value of the jar's manifest.
Result<std::string> jar_main_class(const std::filesystem::path& jar);

}  // namespace kelo::install
