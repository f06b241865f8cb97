/*
 * Constructs one launch's context and fills its four loader targets. Each target's folder comes
 * from the data layout under root_dir, and its id is built from mc_version and loader_version.
 * Those two fields must therefore be set before set_loader_targets runs.
 */
#include "install/launcher.h"

#include "core/data_layout.h"

namespace kelo::install {
namespace {

// Only the sender half is kept; the receiver that make_channel returns is dropped.
auto make_channel() { return runtime::broadcast_channel<StageProgress>(kProgressChannelCapacity); }

}  // namespace

Launcher::Launcher(std::filesystem::path root, std::filesystem::path java)
    : root_dir(std::move(root)),
      java_path(std::move(java)),
      progress_sender(make_channel().first),
      progress_receiver(progress_sender.subscribe()) {}

const LoaderTarget* Launcher::enabled_loader() const {
    // If more than one target were enabled, the first in this order wins.
    for (const LoaderTarget* target : {&forge, &neoforge, &fabric, &quilt})
        if (target->enabled) return target;
    return nullptr;
}

void set_loader_targets(Launcher& launcher, std::string_view loader) {
    const std::string& mc = launcher.mc_version;
    const std::string& lv = launcher.loader_version;
    auto target = [&](std::string id, std::string_view name) {
        auto dir = core::DataLayout(launcher.root_dir).version_dir(id);
        return LoaderTarget{std::move(id), std::move(dir), loader == name};
    };
    // mc "1.20.1" and lv "47.2.0" give "forge-1.20.1-47.2.0". The neoforge and quilt ids use lv
    // alone.
    launcher.forge = target("forge-" + mc + "-" + lv, "forge");
    launcher.neoforge = target("neoforge-" + lv, "neoforge");
    launcher.fabric = target("fabric-loader-" + mc + "-" + lv, "fabric");
    launcher.quilt = target("quilt-loader-" + lv, "quilt");
}

}  // namespace kelo::install
