// The maker's account session: a token checked against /auth/me, and the event that tells
// every window who is signed in.
#pragma once

#include <string_view>

#include "accounts/kelo/kelo_account.h"
#include "accounts/kelo/kelo_user.h"
#include "base/result.h"
#include "core/event_sink.h"

namespace kelo::accounts::kelo {

// The user the token belongs to, with the service's provider or else `provider`; fails with
// one message text. Changes nothing.
Result<KeloUser> validate_session(const KeloAccount& account, std::string_view token, std::string_view provider);

// "kelo-auth-changed" with the user, or with null for a signed-out state.
void emit_auth_changed(core::EventSink& events, const KeloUser* user);

// What the HTTP client says of a body that is not the JSON expected.
std::string decoding_error_text(const std::string& reader_text);

}  // namespace kelo::accounts::kelo
