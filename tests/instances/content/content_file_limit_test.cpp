// A content file streams into a temporary file beside its target, held to its limit: past the
// limit (announced or not) the install fails with the limit's text and leaves neither a file,
// nor a staged one, nor the kind's folder it made; a file of exactly the limit installs.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "instances/content/install_content.h"
#include "support/fake_content_service.h"
#include "support/temp_dir.h"

namespace kelo::instances {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kFileLimit = std::uint64_t{1} << 20;

struct FileLimitCase {
    const char* name;
    std::uint64_t bytes;
    bool chunked;
    bool installs;
};

TEST(ContentFileLimit, AFilePastItsLimitIsRefusedAndLeavesNothingAndOneAtItInstalls) {
    const FileLimitCase cases[] = {
        {"far past, no length", std::uint64_t{64} << 20, true, false},
        {"a huge declared length", std::uint64_t{64} << 30, false, false},
        {"one byte past, no length", kFileLimit + 1, true, false},
        {"exactly the limit, no length", kFileLimit, true, true},
        {"exactly the limit, declared", kFileLimit, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path data = dir / "data";
        const fs::path instance = data / "instances/box";
        test::write_file(instance / "instance.json", R"({"id":"box","gameVersion":"1.20.1","loader":"fabric"})");
        test::FakeContentService service;
        test::Reply file = test::Reply::text("");
        file.generated_bytes = c.bytes;
        file.chunked = c.chunked;
        service.server().route("/files/big.jar", file);
        service.answer_versions({{"v1", "Big", "1", service.server().url("/files/big.jar"), "big.jar", ""}});

        InstallRequest request{"box", "modrinth", "P", std::nullopt, "mod", kFileLimit};
        auto installed = install_content(data, service.endpoints(), request);
        EXPECT_TRUE(test::temporary_files_below(data).empty());
        if (c.installs) {
            ASSERT_TRUE(installed) << installed.error();
            EXPECT_EQ(fs::file_size(instance / "mods/big.jar"), c.bytes);
            EXPECT_EQ((*installed)["entry"]["size"], c.bytes);
        } else {
            ASSERT_FALSE(installed);
            EXPECT_EQ(installed.error(), "El archivo descargado ocupa más de 1 MiB");
            EXPECT_FALSE(fs::exists(instance / "mods"));
            EXPECT_FALSE(fs::exists(instance / ".kelo/content.json"));
        }
    }
}

}  // namespace
}  // namespace kelo::instances
