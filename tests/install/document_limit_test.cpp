#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "install/document_file.h"
#include "support/temp_dir.h"

namespace kelo::install {
namespace {

// A version document or asset index of a gigabyte (sparse) fails its read with the limit's
// text, before any of it is read.
TEST(DocumentFile, ADocumentOverTheLimitFailsUnread) {
    test::TempDir dir;
    const auto path = dir / "indexes/17.json";
    test::write_file(path, "");
    std::filesystem::resize_file(path, std::uint64_t{1} << 30);
    auto document = read_document(path);
    ASSERT_FALSE(document);
    EXPECT_EQ(document.error(), path.string() + ": larger than 33554432 bytes");

    std::filesystem::resize_file(path, kDocumentLimit);
    EXPECT_EQ(read_document(path).error().find("larger than"), std::string::npos);
}

}  // namespace
}  // namespace kelo::install
