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
    failed,       // the store answered with an error (a locked collection, a dismissed prompt)
};

struct CredentialResult {
    CredentialStatus status = CredentialStatus::ok;
    std::string secret;  // get with status ok
    std::string error;   // the store's text for unavailable and failed
};

class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    virtual CredentialResult get(std::string_view service, std::string_view account) = 0;
    virtual CredentialResult set(std::string_view service, std::string_view account, std::string_view secret) = 0;
    virtual CredentialResult remove(std::string_view service, std::string_view account) = 0;
};

}  // namespace kelo::platform
