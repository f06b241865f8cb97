// What the maker's-account code shares for the life of the process: the data folder, the
// service addresses, the credential store and the one sign-in that may be waiting for its
// callback link.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>

#include "base/result.h"
#include "net/endpoints.h"
#include "platform/credential_store.h"
#include "runtime/unix_clock.h"

namespace kelo::accounts::kelo {

// How long a started sign-in waits for its callback link, in seconds.
inline constexpr std::int64_t kSignInWaitSeconds = 10 * 60;

// A callback link is acted on only while a sign-in started here waits for it, and only once.
// The start is also kept in `kelo_sign_in.pending` in the data folder, so that a link that
// starts the program anew (the player had quit it) still finds its sign-in.
class PendingSignIn {
public:
    PendingSignIn(std::filesystem::path marker, runtime::UnixClock clock)
        : marker_(std::move(marker)), clock_(std::move(clock)) {}

    // Fails with the system's text when the start cannot be kept.
    Result<void> start();
    void cancel();
    // True, ending the wait, when a sign-in started less than ten minutes ago.
    bool take();

private:
    std::filesystem::path marker_;
    runtime::UnixClock clock_;
    std::mutex mutex_;
};

struct KeloAccount {
    KeloAccount(std::filesystem::path data_dir, net::Endpoints endpoints, platform::CredentialStore& credentials,
                runtime::UnixClock clock);

    std::filesystem::path data_dir;
    net::Endpoints endpoints;
    platform::CredentialStore& credentials;
    PendingSignIn sign_in;
};

}  // namespace kelo::accounts::kelo
