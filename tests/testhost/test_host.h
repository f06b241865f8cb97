// The loopback test host: the launcher's back end (set-up and the command dispatcher) behind
// HTTP on 127.0.0.1, with no window, so that tests outside the C++ code drive the real back
// end. POST /ipc/<command> answers {"ok":true,"value":...} or {"ok":false,"error":"..."};
// GET /events streams every event as server-sent events.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "core/event_sink.h"
#include "core/launcher_state.h"
#include "core/legacy_migration.h"
#include "net/endpoints.h"

namespace kelo::testhost {

struct TestHostOptions {
    std::filesystem::path data_dir;
    int port = 0;  // 0: a free port
    net::Endpoints endpoints;
    core::LegacyBases legacy;
    core::TotalMemory total_memory;
    // The interface's pages, served for every other GET (empty: none).
    struct Asset {
        std::string bytes;
        std::string content_type;
    };
    std::function<std::optional<Asset>(std::string_view path)> assets;
    std::string content_security_policy;
};

class TestHost {
public:
    // Binds 127.0.0.1 only; nothing is served before `setup_and_serve`.
    static Result<std::unique_ptr<TestHost>> bind(TestHostOptions options);
    ~TestHost();

    int port() const;
    // Where the back end's events go (for tests that emit one directly).
    core::EventSink& events();
    // Runs set-up's steps, then serves until `stop`.
    void setup_and_serve();
    // Safe from any thread; `setup_and_serve` returns soon after.
    void stop();
    // Stops, then ends the back end's work at once (see app::App::quit); the process is to
    // end next, without destroying the host.
    void quit();

    class Impl;

private:
    explicit TestHost(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelo::testhost
