#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "archive/gzip.h"
#include "support/result_matchers.h"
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
    garbled.resize(garbled.size() / 2);
    for (const std::string& bytes : {std::string("plain text"), std::string("\x1f"), garbled}) {
        auto out = decompress_gzip(bytes);
        ASSERT_FALSE(out);
        EXPECT_THAT(out.error(), ::testing::HasSubstr("Cannot decompress gzip data"));
    }
}

}  // namespace
}  // namespace kelo::archive
