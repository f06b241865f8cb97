/*
 * Keeps credential entries in a map keyed by service and account, with every operation under one
 * mutex. get checks the injected get failure, while set and remove both check the injected set
 * failure. put and entry reach the map directly; they check no failures and are not counted as set
 * calls.
 */
#include "support/fake_credential_store.h"

namespace kelo::test {

using platform::CredentialResult;
using platform::CredentialStatus;

CredentialResult FakeCredentialStore::get(std::string_view service, std::string_view account) {
    std::lock_guard lock(mutex_);
    // An injected failure answers before the map is looked at, so stored entries stay hidden until
    // heal.
    if (get_failure_) return {*get_failure_, {}, "injected"};
    auto it = entries_.find({std::string(service), std::string(account)});
    if (it == entries_.end()) return {CredentialStatus::not_found, {}, {}};
    return {CredentialStatus::ok, it->second, {}};
}

CredentialResult FakeCredentialStore::set(std::string_view service, std::string_view account,
                                          std::string_view secret) {
    std::lock_guard lock(mutex_);
    // Counted before the failure check, so failed sets are counted too.
    ++set_calls_;
    if (set_failure_) return {*set_failure_, {}, "injected"};
    entries_.insert_or_assign({std::string(service), std::string(account)}, std::string(secret));
    return {};
}

CredentialResult FakeCredentialStore::remove(std::string_view service, std::string_view account) {
    std::lock_guard lock(mutex_);
    // Removal is governed by the set failure. Removing a missing entry still succeeds.
    if (set_failure_) return {*set_failure_, {}, "injected"};
    entries_.erase({std::string(service), std::string(account)});
    return {};
}

void FakeCredentialStore::fail_gets(CredentialStatus status) {
    std::lock_guard lock(mutex_);
    get_failure_ = status;
}

void FakeCredentialStore::fail_sets(CredentialStatus status) {
    std::lock_guard lock(mutex_);
    set_failure_ = status;
}

// Clears both injected failures; the entries are left as they were.
void FakeCredentialStore::heal() {
    std::lock_guard lock(mutex_);
    get_failure_.reset();
    set_failure_.reset();
}

void FakeCredentialStore::put(std::string service, std::string account, std::string secret) {
    std::lock_guard lock(mutex_);
    entries_.insert_or_assign({std::move(service), std::move(account)}, std::move(secret));
}

std::optional<std::string> FakeCredentialStore::entry(std::string_view service, std::string_view account) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find({std::string(service), std::string(account)});
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

std::size_t FakeCredentialStore::set_calls() const {
    std::lock_guard lock(mutex_);
    return set_calls_;
}

}  // namespace kelo::test
