// The text reader: a byte cursor that reads, refuses and places its failures exactly as
// serde_json's deserializer over a slice does. A failure caused by a byte that was only
// looked at counts that byte as read ("peek" position); one caused by a consumed byte, or
// found by a visitor after a value, is placed at the cursor.
#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>
#include <unordered_map>

#include "base/json.h"
#include "base/json_reader.h"
#include "base/json_unexpected.h"
#include "base/utf8.h"

namespace kelo {
namespace {

// enter() decrements this before each container and fails at zero, so 127 containers may be open
// at once and the 128th opening bracket fails.
constexpr int kRecursionLimit = 128;

constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kExpectedIdent = "expected ident";
constexpr std::string_view kExpectedColon = "expected `:`";
constexpr std::string_view kListCommaOrEnd = "expected `,` or `]`";
constexpr std::string_view kObjectCommaOrEnd = "expected `,` or `}`";
constexpr std::string_view kKeyMustBeString = "key must be a string";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kOutOfRange = "number out of range";
constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";
constexpr std::string_view kControlCharacter = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kEndOfHexEscape = "unexpected end of hex escape";
constexpr std::string_view kRecursionLimitText = "recursion limit exceeded";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// These bytes end a run of plain string content. Bytes of 0x80 and above pass through as content
// and are checked as UTF-8 after the closing quote.
bool needs_escape(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == '"' || b == '\\';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// a * 10 + b would exceed max
template <class T>
bool overflows(T a, T b, T max) {
    // Checks without multiplying. With max 255, max / 10 is 25 and max % 10 is 5, so a = 25 with b
    // = 6 overflows, a = 25 with b = 5 gives exactly 255, and any a below 25 never overflows.
    return a >= max / 10 && (a > max / 10 || b > max % 10);
}

// Whether a decimal text that does not fit a double is too large (rather than too small).
bool decimal_is_large(std::string_view text) {
    // Compares the decimal power of the first nonzero digit with the exponent. For 0.001e400 that
    // digit is three places after the point (power -3), and -3 + 400 > 0, so the number is large.
    // For 1e-400 the sum is 0 - 400, so it is small.
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    const std::size_t e = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view exp = text.substr(e + 1);
        bool negative = false;
        if (!exp.empty() && (exp.front() == '+' || exp.front() == '-')) {
            negative = exp.front() == '-';
            exp.remove_prefix(1);
        }
        for (const char c : exp) {
            // The cap keeps a very long exponent from overflowing the accumulator. Only the sign
            // of the final sum matters.
            exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000'000LL);
        }
        if (negative) exponent = -exponent;
    }
    const std::size_t point = mantissa.find('.');
    const std::size_t int_digits = point == std::string_view::npos ? mantissa.size() : point;
    const std::size_t first = mantissa.find_first_of("123456789");
    // A mantissa with no nonzero digit is zero, which is never too large.
    if (first == std::string_view::npos) return false;
    const long long power = first < int_digits ? static_cast<long long>(int_digits - first) - 1
                                               : -static_cast<long long>(first - int_digits);
    return power + exponent > 0;
}

// Keeps the reader's kind in the generic value: a non-negative integer stays unsigned, a negative
// one signed, and the rest become double.
Json number_json(const JsonNumber& n) {
    switch (n.kind) {
        case JsonNumber::Kind::unsigned_integer: return Json(n.u);
        case JsonNumber::Kind::signed_integer: return Json(n.i);
        case JsonNumber::Kind::floating: break;
    }
    return Json(n.f);
}

// Holds a cursor over the viewed text and two states that span calls: the remaining depth and a
// pending colon. After each key, members() sets colon_pending_ and calls the member callback.
// Whichever read method the callback uses first consumes the colon through take_colon, so typed
// reads, skips and generic reads all take it the same way.
class TextInput final : public JsonInput {
public:
    explicit TextInput(std::string_view text) : s_(text) {}

    bool read_null(bool& was_null) override {
        // Only a leading 'n' is consumed. Any other byte, or the end of the text, leaves was_null
        // false and is left for the typed read that follows.
        if (!take_colon()) return false;
        was_null = false;
        if (whitespace() != 'n') return true;
        eat();
        if (!ident("ull")) return false;
        was_null = true;
        return true;
    }

