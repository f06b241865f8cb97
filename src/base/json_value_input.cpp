// The reader over a parsed value: serde_json::from_value's texts, without positions.
#include "base/json.h"
#include "base/json_reader.h"
#include "base/json_unexpected.h"

namespace kelo {
namespace {

// Names v the way serde_json's from_value errors do. discarded counts as null and binary as a
// sequence. A non-negative number_integer takes the unsigned branch, so 5 reads integer `5`
// whatever its storage, while -3 stays signed.
std::string unexpected_value(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded: return "null";
        case Json::value_t::boolean: return v.get<bool>() ? "boolean `true`" : "boolean `false`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: {
            JsonNumber n;
            if (v.is_number_float()) {
                n.kind = JsonNumber::Kind::floating;
                n.f = v.get<double>();
            } else if (v.is_number_unsigned() || v.get<std::int64_t>() >= 0) {
                n.kind = JsonNumber::Kind::unsigned_integer;
                n.u = v.get<std::uint64_t>();
            } else {
                n.kind = JsonNumber::Kind::signed_integer;
                n.i = v.get<std::int64_t>();
            }
            return json_detail::unexpected_number(n);
        }
        case Json::value_t::string: return json_detail::unexpected_string(v.get_ref<const std::string&>());
        case Json::value_t::array:
        case Json::value_t::binary: return "sequence";
        case Json::value_t::object: return "map";
    }
    return "null";
}

// Walks a Json tree through the single cursor current_. read_list and read_object point it at each
// child before calling the callback, so nested reads and invalid_type act on the value being
// visited. Nothing is consumed, so skip_value and finish just return true.
class ValueInput final : public JsonInput {
public:
    explicit ValueInput(const Json& value) : current_(&value) {}

    // Only inspects the value; the cursor stays on it, so a following read sees the same value.
    bool read_null(bool& was_null) override {
        was_null = current_->is_null();
        return true;
    }

    bool read_bool(bool& out) override {
        if (!current_->is_boolean()) return invalid_type("a boolean");
        out = current_->get<bool>();
        return true;
    }

    // Classification matches unexpected_value: floats stay floating, non-negative integers become
    // unsigned_integer and only negative ones become signed_integer. Strings, booleans, null and
    // containers fail with expected.
    bool read_number(JsonNumber& out, std::string_view expected) override {
        const Json& v = *current_;
        if (v.is_number_float()) {
            out.kind = JsonNumber::Kind::floating;
            out.f = v.get<double>();
        } else if (v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0)) {
            out.kind = JsonNumber::Kind::unsigned_integer;
            out.u = v.get<std::uint64_t>();
        } else if (v.is_number_integer()) {
            out.kind = JsonNumber::Kind::signed_integer;
            out.i = v.get<std::int64_t>();
        } else {
            return invalid_type(expected);
        }
        return true;
    }

    bool read_string(std::string& out, std::string_view expected) override {
        if (!current_->is_string()) return invalid_type(expected);
        out = current_->get_ref<const std::string&>();
        return true;
    }

    bool read_value(Json& out) override {
        out = *current_;
        return true;
    }

    bool skip_value() override { return true; }

    bool read_list(std::string_view expected, FunctionRef<bool(JsonInput&)> element) override {
        if (!current_->is_array()) return invalid_type(expected);
        const Json* list = current_;
        for (const auto& item : *list) {
            current_ = &item;
            if (!element(*this)) return false;
        }
        return true;
    }

    bool read_object(std::string_view expected,
                     FunctionRef<bool(JsonInput&, const std::string& key)> member) override {
        if (!current_->is_object()) return invalid_type(expected);
        const Json* object = current_;
        for (auto it = object->begin(); it != object->end(); ++it) {
            current_ = &it.value();
            // A failing callback stops iteration at this member. place_unplaced runs before false
            // is returned, while current_ is still on the member's value.
            if (!member(*this, it.key())) {
                place_unplaced();
                return false;
            }
        }
        return true;
    }

    // Accepts a unit variant either as a bare string, where "Name" calls pick with Name, or as a
    // one-key map whose value is null. pick sees the cursor on the whole value. For {"A": 5} the
    // cursor moves to 5, and the error reads invalid type: integer `5`, expected unit.
    bool read_variant(FunctionRef<bool(JsonInput&, const std::string& name)> pick) override {
        const Json& v = *current_;
        if (v.is_string()) return pick(*this, v.get_ref<const std::string&>());
        if (!v.is_object()) return invalid_type("string or map");
        if (v.size() != 1) return fail("invalid value: map, expected map with a single key");
        const auto it = v.begin();
        if (!pick(*this, it.key())) return false;
        if (!it.value().is_null()) {
            current_ = &it.value();
            return invalid_type("unit");
        }
        return true;
    }

    bool finish() override { return true; }

protected:
    // An empty suffix keeps messages free of line and column, since a parsed value has neither.
    std::string position_suffix() const override { return {}; }

private:
    bool invalid_type(std::string_view expected) {
        return fail(json_detail::invalid_type_text(unexpected_value(*current_), expected));
    }

    const Json* current_;
};

}  // namespace

std::unique_ptr<JsonInput> json_value_input(const Json& value) { return std::make_unique<ValueInput>(value); }

}  // namespace kelo
