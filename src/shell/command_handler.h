// The handler of every program command that the interface invokes: a name and the call's body
// (the JSON text of an object of camelCase arguments, or a file's raw bytes with the other
// arguments beside them), answered exactly once with a JSON result or one message text.
#pragma once

#include <functional>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "core/command_args.h"

namespace kelo::shell {

// May be called from any thread.
using CallReply = std::function<void(Result<Json>)>;

class CommandHandler {
public:
    virtual ~CommandHandler() = default;
    // Called on the main thread; the reply may come later from another thread.
    virtual void invoke(std::string_view name, core::CallBody body, CallReply reply) = 0;
    // The largest raw body the named command takes, and its refusal.
    virtual core::BytesLimit bytes_limit(std::string_view name) const = 0;
};

}  // namespace kelo::shell
