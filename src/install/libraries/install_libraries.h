// The library step of a launch: library jars of the version document, the loader profile and
// the installer profile, then the installer processors, then the natives.
#pragma once

#include "base/result.h"
#include "install/install_services.h"
#include "install/launcher.h"

namespace kelo::install {

// Stages "checking_libraries", "downloading_libraries" (one message per finished jar), the
// processors' "post_processing" and the natives' stages.
Result<void> install_libraries(Launcher& launcher, const InstallServices& services);

}  // namespace kelo::install
