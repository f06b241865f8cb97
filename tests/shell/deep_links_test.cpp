/*
 * Checks that DeepLinks picks out only the arguments that use one of its schemes, and that it
 * holds delivered batches until a listener is set and then passes them on in the order they came.
 * It also checks the desktop entry text that registers those schemes.
 */
#include <gtest/gtest.h>

#include "shell/deep_links.h"
#include "shell/desktop_entry.h"

namespace kelo::shell {
namespace {

using Urls = std::vector<std::string>;

TEST(DeepLinks, PicksTheAddressesOfItsSchemes) {
    DeepLinks links({"kelo-launcher", "vorn-launcher"});
    EXPECT_EQ(links.urls_in({"/usr/bin/kelo", "kelo-launcher://auth?code=1", "--flag", "VORN-LAUNCHER:x",
                             "https://example.org", "kelo-launcherx://no", "kelo-launcher"}),
              (Urls{"kelo-launcher://auth?code=1", "VORN-LAUNCHER:x"}));
}

TEST(DeepLinks, KeepsLinksUntilTheListenerComesThenDeliversInOrder) {
    DeepLinks links({"kelo-launcher"});
    links.deliver({"kelo-launcher://first"});
    // An empty batch never reaches the listener: seen ends with three batches, not four.
    links.deliver({});
    links.deliver({"kelo-launcher://second"});
    std::vector<Urls> seen;
    links.listen([&](const Urls& urls) { seen.push_back(urls); });
    links.deliver({"kelo-launcher://third"});
    EXPECT_EQ(seen,
              (std::vector<Urls>{{"kelo-launcher://first"}, {"kelo-launcher://second"}, {"kelo-launcher://third"}}));
}

TEST(DesktopEntry, RegistersBothSchemesAndQuotesTheProgram) {
    const std::string entry = render_desktop_entry("/opt/kelo dir/kelo-launcher", {"kelo-launcher", "vorn-launcher"});
    EXPECT_NE(entry.find("Exec=\"/opt/kelo dir/kelo-launcher\" %u\n"), std::string::npos);
    EXPECT_NE(entry.find("MimeType=x-scheme-handler/kelo-launcher;x-scheme-handler/vorn-launcher;\n"),
              std::string::npos);
    EXPECT_EQ(entry.substr(0, 16), "[Desktop Entry]\n");

    const std::string odd = render_desktop_entry("/a\"b$c%d", {"kelo-launcher"});
    // A quote and a dollar in the path each get two backslashes, and a percent is doubled.
    EXPECT_NE(odd.find("Exec=\"/a\\\\\"b\\\\$c%%d\" %u\n"), std::string::npos);
}

}  // namespace
}  // namespace kelo::shell
