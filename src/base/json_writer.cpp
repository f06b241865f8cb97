/*
 * Turns Json values into text in one of three forms: compact, pretty with two-space indentation,
 * or compact with object keys in byte order. Floating-point numbers are written in the shortest
 * digits that read back to the same value. write drives a one-shot Writer that recurses through
 * value, array and object, tracking depth_ for indentation. Strings go through append_json_string,
 * which escapes quotes, backslashes and control bytes and copies multi-byte UTF-8 sequences
 * through.
 */
#include "base/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <vector>

#include "base/json.h"
#include "base/utf8.h"

namespace kelo {
namespace {

// ryu's layout of a shortest decimal: `digits` with the point after `kk` of them.
// `max_plain` is 16 for doubles and 13 for floats, `min_plain` -5 and -6.
template <class Float>
std::string format_shortest(Float value, int max_plain, int min_plain) {
    // Non-finite values have no JSON form and become null. Without a precision, to_chars in
    // scientific form gives the shortest round-trip digits, e.g. 1.5e+00 for 1.5. The sign is
    // split off and the point dropped, leaving digits "15" and exponent 0.
    if (!std::isfinite(value)) return "null";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    std::string out;
    if (!text.empty() && text.front() == '-') {
        out.push_back('-');
        text.remove_prefix(1);
    }
    const std::size_t e = text.find('e');
    std::string digits;
    for (const char c : text.substr(0, e)) {
        if (c != '.') digits.push_back(c);
    }
    int exponent = 0;
    std::string_view exp_text = text.substr(e + 1);
    if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
    // Zero prints as 0.0, and -0.0 as -0.0, rather than in exponent form.
    if (digits == "0") return out + "0.0";

    const int length = static_cast<int>(digits.size());
    const int kk = exponent + 1;  // 10^(kk-1) <= |value| < 10^kk
    const int k = kk - length;
    // Worked cases for doubles: 100.0 (digits 1, kk 3) pads to 100.0, and 1.5 (kk 1) splits to
    // 1.5. 0.001 (kk -2) becomes 0.001. 1e-7 (kk -6, not above -5) and 1e17 (kk 18, above 16) fall
    // to exponent form as 1e-7 and 1e17, with no plus sign or padding.
    if (k >= 0 && kk <= max_plain) {
        out += digits;
        out.append(static_cast<std::size_t>(kk - length), '0');
        out += ".0";
    } else if (kk > 0 && kk <= max_plain) {
        out += digits.substr(0, static_cast<std::size_t>(kk));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(kk));
    } else if (kk > min_plain && kk <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out += digits;
    } else {
        out += digits[0];
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += std::to_string(kk - 1);
    }
    return out;
}

class Writer {
public:
    Writer(bool pretty, bool sorted) : pretty_(pretty), sorted_(sorted) {}

    void value(const Json& v) {
        switch (v.type()) {
            case Json::value_t::null:
            case Json::value_t::discarded: out_ += "null"; break;
            case Json::value_t::boolean: out_ += v.get<bool>() ? "true" : "false"; break;
            case Json::value_t::number_integer: out_ += std::to_string(v.get<std::int64_t>()); break;
            case Json::value_t::number_unsigned: out_ += std::to_string(v.get<std::uint64_t>()); break;
            case Json::value_t::number_float: out_ += format_f64(v.get<double>()); break;
            case Json::value_t::string: append_json_string(out_, v.get_ref<const std::string&>()); break;
            case Json::value_t::binary: {
                // Binary data is written as an array of byte values, so bytes 1 and 255 give
                // [1,255].
                Json bytes = Json::array();
                for (const auto b : v.get_binary()) bytes.push_back(static_cast<std::uint64_t>(b));
                value(bytes);
                break;
            }
            case Json::value_t::array: array(v); break;
            case Json::value_t::object: object(v); break;
        }
    }

    std::string take() { return std::move(out_); }

private:
    void array(const Json& v) {
        if (v.empty()) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        ++depth_;
        bool first = true;
        for (const auto& item : v) {
            separator(first);
            value(item);
        }
        --depth_;
        close(']');
    }

