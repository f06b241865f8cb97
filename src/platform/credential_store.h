// Secrets kept by the desktop's credential store, addressed by a service and an account
// name. Implementations are thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace kelo::platform {

enum class CredentialStatus {
    ok,           // get: found; set and remove: done (removing nothing counts as done)
    not_found,    // get only: no entry
    unavailable,  // no credential store to talk to (no session bus, no Secret Service)
    locked,       // the entries are locked, and the store's prompt to unlock them was refused or
                  // could not be shown
    failed,       // the store answered with another error
};

struct CredentialResult {
    CredentialStatus status = CredentialStatus::ok;
    std::string secret;  // get with status ok
    std::string error;   // the store's text for unavailable, locked and failed
};

class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    virtual CredentialResult get(std::string_view service, std::string_view account) = 0;
    virtual CredentialResult set(std::string_view service, std::string_view account, std::string_view secret) = 0;
    virtual CredentialResult remove(std::string_view service, std::string_view account) = 0;
};

}  // namespace kelo::platform
