/*
 * Checks page_document, which looks up a page in an asset table built from a temporary folder and
 * puts the policy meta element first in its head. It also checks policy_meta_tag, which escapes
 * the policy for the content attribute.
 */
#include "shell/page_document.h"

#include <gtest/gtest.h>

#include "shell/asset_index_builder.h"
#include "support/temp_dir.h"

namespace kelo::shell {
namespace {

// Builds an owned table from whatever read_asset_folder finds in the folder. A failed step is
// reported as a test failure but does not stop the helper.
OwnedAssetTable page_table(const test::TempDir& dir) {
    auto assets = read_asset_folder(dir.path());
    EXPECT_TRUE(assets) << (assets ? "" : assets.error());
    auto built = build_asset_index(*assets);
    EXPECT_TRUE(built) << (built ? "" : built.error());
    return OwnedAssetTable(std::move(*built));
}

struct PageCase {
    std::string_view document;
    std::string expected;
};

TEST(PageDocument, CarriesThePolicyFirstInItsHead) {
    const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self';\">";
    const PageCase cases[] = {
        {"<!doctype html><html><head><title>Kelo</title></head><body></body></html>",
         "<!doctype html><html><head>" + meta + "<title>Kelo</title></head><body></body></html>"},
        {"<HTML><HEAD lang=\"en\"><title>x</title></HEAD>", "<HTML><HEAD lang=\"en\">" + meta + "<title>x</title></HEAD>"},
        // A <header> is no head; a document without one gets the policy first of all.
        {"<body><header>top</header></body>", meta + "<body><header>top</header></body>"},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh folder, so the only index.html in it is that case's document.
        test::TempDir dir;
        test::write_file(dir / "index.html", std::string(c.document));
        const OwnedAssetTable owned = page_table(dir);
        EXPECT_EQ(page_document(owned.table(), "/index.html", "default-src 'self';"), std::string(c.expected))
            << c.document;
    }
}

TEST(PageDocument, QuotesThePolicyForTheAttributeAndNeedsTheDocument) {
    // Here the ">" is escaped as well, unlike in with_policy_element.
    EXPECT_EQ(policy_meta_tag("a \"b\" <c> & d"),
              "<meta http-equiv=\"Content-Security-Policy\" content=\"a &quot;b&quot; &lt;c&gt; &amp; d\">");
    test::TempDir dir;
    test::write_file(dir / "other.html", "<head></head>");
    const OwnedAssetTable owned = page_table(dir);
    // The folder holds only other.html, so looking up /index.html gives nullopt.
    EXPECT_EQ(page_document(owned.table(), "/index.html", "default-src 'self';"), std::nullopt);
}

}  // namespace
}  // namespace kelo::shell
