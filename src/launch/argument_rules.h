// The `arguments.jvm` and `arguments.game` lists of version documents and loader profiles:
// texts and ruled objects, evaluated for this system and the launch's features.
#pragma once

#include <map>
#include <string>

#include "base/json_fwd.h"
#include "base/result.h"
#include "launch/argument_list.h"

namespace kelo::launch {

using FeatureMap = std::map<std::string, std::string>;

// A value that is not an array (a missing member) appends "-cp" and "${classpath}".
// Rules look only at `os.name`. Malformed elements and rules fail.
Result<void> collect_jvm_arguments(ArgumentList& list, const Json& value);

// A value that is not an array appends nothing. "allow" rules with `features` match when
// every member's JSON text equals the feature's value. Malformed elements and rules fail.
Result<void> collect_game_arguments(ArgumentList& list, const Json& value, const FeatureMap& features);

}  // namespace kelo::launch
