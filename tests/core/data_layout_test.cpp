/*
 * Pins every path that DataLayout builds under a data root, and every path of the per-instance
 * layout returned by instance(id), whose root is the instances folder joined with the id. Each
 * accessor is compared with an exact literal path. Any change to a name here moves where stored
 * data is looked for.
 */
#include <gtest/gtest.h>

#include <utility>

#include "core/data_layout.h"

namespace kelo::core {
namespace {

// The names are the stored format: a renamed file is a lost file.
TEST(DataLayout, NamesEveryFolderAndFileUnderTheDataFolder) {
    // The root need not exist. Only path values are compared, so a fixed literal root keeps every
    // expected path readable.
    const DataLayout layout{"/data"};
    const InstanceLayout pack = layout.instance("pack-2");
    // Version paths follow one rule. For version "1.20.1", the folder versions/1.20.1 holds
    // 1.20.1.json and 1.20.1.jar, while its natives sit beside that folder as
    // versions/1.20.1-natives rather than inside it. content.json is the only instance file kept
    // in a hidden .kelo subfolder.
    const std::pair<std::filesystem::path, const char*> cases[] = {
        {layout.instances(), "/data/instances"},
        {layout.versions(), "/data/versions"},
        {layout.libraries(), "/data/libraries"},
        {layout.assets(), "/data/assets"},
        {layout.jre(), "/data/jre"},
        {layout.objects(), "/data/kelo_objects"},
        {layout.screenshots(), "/data/screenshots"},
        {layout.launcher_state(), "/data/launcher_state.json"},
        {layout.profiles(), "/data/profiles.json"},
        {layout.profiles_key(), "/data/profiles.key"},
        {layout.wardrobe(), "/data/wardrobe.json"},
        {layout.kelo_account(), "/data/kelo_account.json"},
        {layout.kelo_token(), "/data/kelo.token"},
        {layout.playtime(), "/data/playtime.json"},
        {layout.playtime_lock(), "/data/playtime.lock"},
        {layout.version_manifest(), "/data/version_manifest.json"},
        {layout.migration_marker(), "/data/.migration_completed"},
        {layout.version_dir("1.20.1"), "/data/versions/1.20.1"},
        {layout.version_document("1.20.1"), "/data/versions/1.20.1/1.20.1.json"},
        {layout.version_jar("1.20.1"), "/data/versions/1.20.1/1.20.1.jar"},
        {layout.natives_dir("1.20.1"), "/data/versions/1.20.1-natives"},
        {pack.root(), "/data/instances/pack-2"},
        {pack.instance_json(), "/data/instances/pack-2/instance.json"},
        {pack.content_json(), "/data/instances/pack-2/.kelo/content.json"},
        {pack.servers_dat(), "/data/instances/pack-2/servers.dat"},
        {pack.options_txt(), "/data/instances/pack-2/options.txt"},
        {pack.mods(), "/data/instances/pack-2/mods"},
        {pack.resourcepacks(), "/data/instances/pack-2/resourcepacks"},
        {pack.shaderpacks(), "/data/instances/pack-2/shaderpacks"},
        {pack.datapacks(), "/data/instances/pack-2/datapacks"},
        {pack.screenshots(), "/data/instances/pack-2/screenshots"},
    };
    // Each literal is converted to std::filesystem::path, so the comparison is path equality
    // rather than raw string equality.
    for (const auto& [path, expected] : cases) EXPECT_EQ(path, std::filesystem::path(expected));
}

}  // namespace
}  // namespace kelo::core
