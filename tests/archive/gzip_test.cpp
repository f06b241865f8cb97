/*
 * Tests decompress_gzip by round-tripping empty, short and 100000-byte inputs, by refusing plain
 * text, a one-byte input and a truncated stream with one message prefix, and by capping output
 * size. The cap check also covers a stream that would inflate far past it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "archive/gzip.h"
#include "support/result_matchers.h"
#include "support/run_zip.h"
#include "support/tar_builder.h"

namespace kelo::archive {
namespace {

TEST(DecompressGzip, GivesBackTheOriginalBytes) {
    for (const std::string& content : {std::string(), std::string("servers"), std::string(100000, '\0')}) {
        auto out = decompress_gzip(test::gzip_bytes(content));
        ASSERT_THAT(out, IsOk());
        EXPECT_TRUE(*out == content);
    }
}

TEST(DecompressGzip, RefusesDataThatIsNotAnIntactGzipStream) {
    std::string garbled = test::gzip_bytes(std::string(5000, 'x') + "tail");
    // Halving cuts the compressed stream mid-way, so it never reaches its end and must be refused.
    garbled.resize(garbled.size() / 2);
    for (const std::string& bytes : {std::string("plain text"), std::string("\x1f"), garbled}) {
        auto out = decompress_gzip(bytes);
        ASSERT_FALSE(out);
        EXPECT_THAT(out.error(), ::testing::HasSubstr("Cannot decompress gzip data"));
    }
}

// Output is held only up to the limit: a stream inflating to a gigabyte fails at it.
TEST(DecompressGzip, StopsAtItsLimit) {
    const std::string exact = test::gzip_bytes(std::string(1000, 'x'));
    // The limit is inclusive: exactly 1000 output bytes pass at 1000 and fail at 999.
    EXPECT_THAT(decompress_gzip(exact, 1000), IsOk());
    auto over = decompress_gzip(exact, 999);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "Cannot decompress gzip data: larger than 999 bytes");
    // 1 << 30 zero bytes against a 1 << 20 limit, which the error prints as 1048576.
    auto bomb = decompress_gzip(test::gzip_with_run(std::uint64_t{1} << 30, '\0'), std::size_t{1} << 20);
    ASSERT_FALSE(bomb);
    EXPECT_EQ(bomb.error(), "Cannot decompress gzip data: larger than 1048576 bytes");
}

}  // namespace
}  // namespace kelo::archive
