// The long-lived services that command rows borrow: they outlive the command table.
#pragma once

#include <memory>

#include "install/shared_http_client.h"
#include "platform/credential_store.h"
#include "runtime/clock.h"

namespace kelo::launch {
struct LaunchServices;
}
namespace kelo::accounts::kelo {
struct KeloAccount;
}

namespace kelo::app {

// Declare it after the application state and handle: its launches' session threads, joined
// when it goes, use them.
struct AppServices {
    AppServices();
    ~AppServices();

    std::unique_ptr<platform::CredentialStore> credentials;
    runtime::ThreadSleeper sleeper;
    runtime::SteadyClock clock;
    install::SharedHttpClient install_client;
    // Set by build_command_table: the maker's account, which the link road also reaches.
    std::shared_ptr<accounts::kelo::KeloAccount> kelo;
    // Set by build_command_table; last, so that it goes first.
    std::unique_ptr<launch::LaunchServices> launch;
};

// The desktop's Secret Service (or its file fallback when none answers), real time.
std::unique_ptr<AppServices> make_app_services();

}  // namespace kelo::app
