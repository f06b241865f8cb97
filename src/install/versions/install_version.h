// Fetches what a launch's version is missing: the version document, the game client and the
// loader profile (for Forge and NeoForge taken out of the loader's installer).
#pragma once

#include "base/result.h"
#include "install/install_services.h"
#include "install/launcher.h"

namespace kelo::install {

// Replaces the launcher's documents with what it reads or downloads. Every document and file
// that a document gives a SHA-1 for is checked against it, and every answer outside 200-299
// fails. A Forge or NeoForge installer answered so removes versions/<mc> and fails with
// "Failed to download installer jar".
Result<void> install_version(Launcher& launcher, const InstallServices& services);

}  // namespace kelo::install