    bool read_bool(bool& out) override {
        if (!take_colon()) return false;
        const int p = whitespace();
        // At the end of the text, peek_error clamps the position to the text's length.
        if (p < 0) return peek_error(kEofValue);
        if (p == 't' || p == 'f') {
            eat();
            if (!ident(p == 't' ? "rue" : "alse")) return false;
            out = p == 't';
            return true;
        }
        // The value found is read if it is a scalar, then named: "invalid type: ..., expected a
        // boolean".
        return invalid_type_here("a boolean");
    }

    bool read_number(JsonNumber& out, std::string_view expected) override {
        if (!take_colon()) return false;
        const int p = whitespace();
        if (p < 0) return peek_error(kEofValue);
        // Only the first byte is checked here; number() reports malformed digits itself.
        if (p == '-' || is_digit(p)) return number(out);
        return invalid_type_here(expected);
    }

    bool read_string(std::string& out, std::string_view expected) override {
        if (!take_colon()) return false;
        const int p = whitespace();
        if (p < 0) return peek_error(kEofValue);
        if (p != '"') return invalid_type_here(expected);
        eat();
        return parse_str(out);
    }

    bool read_value(Json& out) override { return take_colon() && any(out); }

    bool skip_value() override { return take_colon() && ignore_value(); }

    bool read_list(std::string_view expected, FunctionRef<bool(JsonInput&)> element) override {
        if (!take_colon()) return false;
        const int p = whitespace();
        if (p < 0) return peek_error(kEofValue);
        if (p != '[') return invalid_type_here(expected);
        // The depth is checked while the cursor is still on '[', so a depth failure is placed with
        // the bracket counted as read.
        if (!enter()) return false;
        eat();
        const bool ok = elements([&] { return element(*this); });
        // The depth is restored before the result is checked. On success elements() has left the
        // cursor on the ']', which is eaten next.
        ++remaining_depth_;
        if (!ok) return false;
        eat();  // ']'
        return true;
    }

    bool read_object(std::string_view expected,
                     FunctionRef<bool(JsonInput&, const std::string& key)> member) override {
        if (!take_colon()) return false;
        const int p = whitespace();
        if (p < 0) return peek_error(kEofValue);
        if (p != '{') return invalid_type_here(expected);
        if (!enter()) return false;
        eat();
        const bool ok = members([&](const std::string& key) { return member(*this, key); });
        ++remaining_depth_;
        if (!ok) {
            // A member callback's failure that has no position yet, such as a duplicate field, is
            // placed here. The pending colon is dropped, white space is skipped, a '}' at the
            // cursor is eaten, and the position is then appended wherever the cursor stands.
            if (has_unplaced()) {
                colon_pending_ = false;
                if (whitespace() == '}') eat();
                place_unplaced();
            }
            return false;
        }
        eat();  // '}'
        return true;
    }

    bool read_variant(FunctionRef<bool(JsonInput&, const std::string& name)> pick) override {
        if (!take_colon()) return false;
        const int p = whitespace();
        // A string names the variant directly. The other accepted form is an object with a single
        // member whose key is the name and whose value is null, as {"DARK":null}.
        if (p == '"') {
            eat();
            std::string name;
            return parse_str(name) && pick(*this, name);
        }
        // A value that is neither a string nor an object fails with "expected value", not with an
        // invalid type text.
        if (p != '{') return p < 0 ? peek_error(kEofValue) : peek_error(kExpectedValue);
        if (!enter()) return false;
        eat();
        std::string name;
        // No colon is pending here, so read_string reads the key as a plain string. pick runs
        // before object_colon, so an unknown name fails before the ':' is checked.
        if (!read_string(name, "variant identifier") || !pick(*this, name) || !object_colon()) return false;
        const int q = whitespace();
        if (q < 0) return peek_error(kEofValue);
        if (q != 'n') return invalid_type_here("unit");
        eat();
        if (!ident("ull")) return false;
        ++remaining_depth_;
        const int end = whitespace();
        if (end == '}') {
            eat();
            return true;
        }
        // The single member must be followed by '}'. A comma or any other byte fails with
        // "expected value" at the cursor.
        return end < 0 ? error(kEofObject) : error(kExpectedValue);
    }

