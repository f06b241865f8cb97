// kelo-testhost --data-dir DIR --port N [--endpoints FILE]
// Prints "listening on 127.0.0.1:PORT" as its first line, then serves until SIGINT or SIGTERM,
// which end it at once (see app::App::quit).
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "app/app.h"
#include "core/legacy_migration.h"
#include "platform/broken_pipe.h"
#include "platform/environment.h"
#include "testhost/test_host.h"

#ifdef KELO_TESTHOST_ASSETS
#include "shell/app_config.h"
#include "shell/asset_table.h"
#include "shell/mime_types.h"
#endif

namespace {

int usage() {
    std::fprintf(stderr, "usage: kelo-testhost --data-dir DIR --port N [--endpoints FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    kelo::platform::ignore_broken_pipe_signal();
    std::optional<std::string> data_dir, port, endpoints_file;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        if (flag == "--data-dir") data_dir = argv[i + 1];
        else if (flag == "--port") port = argv[i + 1];
        else if (flag == "--endpoints") endpoints_file = argv[i + 1];
        else return usage();
    }
    if (argc % 2 == 0 || !data_dir || !port) return usage();

    kelo::testhost::TestHostOptions options;
    options.data_dir = *data_dir;
    try {
        options.port = std::stoi(*port);
    } catch (const std::exception&) {
        return usage();
    }
    if (endpoints_file) {
        auto endpoints = kelo::net::Endpoints::load(*endpoints_file);
        if (!endpoints) {
            std::fprintf(stderr, "kelo-testhost: %s\n", endpoints.error().c_str());
            return 2;
        }
        options.endpoints = std::move(*endpoints);
    }
    options.legacy = kelo::core::legacy_bases_of_this_process(kelo::platform::SystemEnvironment());
    options.total_memory = kelo::core::system_total_memory();
#ifdef KELO_TESTHOST_ASSETS
    // The embedded interface, as the shell serves it, so that a browser can drive it here.
    options.assets = [](std::string_view path) -> std::optional<kelo::testhost::TestHostOptions::Asset> {
        auto bytes = kelo::shell::embedded_assets().get(path);
        if (!bytes) return std::nullopt;
        return kelo::testhost::TestHostOptions::Asset{std::string(bytes->begin(), bytes->end()),
                                                      std::string(kelo::shell::mime_type_for(path))};
    };
    options.content_security_policy = kelo::shell::content_security_policy();
#endif

    // SIGINT and SIGTERM end the server from a thread of their own.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    auto host = kelo::testhost::TestHost::bind(std::move(options));
    if (!host) {
        std::fprintf(stderr, "kelo-testhost: %s\n", host.error().c_str());
        return 1;
    }
    std::printf("listening on 127.0.0.1:%d\n", (*host)->port());
    std::fflush(stdout);

    // Whatever still runs (a request, a launch, a game's session, downloads) is not waited for.
    std::jthread stopper([&] {
        int received = 0;
        sigwait(&signals, &received);
        (*host)->quit();
        kelo::app::end_process_now(0);
    });
    (*host)->setup_and_serve();
    (*host)->quit();
    kelo::app::end_process_now(0);
}
