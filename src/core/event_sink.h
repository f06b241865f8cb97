// Where the back end's events go: the web view in the shell, a server-sent event stream in
// the test host.
#pragma once

#include <string_view>

#include "base/json_fwd.h"

namespace kelo::core {

class EventSink {
public:
    virtual ~EventSink() = default;
    // Safe to call from any thread.
    virtual void emit(std::string_view event, const Json& payload) = 0;
};

}  // namespace kelo::core
