// Events from the back end to the interface: a name and a JSON payload, sent as data.
// May be called from any thread.
#pragma once

#include <string_view>

#include "base/json.h"

namespace kelo::core {

class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void emit(std::string_view event, Json payload) = 0;
};

}  // namespace kelo::core
