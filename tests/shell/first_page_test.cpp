/*
 * Checks with_policy_element, which puts a Content-Security-Policy meta element directly after the
 * opening head tag. It also checks first_page, which serves an embedded asset with the
 * application's policy added.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/app_config.h"
#include "shell/asset_table.h"
#include "shell/first_page.h"

namespace kelo::shell {
namespace {

// One input document and the expected result; nullopt means no usable head tag was found.
struct PolicyCase {
    std::string_view name;
    std::string_view html;
    std::optional<std::string> expected;
};

TEST(FirstPage, PutsThePolicyFirstInTheHead) {
    const std::string meta = R"(<meta http-equiv="Content-Security-Policy" content="default-src 'self';">)";
    // The head tag matches in any case and may carry attributes. A <header> element does not count
    // as a head. A tag cut off before its closing ">" gives nullopt instead of a partial insert.
    const PolicyCase cases[] = {
        {"plain head", "<!doctype html><html><head><title>t</title></head></html>",
         "<!doctype html><html><head>" + meta + "<title>t</title></head></html>"},
        {"head with attributes, upper case", "<!DOCTYPE html><HTML><HEAD lang=\"en\"><title>t</title>",
         "<!DOCTYPE html><HTML><HEAD lang=\"en\">" + meta + "<title>t</title>"},
        {"no head", "<!doctype html><body>t</body>", std::nullopt},
        {"only a header element", "<!doctype html><header>t</header>", std::nullopt},
        {"cut off inside the head tag", "<!doctype html><head lang=", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(with_policy_element(c.html, "default-src 'self';"), c.expected);
    }
}

TEST(FirstPage, QuotesThePolicyAsAnAttribute) {
    // Only the quote, ampersand and less-than are escaped; the closing ">" of "<c>" is left as is.
    EXPECT_EQ(with_policy_element("<head>", "a \"b\" & <c>"),
              R"(<head><meta http-equiv="Content-Security-Policy" content="a &quot;b&quot; &amp; &lt;c>">)");
}

TEST(FirstPage, TheEmbeddedIndexCarriesTheApplicationsPolicy) {
    const auto page = first_page(embedded_assets(), "/index.html", content_security_policy());
    ASSERT_TRUE(page);
    const auto head = page->find("<head>");
    ASSERT_NE(head, std::string::npos);
    // Six is the length of "<head>", so the meta element must follow the tag with nothing in
    // between.
    EXPECT_EQ(page->find("<meta http-equiv=\"Content-Security-Policy\""), head + 6);
    EXPECT_NE(page->find("script-src"), std::string::npos);
    // A path that is not in the embedded assets gives an empty result instead of a page.
    EXPECT_FALSE(first_page(embedded_assets(), "/no-such-page.html", content_security_policy()));
}

}  // namespace
}  // namespace kelo::shell
