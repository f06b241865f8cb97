// Tolerant lookups in downloaded documents: a member that is missing or of another type
// reads as absent instead of throwing.
#pragma once

#include <string>
#include <string_view>

#include "base/json.h"

namespace kelo {

// The member `key` of an object; null for a missing member or a value that is no object.
inline const Json* json_member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// The member `key` when it is a string.
inline const std::string* json_text_member(const Json& object, std::string_view key) {
    const Json* value = json_member(object, key);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

}  // namespace kelo
