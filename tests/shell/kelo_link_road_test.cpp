// The maker's-account sign-in end to end: kelo_login through the real command table, the
// browser's way through the fake sign-in page, and the callback link arriving by a second
// start of the real `kelo-launcher` or as an argument of a first start.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "accounts/kelo/sign_in.h"
#include "app/command_table.h"
#include "app/services.h"
#include "base/json.h"
#include "shell/deep_links.h"
#include "shell/run_program.h"
#include "shell/single_instance.h"
#include "support/fake_account_service.h"
#include "support/fake_credential_store.h"
#include "support/headless_backend.h"
#include "support/recording_opener.h"
#include "support/temp_dir.h"

namespace kelo::shell {
namespace {

namespace fs = std::filesystem;
using test::Reply;

// The real command table over a temporary data folder, with the account service faked.
struct SignInWorld {
    test::TempDir dir;
    fs::path data = dir / ".kelo";
    test::FakeAccountService service;
    core::test::RecordingEvents events;
    test::RecordingOpener opener;
    core::StartupClock startup{std::nullopt};
    core::AppState state{data, core::LauncherState{}};
    core::AppHandle app{data,    service.endpoints(),
                        events,  nullptr,
                        opener,  nullptr,
                        startup, [] { return std::optional<std::uint64_t>(); }};
    std::unique_ptr<app::AppServices> services = std::make_unique<app::AppServices>();
    core::CommandTable table;
    core::test::ThreadSpawner threads;  // last: its tasks end before what they use goes

    SignInWorld() {
        app.spawn = threads.spawn();
        services->credentials = std::make_unique<test::FakeCredentialStore>();
        table = app::build_command_table(data, service.endpoints(), *services);
        test::serve_sign_in(service, "discord", "tok-e2e");
        service.script("/auth/me", {Reply::json(test::me_body("u-7", "ana"))});
    }

    core::CommandReply call(std::string name, const Json& body = Json::object()) {
        auto answer = std::make_shared<std::promise<core::CommandReply>>();
        auto future = answer->get_future();
        core::Invocation invocation{name, core::CallBody{body.dump(), false},
                                    [answer](core::CommandReply reply) { answer->set_value(std::move(reply)); }};
        if (!core::dispatch_command(table, state, app, std::move(invocation))) return {false, "no command " + name};
        return future.get();
    }

    // kelo_login, then the browser follows the pages the opener was given to the callback link.
    std::string sign_in_link() {
        auto opened = call("kelo_login", {{"provider", "discord"}});
        EXPECT_TRUE(opened.ok) << opened.text;
        EXPECT_EQ(opened.text, R"("Navegador abierto para autenticacion Kelo")");
        auto pages = opener.opened();
        if (pages.size() != 1) return {};
        auto link = service.follow(pages[0].target);
        return link.value_or("");
    }

    std::size_t auth_changes() const {
        std::size_t count = 0;
        for (const auto& e : events.events()) count += e.first == "kelo-auth-changed";
        return count;
    }

    void expect_signed_in() {
        const Json user = {{"id", "u-7"}, {"username", "ana"}, {"avatar", nullptr}, {"provider", "discord"}};
        ASSERT_TRUE(events.wait_for("kelo-auth-changed", user));
        EXPECT_EQ(call("kelo_is_authenticated").text, "true");
        EXPECT_EQ(Json::parse(call("kelo_get_user").text), user);
        // kelo_get_user announces the confirmed user once more; the link itself did once.
        EXPECT_EQ(auth_changes(), 2u);
        for (const auto& e : events.events()) EXPECT_NE(e.first, "kelo-auth-error") << e.second;
    }
};

TEST(KeloLinkRoad, ASecondStartOfTheLauncherHandsTheLinkOverOnce) {
    SignInWorld w;
    const std::string link = w.sign_in_link();
    ASSERT_EQ(link, "kelo-launcher://auth/callback?token=tok-e2e&provider=discord");

    test::TempDir runtime;
    chmod(runtime.path().c_str(), 0700);
    auto server = SingleInstanceServer::listen(runtime / "com.kelo.launcher.sock", [&w](SecondStart start) {
        accounts::kelo::on_second_instance(w.services->kelo, w.app, start.args);
    });
    ASSERT_TRUE(server) << server.error();
    const int status = run_program({KELO_LAUNCHER_PATH, "--minimized", link, link},
                                   {"XDG_RUNTIME_DIR=" + runtime.path().string(), "DISPLAY="}, w.dir.path());
    EXPECT_EQ(status, 0);
    w.expect_signed_in();
    EXPECT_EQ(w.service.request_count("/auth/me"), 2u);  // the link's check and kelo_get_user's
}

TEST(KeloLinkRoad, AFirstStartArgumentWaitsForTheListenerOfSetUp) {
    SignInWorld w;
    const std::string link = w.sign_in_link();
    ASSERT_FALSE(link.empty());

    DeepLinks links({"kelo-launcher", "vorn-launcher"});
    links.deliver(links.urls_in({"--minimized", link}));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(w.service.request_count("/auth/me"), 0u);
    links.listen([&w](const std::vector<std::string>& urls) {
        accounts::kelo::on_deep_link_urls(w.services->kelo, w.app, urls);
    });
    w.expect_signed_in();
}

TEST(KeloLinkRoad, ALinkWithoutAWaitingSignInChangesNothing) {
    SignInWorld w;
    {
        core::test::ThreadSpawner callbacks;  // joined at the end of this block
        w.app.spawn = callbacks.spawn();
        DeepLinks links({"kelo-launcher", "vorn-launcher"});
        links.listen([&w](const std::vector<std::string>& urls) {
            accounts::kelo::on_deep_link_urls(w.services->kelo, w.app, urls);
        });
        links.deliver({"kelo-launcher://auth/callback?token=planted"});
        accounts::kelo::on_second_instance(w.services->kelo, w.app, {"kelo-launcher://auth/callback?error=pwned"});
        w.app.spawn = w.threads.spawn();
    }
    EXPECT_EQ(w.service.request_count(), 0u);
    EXPECT_TRUE(w.events.events().empty());
    EXPECT_EQ(w.call("kelo_is_authenticated").text, "false");
}

}  // namespace
}  // namespace kelo::shell
