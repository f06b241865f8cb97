// Signing in to the maker's account service in the browser: `kelo_login` opens the
// provider's sign-in page; the service sends the browser back to the callback link, which
// reaches the program as a deep link or as an argument of a second start (both handed over
// by app::App). A link is acted on only while a sign-in started here waits for it; every
// other link is ignored.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/kelo/kelo_account.h"
#include "base/result.h"
#include "core/app_handle.h"
#include "core/event_sink.h"
#include "platform/opener.h"

namespace kelo::accounts::kelo {

// A provider name: [a-z0-9_-]+.
bool is_provider_name(std::string_view provider);

// "Navegador abierto para autenticacion Kelo" once the browser shows the sign-in page.
Result<std::string> kelo_login(KeloAccount& account, platform::Opener& opener, std::string_view provider);

// Validates the link's token, stores it, caches the user and announces it
// ("kelo-auth-changed"); a link carrying an error, or a failing step, sends
// "kelo-auth-error". Runs on the calling thread.
void handle_auth_callback(KeloAccount& account, core::EventSink& events, std::string_view url);

// The deep-link listener: each link of the batch in a task of its own. A batch holding a text
// that is not an address is ignored whole.
void on_deep_link_urls(const std::shared_ptr<KeloAccount>& account, const core::AppHandle& app,
                       const std::vector<std::string>& urls);

}  // namespace kelo::accounts::kelo
