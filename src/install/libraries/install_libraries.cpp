/*
 * Downloads every library one launch needs and then completes the install. The version document's
 * libraries come from the libraries repository, the loader profile's from the enabled loader's
 * repository, and modern Forge's or NeoForge's installer profile's from its own repository.
 * Everything is merged into one job list and downloaded with progress, then installer processors
 * and natives run. A version document must already be loaded.
 */
#include "install/libraries/install_libraries.h"

#include "base/json.h"
#include "core/data_layout.h"
#include "install/launcher_error.h"
#include "install/libraries/install_natives.h"
#include "install/libraries/installer_processors.h"
#include "install/libraries/library_artifacts.h"
#include "install/libraries/library_phase.h"
#include "install/progress_stage.h"

namespace kelo::install {
namespace {

std::string loader_repository(const Launcher& l, const InstallServices& s) {
    // The first enabled loader decides; with none, the default libraries repository is used.
    if (l.forge.enabled) return s.repository(net::Endpoint::forge_maven);
    if (l.neoforge.enabled) return s.repository(net::Endpoint::neoforge_maven);
    if (l.fabric.enabled) return s.repository(net::Endpoint::fabric_maven);
    if (l.quilt.enabled) return s.repository(net::Endpoint::quilt_maven);
    return s.repository(net::Endpoint::libraries);
}

// Legacy Forge, Fabric and Quilt run no installer processors, so their installer libraries are
// never fetched.
bool runs_processors(const Launcher& l) { return (l.forge.enabled && !l.forge_legacy) || l.neoforge.enabled; }

}  // namespace

Result<void> install_libraries(Launcher& l, const InstallServices& s) {
    if (l.version_document.is_null())
        return Error(LauncherError("Please install a version before installing libraries"));
    set_progress_stage(l, "checking_libraries", 0);
    const std::filesystem::path libraries = core::DataLayout(l.root_dir).libraries();

    auto jobs =
        library_artifact_entry(libraries_of(l.version_document), libraries, s.repository(net::Endpoint::libraries));
    if (!jobs) return fail(jobs.error());
    if (l.loader_profile.is_object()) {
        auto more = library_artifact_entry(libraries_of(l.loader_profile), libraries, loader_repository(l, s));
        if (!more) return fail(more.error());
        append_new_jobs(*jobs, std::move(*more));
    }
    if (runs_processors(l)) {
        auto more = library_artifact_entry(
            libraries_of(l.installer_profile), libraries,
            s.repository(l.forge.enabled ? net::Endpoint::forge_maven : net::Endpoint::neoforge_maven));
        if (!more) return fail(more.error());
        append_new_jobs(*jobs, std::move(*more));
    }

    set_progress_stage(l, "downloading_libraries", jobs->size());
    // The download reports against the total recorded for this stage.
    const std::uint64_t total = l.stage_progress.total;
    auto finished = download_libraries(s.client, *jobs, l.progress_sender, "downloading_libraries", total);
    if (!finished) return fail(finished.error());
    // The stage ends with the finished count the download returned, which can be less than total.
    l.stage_progress = StageProgress{"downloading_libraries", {}, total, *finished};

    // Processors run only after every download, including the installer profile's libraries, has
    // finished.
    if (runs_processors(l)) KELO_TRY(run_installer_processors(l));
    // Natives come last, and their result is this call's result.
    return install_natives(l, s);
}

}  // namespace kelo::install
