// The natives step: native jars of the version document and the loader profile that are not
// yet unpacked are downloaded one after another, unpacked into versions/<mc>-natives and
// recorded in its natives.json.
#pragma once

#include "base/result.h"
#include "install/install_services.h"
#include "install/launcher.h"

namespace kelo::install {

// Stages "checking_natives" (total = native jars) and "extracting_natives" (one per jar).
Result<void> install_natives(Launcher& launcher, const InstallServices& services);

}  // namespace kelo::install
