/*
 * Recognizes the sign-in callback link and pulls the token, error and provider out of its query.
 * is_url checks the general scheme shape and rejects spaces and control bytes anywhere.
 * callback_query drops any fragment, splits off the query, and then matches the scheme and host
 * without regard to case but the path exactly. read_callback_slots splits the query on "&" and
 * form-decodes each pair.
 */
#include "accounts/kelo/callback_link.h"

#include <cctype>

#include "base/hex.h"

namespace kelo::accounts::kelo {
namespace {

// Lowercases ASCII byte by byte. The unsigned cast keeps tolower defined for bytes above 0x7f.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool is_url(std::string_view text) {
    const auto colon = text.find(':');
    // A missing colon, or a colon at the start as in ":x", means there is no scheme.
    if (colon == std::string_view::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (char c : text.substr(0, colon))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    // Any byte at or below space, or DEL, rejects the whole text, so an unescaped space in the
    // query fails the link.
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    return true;
}

std::optional<std::string> callback_query(std::string_view url) {
    if (!is_url(url)) return std::nullopt;
    const auto colon = url.find(':');
    const std::string scheme = lower(url.substr(0, colon));
    if (scheme != "kelo-launcher" && scheme != "vorn-launcher") return std::nullopt;
    std::string_view rest = url.substr(colon + 1);
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    std::string_view query;
    if (const auto mark = rest.find('?'); mark != std::string_view::npos) {
        query = rest.substr(mark + 1);
        rest = rest.substr(0, mark);
    }
    // An authority is required, so "kelo-launcher:auth/callback" returns none here.
    if (!rest.starts_with("//")) return std::nullopt;
    rest.remove_prefix(2);
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos || lower(rest.substr(0, slash)) != "auth") return std::nullopt;
    // The path must be exactly "/callback". "/callback/" or "/Callback" return none, while a host
    // of "AUTH" passes.
    if (rest.substr(slash) != "/callback") return std::nullopt;
    return std::string(query);
}

CallbackSlots read_callback_slots(std::string_view query) {
    CallbackSlots slots;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // When no "&" is left, the rest is the last pair and the loop ends after it. Empty pairs,
        // as from "&&", are skipped.
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        const std::string key = form_decode(pair.substr(0, eq));
        // A key without "=" still fills its slot with empty text, so "token" alone sets an empty
        // token.
        std::string value = eq == std::string_view::npos ? std::string() : form_decode(pair.substr(eq + 1));
        if (key == "token" || key == "access_token") slots.token = std::move(value);
        else if (key == "error" || key == "error_description") slots.error = std::move(value);
        else if (key == "provider") slots.provider = std::move(value);
    }
    return slots;
}

}  // namespace kelo::accounts::kelo
