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

namespace {

constexpr std::string_view kNotAnObject = "Invalid command arguments: a JSON object is expected";

}  // namespace

Result<std::string> command_name_from_path(std::string_view path) {
    if (path.empty() || path.front() != '/') return fail("Invalid command");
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
    if (body.empty()) return Json::object();
    Json args = Json::parse(body, nullptr, false);
    if (!args.is_object()) return fail(std::string(kNotAnObject));
    return args;
}

Result<void> check_command_args(std::string_view body) {
    const auto first = body.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return success();
    if (body[first] != '{' || !Json::accept(body)) return fail(std::string(kNotAnObject));
    return success();
}

bool is_raw_body(std::string_view content_type) {
    const auto end = content_type.find(';');
    std::string_view type = content_type.substr(0, end);
    while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
    return type == raw_body_type;
}

std::size_t max_body(bool raw) { return raw ? max_raw_body : max_json_body; }

std::string body_too_large_text(bool raw) {
    if (raw) return "The file is too large: the launcher takes files of up to 1 GiB";
    return "command arguments too large";
}

Result<std::string> arguments_from_header(std::string_view header) {
    auto text = percent_decode(header);
    if (!text) return fail(std::string(kNotAnObject));
    KELO_TRY(check_command_args(*text));
    return std::move(*text);
}

}  // namespace kelo::shell
