// The window's own page as the shell hands it to the web view: the document from the embedded
// assets with the content-security policy in its head, as the scheme sends it with every file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/asset_table.h"

namespace kelo::shell {

// The text for `<meta http-equiv="Content-Security-Policy" content="...">`, quoted for the attribute.
std::string policy_meta_tag(std::string_view policy);

// The document at `path` with the policy's meta tag first in its head (or first of all when it has
// no head); nothing when the path is not among the assets.
std::optional<std::string> page_document(const AssetTable& assets, std::string_view path, std::string_view policy);

}  // namespace kelo::shell
