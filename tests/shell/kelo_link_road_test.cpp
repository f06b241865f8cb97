// The maker's-account sign-in end to end through the App as the shell builds it: kelo_login,
// the browser's way through the fake sign-in page, and the callback link arriving by a second
// start of the real `kelo-launcher` (App::handle_second_start) or as an argument of a first
// start (App::handle_deep_link once set-up listens).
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

#include "base/json.h"
#include "shell/deep_links.h"
#include "shell/run_program.h"
#include "shell/single_instance.h"
#include "support/account_service_backend.h"
#include "support/temp_dir.h"

namespace kelo::shell {
namespace {

using test::Reply;

// The App as the shell builds it, with the account service faked and its sign-in served.
struct SignInWorld : test::AccountServiceBackend {
    SignInWorld() {
        test::serve_sign_in(service, "discord", "tok-e2e");
        service.script("/auth/me", {Reply::json(test::me_body("u-7", "ana"))});
    }

    std::size_t auth_changes() const {
        std::size_t count = 0;
        for (const auto& e : events.events()) count += e.first == "kelo-auth-changed";
        return count;
    }

    void expect_signed_in() {
        const Json user = {{"id", "u-7"}, {"username", "ana"}, {"avatar", nullptr}, {"provider", "discord"}};
        ASSERT_TRUE(events.wait_for("kelo-auth-changed", user));
        EXPECT_EQ(app->call("kelo_is_authenticated").text, "true");
        EXPECT_EQ(Json::parse(app->call("kelo_get_user").text), user);
        // kelo_get_user announces the confirmed user once more; the link itself did once.
        EXPECT_EQ(auth_changes(), 2u);
        for (const auto& e : events.events()) EXPECT_NE(e.first, "kelo-auth-error") << e.second;
    }

    // The shell's listener of set-up: each address of a batch to the App.
    DeepLinks::Listener deep_link_listener() {
        return [this](const std::vector<std::string>& urls) {
            for (const auto& url : urls) app->handle_deep_link(url);
        };
    }
};

TEST(KeloLinkRoad, ASecondStartOfTheLauncherHandsTheLinkOverOnce) {
    SignInWorld w;
    const std::string link = w.sign_in_link();
    ASSERT_EQ(link, "kelo-launcher://auth/callback?token=tok-e2e&provider=discord");

    test::TempDir runtime;
    chmod(runtime.path().c_str(), 0700);
    auto server = SingleInstanceServer::listen(runtime / "com.kelo.launcher.sock",
                                               [&w](SecondStart start) { w.app->handle_second_start(start.args); });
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
    links.listen(w.deep_link_listener());
    w.expect_signed_in();
}

TEST(KeloLinkRoad, ALinkWithoutAWaitingSignInChangesNothing) {
    SignInWorld w;
    DeepLinks links({"kelo-launcher", "vorn-launcher"});
    links.listen(w.deep_link_listener());
    links.deliver({"kelo-launcher://auth/callback?token=planted"});
    w.app->handle_second_start({"kelo-launcher://auth/callback?error=pwned"});
    w.threads.join();
    EXPECT_EQ(w.service.request_count(), 0u);
    EXPECT_TRUE(w.events.events().empty());
    EXPECT_EQ(w.app->call("kelo_is_authenticated").text, "false");
}

}  // namespace
}  // namespace kelo::shell
