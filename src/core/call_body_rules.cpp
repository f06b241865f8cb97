/*
 * Holds the body checks the front ends share: whether a call is raw bytes, how much of its body to
 * read, and whether its arguments text is a JSON object.
 */
#include "core/call_body_rules.h"

#include <algorithm>

#include "base/hex.h"
#include "base/json.h"

namespace kelo::core {

namespace {

constexpr std::string_view kNotAnObject = "Invalid command arguments: a JSON object is expected";

}  // namespace

bool is_raw_body(std::string_view content_type) {
    const auto end = content_type.find(';');
    std::string_view type = content_type.substr(0, end);
    while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
    return type == raw_body_type;
}

std::string body_too_large_text(bool raw) {
    if (raw) return "The file is too large: the launcher takes files of up to 1 GiB";
    return "command arguments too large";
}

BytesLimit body_limit(bool raw, const BytesLimit& command) {
    if (!raw) return BytesLimit(max_json_body, body_too_large_text(false));
    // A command limit of 10 MiB gives 10 MiB, and one above 1 GiB is cut to 1 GiB.
    return BytesLimit(std::min(command.max, max_raw_body),
                      command.refusal.empty() ? body_too_large_text(true) : command.refusal);
}

Result<void> check_command_args(std::string_view body) {
    if (body.empty()) return success();
    const auto first = body.find_first_not_of(" \t\r\n");
    // A blank body has no first character and is refused; the '{' test and accept together require
    // a whole, valid object.
    if (first == std::string_view::npos || body[first] != '{' || !Json::accept(body))
        return fail(std::string(kNotAnObject));
    return success();
}

Result<std::string> arguments_from_header(std::string_view header) {
    auto text = percent_decode(header);
    if (!text) return fail(std::string(kNotAnObject));
    KELO_TRY(check_command_args(*text));
    return std::move(*text);
}

}  // namespace kelo::core
