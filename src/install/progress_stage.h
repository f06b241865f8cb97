// Starting a new stage of the install steps on a launch's progress channel.
#pragma once

#include <cstdint>
#include <string>

#include "install/launcher.h"

namespace kelo::install {

// Replaces the stage (detail empty, `count` as total, current 0) and posts a copy; a send
// that finds no receiver is ignored.
void set_progress_stage(Launcher& launcher, std::string stage, std::uint64_t count);

}  // namespace kelo::install
