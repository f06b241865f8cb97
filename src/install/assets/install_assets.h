// The asset step of a launch: the game's logging configuration, the asset index and every
// object that it lists, with copies under their names for the legacy index formats.
#pragma once

#include "base/result.h"
#include "install/install_services.h"
#include "install/launcher.h"

namespace kelo::install {

// Skipped when assets/indexes/<id>.installed and <id>.json exist. Stages "checking_assets"
// and "downloading_assets" (total and current in bytes, one message per object). Index ids,
// object names and hashes must be safe path parts; an unsafe one fails the step naming it.
Result<void> install_assets(Launcher& launcher, const InstallServices& services);

// For game versions before 1.18.1: downloads the logging configuration once and appends its
// JVM argument (and "-Dlog4j2.formatMsgNoLookups=true" for 1.17 and 1.18.0).
Result<void> install_log_config(Launcher& launcher, const InstallServices& services);

// The index id: the version document's text "assets", else "legacy".
std::string asset_index_id(const Json& version_document);

}  // namespace kelo::install
