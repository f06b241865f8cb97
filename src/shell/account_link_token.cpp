/*
 * Serves the account-link token commands against a credential store. run hands each call to a
 * serial worker, which calls answer and then the reply. answer matches the command name, reads or
 * checks the arguments, and maps the store's status to a JSON null, the token string or a failure
 * message.
 */
#include "shell/account_link_token.h"

#include <string>

namespace kelo::shell {

namespace {

// The longest token set_token accepts, in bytes: 16 × 1024 = 16384, and a token of exactly that
// length passes.
constexpr std::size_t max_token_length = 16 * 1024;

Result<Json> store_failure(const platform::CredentialResult& result) {
    return fail("The credential store cannot keep the account link" +
                (result.error.empty() ? "" : ": " + result.error));
}

}  // namespace

bool AccountLinkTokenCommands::handles(std::string_view name) {
    return name == "plugin:account-link|get_token" || name == "plugin:account-link|set_token" ||
           name == "plugin:account-link|delete_token";
}

void AccountLinkTokenCommands::run(std::string_view name, const Json& args, CallReply reply) {
    // The name is copied into a string and args is copied, so the task does not depend on the
    // caller's buffers after run returns.
    worker_.post([this, name = std::string(name), args, reply = std::move(reply)] { reply(answer(name, args)); });
}

Result<Json> AccountLinkTokenCommands::answer(std::string_view name, const Json& args) {
    using platform::CredentialStatus;
    if (name == "plugin:account-link|get_token") {
        const auto result = store_->get(kLinkTokenService, kLinkTokenAccount);
        // A missing entry is not an error: the page gets null, meaning no link has been stored
        // yet.
        if (result.status == CredentialStatus::not_found) return Json(nullptr);
        if (result.status != CredentialStatus::ok) return store_failure(result);
        return Json(result.secret);
    }
    if (name == "plugin:account-link|set_token") {
        const auto token = args.is_object() ? args.find("token") : args.end();
        if (token == args.end() || !token->is_string() || token->get_ref<const std::string&>().empty() ||
            token->get_ref<const std::string&>().size() > max_token_length)
            return fail("invalid args `token` for command `set_token`");
        const auto result = store_->set(kLinkTokenService, kLinkTokenAccount, token->get_ref<const std::string&>());
        if (result.status != CredentialStatus::ok) return store_failure(result);
        return Json(nullptr);
    }
    if (name == "plugin:account-link|delete_token") {
        const auto result = store_->remove(kLinkTokenService, kLinkTokenAccount);
        if (result.status != CredentialStatus::ok) return store_failure(result);
        return Json(nullptr);
    }
    return fail("Command " + std::string(name) + " is not available");
}

}  // namespace kelo::shell
