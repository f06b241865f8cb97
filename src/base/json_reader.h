// Strict JSON reading with serde_json's failure texts. Read from text, a failure ends with
// " at line L column C" (C counts the bytes of the line read so far); read from an already
// parsed value, the same texts come without a position.
//
// Text may be raw bytes: a kept string (a value or a key) that is not UTF-8 fails with
// "invalid unicode code point" after its closing quote, while a skipped value is not checked,
// as serde_json::from_slice does; valid UTF-8 text reads exactly as with from_str. A
// byte-order mark is not skipped ("expected value at line 1 column 1").
//
//   auto cape = kelo::read_json<MinecraftCape>(body);        // text, with positions
//   auto state = kelo::read_json_value<LauncherState>(arg);  // parsed value, no position
//   auto any = kelo::parse_json(text);                       // a generic value
//
// Records, enumerations and their writers are declared in base/json_record.h.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json_fwd.h"
#include "base/result.h"

namespace kelo {

// One JSON value, white space around it allowed, nothing else after it. Objects keep their
// first-seen key order; a repeated key keeps the last value. Nesting deeper than 127
// containers fails with "recursion limit exceeded".
Result<Json> parse_json(std::string_view text);

// A non-owning reference to a callable, for the callbacks of JsonInput.
template <class Signature>
class FunctionRef;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
public:
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && std::is_invocable_r_v<R, F&, Args...>)
        FunctionRef(F&& f)  // NOLINT: implicit on purpose
        : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* object, Args... args) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(object))(std::forward<Args>(args)...);
          }) {}

    R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

private:
    void* object_;
    R (*call_)(void*, Args...);
};

// A number as the reader met it: a non-negative integer, a negative integer, or anything
// with a fraction or exponent (and "-0").
struct JsonNumber {
    enum class Kind { unsigned_integer, signed_integer, floating };
    Kind kind = Kind::unsigned_integer;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
};

// Where a typed reader takes its values from: JSON text or a parsed value. Each read
// consumes one value and returns false once a failure is recorded; the first failure
// stands and error() gives its full text.
class JsonInput {
public:
    virtual ~JsonInput() = default;

    // For optional values: consumes a null and sets `was_null`; leaves anything else.
    virtual bool read_null(bool& was_null) = 0;
    virtual bool read_bool(bool& out) = 0;
    // `expected` names the wanted type in the "invalid type" text ("i32", "f64").
    virtual bool read_number(JsonNumber& out, std::string_view expected) = 0;
    virtual bool read_string(std::string& out, std::string_view expected) = 0;
    // Any JSON value, kept as it is.
    virtual bool read_value(Json& out) = 0;
    virtual bool skip_value() = 0;
    // A list: `element` is called once per element and reads exactly one value.
    virtual bool read_list(std::string_view expected, FunctionRef<bool(JsonInput&)> element) = 0;
    // An object: `member` is called once per member with its key and reads or skips
    // exactly one value.
    virtual bool read_object(std::string_view expected,
                             FunctionRef<bool(JsonInput&, const std::string& key)> member) = 0;
    // An enumeration value: a string, or an object with one member whose value is null.
    // `pick` receives the name and fails on an unknown one.
    virtual bool read_variant(FunctionRef<bool(JsonInput&, const std::string& name)> pick) = 0;
    // After the top value of a text: only white space may follow ("trailing characters").
    virtual bool finish() = 0;

    // Records a failure placed at the current read position.
    bool fail(std::string message);
    // Records a failure of a `read_object` member callback, placed where serde_json places
    // an object visitor's error (after the object's closing handling).
    bool fail_member(std::string message);

    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }

protected:
    // " at line L column C" for the current position, or nothing.
    virtual std::string position_suffix() const = 0;
    bool fail_placed(std::string text);
    bool has_unplaced() const { return unplaced_; }
    void place_unplaced();

private:
    std::string error_;
    bool failed_ = false;
    bool unplaced_ = false;
};

// A reader over JSON text (one value, white space around it, nothing after it; call finish()).
std::unique_ptr<JsonInput> json_text_input(std::string_view text);
// A reader over a parsed value (serde_json::from_value semantics).
std::unique_ptr<JsonInput> json_value_input(const Json& value);

