// kelo-fixture-mirror --work DIR --endpoints-out FILE [--service up|down]
// Serves the install mirror with the FakeGame version on 127.0.0.1 for tests outside the C++
// code: every outside host of the launcher points at it (the maker's service under /api, its
// availability probe answering 200 or 503 to any origin, its content search finding nothing),
// and FILE receives the endpoint overrides, each named http://localhost:PORT: the window's
// content policy admits the local machine by that name, so the page reaches the mirror too.
// Prints "ready" once FILE is written, then serves until SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "net/endpoints.h"
#include "support/fake_game_version.h"
#include "support/install_mirror.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: kelo-fixture-mirror --work DIR --endpoints-out FILE [--service up|down]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> work, endpoints_out;
    std::string service = "up";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        if (flag == "--work") work = argv[i + 1];
        else if (flag == "--endpoints-out") endpoints_out = argv[i + 1];
        else if (flag == "--service") service = argv[i + 1];
        else return usage();
    }
    if (argc % 2 == 0 || !work || !endpoints_out || (service != "up" && service != "down")) return usage();

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    kelo::test::InstallMirror mirror(*work);
    kelo::test::serve_fake_game_version(mirror);
    // The version list reads each entry's release time; the mirror's manifest serves installs only.
    const std::string manifest_path = "/manifest/mc/game/version_manifest_v2.json";
    kelo::Json manifest = kelo::Json::parse(mirror.file(manifest_path));
    for (auto& entry : manifest["versions"])
        if (!entry.contains("releaseTime")) entry["releaseTime"] = "2024-01-01T00:00:00+00:00";
    mirror.put(manifest_path, manifest.dump());
    auto& server = mirror.server();
    // The window's page asks the probe itself, from its own origin: the answer lets it read it.
    auto probe =
        service == "up" ? kelo::test::Reply::json(R"({"ads":false})") : kelo::test::Reply::text("unavailable", 503);
    probe.headers.push_back({"Access-Control-Allow-Origin", "*"});
    server.route("/api/launcher/config", probe);
    server.route("/api/launcher/content/search", kelo::test::Reply::json(R"({"hits":[]})"));

    // Hosts the mirror does not play answer 404 here, so that nothing reaches a public host.
    kelo::Json overrides = kelo::Json::parse(mirror.endpoint_overrides());
    for (std::size_t i = 0; i < kelo::net::kEndpointCount; ++i) {
        const std::string key(kelo::net::endpoint_key(static_cast<kelo::net::Endpoint>(i)));
        if (!overrides.contains(key)) overrides[key] = server.url("/none/" + key);
    }
    overrides["api"] = server.url("/api");
    const std::string numeric = "http://127.0.0.1:";
    for (auto& address : overrides) {
        const std::string text = address.get<std::string>();
        if (text.starts_with(numeric)) address = "http://localhost:" + text.substr(numeric.size());
    }
    {
        std::ofstream file(*endpoints_out, std::ios::binary | std::ios::trunc);
        file << overrides.dump(2);
        if (!file) {
            std::fprintf(stderr, "kelo-fixture-mirror: cannot write %s\n", endpoints_out->c_str());
            return 1;
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    return 0;
}
