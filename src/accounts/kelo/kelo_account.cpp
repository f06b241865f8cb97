#include "accounts/kelo/kelo_account.h"

namespace kelo::accounts::kelo {

void PendingSignIn::start() {
    std::lock_guard lock(mutex_);
    started_ = clock_.now();
}

void PendingSignIn::cancel() {
    std::lock_guard lock(mutex_);
    started_.reset();
}

bool PendingSignIn::take() {
    std::lock_guard lock(mutex_);
    if (!started_) return false;
    const bool waiting = clock_.now() - *started_ < kSignInWait;
    started_.reset();
    return waiting;
}

KeloAccount::KeloAccount(std::filesystem::path data_dir_, net::Endpoints endpoints_,
                         platform::CredentialStore& credentials_, const runtime::Clock& clock)
    : data_dir(std::move(data_dir_)), endpoints(std::move(endpoints_)), credentials(credentials_), sign_in(clock) {}

}  // namespace kelo::accounts::kelo
