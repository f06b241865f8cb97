/*
 * Checks the endpoint table: each Endpoint has a fixed key that maps both ways, the built-in
 * defaults are bare http or https origins, and JSON overrides, given inline or from a file,
 * replace only the endpoints they name. Each bad override is refused with a message naming the key
 * and, where it applies, the value. The tests compare those messages word for word, so any change
 * of wording in the loader must be made here as well.
 */
#include <gtest/gtest.h>

#include "net/endpoints.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"

namespace kelo::net {
namespace {

// Listed in the same order as the keys array in the first test, which pairs the two by index;
// reordering one without the other breaks that test.
constexpr Endpoint kAll[] = {
    Endpoint::api,
    Endpoint::manifest,
    Endpoint::libraries,
    Endpoint::resources,
    Endpoint::session_server,
    Endpoint::skin_images,
    Endpoint::skins_by_name,
    Endpoint::forge_files,
    Endpoint::forge_maven,
    Endpoint::neoforge_maven,
    Endpoint::fabric_meta,
    Endpoint::fabric_maven,
    Endpoint::quilt_meta,
    Endpoint::quilt_maven,
    Endpoint::adoptium,
    Endpoint::gpu_driver,
};

TEST(Endpoints, KeysAreFixedAndTheDefaultsAreBaseUrls) {
    const std::string_view keys[] = {
        "api",           "manifest",    "libraries",   "resources",      "session_server", "skin_images",
        "skins_by_name", "forge_files", "forge_maven", "neoforge_maven", "fabric_meta",    "fabric_maven",
        "quilt_meta",    "quilt_maven", "adoptium",    "gpu_driver",
    };
    // Stops the build if an Endpoint is added without being listed in kAll, so the key checks
    // below cannot quietly skip it.
    static_assert(std::size(kAll) == kEndpointCount);
    Endpoints defaults;
    for (std::size_t i = 0; i < kEndpointCount; ++i) {
        EXPECT_EQ(endpoint_key(kAll[i]), keys[i]);
        EXPECT_EQ(endpoint_from_key(keys[i]), kAll[i]);
        const std::string& base = defaults.base(kAll[i]);
        EXPECT_TRUE(base.starts_with("https://") || base.starts_with("http://")) << base;
        EXPECT_NE(base.back(), '/') << base;
        // An origin only: every request path is written in full by its caller.
        EXPECT_EQ(base.find('/', base.find("://") + 3), std::string::npos) << base;
    }
    // Key lookup is case-sensitive, so an upper-case spelling of a real key is not found.
    EXPECT_FALSE(endpoint_from_key("API"));
}

TEST(Endpoints, OverridesReplaceOnlyTheNamedEndpoints) {
    auto endpoints = Endpoints::with_overrides(
        R"({"api": "http://127.0.0.1:4000", "neoforge_maven": "http://127.0.0.1:4001/releases"})");
    ASSERT_THAT(endpoints, IsOk());
    EXPECT_EQ(endpoints->base(Endpoint::api), "http://127.0.0.1:4000");
    // url() appends the caller's path to the base as given, so a path prefix in the base is kept:
    // base plus /net/x.jar gives .../releases/net/x.jar.
    EXPECT_EQ(endpoints->url(Endpoint::neoforge_maven, "/net/x.jar"), "http://127.0.0.1:4001/releases/net/x.jar");
    // An endpoint left out of the overrides keeps the value that a default-constructed Endpoints
    // has.
    EXPECT_EQ(endpoints->base(Endpoint::manifest), Endpoints().base(Endpoint::manifest));
}

TEST(Endpoints, RefusesBadOverrides) {
    struct Case {
        std::string_view json;
        std::string_view error;
    };
    // Each case holds one bad entry; the trailing-slash rule is checked on a bare origin and on
    // one with a path, and a value with no scheme or no host counts as not an http or https URL.
    const Case cases[] = {
        {R"({"apis": "http://127.0.0.1"})", "unknown endpoint \"apis\""},
        {R"({"api": "ftp://127.0.0.1"})", "endpoint \"api\" is not an http or https URL: ftp://127.0.0.1"},
        {R"({"api": "127.0.0.1:80"})", "endpoint \"api\" is not an http or https URL: 127.0.0.1:80"},
        {R"({"api": "http://"})", "endpoint \"api\" is not an http or https URL: http://"},
        {R"({"api": "http://127.0.0.1/"})", "endpoint \"api\" ends with a slash: http://127.0.0.1/"},
        {R"({"libraries": "https://h/prefix/"})", "endpoint \"libraries\" ends with a slash: https://h/prefix/"},
        {R"({"api": 5})", "endpoint \"api\" is not a string"},
        {R"(["api"])", "endpoint overrides are not a JSON object"},
    };
    for (const auto& c : cases) {
        auto endpoints = Endpoints::with_overrides(c.json);
        ASSERT_FALSE(endpoints) << c.json;
        EXPECT_EQ(endpoints.error(), c.error);
    }
    // Malformed JSON is refused too; its message is not pinned here.
    EXPECT_FALSE(Endpoints::with_overrides("{"));
}

TEST(Endpoints, LoadsAnOverridesFile) {
    test::TempDir dir;
    test::write_file(dir / "endpoints.json", R"({"fabric_meta": "http://127.0.0.1:9/meta"})");
    auto endpoints = Endpoints::load(dir / "endpoints.json");
    ASSERT_THAT(endpoints, IsOk());
    EXPECT_EQ(endpoints->base(Endpoint::fabric_meta), "http://127.0.0.1:9/meta");

    test::write_file(dir / "bad.json", R"({"x": "http://127.0.0.1"})");
    auto bad = Endpoints::load(dir / "bad.json");
    ASSERT_FALSE(bad);
    // Errors in a readable file are prefixed with the file's path, while a missing file gets its
    // own message with no inner reason.
    EXPECT_EQ(bad.error(), "endpoints file " + (dir / "bad.json").string() + ": unknown endpoint \"x\"");
    auto missing = Endpoints::load(dir / "missing.json");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "cannot read endpoints file " + (dir / "missing.json").string());

    // A gigabyte (sparse) is refused as an unreadable file, unread.
    test::write_file(dir / "huge.json", "");
    // resize_file stretches the empty file to 2^30 bytes without writing them, which keeps the
    // test cheap; the loader must refuse it on size and report the same message as for a missing
    // file.
    std::filesystem::resize_file(dir / "huge.json", std::uint64_t{1} << 30);
    auto huge = Endpoints::load(dir / "huge.json");
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error(), "cannot read endpoints file " + (dir / "huge.json").string());
}

}  // namespace
}  // namespace kelo::net
