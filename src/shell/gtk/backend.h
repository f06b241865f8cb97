// The launcher's back end inside the shell: set-up's data steps, the application state and
// the command table, with `dispatch_command` behind the bridge.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "core/app_handle.h"
#include "core/app_state.h"
#include "net/endpoints.h"
#include "platform/gio_opener.h"
#include "runtime/worker_pool.h"
#include "shell/command_handler.h"

namespace kelo::shell {

class Backend : public CommandHandler {
public:
    // `endpoints`: where the outside services are (the build's defaults unless a test says).
    Backend(std::chrono::steady_clock::time_point start_instant, core::EventSink& events,
            std::function<core::WindowHandle*()> main_window, net::Endpoints endpoints = {});
    ~Backend() override;

    // Set-up steps 2 to 6: renames, migration, the instance passes, the settings, `AppState`.
    void prepare(const std::filesystem::path& data_dir);

    void invoke(std::string_view name, Json args, CallReply reply) override;

    // The link road of the maker's account sign-in; links before set-up are ignored.
    void on_deep_link_urls(const std::vector<std::string>& urls);
    void on_second_instance(const std::vector<std::string>& args);

private:
    core::EventSink& events_;
    net::Endpoints endpoints_;
    std::function<core::WindowHandle*()> main_window_;
    core::StartupClock startup_;
    platform::GioOpener opener_;
    std::unique_ptr<core::AppState> state_;
    std::unique_ptr<core::AppHandle> handle_;
    std::unique_ptr<app::AppServices> services_;  // after the state: joins the game sessions
    core::CommandTable table_;
    std::unique_ptr<runtime::WorkerPool> pool_;  // last: ends first, before what its tasks use
};

}  // namespace kelo::shell
