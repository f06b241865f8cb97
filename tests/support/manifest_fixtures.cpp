/*
 * Produces version manifest documents. version_json turns each ManifestVersion into an entry with
 * a fixed url pattern, sha1 and compliance level, and version_manifest_json collects the entries
 * under a fixed "latest" block. Three hand-written strings each break one rule. artifact describes
 * a download by its url and the digest and size of its content.
 */
#include "support/manifest_fixtures.h"

#include "base/digest.h"
#include "base/json.h"

namespace kelo::test {
namespace {

Json version_json(const ManifestVersion& version) {
    return {
        {"id", version.id},
        {"type", version.type},
        {"url", "https://piston-meta.example/v1/packages/0000/" + version.id + ".json"},
        {"time", version.releaseTime},
        {"releaseTime", version.releaseTime},
        {"sha1", std::string(40, '0')},
        {"complianceLevel", 1},
    };
}

}  // namespace

std::vector<ManifestVersion> standard_manifest_versions() {
    return {
        {"24w14a", "snapshot", "2024-04-03T12:34:56+00:00"},
        {"1.21.4", "release", "2024-12-03T10:12:57+00:00"},
        {"1.21.1", "release", "2024-08-08T12:24:45+00:00"},
        {"1.20.1", "release", "2023-06-12T13:25:51+00:00"},
        {"23w13a_or_b", "experiment", "2023-04-01T00:00:00+00:00"},
        {"1.16.5", "release", "2021-01-14T16:05:32+00:00"},
        {"b1.7.3", "old_beta", "2011-07-07T22:00:00+00:00"},
        {"a1.2.6", "old_alpha", "2010-12-02T22:00:00+00:00"},
    };
}

std::string version_manifest_json(const std::vector<ManifestVersion>& versions) {
    // "latest" names 1.21.4 and 24w14a whatever `versions` holds; these match the standard list,
    // but a custom list may lack them.
    Json manifest = {{"latest", {{"release", "1.21.4"}, {"snapshot", "24w14a"}}}, {"versions", Json::array()}};
    for (const auto& version : versions) manifest["versions"].push_back(version_json(version));
    return manifest.dump(2);
}

std::string manifest_with_repeated_member() {
    // Written as a raw string because a Json object cannot keep a repeated key; the second "type"
    // must reach the text.
    return R"({"versions":[{"id":"1.21.1","type":"release","type":"snapshot","releaseTime":"2024-08-08T12:24:45+00:00"}]})";
}

std::string manifest_with_wrong_type() {
    return R"({"versions":[{"id":"1.21.1","type":"release","releaseTime":20240808}]})";
}

std::string manifest_with_missing_member() {
    // The first entry is complete, so a reader that checks only the first entry would accept this
    // document.
    return R"({"versions":[{"id":"1.21.1","type":"release","releaseTime":"2024-08-08T12:24:45+00:00"},)"
           R"({"id":"1.21","type":"release"}]})";
}

Json artifact(const std::string& url, const std::string& content) {
    // size is content.size() in bytes and sha1 is taken from the same content, so `content` must
    // be exactly what is served at `url`.
    return {{"url", url}, {"sha1", sha1_hex(content)}, {"size", content.size()}};
}

}  // namespace kelo::test
