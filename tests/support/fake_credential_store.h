// An in-memory credential store for tests, with failures injected per operation.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/credential_store.h"

namespace kelo::test {

class FakeCredentialStore final : public platform::CredentialStore {
public:
    platform::CredentialResult get(std::string_view service, std::string_view account) override;
    platform::CredentialResult set(std::string_view service, std::string_view account,
                                   std::string_view secret) override;
    platform::CredentialResult remove(std::string_view service, std::string_view account) override;

    // From now on every call of that kind answers with this status (and the text "injected").
    void fail_gets(platform::CredentialStatus status);
    void fail_sets(platform::CredentialStatus status);
    void heal();

    // Direct access to the entries, bypassing injected failures.
    void put(std::string service, std::string account, std::string secret);
    std::optional<std::string> entry(std::string_view service, std::string_view account) const;
    std::size_t set_calls() const;

private:
    using Key = std::pair<std::string, std::string>;
    mutable std::mutex mutex_;
    std::map<Key, std::string> entries_;
    std::optional<platform::CredentialStatus> get_failure_;
    std::optional<platform::CredentialStatus> set_failure_;
    std::size_t set_calls_ = 0;
};

}  // namespace kelo::test
