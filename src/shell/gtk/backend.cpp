/*
 * Holds the App, builds it in `prepare`, and forwards the page's commands to it. `prepare` runs
 * the data-folder set-up on every call but builds the App only the first time. Until then,
 * `invoke` fails every call and `bytes_limit` gives the default limit. Command answers arrive as
 * text and are parsed into JSON before the reply is called.
 */
#include "shell/gtk/backend.h"

#include "app/setup.h"
#include "core/legacy_migration.h"
#include "platform/environment.h"

namespace kelo::shell {

Backend::Backend(std::chrono::steady_clock::time_point start_instant, core::EventSink& events,
                 std::function<core::WindowHandle*()> main_window, net::Endpoints endpoints)
    : events_(events),
      endpoints_(std::move(endpoints)),
      main_window_(std::move(main_window)),
      start_instant_(start_instant) {}

Backend::~Backend() = default;

void Backend::prepare(const std::filesystem::path& data_dir) {
    const auto total_memory = core::system_total_memory();
    // The same memory total feeds both the data-folder set-up and the App.
    auto settings = app::setup_data_folder(
        data_dir, core::legacy_bases_of_this_process(platform::SystemEnvironment()), total_memory);
    // An App built once stays: a second set-up keeps the first.
    if (app_) return;
    app_ = std::make_unique<app::App>(app::AppInputs{.data_dir = data_dir,
                                                     .endpoints = endpoints_,
                                                     .settings = std::move(settings),
                                                     .events = events_,
                                                     .opener = opener_,
                                                     .window = main_window_(),
                                                     .total_memory = total_memory,
                                                     .start = start_instant_});
}

void Backend::invoke(std::string_view name, core::CallBody body, CallReply reply) {
    // A call before prepare still gets exactly one reply: a failure.
    if (!app_) return reply(fail("The application is not set up"));
    // The reply is copied into the App's answer callback, so it outlives this call.
    core::Invocation invocation{std::string(name), std::move(body), [reply](core::CommandReply answer) {
                                    if (!answer.ok) return reply(fail(std::move(answer.text)));
                                    // The non-throwing parse: with `false` as third argument, bad
                                    // text comes back discarded instead of throwing.
                                    Json value = Json::parse(answer.text, nullptr, false);
                                    if (value.is_discarded()) return reply(fail("unreadable command answer"));
                                    reply(std::move(value));
                                }};
    // dispatch returning false means no command of that name; the reply then carries the not-found
    // text.
    if (!app_->dispatch(std::move(invocation))) reply(fail(core::command_not_found_text(name)));
}

core::BytesLimit Backend::bytes_limit(std::string_view name) const {
    // Without an App, the default BytesLimit applies.
    return app_ ? core::bytes_limit_of(app_->table(), name) : core::BytesLimit();
}

}  // namespace kelo::shell