    void object(const Json& v) {
        if (v.empty()) {
            out_ += "{}";
            return;
        }
        std::vector<std::pair<const std::string*, const Json*>> members;
        // Members are collected as pointers, so sorting reorders references rather than copies.
        // stable_sort with std::string's < compares bytes, so "B" sorts before "a".
        for (auto it = v.begin(); it != v.end(); ++it) members.emplace_back(&it.key(), &it.value());
        if (sorted_) {
            std::stable_sort(members.begin(), members.end(),
                             [](const auto& a, const auto& b) { return *a.first < *b.first; });
        }
        out_ += '{';
        ++depth_;
        bool first = true;
        for (const auto& [key, item] : members) {
            separator(first);
            append_json_string(out_, *key);
            out_ += pretty_ ? ": " : ":";
            value(*item);
        }
        --depth_;
        close('}');
    }

    // Called before every element. It adds a comma except before the first, then in pretty mode a
    // newline and 2 spaces per depth level. Pretty [1,2] yields "[\n  1,\n  2\n]", because close
    // runs after depth_ has been lowered.
    void separator(bool& first) {
        if (!first) out_ += ',';
        first = false;
        if (pretty_) {
            out_ += '\n';
            out_.append(depth_ * 2, ' ');
        }
    }

    void close(char bracket) {
        if (pretty_) {
            out_ += '\n';
            out_.append(depth_ * 2, ' ');
        }
        out_ += bracket;
    }

    std::string out_;
    std::size_t depth_ = 0;
    bool pretty_;
    bool sorted_;
};

std::string write(const Json& value, bool pretty, bool sorted) {
    Writer writer(pretty, sorted);
    writer.value(value);
    return writer.take();
}

// The two-character escape of a byte, or nothing; other control characters take \u00xx.
std::string_view short_escape(unsigned char c) {
    switch (c) {
        case '"': return "\\\"";
        case '\\': return "\\\\";
        case '\b': return "\\b";
        case '\f': return "\\f";
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '\t': return "\\t";
        default: return {};
    }
}

}  // namespace

std::string write_json_pretty(const Json& value) { return write(value, true, false); }
std::string write_json_compact(const Json& value) { return write(value, false, false); }
std::string write_json_sorted(const Json& value) { return write(value, false, true); }

// Arrays are rebuilt element by element, so objects nested inside them are sorted too; scalars are
// returned unchanged. Keys are inserted into out in ascending byte order.
Json with_sorted_keys(const Json& value) {
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& element : value) out.push_back(with_sorted_keys(element));
        return out;
    }
    if (!value.is_object()) return value;
    std::vector<std::string> keys;
    for (auto it = value.begin(); it != value.end(); ++it) keys.push_back(it.key());
    std::sort(keys.begin(), keys.end());
    Json out = Json::object();
    for (const auto& key : keys) out[key] = with_sorted_keys(value.at(key));
    return out;
}

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            std::size_t next = i;
            const char32_t cp = next_code_point(text, next);
            // When next_code_point yields 0xFFFD for bytes other than that three-byte literal, a
            // freshly encoded 0xFFFD is appended instead of the source bytes. Any other sequence
            // is copied byte for byte.
            if (cp == 0xFFFD && text.substr(i, 3) != "\xEF\xBF\xBD") append_utf8(out, cp);
            else out.append(text.substr(i, next - i));
            i = next;
            continue;
        }
        if (const auto escape = short_escape(c); !escape.empty()) {
            out += escape;
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    out += '"';
}

// Counts output bytes without the two quotes: each short escape adds 2, other bytes below 0x20 add
// 6, and every other byte adds 1. For example, a, newline, b gives 4.
std::size_t json_string_size(std::string_view text) {
    std::size_t size = 0;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const auto escape = short_escape(c);
        size += !escape.empty() ? escape.size() : c < 0x20 ? 6 : 1;
    }
    return size;
}

std::string json_string_literal(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

std::string format_f64(double value) { return format_shortest(value, 16, -5); }
std::string format_f32(float value) { return format_shortest(value, 13, -6); }

// Widens a float through its shortest text, so 0.1f becomes the double 0.1 rather than the float's
// exact binary value. Non-finite values are widened directly.
double f32_as_written(float value) {
    if (!std::isfinite(value)) return static_cast<double>(value);
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    double wide = 0;
    std::from_chars(buffer, result.ptr, wide);
    return wide;
}

}  // namespace kelo
