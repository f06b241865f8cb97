/*
 * Stores the new stage on the launcher, then sends that stored value on its progress sender.
 */
#include "install/progress_stage.h"

#include "install/launcher.h"

namespace kelo::install {

void set_progress_stage(Launcher& launcher, std::string stage, std::uint64_t count) {
    launcher.stage_progress = StageProgress{std::move(stage), {}, count, 0};
    launcher.progress_sender.send(launcher.stage_progress);
}

}  // namespace kelo::install
