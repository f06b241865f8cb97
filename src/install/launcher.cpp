#include "install/launcher.h"

namespace kelo::install {

Launcher::Launcher(std::filesystem::path root, std::filesystem::path java, ResolvedVersion version)
    : Launcher(std::move(root), std::move(java), std::move(version),
               runtime::broadcast_channel<StageProgress>(kProgressChannelRoom)) {}

Launcher::Launcher(std::filesystem::path root, std::filesystem::path java, ResolvedVersion version,
                   std::pair<ProgressSender, ProgressReceiver> channel)
    : root_dir(std::move(root)),
      java_path(std::move(java)),
      progress_sender(std::move(channel.first)),
      progress_receiver(std::move(channel.second)),
      mc_version(std::move(version.mc_version)),
      loader_version(std::move(version.loader_version)),
      forge(std::move(version.forge)),
      neoforge(std::move(version.neoforge)),
      fabric(std::move(version.fabric)),
      quilt(std::move(version.quilt)),
      forge_legacy(version.forge_legacy),
      version_document(std::move(version.version_document)),
      loader_profile(std::move(version.loader_profile)),
      installer_profile(std::move(version.installer_profile)),
      auth(offline_auth("Player")) {}

void set_progress_stage(Launcher& launcher, std::string stage, std::uint64_t count) {
    launcher.stage_progress = StageProgress{std::move(stage), {}, count, 0};
    launcher.progress_sender.send(launcher.stage_progress);
}

}  // namespace kelo::install
