// The single entry of every command the interface invokes: matches the name against the
// command table, reads the arguments, and answers on the calling thread (inline commands)
// or from a task on the runtime's worker pool (spawned commands). Every call is answered
// exactly once, with a compact JSON value or one message text.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "base/result.h"
#include "core/app_handle.h"
#include "core/app_state.h"
#include "core/command_args.h"

namespace kelo::core {

enum class Run { inline_, spawned };

struct CommandCall {
    AppState& state;
    AppHandle& app;
    CommandArgs& args;
};

struct Command {
    std::string name;
    Run run = Run::inline_;
    std::vector<Param> params;
    std::function<Result<Json>(CommandCall&)> body;
};

// Every subsystem adds its rows; the front ends build one table and keep it for the life of
// the process.
class CommandTable {
public:
    void add(Command command);
    const Command* find(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, Command, std::less<>> commands_;
};

struct CommandReply {
    bool ok = false;
    std::string text;  // compact JSON of the value, or the error text
};

using Resolver = std::function<void(CommandReply)>;

struct Invocation {
    std::string command;
    CallBody body;
    Resolver resolve;
};

// "Command {} not found": the answer of the front end when dispatch_command returns false.
std::string command_not_found_text(std::string_view name);

// False, without answering, for a name that is not in the table. The table, the state and
// the handle must outlive every task started (the worker pool ends first).
bool dispatch_command(const CommandTable& table, AppState& state, AppHandle& app, Invocation invocation);

}  // namespace kelo::core
