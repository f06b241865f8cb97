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
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json_fwd.h"
#include "base/result.h"
#include "core/app_handle.h"
#include "core/app_state.h"
#include "core/command_args.h"

namespace kelo::core {

enum class Run { inline_, spawned };

// What a command body gets besides its arguments: from the front end, never the interface.
struct CommandCall {
    AppState& state;
    AppHandle& app;
};

namespace detail {

// The argument types of a handler `Result<Json>(CommandCall&, T1, T2, ...)`: a function, or a
// lambda that is not generic.
template <class... A>
struct ArgTypes {};

template <class F>
struct HandlerSignature : HandlerSignature<decltype(&F::operator())> {};
template <class R, class... A>
struct HandlerSignature<R (*)(CommandCall&, A...)> {
    static_assert(std::is_convertible_v<R, Result<Json>>, "a command handler answers a Result<Json>");
    using Args = ArgTypes<A...>;
};
template <class C, class R, class... A>
struct HandlerSignature<R (C::*)(CommandCall&, A...) const> : HandlerSignature<R (*)(CommandCall&, A...)> {};

struct CommandRows;

}  // namespace detail

// One row of the table: the name, how it runs, its parameters and its body. Made only by
// typed_command, so that the keys read and the types the body takes are declared together.
class Command {
public:
    const std::string& name() const { return name_; }
    Run run() const { return run_; }
    const std::vector<Param>& params() const { return params_; }
    // Runs the body on the values read for params(), in their order.
    Result<Json> invoke(CommandCall& call, ArgValues& values) const { return body_(call, values); }
    // The largest bytes argument taken; a raw body above it is refused before it is read.
    const BytesLimit& bytes_limit() const { return bytes_limit_; }
    Command&& limit_bytes(std::size_t max, std::string refusal) && {
        bytes_limit_ = BytesLimit(max, std::move(refusal));
        return std::move(*this);
    }

private:
    using Body = std::function<Result<Json>(CommandCall&, ArgValues&)>;
    Command(std::string name, Run run, std::vector<Param> params, Body body)
        : name_(std::move(name)), run_(run), params_(std::move(params)), body_(std::move(body)) {}
    friend struct detail::CommandRows;

    std::string name_;
    Run run_;
    std::vector<Param> params_;
    Body body_;
    BytesLimit bytes_limit_;
};

namespace detail {

struct CommandRows {
    template <class Handler, class... A, std::size_t... I>
    static Command make(std::string name, Run run, const std::string_view* keys, Handler handler, ArgTypes<A...>,
                        std::index_sequence<I...>) {
        std::vector<Param> params{param<std::remove_cvref_t<A>>(keys[I])...};
        auto body = [handler = std::move(handler)](CommandCall& call, ArgValues& values) -> Result<Json> {
            // By-value and rvalue parameters take the value over; reference ones see it in place.
            return handler(call, static_cast<A&&>(std::any_cast<std::remove_cvref_t<A>&>(values[I]))...);
        };
        return Command(std::move(name), run, std::move(params), std::move(body));
    }
};

}  // namespace detail

// A row whose handler takes its arguments typed and in order, one key each:
//
//   typed_command("poll_msa_auth", Run::spawned, {"flowId", "interval"},
//                 [](CommandCall& call, const std::string& flow_id, std::uint64_t interval) -> Result<Json> {...});
//
// The parameter types are the handler's own (std::string, std::optional<std::string>, a number
// type, bool, Bytes, std::optional<FileList>, or a record such as LauncherState; by value,
// const reference or reference), read as param<T> describes.
template <class Handler, std::size_t N>
Command typed_command(std::string name, Run run, const std::string_view (&keys)[N], Handler handler) {
    using Args = typename detail::HandlerSignature<Handler>::Args;
    return [&]<class... A>(detail::ArgTypes<A...> args) {
        static_assert(sizeof...(A) == N, "one key for each argument of the handler");
        return detail::CommandRows::make(std::move(name), run, keys, std::move(handler), args,
                                         std::index_sequence_for<A...>{});
    }(Args{});
}

// A row without arguments: the handler takes the call only.
template <class Handler>
Command typed_command(std::string name, Run run, Handler handler) {
    using Args = typename detail::HandlerSignature<Handler>::Args;
    static_assert(std::is_same_v<Args, detail::ArgTypes<>>, "a handler with arguments needs their keys");
    return detail::CommandRows::make(std::move(name), run, nullptr, std::move(handler), Args{},
                                     std::index_sequence<>{});
}

// Every subsystem adds its rows; the front ends build one table and keep it for the life of
// the process.
class CommandTable {
public:
    // A name added twice is a fault in the rows: it aborts the start-up, naming the command.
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

// The bytes limit of the named command (the default one for a name not in the table), for a
// front end that refuses a raw body from its declared length.
BytesLimit bytes_limit_of(const CommandTable& table, std::string_view name);

// "Command {} not found": the answer of the front end when dispatch_command returns false.
std::string command_not_found_text(std::string_view name);

// False, without answering, for a name that is not in the table. The table, the state and
// the handle must outlive every task started (the worker pool ends first).
bool dispatch_command(const CommandTable& table, AppState& state, AppHandle& app, Invocation invocation);

}  // namespace kelo::core
