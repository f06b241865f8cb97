/*
 * Builds the back end and routes calls into it. The constructor fills the services, builds the
 * command table over them and, unless a task runner was handed in, starts a worker pool for
 * spawned commands. Every call, synchronous or not, goes through dispatch, which runs the table's
 * dispatcher under one mutex. Deep links, second starts, quit and resume reach the services held
 * in services_.
 */
#include "app/app.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "accounts/kelo/sign_in.h"
#include "app/command_table.h"
#include "instances/modpacks/modpack_id.h"
#include "launch/launch_pipeline.h"
#include "platform/secret_service_store.h"

namespace kelo::app {
namespace {

constexpr std::string_view kDeepLinkSchemes[] = {"kelo-launcher://", "vorn-launcher://"};
constexpr std::size_t kShortestDeepLink = 16;

bool is_deep_link(const std::string& arg) {
    // An argument shorter than kShortestDeepLink is never taken as a link, before any scheme
    // prefix is compared.
    if (arg.size() < kShortestDeepLink) return false;
    return std::any_of(std::begin(kDeepLinkSchemes), std::end(kDeepLinkSchemes),
                       [&](std::string_view scheme) { return arg.starts_with(scheme); });
}

}  // namespace

App::App(AppInputs inputs)
    : startup_(inputs.start),
      state_(std::make_unique<core::AppState>(inputs.data_dir, std::move(inputs.settings))),
      handle_{inputs.data_dir, inputs.endpoints,        inputs.events, inputs.window,
              inputs.opener,   std::move(inputs.spawn), startup_,      std::move(inputs.total_memory)},
      services_(std::make_unique<AppServices>()) {
    // Must come before the table is built, because build_command_table dereferences the credential
    // store.
    services_->credentials =
        inputs.credentials ? std::move(inputs.credentials) : platform::make_secret_service_store();
    table_ = inputs.build_table ? inputs.build_table(handle_.data_dir, handle_.endpoints, *services_)
                                : build_command_table(handle_.data_dir, handle_.endpoints, *services_);
    if (!handle_.spawn) {
        // hardware_concurrency may return 0; the pool still gets at least two workers.
        pool_ = std::make_unique<runtime::WorkerPool>(std::max(2u, std::thread::hardware_concurrency()));
        // The task holds a raw pointer; pool_ owns the pool and is reset first in the destructor.
        handle_.spawn = [pool = pool_.get()](std::function<void()> task) { pool->submit(std::move(task)); };
    }
}

// Resets the pool in the destructor's body, before any member is destroyed. When a spawn was
// handed in, pool_ is null and this does nothing.
App::~App() { pool_.reset(); }

bool App::dispatch(core::Invocation invocation) {
    std::lock_guard one_at_a_time(inline_commands_);
    return core::dispatch_command(table_, *state_, handle_, std::move(invocation));
}

std::future<core::CommandReply> App::call_async_with_body(std::string name, core::CallBody body) {
    // Shared, so the promise lives as long as any copy of the reply callback, after this function
    // returns.
    auto answer = std::make_shared<std::promise<core::CommandReply>>();
    auto future = answer->get_future();
    core::Invocation invocation{name, std::move(body),
                                [answer](core::CommandReply reply) { answer->set_value(std::move(reply)); }};
    // dispatch does not answer an unknown name, so the promise is set here and the future still
    // completes.
    if (!dispatch(std::move(invocation))) answer->set_value({false, core::command_not_found_text(name)});
    return future;
}

std::future<core::CommandReply> App::call_async(std::string name, const Json& args) {
    return call_async_with_body(std::move(name), core::CallBody{args.dump(), false, {}});
}

core::CommandReply App::call(std::string name, const Json& args) { return call_async(std::move(name), args).get(); }

core::CommandReply App::call_with_body(std::string name, core::CallBody body) {
    return call_async_with_body(std::move(name), std::move(body)).get();
}

void App::handle_deep_link(const std::string& url) {
    if (services_->kelo) accounts::kelo::on_deep_link_urls(services_->kelo, handle_, {url});
}

void App::handle_second_start(const std::vector<std::string>& args) {
    // Only the first deep link among the arguments is handled.
    auto link = std::find_if(args.begin(), args.end(), is_deep_link);
    if (link != args.end()) handle_deep_link(*link);
    if (core::WindowHandle* window = handle_.main_window) {
        // Each failure is ignored.
        (void)window->show();
        (void)window->unminimize();
        (void)window->set_focus();
    }
}

void App::remove_stale_temporary_files_once() {
    std::call_once(stale_files_swept_, [this] {
        // The data folder is copied into the task, so the task does not reach back into handle_.
        handle_.spawn(
            [data_dir = handle_.data_dir] { instances::modpacks::remove_stale_instance_temporary_files(data_dir); });
    });
}

void App::quit() {
    if (services_->launch) services_->launch->quit_gate.quit();
}

void App::resume() {
    if (services_->launch) services_->launch->quit_gate.reopen();
}

void end_process_now(int code) {
    // _Exit runs no destructors or atexit handlers and need not flush streams, so every C output
    // stream is flushed first.
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace kelo::app
