// The launcher's JSON value type, declared without nlohmann's full header.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace kelo {

using Json = nlohmann::ordered_json;

}  // namespace kelo
