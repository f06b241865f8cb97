// The arguments of one command call: read from the call's JSON text in one streaming pass
// in which bytes arguments (arrays of integers 0 to 255, possibly whole archives) go
// straight into byte buffers instead of JSON nodes; then taken one by one, in parameter
// order, into typed values.
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/json_reader.h"
#include "base/result.h"

namespace kelo::core {

using Bytes = std::vector<std::uint8_t>;

struct NamedFile {
    std::string name;
    Bytes bytes;
};
using FileList = std::vector<NamedFile>;

// The largest bytes argument taken by default (one buffer, or the sum of a file list's buffers).
inline constexpr std::size_t kMaxBytesArgument = std::size_t{1} << 30;

enum class ArgShape { value, bytes, files };

// One parameter of a command: its camelCase key and how its value is read.
struct Param {
    std::string key;
    ArgShape shape = ArgShape::value;
    bool optional = false;                              // missing reads as `absent`
    std::function<Result<std::any>(const Json&)> read;  // for ArgShape::value
    std::function<std::any()> absent;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// A parameter of type T: std::string, std::optional<std::string>, a number type, bool,
// Bytes, std::optional<FileList>, or a record such as LauncherState.
template <class T>
Param param(std::string_view key) {
    Param p;
    p.key = std::string(key);
    if constexpr (std::is_same_v<T, Bytes>) {
        p.shape = ArgShape::bytes;
    } else if constexpr (std::is_same_v<T, std::optional<FileList>>) {
        p.shape = ArgShape::files;
        p.optional = true;
        p.absent = [] { return std::any(std::optional<FileList>()); };
    } else {
        p.read = [](const Json& value) -> Result<std::any> {
            auto read = read_json_value<T>(value);
            if (!read) return fail(read.error());
            return std::any(std::move(*read));
        };
        if constexpr (IsOptional<T>::value) {
            p.optional = true;
            p.absent = [] { return std::any(T()); };
        }
    }
    return p;
}

// The values of a call, one per parameter and in parameter order; each holds the type its
// parameter was made for.
using ArgValues = std::vector<std::any>;

// The body of a call as the front end hands it over: JSON text (empty for no arguments), or
// a raw byte payload (a file sent whole) with the other arguments as the JSON text beside it.
struct CallBody {
    std::string text;  // the arguments: an object, or empty for none
    bool raw = false;  // `payload` is the call's whole body
    Bytes payload{};
};

// The largest bytes argument a command takes, and the text of its refusal (empty: "invalid
// args ...: the bytes are larger than the limit of {max} bytes").
struct BytesLimit {
    BytesLimit(std::size_t largest = kMaxBytesArgument, std::string text = {})
        : max(largest), refusal(std::move(text)) {}
    std::size_t max;
    std::string refusal;
};

// Reads every parameter of `command` from the body, in parameter order; the first failure
// is the call's rejection text, "invalid args `{key}` for command `{command}`: {cause}". A raw
// payload is the value of the command's bytes parameter, taken over without a copy; a command
// without one refuses it.
Result<ArgValues> read_command_args(std::string_view command, const std::vector<Param>& params, CallBody body,
                                    const BytesLimit& limit = {});

// The refusal of a bytes argument above `limit` for the parameter `key`.
std::string bytes_too_large_text(std::string_view command, std::string_view key, const BytesLimit& limit);

}  // namespace kelo::core
