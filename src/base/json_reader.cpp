/*
 * Holds the failure bookkeeping shared by every JsonInput, the generic parse_json entry and the
 * number helpers behind the typed integer and float readers. Only the first failure is recorded.
 * fail and fail_placed store a message that already carries its position. fail_member stores a
 * bare message and marks it unplaced, so that a subclass can append the position later through
 * place_unplaced. read_integer takes the kind that read_number reports and checks it against the
 * target type's limits before it fills both outputs.
 */
#include "base/json_reader.h"

#include "base/json.h"
#include "base/json_record.h"
#include "base/json_unexpected.h"
#include "base/json_writer.h"

namespace kelo {

// The suffix is built at the current position before fail_placed decides whether an earlier
// failure already stands.
bool JsonInput::fail(std::string message) { return fail_placed(std::move(message) + position_suffix()); }

bool JsonInput::fail_member(std::string message) {
    // A later failure never replaces the first one. Returning false lets a caller pass the failure
    // up with a plain `return`.
    if (failed_) return false;
    error_ = std::move(message);
    failed_ = true;
    // No position is added yet. The text reader appends it with place_unplaced after handling the
    // object's closing brace.
    unplaced_ = true;
    return false;
}

bool JsonInput::fail_placed(std::string text) {
    if (!failed_) {
        error_ = std::move(text);
        failed_ = true;
    }
    return false;
}

void JsonInput::place_unplaced() {
    // The flag is cleared first, so a second call appends nothing.
    if (!unplaced_) return;
    unplaced_ = false;
    error_ += position_suffix();
}

Result<Json> parse_json(std::string_view text) {
    auto input = json_text_input(text);
    Json value;
    // finish refuses any byte after the value other than white space. Either failure returns the
    // recorded text.
    if (!input->read_value(value) || !input->finish()) return fail(input->error());
    return value;
}

bool JsonRead<Json>::read(JsonInput& in, Json& out) { return in.read_value(out); }

namespace json_detail {

// min and max are the target's limits widened to 64 bits. For u8 they are 0 and 255, so 300 fails
// the max check and -1, a signed_integer, fails the min check.
bool read_integer(JsonInput& in, std::int64_t min, std::uint64_t max, std::string_view name, std::int64_t& out_signed,
                  std::uint64_t& out_unsigned) {
    JsonNumber n;
    if (!in.read_number(n, name)) return false;
    switch (n.kind) {
        case JsonNumber::Kind::unsigned_integer:
            if (n.u > max)
                return in.fail("invalid value: " + unexpected_number(n) + ", expected " + std::string(name));
            out_unsigned = n.u;
            // Both outputs are filled; JsonRead<T> keeps only the one that matches T's signedness.
            out_signed = static_cast<std::int64_t>(n.u);
            return true;
        case JsonNumber::Kind::signed_integer:
            if (n.i < min)
                return in.fail("invalid value: " + unexpected_number(n) + ", expected " + std::string(name));
            out_signed = n.i;
            out_unsigned = static_cast<std::uint64_t>(n.i);
            return true;
        // A float, even 1.0, is an invalid type for an integer, not an invalid value.
        case JsonNumber::Kind::floating: break;
    }
    return in.fail(invalid_type_text(unexpected_number(n), name));
}

bool read_float(JsonInput& in, std::string_view name, double& out) {
    JsonNumber n;
    if (!in.read_number(n, name)) return false;
    switch (n.kind) {
        case JsonNumber::Kind::unsigned_integer: out = static_cast<double>(n.u); return true;
        case JsonNumber::Kind::signed_integer: out = static_cast<double>(n.i); return true;
        case JsonNumber::Kind::floating: out = n.f; return true;
    }
    return true;
}

// One name gives "expected `A`", two give "expected `A` or `B`", and three or more give "expected
// one of `A`, `B`, `C`".
std::string unknown_variant_text(std::string_view name, const std::vector<std::string_view>& names) {
    std::string out = "unknown variant `" + std::string(name) + "`, ";
    if (names.empty()) return out + "there are no variants";
    out += "expected ";
    const auto quoted = [](std::string_view n) {
        std::string text = "`";
        text += n;
        text += '`';
        return text;
    };
    if (names.size() == 1) return out + quoted(names[0]);
    if (names.size() == 2) return out + quoted(names[0]) + " or " + quoted(names[1]);
    out += "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += quoted(names[i]);
    }
    return out;
}

}  // namespace json_detail
}  // namespace kelo
