// The App with every row over a temporary data folder, every install host served by the
// mirror, a fake credential store, events recorded and waited on.
#pragma once

#include <future>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/app.h"
#include "base/json.h"
#include "support/fake_credential_store.h"
#include "support/headless_backend.h"
#include "support/install_mirror.h"

namespace kelo::app::wired {

// The mirror's endpoints, with the account service at `api_base` when one is given.
inline net::Endpoints wired_endpoints(const kelo::test::InstallMirror& mirror, const std::string& api_base) {
    Json overrides = Json::parse(mirror.endpoint_overrides());
    if (!api_base.empty()) overrides["api"] = api_base;
    auto endpoints = net::Endpoints::with_overrides(overrides.dump());
    if (!endpoints) throw std::runtime_error(endpoints.error());
    return *endpoints;
}

struct WiredBackend {
    kelo::test::TempDir dir;
    std::filesystem::path data = dir / ".kelo";
    kelo::test::InstallMirror mirror{dir / "work"};
    net::Endpoints endpoints;
    core::headless::RecordingEvents events;
    kelo::test::RecordingOpener opener;
    kelo::test::FakeCredentialStore* credentials = nullptr;  // owned by the App
    // Reset by a test to wait for the game sessions.
    std::unique_ptr<App> app;
    core::AppState& state;
    core::headless::ThreadSpawner threads;  // last: its tasks end before what they use goes

    explicit WiredBackend(const std::string& api_base = "")
        : endpoints(wired_endpoints(mirror, api_base)), app(make_app()), state(app->state()) {}

    std::future<core::CommandReply> call_async(std::string name, const Json& body = Json::object()) {
        return app->call_async(std::move(name), body);
    }
    core::CommandReply call(std::string name, const Json& body = Json::object()) {
        return app->call(std::move(name), body);
    }

private:
    std::unique_ptr<App> make_app() {
        auto store = std::make_unique<kelo::test::FakeCredentialStore>();
        credentials = store.get();
        return std::make_unique<App>(
            AppInputs{.data_dir = data,
                      .endpoints = endpoints,
                      .settings = core::LauncherState{},
                      .events = events,
                      .opener = opener,
                      .total_memory = [] { return std::optional<std::uint64_t>(core::headless::kEightGiB); },
                      .start = std::chrono::steady_clock::now(),
                      .credentials = std::move(store),
                      .spawn = [this](std::function<void()> task) { threads.spawn()(std::move(task)); }});
    }
};

}  // namespace kelo::app::wired
