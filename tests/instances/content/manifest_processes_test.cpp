// Two processes over one instance changing its content manifest at once: every change is
// made under the manifest's file lock, so neither loses the other's entries; and a lock kept
// elsewhere makes a change fail with its text within the bound, changing nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/file_lock.h"
#include "instances/content/content_manifest.h"
#include "platform/executable_path.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace kelo::instances {
namespace {

namespace fs = std::filesystem;

constexpr const char* kInstanceVariable = "KELO_MANIFEST_CHILD_INSTANCE";
constexpr const char* kNameVariable = "KELO_MANIFEST_CHILD_NAME";
constexpr int kChanges = 60;

// One of the changing processes of the test below; skipped in ordinary runs.
TEST(ContentManifestChild, AddsItsEntriesOneChangeAtATime) {
    const char* instance = std::getenv(kInstanceVariable);
    const char* name = std::getenv(kNameVariable);
    if (!instance || !name) GTEST_SKIP() << "started only by the two-process test";
    for (int i = 0; i < kChanges; ++i) {
        auto lock = lock_content_manifest(instance);
        ASSERT_TRUE(lock) << lock.error();
        ContentManifest manifest = load_content_manifest(instance);
        const std::string file = std::string(name) + "-" + std::to_string(i) + ".jar";
        manifest.entries[content_entry_key("mod", file)] = Json{{"file_name", file}};
        ASSERT_TRUE(save_content_manifest(instance, manifest));
    }
}

TEST(ContentManifestProcesses, TwoProcessesChangingOneManifestAtOnceLoseNoEntry) {
    test::TempDir dir;
    const fs::path instance = dir / "instances" / "pack";
    fs::create_directories(instance);
    auto self = platform::executable_path();
    ASSERT_TRUE(self) << self.error();
    std::vector<platform::Process> children;
    for (const char* name : {"first", "second"}) {
        platform::Command child;
        child.program = *self;
        child.arg("--gtest_filter=ContentManifestChild.*");
        child.set_env(kInstanceVariable, instance.string());
        child.set_env(kNameVariable, name);
        child.stdout_mode = platform::Stdio::null;
        auto process = platform::spawn(child);
        ASSERT_TRUE(process) << process.error();
        children.push_back(std::move(*process));
    }
    for (auto& child : children) EXPECT_EQ(child.wait().value_or(-1), 0);
    const ContentManifest after = load_content_manifest(instance);
    EXPECT_EQ(after.entries.size(), std::size_t{2 * kChanges});
}

TEST(ContentManifestProcesses, AManifestWhoseLockIsKeptElsewhereIsNotChanged) {
    test::TempDir dir;
    const fs::path instance = dir / "pack";
    ContentManifest before;
    before.entries["mod:a.jar"] = Json{{"file_name", "a.jar"}};
    ASSERT_TRUE(save_content_manifest(instance, before));
    // Another open of the lock file: the kernel keeps it from this one as from another process.
    auto other = FileLock::hold(instance / ".kelo" / "content.lock");
    ASSERT_TRUE(other && other->held());
    const auto lock = lock_content_manifest(instance);
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error(), kContentManifestBusy);
    *other = FileLock{};
    EXPECT_TRUE(lock_content_manifest(instance));
}

}  // namespace
}  // namespace kelo::instances
