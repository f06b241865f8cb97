// A download job's body is held to the ceiling of a library, asset or client jar: a declared
// length above it is refused before the body, a body without a length is stopped once past it,
// and neither leaves a file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "net/download_engine.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

namespace kelo::net {
namespace {

TEST(DownloadJobLimit, AJobPastTheCeilingFailsWithItsTextAndLeavesNoFile) {
    for (const bool chunked : {true, false}) {
        SCOPED_TRACE(chunked ? "no length" : "a huge declared length");
        test::FixtureServer server;
        test::TempDir dir;
        test::Reply endless = test::Reply::text("");
        endless.generated_bytes = chunked ? std::uint64_t{300} << 20 : std::uint64_t{64} << 30;
        endless.chunked = chunked;
        server.route("/big.jar", endless);
        const DownloadJob job{server.url("/big.jar"), dir / "big.jar", "", 0};
        DownloadEngine engine;
        auto results = engine.start({job}).wait_all();
        ASSERT_EQ(results.size(), 1u);
        ASSERT_FALSE(results[0]);
        EXPECT_EQ(results[0].error(), "The response of " + job.url + " is larger than 256 MiB");
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

}  // namespace
}  // namespace kelo::net
