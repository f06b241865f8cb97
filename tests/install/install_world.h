// A data folder, the fixture mirror and an install client pointed at it, for install tests.
#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "install/assets/install_assets.h"
#include "install/libraries/install_libraries.h"
#include "install/versions/install_version.h"
#include "install/versions/resolve_version.h"
#include "support/install_mirror.h"
#include "support/temp_dir.h"

namespace kelo::install {

// A stricter low-speed limit than the shared default (1 byte per second over 2 seconds), so a
// stalled answer fails a test within seconds.
inline net::ClientSettings test_client_settings() {
    net::ClientSettings settings = shared_client_settings();
    settings.low_speed = net::LowSpeedLimit{1, std::chrono::seconds(2)};
    return settings;
}

// Members are built in declaration order: the mirror and root use work, so work must stay first.
// value() assumes client creation succeeds.
struct InstallWorld {
    test::TempDir work;
    test::InstallMirror mirror{work.path()};
    std::filesystem::path root = work / "data";
    InstallClient client{net::HttpClient::create(test_client_settings()).value(), test_client_settings()};

    // Every install step gets the same client and the mirror's endpoints, so all fetches go to the
    // fixture server.
    InstallServices services() const { return {client, mirror.endpoints()}; }

    // Only resolves the version and loader into a Launcher rooted at the data folder; install()
    // does the downloading.
    Result<Launcher> launcher(std::string_view mc, std::string_view loader = "vanilla",
                              std::string_view lv = "") const {
        Launcher l(root, "java");
        KELO_TRY(resolve_version(l, mc, loader, lv));
        return l;
    }

    // The launch's install steps in their order.
    Result<void> install(Launcher& l) const {
        KELO_TRY(install_version(l, services()));
        KELO_TRY(install_assets(l, services()));
        return install_libraries(l, services());
    }

    // Resolves and installs in one call; a resolve failure is returned as this call's error.
    Result<void> install(std::string_view mc, std::string_view loader = "vanilla", std::string_view lv = "") const {
        auto l = launcher(mc, loader, lv);
        if (!l) return fail(l.error());
        return install(*l);
    }
};

// Collects every stage message of a launch while it runs.
class ProgressRecorder {
public:
    // thread_ is declared last, so receiver_ is subscribed and the other members exist before
    // run() starts.
    explicit ProgressRecorder(const Launcher& launcher)
        : receiver_(launcher.progress_receiver.subscribe()), thread_([this] { run(); }) {}
    ~ProgressRecorder() { stop(); }

    // Messages still queued when stop is called are read before the thread ends. A second call,
    // such as the destructor's, skips the join and returns the same messages.
    std::vector<StageProgress> stop() {
        if (thread_.joinable()) {
            stopping_ = true;
            thread_.join();
        }
        return messages_;
    }

private:
    // Polls every 5 ms. A lagged receiver is recorded as a "lost" entry carrying the missed count.
    // The stop flag is checked only on a poll that got neither a message nor a lag, so pending
    // messages are drained first.
    void run() {
        for (;;) {
            auto got = receiver_.recv_for(std::chrono::milliseconds(5));
            if (got.status == runtime::RecvStatus::message) messages_.push_back(std::move(*got.message));
            else if (got.status == runtime::RecvStatus::lagged) messages_.push_back({"lost", {}, 0, got.missed});
            else if (got.status == runtime::RecvStatus::closed || stopping_) return;
        }
    }

    runtime::BroadcastReceiver<StageProgress> receiver_;
    std::atomic<bool> stopping_{false};
    std::vector<StageProgress> messages_;
    std::thread thread_;
};

}  // namespace kelo::install
