// The update endpoint's protocol: GET <endpoint>?current_version=..&target=<os>&arch=<arch>
// answers 204 when nothing newer is offered, else 200 with a JSON object holding the offered
// `version`, the package's `url` and its `signature` (base64 of the .minisig file's text).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/updater/semantic_version.h"

namespace kelo::shell::updater {

struct UpdateOffer {
    SemanticVersion version;
    std::string url;
    std::string signature;  // the .minisig text, decoded
};

std::string update_query_url(std::string_view endpoint, const SemanticVersion& current, std::string_view os,
                             std::string_view arch);

// An offer only when its version is above `current`.
Result<std::optional<UpdateOffer>> parse_update_answer(int status, std::string_view body,
                                                       const SemanticVersion& current);

}  // namespace kelo::shell::updater
