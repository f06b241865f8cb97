/*
 * Keeps the pending sign-in marker file. start writes the current Unix time into it, take reads it
 * and deletes it, and cancel deletes it. Each holds the mutex, so within the process a start and a
 * take never interleave.
 */
#include "accounts/kelo/kelo_account.h"

#include <charconv>
#include <optional>
#include <string>

#include "accounts/kelo/file_text.h"
#include "base/atomic_file.h"
#include "core/data_layout.h"

namespace kelo::accounts::kelo {

Result<void> PendingSignIn::start() {
    std::lock_guard lock(mutex_);
    std::error_code ignored;
    std::filesystem::create_directories(marker_.parent_path(), ignored);
    // The marker holds nothing but the decimal seconds, which take parses as the whole text.
    return write_file_atomically(marker_, std::to_string(clock_()), 0600);
}

void PendingSignIn::cancel() {
    std::lock_guard lock(mutex_);
    std::error_code ignored;
    std::filesystem::remove(marker_, ignored);
}

bool PendingSignIn::take() {
    std::lock_guard lock(mutex_);
    auto text = read_file_text(marker_);
    if (!text) return false;
    std::error_code ignored;
    // The marker is deleted before parsing, so a take consumes it even when its text is bad or too
    // old. A second take finds nothing.
    std::filesystem::remove(marker_, ignored);
    std::int64_t started = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), started);
    // Any trailing byte, such as a newline, fails the parse.
    if (error != std::errc() || end != text->data() + text->size()) return false;
    const std::int64_t now = clock_();
    // A start time later than now fails. For example, with started 100, now 699 passes (599 <
    // 600), and now 700 does not.
    return now >= started && now - started < kSignInWaitSeconds;
}

// sign_in reads the data_dir member, which is already set because it is declared first.
KeloAccount::KeloAccount(std::filesystem::path data_dir_, net::Endpoints endpoints_,
                         platform::CredentialStore& credentials_, runtime::UnixClock clock)
    : data_dir(std::move(data_dir_)),
      endpoints(std::move(endpoints_)),
      credentials(credentials_),
      sign_in(core::DataLayout(data_dir).kelo_sign_in_pending(), std::move(clock)) {}

}  // namespace kelo::accounts::kelo
