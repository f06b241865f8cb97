// The document the window opens with, handed to the web view whole: it then takes no round trip
// through the asset scheme, whose handler runs on the window's thread, busy with the window's first
// frame just then. The content-security policy that the asset answers carry as a header goes into
// the document's head as a meta element instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelo::shell {

class AssetTable;

// `html` with the policy as the first element of its head; nothing when it has no head.
std::optional<std::string> with_policy_element(std::string_view html, std::string_view policy);

// The asset at `path` with the policy in it; nothing when it is missing or has no head.
std::optional<std::string> first_page(const AssetTable& assets, std::string_view path, std::string_view policy);

}  // namespace kelo::shell
