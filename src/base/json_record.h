// Typed records and enumerations for the JSON reader and writer. A record is declared once,
// by a `describe_json` function found next to the type, and is then read from text or from
// a parsed value and written back with its keys in declared order:
//
//   struct MinecraftCape { std::string id; std::optional<std::string> alias; };
//
//   inline void describe_json(kelo::JsonRecord<MinecraftCape>& r) {
//       r.name("MinecraftCape")                    // "expected struct MinecraftCape"
//        .required("id", &MinecraftCape::id)       // absent: "missing field `id`"
//        .optional("alias", &MinecraftCape::alias);  // absent: the start value (here none)
//   }
//
//   enum class Theme { Light, Dark };
//   constexpr auto json_enum_names(Theme) {
//       return std::array{kelo::JsonName{"LIGHT", Theme::Light}, kelo::JsonName{"DARK", Theme::Dark}};
//   }
//
//   auto cape = kelo::read_json<MinecraftCape>(text);   // Result<MinecraftCape>
//   kelo::Json json = kelo::to_json(cape.value());      // {"id":..., "alias": null}
//
// Reading starts from the record given to `defaults` (else a value-initialised record), so
// an optional key that is absent keeps that value. Unknown keys are skipped; a repeated key
// fails in text ("duplicate field `x`"). Optional members held in std::optional read null as
// no value and are written as null when empty.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/json_reader.h"
#include "base/json_writer.h"

namespace kelo {

template <class T, class Enable = void>
struct JsonWrite;

template <class T>
Json to_json(const T& value) {
    return JsonWrite<T>::write(value);
}

template <class T>
class JsonRecord {
public:
    struct Field {
        std::string key;
        bool required = false;
        std::function<bool(JsonInput&, T&)> read;
        std::function<void(const T&, Json&)> write;
    };

    // The record's name in type errors: "invalid type: null, expected struct {name}".
    JsonRecord& name(std::string_view record_name) {
        expected_ = "struct " + std::string(record_name);
        return *this;
    }

    // The value that reading starts from; optional keys that are absent keep it.
    JsonRecord& defaults(T start) {
        start_ = std::move(start);
        return *this;
    }

    template <class M>
    JsonRecord& required(std::string_view key, M T::*member) {
        return add(key, true, member);
    }

    template <class M>
    JsonRecord& optional(std::string_view key, M T::*member) {
        return add(key, false, member);
    }

    const std::string& expected() const { return expected_; }
    const std::vector<Field>& fields() const { return fields_; }
    T start() const { return start_ ? *start_ : T{}; }

    const Field* find(std::string_view key, std::size_t& index) const {
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].key == key) {
                index = i;
                return &fields_[i];
            }
        }
        return nullptr;
    }

private:
    template <class M>
    JsonRecord& add(std::string_view key, bool is_required, M T::*member) {
        Field field;
        field.key = std::string(key);
        field.required = is_required;
        field.read = [member](JsonInput& in, T& record) { return JsonRead<M>::read(in, record.*member); };
        std::string stored_key = field.key;
        field.write = [member, stored_key](const T& record, Json& out) {
            out[stored_key] = JsonWrite<M>::write(record.*member);
        };
        fields_.push_back(std::move(field));
        return *this;
    }

    std::string expected_ = "struct";
    std::optional<T> start_;
    std::vector<Field> fields_;
};

template <class T>
concept JsonRecordType = std::is_class_v<T> && requires(JsonRecord<T>& record) {
    describe_json(record);
};

// The record's description, built once per type.
template <JsonRecordType T>
const JsonRecord<T>& json_record() {
    static const JsonRecord<T> record = [] {
        JsonRecord<T> r;
        describe_json(r);
        return r;
    }();
    return record;
}