// The typed readers: specialise JsonRead<T> with `static bool read(JsonInput&, T&)` for a
// type of your own, or declare a record or enumeration (base/json_record.h).
template <class T, class Enable = void>
struct JsonRead;

namespace json_detail {

bool read_integer(JsonInput& in, std::int64_t min, std::uint64_t max, std::string_view name, std::int64_t& out_signed,
                  std::uint64_t& out_unsigned);
bool read_float(JsonInput& in, std::string_view name, double& out);

// serde's name of an integer type: "i32", "u64", ...
template <class T>
constexpr std::string_view integer_name() {
    constexpr std::string_view signed_names[] = {"i8", "i16", "", "i32", "", "", "", "i64"};
    constexpr std::string_view unsigned_names[] = {"u8", "u16", "", "u32", "", "", "", "u64"};
    return std::is_signed_v<T> ? signed_names[sizeof(T) - 1] : unsigned_names[sizeof(T) - 1];
}

template <class T>
concept JsonInteger = std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> && sizeof(T) <= 8;

}  // namespace json_detail

template <>
struct JsonRead<bool> {
    static bool read(JsonInput& in, bool& out) { return in.read_bool(out); }
};

template <json_detail::JsonInteger T>
struct JsonRead<T> {
    static bool read(JsonInput& in, T& out) {
        std::int64_t s = 0;
        std::uint64_t u = 0;
        constexpr auto min = static_cast<std::int64_t>(std::numeric_limits<T>::min());
        constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
        if (!json_detail::read_integer(in, min, max, json_detail::integer_name<T>(), s, u)) return false;
        out = std::is_signed_v<T> ? static_cast<T>(s) : static_cast<T>(u);
        return true;
    }
};

template <>
struct JsonRead<double> {
    static bool read(JsonInput& in, double& out) { return json_detail::read_float(in, "f64", out); }
};

template <>
struct JsonRead<float> {
    static bool read(JsonInput& in, float& out) {
        double wide = 0;
        if (!json_detail::read_float(in, "f32", wide)) return false;
        out = static_cast<float>(wide);
        return true;
    }
};

template <>
struct JsonRead<std::string> {
    static bool read(JsonInput& in, std::string& out) { return in.read_string(out, "a string"); }
};

// Any JSON value.
template <>
struct JsonRead<Json> {
    static bool read(JsonInput& in, Json& out);
};

// Null or absent is no value; anything else is read as T.
template <class T>
struct JsonRead<std::optional<T>> {
    static bool read(JsonInput& in, std::optional<T>& out) {
        bool was_null = false;
        if (!in.read_null(was_null)) return false;
        if (was_null) {
            out.reset();
            return true;
        }
        T value{};
        if (!JsonRead<T>::read(in, value)) return false;
        out = std::move(value);
        return true;
    }
};

template <class T>
struct JsonRead<std::vector<T>> {
    static bool read(JsonInput& in, std::vector<T>& out) {
        std::vector<T> items;
        bool ok = in.read_list("a sequence", [&](JsonInput& element) {
            T item{};
            if (!JsonRead<T>::read(element, item)) return false;
            items.push_back(std::move(item));
            return true;
        });
        if (!ok) return false;
        out = std::move(items);
        return true;
    }
};

// An object of any keys; a repeated key keeps the last value.
template <class T>
struct JsonRead<std::map<std::string, T>> {
    static bool read(JsonInput& in, std::map<std::string, T>& out) {
        std::map<std::string, T> items;
        bool ok = in.read_object("a map", [&](JsonInput& member, const std::string& key) {
            T item{};
            if (!JsonRead<T>::read(member, item)) return false;
            items.insert_or_assign(key, std::move(item));
            return true;
        });
        if (!ok) return false;
        out = std::move(items);
        return true;
    }
};

// Reads a T from JSON text: the whole text is one value with nothing but white space after it.
template <class T>
Result<T> read_json(std::string_view text) {
    auto input = json_text_input(text);
    T value{};
    if (!JsonRead<T>::read(*input, value) || !input->finish()) return fail(input->error());
    return value;
}

// Reads a T from an already parsed value; the texts carry no position.
template <class T>
Result<T> read_json_value(const Json& json) {
    auto input = json_value_input(json);
    T value{};
    if (!JsonRead<T>::read(*input, value)) return fail(input->error());
    return value;
}

}  // namespace kelo
