// What the maker's-account code shares for the life of the process: the data folder, the
// service addresses, the credential store, the clock and the one sign-in that may be waiting
// for its callback link.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

#include "base/result.h"
#include "net/endpoints.h"
#include "net/http_client.h"
#include "platform/credential_store.h"
#include "runtime/clock.h"

namespace kelo::accounts::kelo {

// How long a started sign-in waits for its callback link.
inline constexpr std::chrono::minutes kSignInWait{10};

// A callback link is acted on only while a sign-in started here waits for it, and only once.
class PendingSignIn {
public:
    explicit PendingSignIn(const runtime::Clock& clock) : clock_(clock) {}

    void start();
    void cancel();
    // True, ending the wait, when a sign-in started less than kSignInWait ago.
    bool take();

private:
    const runtime::Clock& clock_;
    std::mutex mutex_;
    std::optional<runtime::Instant> started_;
};

struct KeloAccount {
    KeloAccount(std::filesystem::path data_dir, net::Endpoints endpoints, platform::CredentialStore& credentials,
                const runtime::Clock& clock);

    std::filesystem::path data_dir;
    net::Endpoints endpoints;
    platform::CredentialStore& credentials;
    PendingSignIn sign_in;
};

}  // namespace kelo::accounts::kelo
