#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "shell/updater/minisign.h"
#include "shell/updater/minisign_keys.h"
#include "support/temp_dir.h"

namespace kelo::shell::updater {
namespace {

// A legacy signature is checked over the bytes held whole, so a package past the limit (a
// sparse file here) is refused before it is read; a prehashed one streams it.
TEST(MinisignLimit, ALegacySignedPackagePastTheLimitIsRefusedUnread) {
    MinisignKeys keys;
    test::TempDir dir;
    const auto package = dir / "package";
    test::write_file(package, "package");
    auto key = parse_minisign_public_key(keys.public_key_file());
    ASSERT_TRUE(key);
    auto legacy = parse_minisign_signature(keys.sign(package, "t", true));
    ASSERT_TRUE(legacy);
    EXPECT_TRUE(verify_minisign(*key, *legacy, package));

    std::filesystem::resize_file(package, std::uint64_t{512} << 20);
    auto refused = verify_minisign(*key, *legacy, package);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "Cannot read the update package " + package.string() + ": larger than 268435456 bytes");
}

}  // namespace
}  // namespace kelo::shell::updater
