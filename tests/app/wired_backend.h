// The real command table over a temporary data folder, every install host served by the
// mirror, a fake credential store, events recorded and waited on, and a blocking call helper.
#pragma once

#include <future>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/command_table.h"
#include "app/services.h"
#include "base/json.h"
#include "support/fake_credential_store.h"
#include "support/headless_backend.h"
#include "support/install_mirror.h"

namespace kelo::app::test {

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
    core::test::RecordingEvents events;
    kelo::test::RecordingOpener opener;
    core::StartupClock startup{std::chrono::steady_clock::now()};
    core::AppState state{data, core::LauncherState{}};
    core::AppHandle app;
    kelo::test::FakeCredentialStore* credentials = nullptr;  // owned by the services
    // Its launches' session threads use the state and the handle: declared after them.
    std::unique_ptr<AppServices> services = std::make_unique<AppServices>();
    core::CommandTable table;
    core::test::ThreadSpawner threads;  // last: its tasks end before what they use goes

    explicit WiredBackend(const std::string& api_base = "")
        : endpoints(wired_endpoints(mirror, api_base)),
          app{data, endpoints, events, nullptr, opener, nullptr, startup,
              [] { return std::optional<std::uint64_t>(core::test::kEightGiB); }} {
        app.spawn = threads.spawn();
        auto store = std::make_unique<kelo::test::FakeCredentialStore>();
        credentials = store.get();
        services->credentials = std::move(store);
        table = build_command_table(data, endpoints, *services);
    }

    // Dispatches; the answer arrives in the future.
    std::future<core::CommandReply> call_async(std::string name, const Json& body = Json::object()) {
        auto answer = std::make_shared<std::promise<core::CommandReply>>();
        auto future = answer->get_future();
        core::Invocation invocation{name, core::CallBody{body.dump(), false},
                                    [answer](core::CommandReply reply) { answer->set_value(std::move(reply)); }};
        if (!core::dispatch_command(table, state, app, std::move(invocation)))
            answer->set_value({false, "no command " + name});
        return future;
    }
    core::CommandReply call(std::string name, const Json& body = Json::object()) {
        return call_async(std::move(name), body).get();
    }
};

}  // namespace kelo::app::test
