// The skin, cape and maker's-account rows answer through the test host as through the shell.
#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "base/json.h"
#include "support/fake_account_service.h"
#include "support/temp_dir.h"
#include "testhost/test_host.h"

namespace kelo::testhost {
namespace {

using test::Reply;

// Runs a TestHost whose endpoints point at a fake account service, serving on its own thread for
// the object's lifetime.
struct HostOverFakeService {
    test::TempDir dir;
    test::FakeAccountService service;
    std::unique_ptr<TestHost> host;
    std::jthread serving;

    HostOverFakeService() {
        TestHostOptions options;
        // Data and legacy paths all sit under the temporary directory, so the host reads no real
        // user configuration.
        options.data_dir = dir / "data";
        options.endpoints = service.endpoints();
        options.legacy = {dir / "exe", dir / "work", dir / "home" / ".config", dir / "home"};
        // Total memory is fixed at 16 GiB (16 << 30) so the host does not depend on the machine
        // running the test.
        options.total_memory = [] { return std::optional<std::uint64_t>(std::uint64_t{16} << 30); };
        auto bound = TestHost::bind(std::move(options));
        // A bind failure throws from the constructor and fails the test before any request is
        // sent.
        if (!bound) throw std::runtime_error(bound.error());
        host = std::move(*bound);
        serving = std::jthread([this] { host->setup_and_serve(); });
    }
    ~HostOverFakeService() {
        // The host is told to stop before the serving thread is joined.
        host->stop();
        serving.join();
    }

    // Posts the JSON body to /ipc/<command> on the host's port with a 60-second read timeout. No
    // response gives a null Json, so an expected answer fails to match instead of throwing.
    Json ipc(const std::string& command, const Json& body) {
        httplib::Client client("127.0.0.1", host->port());
        client.set_read_timeout(60);
        auto response = client.Post(("/ipc/" + command).c_str(), body.dump(), "application/json");
        if (!response) return Json();
        return Json::parse(response->body);
    }
};

// The ok-false envelope in which the host returns a command's error text.
Json failure(std::string text) { return {{"ok", false}, {"error", std::move(text)}}; }

TEST(AccountRows, AnswerThroughTheTestHost) {
    HostOverFakeService h;
    // Only the configuration route is scripted; every other case must fail before it reaches the
    // service.
    h.service.script("/launcher/config", {Reply::json(R"({"features":{"curseforge":true}})")});
    struct Case {
        std::string command;
        Json body;
        Json answer;
    };
    const Case cases[] = {
        {"get_launcher_config", Json::object(), {{"ok", true}, {"value", {{"features", {{"curseforge", true}}}}}}},
        {"refresh_profile_skin", {{"profileId", "nobody"}}, failure("Profile not found")},
        {"apply_skin", {{"profileId", "nobody"}, {"skinId", "s"}}, failure("Profile not found")},
        {"get_account_capes", {{"profileId", "nobody"}}, failure("Profile not found")},
        {"set_active_cape", {{"profileId", "nobody"}}, failure("Profile not found")},
        {"kelo_login", {{"provider", "../me"}}, failure("Proveedor de inicio de sesion Kelo no valido")},
    };
    for (const auto& c : cases) EXPECT_EQ(h.ipc(c.command, c.body), c.answer) << c.command;

    // A missing argument and a wrong type (capeId as a number) fail in argument parsing, with text
    // naming the argument and the command.
    auto missing = h.ipc("kelo_login", Json::object());
    ASSERT_FALSE(missing["ok"].get<bool>());
    EXPECT_TRUE(missing["error"].get<std::string>().starts_with("invalid args `provider` for command `kelo_login`"))
        << missing;
    auto wrong = h.ipc("set_active_cape", {{"profileId", "p"}, {"capeId", 5}});
    EXPECT_TRUE(wrong["error"].get<std::string>().starts_with("invalid args `capeId` for command `set_active_cape`"))
        << wrong;
    // One request means none of the failing commands contacted the service.
    EXPECT_EQ(h.service.request_count(), 1u);  // only the configuration was asked for
}

}  // namespace
}  // namespace kelo::testhost
