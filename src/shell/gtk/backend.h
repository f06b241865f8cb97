// The launcher's back end inside the shell: set-up's data steps and the App, with the App's
// dispatcher behind the bridge.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "net/endpoints.h"
#include "platform/gio_opener.h"
#include "shell/command_handler.h"

namespace kelo::shell {

class Backend : public CommandHandler {
public:
    // `endpoints`: where the outside services are (the build's defaults unless a test says).
    Backend(std::chrono::steady_clock::time_point start_instant, core::EventSink& events,
            std::function<core::WindowHandle*()> main_window, net::Endpoints endpoints = {});
    ~Backend() override;

    // Set-up steps 2 to 6: renames, migration, the instance passes, the settings, the App.
    void prepare(const std::filesystem::path& data_dir);
    // Null before `prepare`.
    app::App* app() { return app_.get(); }

    void invoke(std::string_view name, core::CallBody body, CallReply reply) override;
    core::BytesLimit bytes_limit(std::string_view name) const override;

    // The link road of the maker's account sign-in; links before set-up are ignored.

private:
    core::EventSink& events_;
    net::Endpoints endpoints_;
    std::function<core::WindowHandle*()> main_window_;
    std::chrono::steady_clock::time_point start_instant_;
    platform::GioOpener opener_;
    std::unique_ptr<app::App> app_;  // last: goes before the sinks it uses
};

}  // namespace kelo::shell
