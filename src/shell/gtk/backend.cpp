#include "shell/gtk/backend.h"

#include <algorithm>
#include <thread>

#include "accounts/kelo/sign_in.h"
#include "app/command_table.h"
#include "app/setup.h"
#include "core/dispatcher.h"
#include "core/legacy_migration.h"
#include "platform/environment.h"

namespace kelo::shell {

Backend::Backend(std::chrono::steady_clock::time_point start_instant, core::EventSink& events,
                 std::function<core::WindowHandle*()> main_window, net::Endpoints endpoints)
    : events_(events), endpoints_(std::move(endpoints)), main_window_(std::move(main_window)),
      startup_(start_instant) {}

Backend::~Backend() { pool_.reset(); }

void Backend::prepare(const std::filesystem::path& data_dir) {
    const auto total_memory = core::system_total_memory();
    auto settings = app::setup_data_folder(
        data_dir, core::legacy_bases_of_this_process(platform::SystemEnvironment()), total_memory);
    // A state registered once stays: a second set-up keeps the first.
    if (state_) return;
    state_ = std::make_unique<core::AppState>(data_dir, std::move(settings));
    services_ = app::make_app_services();
    table_ = app::build_command_table(data_dir, endpoints_, *services_);
    pool_ = std::make_unique<runtime::WorkerPool>(std::max(2u, std::thread::hardware_concurrency()));
    handle_ = std::make_unique<core::AppHandle>(core::AppHandle{
        data_dir, endpoints_, events_, main_window_(), opener_,
        [pool = pool_.get()](std::function<void()> task) { pool->submit(std::move(task)); }, startup_,
        total_memory});
}

void Backend::invoke(std::string_view name, Json args, CallReply reply) {
    if (!state_) return reply(fail("The application is not set up"));
    core::Invocation invocation{std::string(name), core::CallBody{args.dump(), false},
                                [reply](core::CommandReply answer) {
                                    if (!answer.ok) return reply(fail(std::move(answer.text)));
                                    Json value = Json::parse(answer.text, nullptr, false);
                                    if (value.is_discarded()) return reply(fail("unreadable command answer"));
                                    reply(std::move(value));
                                }};
    if (!core::dispatch_command(table_, *state_, *handle_, std::move(invocation)))
        reply(fail(core::command_not_found_text(name)));
}

void Backend::on_deep_link_urls(const std::vector<std::string>& urls) {
    if (state_) accounts::kelo::on_deep_link_urls(services_->kelo, *handle_, urls);
}

void Backend::on_second_instance(const std::vector<std::string>& args) {
    if (state_) accounts::kelo::on_second_instance(services_->kelo, *handle_, args);
}

}  // namespace kelo::shell
