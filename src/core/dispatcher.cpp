/*
 * Routes one invocation to its table row and answers it through a once-only reply. run_command
 * reads the arguments, invokes the body and turns the value, an error or a thrown exception into
 * the reply; dispatch_command picks the calling thread or a spawned task for it.
 */
#include "core/dispatcher.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "base/json.h"
#include "base/json_writer.h"

namespace kelo::core {
namespace {

// Answers the call once; a call dropped unanswered (a task that never ran) is rejected.
class Reply {
public:
    // Copies share one state, so the spawned task's copy and this one answer through the same
    // flag.
    explicit Reply(Resolver resolve) : state_(std::make_shared<State>(std::move(resolve))) {}

    void operator()(CommandReply reply) const { state_->answer(std::move(reply)); }

private:
    struct State {
        explicit State(Resolver r) : resolve(std::move(r)) {}
        // Runs when the last copy goes, such as a queued task destroyed unrun; the flag makes this
        // a no-op after a real answer.
        ~State() { answer({false, "the command ended without an answer"}); }
        void answer(CommandReply reply) {
            // The first answer wins; any later one is dropped.
            if (!answered.exchange(true) && resolve) resolve(std::move(reply));
        }
        Resolver resolve;
        std::atomic<bool> answered{false};
    };
    std::shared_ptr<State> state_;
};

void run_command(const Command& command, AppState& state, AppHandle& app, CallBody body, const Reply& reply) {
    try {
        // The body is moved in, so a raw payload reaches the bytes parameter without a copy.
        auto args = read_command_args(command.name(), command.params(), std::move(body), command.bytes_limit());
        if (!args) return reply({false, args.error()});
        CommandCall call{state, app};
        auto result = command.invoke(call, *args);
        if (!result) return reply({false, result.error()});
        reply({true, write_json_compact(*result)});
    } catch (const std::exception& failure) {
        reply({false, failure.what()});
    } catch (...) {
        reply({false, "the command failed"});
    }
}

}  // namespace

void CommandTable::add(Command command) {
    const std::string name = command.name();
    // try_emplace keeps the first row, so a second add of a name is caught here.
    if (commands_.try_emplace(name, std::move(command)).second) return;
    std::fprintf(stderr, "the command %s is added to the table twice\n", name.c_str());
    std::abort();
}

const Command* CommandTable::find(std::string_view name) const {
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
}

// Names come back in the map's sorted order.
std::vector<std::string> CommandTable::names() const {
    std::vector<std::string> names;
    for (const auto& [name, command] : commands_) names.push_back(name);
    return names;
}

BytesLimit bytes_limit_of(const CommandTable& table, std::string_view name) {
    const Command* command = table.find(name);
    return command ? command->bytes_limit() : BytesLimit();
}

std::string command_not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

bool dispatch_command(const CommandTable& table, AppState& state, AppHandle& app, Invocation invocation) {
    const Command* command = table.find(invocation.command);
    // The resolver is left untouched here, so the front end can answer with
    // command_not_found_text.
    if (!command) return false;
    Reply reply(std::move(invocation.resolve));
    // With no spawn function, spawned commands also run on the calling thread.
    if (command->run() == Run::inline_ || !app.spawn) {
        run_command(*command, state, app, std::move(invocation.body), reply);
        return true;
    }
    // Only a pointer and references are captured, which is why the table, state and handle must
    // outlive the task.
    app.spawn([command, &state, &app, body = std::move(invocation.body), reply]() mutable {
        run_command(*command, state, app, std::move(body), reply);
    });
    return true;
}

}  // namespace kelo::core
