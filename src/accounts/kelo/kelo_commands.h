// The maker's-account rows of the command table, all spawned: kelo_login, kelo_get_user,
// kelo_is_authenticated, kelo_logout and get_launcher_config.
#pragma once

#include <memory>

#include "accounts/kelo/kelo_account.h"
#include "base/json_fwd.h"
#include "base/result.h"
#include "core/dispatcher.h"
#include "core/event_sink.h"

namespace kelo::accounts::kelo {

// The confirmed user (saved and announced), else the cached user, else null. Never fails.
Json kelo_get_user(KeloAccount& account, core::EventSink& events);
bool kelo_is_authenticated(KeloAccount& account);
// Tells the service (at most 8 seconds), then removes the token and the cached user, then
// announces the signed-out state. Never fails.
void kelo_logout(KeloAccount& account, core::EventSink& events);
// The service's answer, unchanged.
Result<Json> get_launcher_config(const KeloAccount& account);

void add_kelo_commands(core::CommandTable& table, std::shared_ptr<KeloAccount> account);

}  // namespace kelo::accounts::kelo