    bool finish() override {
        // Any byte left after the white space fails, even the start of a second valid value.
        if (whitespace() >= 0) return peek_error(kTrailingCharacters);
        return true;
    }

protected:
    std::string position_suffix() const override { return suffix_at(i_); }

private:
    // ---- cursor ----

    int peek() const { return i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : -1; }
    // Advances without a bound check. Callers eat a byte that peek, whitespace or a check has
    // already seen.
    void eat() { ++i_; }
    // At the end it returns -1 without moving, so the cursor never passes the end.
    int next() {
        const int c = peek();
        if (c >= 0) ++i_;
        return c;
    }

    // Skips the four JSON white space bytes and returns the byte now at the cursor, or -1, without
    // consuming it.
    int whitespace() {
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r') break;
            ++i_;
        }
        return peek();
    }

    std::string suffix_at(std::size_t index) const {
        const std::string_view head = s_.substr(0, index);
        const std::size_t newline = head.rfind('\n');
        const std::size_t line_start = newline == std::string_view::npos ? 0 : newline + 1;
        const auto line = 1 + std::count(s_.begin(), s_.begin() + static_cast<std::ptrdiff_t>(line_start), '\n');
        return " at line " + std::to_string(line) + " column " + std::to_string(index - line_start);
    }

    // error places the failure at the cursor, for a byte already consumed. peek_error places it
    // one byte further, clamped to the text's end, counting a looked-at byte as read.
    bool error(std::string_view message) { return fail_placed(std::string(message) + suffix_at(i_)); }
    bool peek_error(std::string_view message) {
        return fail_placed(std::string(message) + suffix_at(std::min(s_.size(), i_ + 1)));
    }

    bool enter() {
        if (--remaining_depth_ == 0) return peek_error(kRecursionLimitText);
        return true;
    }

    // The first letter was eaten by the caller. Each later byte is consumed before it is compared,
    // so "nulx" fails with "expected ident" after the 'x', and "nul" at the end fails with the EOF
    // text.
    bool ident(std::string_view rest) {
        for (const char expected : rest) {
            const int c = next();
            if (c < 0) return error(kEofValue);
            if (c != static_cast<unsigned char>(expected)) return error(kExpectedIdent);
        }
        return true;
    }

    // ---- containers ----

    template <class Element>
    bool elements(Element&& element) {
        // Returns true with the cursor on ']', not eaten, for the caller to close. The first
        // element takes no comma and each later element needs exactly one.
        bool first = true;
        for (;;) {
            int p = whitespace();
            if (p == ']') return true;
            if (p == ',' && !first) {
                eat();
                p = whitespace();
            } else if (p >= 0) {
                if (!first) return peek_error(kListCommaOrEnd);
                first = false;
            } else {
                return peek_error(kEofList);
            }
            // A first-byte ']' was accepted above as an empty list, so a ']' reaching this point
            // follows a comma.
            if (p == ']') return peek_error(kTrailingComma);
            if (p < 0) return peek_error(kEofValue);
            if (!element()) return false;
        }
    }

    // `member` is called with the cursor after the key; the colon is read by the first read.
    template <class Member>
    bool members(Member&& member) {
        bool first = true;
        for (;;) {
            int p = whitespace();
            if (p == '}') return true;
            if (p == ',' && !first) {
                eat();
                p = whitespace();
            } else if (p >= 0) {
                if (!first) return peek_error(kObjectCommaOrEnd);
                first = false;
            } else {
                return peek_error(kEofObject);
            }
            if (p == '"') {
                eat();
                std::string key;
                if (!parse_str(key)) return false;
                // The colon is left to the callback's first read. A typed read, skip_value for an
                // unknown key, or the generic path each take it through take_colon.
                colon_pending_ = true;
                if (!member(key)) return false;
                continue;
            }
            if (p == '}') return peek_error(kTrailingComma);
            if (p < 0) return peek_error(kEofValue);
            // A key that is not a string fails here without being read.
            return peek_error(kKeyMustBeString);
        }
    }

