// The game's version manifest for tests: a document of chosen versions in the service's own
// form, a standard list holding every type, and broken variants.
#pragma once

#include <string>
#include <vector>

#include "base/json.h"

namespace kelo::test {

struct ManifestVersion {
    std::string id;
    std::string type;
    std::string releaseTime;
};

// Releases, snapshots, old betas and alphas, and one type no filter knows, newest first.
std::vector<ManifestVersion> standard_manifest_versions();

// version_manifest_v2.json with `latest`, and url, time, sha1 and complianceLevel per version.
std::string version_manifest_json(const std::vector<ManifestVersion>& versions);

// A download of a version document: the url, and the sha1 and size of `content`.
Json artifact(const std::string& url, const std::string& content);

// Variants that do not read as a manifest.
std::string manifest_with_repeated_member();  // one version repeats "type"
std::string manifest_with_wrong_type();       // one releaseTime is a number
std::string manifest_with_missing_member();   // one version lacks "releaseTime"

}  // namespace kelo::test
