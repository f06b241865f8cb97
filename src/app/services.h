// The long-lived services that command rows borrow: they outlive the command table.
#pragma once

#include <memory>

#include "platform/credential_store.h"
#include "runtime/clock.h"

namespace kelo::app {

struct AppServices {
    std::unique_ptr<platform::CredentialStore> credentials;
    runtime::ThreadSleeper sleeper;
    runtime::SteadyClock clock;
};

// The desktop's Secret Service (or its file fallback when none answers), real time.
std::unique_ptr<AppServices> make_app_services();

}  // namespace kelo::app