    // Consumes the ':' between a key and its value. Running out of text fails as an unfinished
    // object; any other byte fails as "expected `:`".
    bool object_colon() {
        const int p = whitespace();
        if (p == ':') {
            eat();
            return true;
        }
        return p < 0 ? peek_error(kEofObject) : peek_error(kExpectedColon);
    }

    // Every public read starts here, so the colon left by members() is consumed exactly once.
    // Outside an object this does nothing.
    bool take_colon() {
        if (!colon_pending_) return true;
        colon_pending_ = false;
        return object_colon();
    }

    // ---- any value ----

    bool any(Json& out) {
        const int p = whitespace();
        switch (p) {
            case -1: return peek_error(kEofValue);
            case 'n':
                eat();
                if (!ident("ull")) return false;
                out = nullptr;
                return true;
            case 't':
            case 'f':
                eat();
                if (!ident(p == 't' ? "rue" : "alse")) return false;
                out = p == 't';
                return true;
            case '"': {
                eat();
                std::string text;
                if (!parse_str(text)) return false;
                out = std::move(text);
                return true;
            }
            case '[': {
                if (!enter()) return false;
                eat();
                Json list = Json::array();
                const bool ok = elements([&] {
                    Json item;
                    if (!any(item)) return false;
                    list.push_back(std::move(item));
                    return true;
                });
                ++remaining_depth_;
                if (!ok) return false;
                eat();
                out = std::move(list);
                return true;
            }
            case '{': {
                if (!enter()) return false;
                eat();
                Json object = Json::object();
                auto& map = object.get_ref<Json::object_t&>();
                // Maps each key to its slot in the ordered object, so a repeated key overwrites
                // its first slot without a walk. {"a":1,"b":2,"a":3} gives a = 3, then b = 2, in
                // that order.
                std::unordered_map<std::string, std::size_t> index;
                const bool ok = members([&](const std::string& key) {
                    Json item;
                    // This path calls members() directly rather than a public read method, so it
                    // takes the colon itself.
                    if (!take_colon() || !any(item)) return false;
                    const auto [at, added] = index.try_emplace(key, map.size());
                    // The key is appended to the underlying container, skipping the ordered
                    // object's linear lookup; the index has already shown the key to be new.
                    if (added) map.Json::object_t::Container::emplace_back(key, std::move(item));
                    else (map.begin() + static_cast<std::ptrdiff_t>(at->second))->second = std::move(item);
                    return true;
                });
                ++remaining_depth_;
                if (!ok) return false;
                eat();
                out = std::move(object);
                return true;
            }
            default:
                if (p == '-' || is_digit(p)) {
                    JsonNumber n;
                    if (!number(n)) return false;
                    out = number_json(n);
                    return true;
                }
                return peek_error(kExpectedValue);
        }
    }

    // Names the value at the cursor for an "invalid type" failure, reading it if it is a
    // scalar; a container is named without being read.
    bool invalid_type_here(std::string_view expected) {
        const int p = peek();
        std::string unexpected;
        switch (p) {
            case 'n':
                eat();
                if (!ident("ull")) return false;
                unexpected = "null";
                break;
            case 't':
            case 'f':
                eat();
                if (!ident(p == 't' ? "rue" : "alse")) return false;
                unexpected = p == 't' ? "boolean `true`" : "boolean `false`";
                break;
            case '"': {
                eat();
                std::string text;
                if (!parse_str(text)) return false;
                unexpected = json_detail::unexpected_string(text);
                break;
            }
            // A container is not consumed, so the position stays just before its opening bracket.
            case '[': unexpected = "sequence"; break;
            case '{': unexpected = "map"; break;
            default:
                if (p == '-' || is_digit(p)) {
                    JsonNumber n;
                    if (!number(n)) return false;
                    unexpected = json_detail::unexpected_number(n);
                    break;
                }
                // A byte that starts no value fails with "expected value", not with an invalid
                // type text.
                return peek_error(kExpectedValue);
        }
        return fail(json_detail::invalid_type_text(unexpected, expected));
    }

