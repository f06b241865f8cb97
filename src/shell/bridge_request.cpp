#include "shell/bridge_request.h"

#include "base/hex.h"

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
    path.remove_prefix(1);
    std::string name;
    for (std::size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (c == '%') {
            const int high = i + 1 < path.size() ? hex_digit_value(path[i + 1]) : -1;
            const int low = i + 2 < path.size() ? hex_digit_value(path[i + 2]) : -1;
            if (high < 0 || low < 0) return fail("Invalid command");
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        // Names are plain: letters, digits and the separators of shell keys.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == ':' || c == '|';
        if (!plain) return fail("Invalid command");
        name += c;
    }
    if (name.empty()) return fail("Invalid command");
    return name;
}

Result<Json> parse_command_args(std::string_view body) {
    if (body.empty()) return Json::object();
    Json args = Json::parse(body, nullptr, false);
    if (!args.is_object()) return fail("Invalid command arguments: a JSON object is expected");
    return args;
}

}  // namespace kelo::shell
