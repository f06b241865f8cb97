/*
 * Turns a response body into UTF-8 text. declared_charset scans the Content-Type parameters for
 * charset. decode_body_text uses lossy UTF-8 decoding when no charset is declared or the name is
 * "utf-8" or "utf8". Any other name is converted through iconv, which replaces bad bytes with
 * U+FFFD. A name that iconv cannot open falls back to lossy UTF-8.
 */
#include "instances/content/response_text.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>

#include "base/utf8.h"

namespace kelo::instances {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // Each byte goes through unsigned char so that bytes above 0x7F never reach tolower as
    // negative values; only ASCII letters change.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Only spaces and tabs are trimmed, the whitespace allowed around Content-Type parameters.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

struct IconvClose {
    void operator()(void* handle) const { iconv_close(static_cast<iconv_t>(handle)); }
};

// Through iconv; a byte it cannot take becomes U+FFFD and is skipped.
std::optional<std::string> convert_to_utf8(std::string_view body, const std::string& charset) {
    iconv_t raw = iconv_open("UTF-8", charset.c_str());
    // iconv_open reports a charset it does not know with (iconv_t)-1, which sends decode_body_text
    // to the lossy UTF-8 path.
    if (raw == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::unique_ptr<void, IconvClose> handle(raw);
    std::string out;
    // A mutable copy, since iconv advances a char pointer through its input.
    std::string input(body);
    char* in = input.data();
    std::size_t in_left = input.size();
    char buffer[4096];
    while (true) {
        char* out_ptr = buffer;
        std::size_t out_left = sizeof buffer;
        // Once no input is left, a null input pointer asks iconv to write out any pending shift
        // state into the buffer.
        const std::size_t done = iconv(raw, in_left > 0 ? &in : nullptr, &in_left, &out_ptr, &out_left);
        out.append(buffer, static_cast<std::size_t>(out_ptr - buffer));
        if (done != static_cast<std::size_t>(-1)) {
            if (in_left == 0) break;
            continue;
        }
        // E2BIG only means the 4096-byte buffer filled; its bytes were already appended, so the
        // loop simply runs again with an empty buffer.
        if (errno == E2BIG) continue;
        // EILSEQ, or EINVAL for a sequence cut at the end.
        out += "\xEF\xBF\xBD";
        // The bad byte is skipped one at a time; for example, "\xFF" in a charset without that
        // byte yields the three bytes EF BF BD.
        ++in;
        --in_left;
        // Resets the converter's shift state so that the next byte starts from the initial state.
        iconv(raw, nullptr, nullptr, nullptr, nullptr);
        if (in_left == 0) break;
    }
    return out;
}

}  // namespace

std::optional<std::string> declared_charset(std::string_view content_type) {
    // Each parameter runs from a ';' to the next one, so the media type before the first ';' is
    // never read. The first charset parameter wins; for example, "text/html;
    // Charset=\"ISO-8859-1\"" gives "iso-8859-1".
    std::size_t start = content_type.find(';');
    while (start != std::string_view::npos) {
        const std::size_t end = content_type.find(';', start + 1);
        std::string_view parameter = trim(
            content_type.substr(start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1));
        const std::size_t equals = parameter.find('=');
        if (equals != std::string_view::npos && lower(trim(parameter.substr(0, equals))) == "charset") {
            std::string_view value = trim(parameter.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return lower(value);
        }
        start = end;
    }
    return std::nullopt;
}

std::string decode_body_text(std::string_view body, std::optional<std::string_view> content_type) {
    const auto charset = content_type ? declared_charset(*content_type) : std::nullopt;
    if (!charset || *charset == "utf-8" || *charset == "utf8") return utf8_lossy(body);
    if (auto converted = convert_to_utf8(body, *charset)) return *converted;
    return utf8_lossy(body);
}

}  // namespace kelo::instances