    // ---- strings ----

    // After the opening quote; the text must be UTF-8.
    bool parse_str(std::string& out) {
        // Copies runs of plain bytes at once and stops only at a quote, a backslash or a control
        // byte.
        out.clear();
        for (;;) {
            const std::size_t start = i_;
            while (i_ < s_.size() && !needs_escape(s_[i_])) ++i_;
            out.append(s_.substr(start, i_ - start));
            if (i_ == s_.size()) return error(kEofString);
            const char c = s_[i_++];
            // UTF-8 is checked once over the whole decoded text, so an invalid byte anywhere in it
            // is reported just after the closing quote.
            if (c == '"') return is_valid_utf8(out) ? true : error(kInvalidCodePoint);
            // A raw control byte inside a string fails; such bytes can only come from escapes.
            if (c != '\\') return error(kControlCharacter);
            if (!parse_escape(out)) return false;
        }
    }

    bool parse_escape(std::string& out) {
        const int c = next();
        switch (c) {
            case -1: return error(kEofString);
            case '"': out += '"'; return true;
            case '\\': out += '\\'; return true;
            case '/': out += '/'; return true;
            case 'b': out += '\b'; return true;
            case 'f': out += '\f'; return true;
            case 'n': out += '\n'; return true;
            case 'r': out += '\r'; return true;
            case 't': out += '\t'; return true;
            case 'u': return parse_unicode_escape(out);
            default: return error(kInvalidEscape);
        }
    }

