// The launcher's JSON value: nlohmann's ordered variant, so that member order survives a
// read and a write where a stored or sent record fixes it.
#pragma once

#include <nlohmann/json.hpp>

#include "base/json_fwd.h"
