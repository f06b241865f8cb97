/*
 * Checks one bridge call from the page: the caller's origin and page address, the command name
 * taken from the request path, and the JSON arguments in the body.
 */
#include "shell/bridge_request.h"

#include "base/hex.h"
#include "core/call_body_rules.h"

namespace kelo::shell {

std::string origin_of(std::string_view uri) {
    const auto scheme_end = uri.find("://");
    if (scheme_end == std::string_view::npos || scheme_end == 0) return {};
    const auto authority_end = uri.find_first_of("/?#", scheme_end + 3);
    return std::string(uri.substr(0, authority_end));
}

Result<void> check_bridge_caller(std::string_view origin_header, std::string_view page_uri) {
    if (origin_header != app_origin)
        return fail("Command refused: calls are accepted only from the launcher's own page");
    if (origin_of(page_uri) != app_origin)
        return fail("Command refused: the window does not show the launcher's page");
    return success();
}

Result<std::string> command_name_from_path(std::string_view path) {
    if (path.empty() || path.front() != '/') return fail("Invalid command");
    // The path "/plugin%3Awindow%7Cminimize" decodes to "plugin:window|minimize", which passes the
    // character check below. A decoding failure or an empty name fails.
    auto name = percent_decode(path.substr(1));
    if (!name || name->empty()) return fail("Invalid command");
    // Names are plain: letters, digits and the separators of shell keys.
    for (const char c : *name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == ':' || c == '|';
        if (!plain) return fail("Invalid command");
    }
    return std::move(*name);
}

Result<Json> parse_command_args(std::string_view body) {
    KELO_TRY(core::check_command_args(body));
    // An empty body has passed the shared check and counts as no arguments.
    if (body.empty()) return Json::object();
    return Json::parse(body, nullptr, false);
}

}  // namespace kelo::shell
