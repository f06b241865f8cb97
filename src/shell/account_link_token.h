// The interface's account-link token, kept in the credential store in an entry of its own
// beside the back end's "kelo-access-token". Three shell commands reach it:
// "plugin:account-link|get_token" (the token or null), "set_token" with {token} and
// "delete_token". The token is never logged and never written to a file: without a
// credential store the commands fail.
#pragma once

#include <memory>
#include <string_view>

#include "base/json.h"
#include "platform/credential_store.h"
#include "shell/command_handler.h"
#include "shell/serial_worker.h"

namespace kelo::shell {

inline constexpr std::string_view kLinkTokenService = "kelo-launcher";
inline constexpr std::string_view kLinkTokenAccount = "launcher-account-link";

class AccountLinkTokenCommands {
public:
    explicit AccountLinkTokenCommands(std::unique_ptr<platform::CredentialStore> store) : store_(std::move(store)) {}

    static bool handles(std::string_view name);
    // Answers on a worker thread: the store may block on the desktop's bus.
    void run(std::string_view name, const Json& args, CallReply reply);

    // The same, on the calling thread.
    Result<Json> answer(std::string_view name, const Json& args);

private:
    std::unique_ptr<platform::CredentialStore> store_;
    SerialWorker worker_;  // last: goes first
};

}  // namespace kelo::shell
