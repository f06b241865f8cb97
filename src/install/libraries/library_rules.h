// The `rules` of a library entry, evaluated for this operating system.
#pragma once

#include "base/json_fwd.h"

namespace kelo::install {

// No `rules` (or not an object): allowed. Otherwise the rules are walked from "not allowed":
// "allow"/"disallow" without `os.name`, or with `os.name` equal to `current_os_name`, set the
// state; other rules change nothing. An empty or malformed list allows nothing.
bool library_rules_allow(const Json& entry);

}  // namespace kelo::install