template <JsonRecordType T>
struct JsonRead<T> {
    static bool read(JsonInput& in, T& out) {
        const JsonRecord<T>& record = json_record<T>();
        T value = record.start();
        std::vector<char> seen(record.fields().size(), 0);
        bool ok = in.read_object(record.expected(), [&](JsonInput& member, const std::string& key) {
            std::size_t index = 0;
            const auto* field = record.find(key, index);
            if (field == nullptr) return member.skip_value();
            if (seen[index]) return member.fail_member("duplicate field `" + field->key + "`");
            seen[index] = 1;
            return field->read(member, value);
        });
        if (!ok) return false;
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const auto& field = record.fields()[i];
            if (field.required && !seen[i]) return in.fail("missing field `" + field.key + "`");
        }
        out = std::move(value);
        return true;
    }
};

template <JsonRecordType T>
struct JsonWrite<T> {
    static Json write(const T& value) {
        Json out = Json::object();
        for (const auto& field : json_record<T>().fields()) field.write(value, out);
        return out;
    }
};

// One name of an enumeration as stored.
template <class E>
struct JsonName {
    std::string_view name;
    E value;
};
template <class E>
JsonName(const char*, E) -> JsonName<E>;

template <class E>
concept JsonEnumType = std::is_enum_v<E> && requires {
    json_enum_names(E{});
};

namespace json_detail {
std::string unknown_variant_text(std::string_view name, const std::vector<std::string_view>& names);
}  // namespace json_detail

// The stored name of an enumeration value (empty when it has none).
template <JsonEnumType E>
std::string_view json_enum_name(E value) {
    for (const auto& entry : json_enum_names(E{})) {
        if (entry.value == value) return entry.name;
    }
    return {};
}

template <JsonEnumType E>
std::optional<E> json_enum_value(std::string_view name) {
    for (const auto& entry : json_enum_names(E{})) {
        if (entry.name == name) return entry.value;
    }
    return std::nullopt;
}

// Exact names only: "unknown variant `dark`, expected one of `LIGHT`, `DARK`, ...".
template <JsonEnumType E>
struct JsonRead<E> {
    static bool read(JsonInput& in, E& out) {
        return in.read_variant([&](JsonInput& variant, const std::string& name) {
            if (auto value = json_enum_value<E>(name)) {
                out = *value;
                return true;
            }
            std::vector<std::string_view> names;
            for (const auto& entry : json_enum_names(E{})) names.push_back(entry.name);
            return variant.fail(json_detail::unknown_variant_text(name, names));
        });
    }
};

template <JsonEnumType E>
struct JsonWrite<E> {
    static Json write(E value) { return Json(std::string(json_enum_name(value))); }
};

template <>
struct JsonWrite<bool> {
    static Json write(bool value) { return Json(value); }
};

template <json_detail::JsonInteger T>
struct JsonWrite<T> {
    static Json write(T value) {
        if constexpr (std::is_signed_v<T>) return Json(static_cast<std::int64_t>(value));
        else return Json(static_cast<std::uint64_t>(value));
    }
};

template <>
struct JsonWrite<double> {
    static Json write(double value) { return Json(value); }
};

template <>
struct JsonWrite<float> {
    static Json write(float value) { return Json(f32_as_written(value)); }
};

template <>
struct JsonWrite<std::string> {
    static Json write(const std::string& value) { return Json(value); }
};

template <>
struct JsonWrite<Json> {
    static Json write(const Json& value) { return value; }
};

template <class T>
struct JsonWrite<std::optional<T>> {
    static Json write(const std::optional<T>& value) { return value ? JsonWrite<T>::write(*value) : Json(nullptr); }
};

template <class T>
struct JsonWrite<std::vector<T>> {
    static Json write(const std::vector<T>& values) {
        Json out = Json::array();
        for (const auto& value : values) out.push_back(JsonWrite<T>::write(value));
        return out;
    }
};

template <class T>
struct JsonWrite<std::map<std::string, T>> {
    static Json write(const std::map<std::string, T>& values) {
        // The keys are unique already: appended, not looked up (a lookup in the ordered
        // object is a walk of it, which would make the whole write grow with the square).
        Json out = Json::object();
        auto& members = out.get_ref<Json::object_t&>();
        members.reserve(values.size());
        for (const auto& [key, value] : values)
            members.Json::object_t::Container::emplace_back(key, JsonWrite<T>::write(value));
        return out;
    }
};

}  // namespace kelo
