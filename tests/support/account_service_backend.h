// The App with every row over a temporary data folder, the maker's account service faked on
// 127.0.0.1 (its browser sign-in served), a fake credential store, a recording window, and
// events, opener and tasks recorded: the back end the sign-in link reaches, built as the
// front ends build it.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/app.h"
#include "base/json.h"
#include "launch/recording_window.h"
#include "support/fake_account_service.h"
#include "support/fake_credential_store.h"
#include "support/headless_backend.h"
#include "support/recording_opener.h"
#include "support/temp_dir.h"

namespace kelo::test {

struct AccountServiceBackend {
    TempDir dir;
    std::filesystem::path data = dir / ".kelo";
    FakeAccountService service;
    core::headless::RecordingEvents events;
    RecordingOpener opener;
    launch::test_support::RecordingWindow window;
    FakeCredentialStore* credentials = nullptr;  // owned by the App
    std::unique_ptr<app::App> app = make_app();
    core::headless::ThreadSpawner threads;  // last: its tasks end before what they use goes

    // kelo_login, then the browser follows the pages the opener was given to the callback
    // link; empty when a step fails.
    std::string sign_in_link() {
        const auto opened = app->call("kelo_login", {{"provider", "discord"}});
        if (!opened.ok || opened.text != R"("Navegador abierto para autenticacion Kelo")") return {};
        const auto pages = opener.opened();
        if (pages.size() != 1) return {};
        return service.follow(pages[0].target).value_or("");
    }

private:
    std::unique_ptr<app::App> make_app() {
        auto store = std::make_unique<FakeCredentialStore>();
        credentials = store.get();
        return std::make_unique<app::App>(
            app::AppInputs{.data_dir = data,
                           .endpoints = service.endpoints(),
                           .settings = core::LauncherState{},
                           .events = events,
                           .opener = opener,
                           .window = &window,
                           .total_memory = [] { return std::optional<std::uint64_t>(core::headless::kEightGiB); },
                           .start = std::chrono::steady_clock::now(),
                           .credentials = std::move(store),
                           .spawn = [this](std::function<void()> task) { threads.spawn()(std::move(task)); }});
    }
};

}  // namespace kelo::test