    bool parse_unicode_escape(std::string& out) {
        unsigned n = 0;
        if (!hex_escape(n)) return false;
        // A trailing surrogate alone is refused. A code point outside the surrogate range is
        // written as UTF-8 at once.
        if (n >= 0xDC00 && n <= 0xDFFF) return error(kLoneSurrogate);
        if (n < 0xD800 || n > 0xDBFF) {
            append_utf8(out, n);
            return true;
        }
        for (const char expected : {'\\', 'u'}) {
            const int c = peek();
            if (c < 0) return error(kEofString);
            eat();
            if (c != expected) return error(kEndOfHexEscape);
        }
        unsigned n2 = 0;
        if (!hex_escape(n2)) return false;
        if (n2 < 0xDC00 || n2 > 0xDFFF) return error(kLoneSurrogate);
        append_utf8(out, (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
        return true;
    }

    bool hex_escape(unsigned& n) {
        // With fewer than four bytes left, the cursor jumps to the end and the EOF failure is
        // placed there.
        if (s_.size() - i_ < 4) {
            i_ = s_.size();
            return error(kEofString);
        }
        n = 0;
        bool valid = true;
        // All four bytes are consumed even after a bad digit, so "invalid escape" is placed after
        // the fourth byte.
        for (int k = 0; k < 4; ++k) {
            const int v = hex_value(s_[i_++]);
            if (v < 0) valid = false;
            n = (n << 4) | static_cast<unsigned>(v < 0 ? 0 : v);
        }
        return valid ? true : error(kInvalidEscape);
    }

    // A string of a skipped value: neither its UTF-8 nor its surrogates are checked.
    bool ignore_str() {
        for (;;) {
            while (i_ < s_.size() && !needs_escape(s_[i_])) ++i_;
            if (i_ == s_.size()) return error(kEofString);
            const char c = s_[i_];
            if (c == '"') {
                ++i_;
                return true;
            }
            if (c != '\\') return error(kControlCharacter);
            ++i_;
            const int e = next();
            switch (e) {
                case -1: return error(kEofString);
                case '"':
                case '\\':
                case '/':
                case 'b':
                case 'f':
                case 'n':
                case 'r':
                case 't': break;
                case 'u': {
                    unsigned ignored = 0;
                    if (!hex_escape(ignored)) return false;
                    break;
                }
                default: return error(kInvalidEscape);
            }
        }
    }

    // ---- numbers ----

    // At '-' or the first digit.
    bool number(JsonNumber& out) {
        // Marks the first byte, so finish_float can parse the whole number's text and an exponent
        // overflow can read its sign.
        number_start_ = i_;
        bool positive = true;
        if (peek() == '-') {
            eat();
            positive = false;
        }
        const int c = next();
        if (c < 0) return error(kEofValue);
        if (c == '0') {
            // A leading zero followed by a digit, as in 01, fails at the peeked digit.
            if (is_digit(peek())) return peek_error(kInvalidNumber);
            return after_integer(positive, 0, out);
        }
        if (!is_digit(c)) return error(kInvalidNumber);
        std::uint64_t significand = static_cast<std::uint64_t>(c - '0');
        for (;;) {
            const int p = peek();
            if (!is_digit(p)) return after_integer(positive, significand, out);
            const auto digit = static_cast<std::uint64_t>(p - '0');
            // When the next digit would pass the 64-bit range, the remaining integer digits are
            // skipped and the number is parsed as a double from its whole text. So
            // 18446744073709551616 is a float, while 18446744073709551615 stays unsigned.
            if (overflows<std::uint64_t>(significand, digit, UINT64_MAX)) {
                while (is_digit(peek())) eat();
                return fraction_or_exponent(significand != 0, out);
            }
            eat();
            significand = significand * 10 + digit;
        }
    }

    bool after_integer(bool positive, std::uint64_t significand, JsonNumber& out) {
        const int p = peek();
        if (p == '.' || p == 'e' || p == 'E') return fraction_or_exponent(significand != 0, out);
        if (positive) {
            out.kind = JsonNumber::Kind::unsigned_integer;
            out.u = significand;
            return true;
        }
        // The negation is done in unsigned arithmetic. A non-negative result means the magnitude
        // does not fit int64: -9223372036854775808 stays signed, -9223372036854775809 becomes a
        // double, and -0 becomes the double -0.0.
        const auto negated = static_cast<std::int64_t>(0 - significand);
        if (negated >= 0) {
            out.kind = JsonNumber::Kind::floating;
            out.f = -static_cast<double>(significand);
        } else {
            out.kind = JsonNumber::Kind::signed_integer;
            out.i = negated;
        }
        return true;
    }

    // At '.', 'e', 'E' or the end of the integer part; `nonzero` tells whether any digit so
    // far was non-zero.
    bool fraction_or_exponent(bool nonzero, JsonNumber& out) {
        if (peek() == '.') {
            eat();
            bool any_digit = false;
            while (is_digit(peek())) {
                nonzero = nonzero || peek() != '0';
                eat();
                any_digit = true;
            }
            // A point needs at least one digit after it. "1." at the end fails with the EOF text
            // and "1.x" with "invalid number", both at the peeked byte.
            if (!any_digit) return peek() < 0 ? peek_error(kEofValue) : peek_error(kInvalidNumber);
        }
        if (peek() == 'e' || peek() == 'E') {
            eat();
            bool positive_exp = true;
            if (peek() == '+' || peek() == '-') {
                positive_exp = peek() == '+';
                eat();
            }
            const int c = next();
            if (c < 0) return error(kEofValue);
            if (!is_digit(c)) return error(kInvalidNumber);
            int exp = c - '0';
            while (is_digit(peek())) {
                const int digit = peek() - '0';
                eat();
                // An exponent past the int range settles the result without parsing. With a
                // nonzero digit and a positive exponent it is out of range, placed after the digit
                // just read. Otherwise the value is zero with the number's sign, so 1e-99999999999
                // and 0e99999999999 both give 0.0.
                if (overflows<int>(exp, digit, INT32_MAX)) {
                    if (nonzero && positive_exp) return error(kOutOfRange);
                    while (is_digit(peek())) eat();
                    out.kind = JsonNumber::Kind::floating;
                    out.f = s_[number_start_] == '-' ? -0.0 : 0.0;
                    return true;
                }
                exp = exp * 10 + digit;
            }
        }
        return finish_float(out);
    }

    bool finish_float(JsonNumber& out) {
        const std::string_view text = s_.substr(number_start_, i_ - number_start_);
        double value = 0;
        // The number's own text has already passed the JSON grammar. An out-of-range result is
        // split: a large number such as 1e400 fails, and a small one such as 1e-400 becomes a zero
        // with the text's sign.
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (result.ec == std::errc::result_out_of_range) {
            if (decimal_is_large(text)) return error(kOutOfRange);
            value = text.front() == '-' ? -0.0 : 0.0;
        }
        out.kind = JsonNumber::Kind::floating;
        out.f = value;
        return true;
    }

    // ---- skipping ----

    bool ignore_number() {
        // Checks the same grammar as number() without building a value and without a range check,
        // so a skipped 1e400 passes.
        if (peek() == '-') eat();
        const int c = next();
        if (c == '0') {
            if (is_digit(peek())) return peek_error(kInvalidNumber);
        } else if (c >= '1' && c <= '9') {
            while (is_digit(peek())) eat();
        } else {
            return error(kInvalidNumber);
        }
        if (peek() == '.') {
            eat();
            bool any_digit = false;
            while (is_digit(peek())) {
                eat();
                any_digit = true;
            }
            if (!any_digit) return peek_error(kInvalidNumber);
        }
        if (peek() == 'e' || peek() == 'E') {
            eat();
            if (peek() == '+' || peek() == '-') eat();
            if (!is_digit(next())) return error(kInvalidNumber);
            while (is_digit(peek())) eat();
        }
        return true;
    }

    // Skips one value without building it and without a nesting limit: the open
    // containers are kept on a heap stack of brackets.
    bool ignore_value() {
        // Reads one token at a time. After each token it closes every container that ends there,
        // then either takes a comma or stops before the next element.
        std::string open;  // enclosing brackets, innermost last
        for (;;) {
            const int p = whitespace();
            bool opened = false;
            switch (p) {
                case -1: return peek_error(kEofValue);
                case 'n':
                    eat();
                    if (!ident("ull")) return false;
                    break;
                case 't':
                    eat();
                    if (!ident("rue")) return false;
                    break;
                case 'f':
                    eat();
                    if (!ident("alse")) return false;
                    break;
                case '"':
                    eat();
                    if (!ignore_str()) return false;
                    break;
                case '[':
                case '{':
                    eat();
                    open.push_back(static_cast<char>(p));
                    opened = true;
                    break;
                default:
                    if (p == '-' || is_digit(p)) {
                        if (!ignore_number()) return false;
                        break;
                    }
                    return peek_error(kExpectedValue);
            }
            if (!opened && open.empty()) return true;
            // Right after an opening bracket no comma is accepted, only an element or the matching
            // close. So [] and {} close at once, while [,1] fails on the comma.
            bool accept_comma = !opened;
            // Close finished containers until one expects another element.
            for (;;) {
                const char frame = open.back();
                const int q = whitespace();
                if (q == ',' && accept_comma) {
                    eat();
                    break;
                }
                if ((q == ']' && frame == '[') || (q == '}' && frame == '{')) {
                    eat();
                    open.pop_back();
                    if (open.empty()) return true;
                    accept_comma = true;
                    continue;
                }
                if (q < 0) return peek_error(frame == '[' ? kEofList : kEofObject);
                if (accept_comma) return peek_error(frame == '[' ? kListCommaOrEnd : kObjectCommaOrEnd);
                // Reached only right after an opening bracket: the cursor stays before the
                // container's first element.
                break;
            }
            // In an object each element starts with a key and a colon, including after a comma, so
            // {"a":1,} fails with "key must be a string".
            if (open.back() == '{') {
                const int k = whitespace();
                if (k < 0) return peek_error(kEofObject);
                if (k != '"') return peek_error(kKeyMustBeString);
                eat();
                if (!ignore_str()) return false;
                if (!object_colon()) return false;
            }
        }
    }

    // A view only: the text must outlive the reader.
    std::string_view s_;
    std::size_t i_ = 0;
    std::size_t number_start_ = 0;
    int remaining_depth_ = kRecursionLimit;
    // Set between a key and its value. Cleared by take_colon, or by read_object when a member
    // callback fails.
    bool colon_pending_ = false;
};

}  // namespace

// The reader views `text` without copying it, so the text must stay alive while the reader is
// used.
std::unique_ptr<JsonInput> json_text_input(std::string_view text) { return std::make_unique<TextInput>(text); }

}  // namespace kelo
