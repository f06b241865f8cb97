// What the account commands share for the life of the process: the two stores with their
// locks, the service addresses, the credential store, the HTTP client factory and time.
#pragma once

#include <filesystem>
#include <functional>

#include "accounts/profiles/profile_store.h"
#include "accounts/wardrobe/wardrobe.h"
#include "base/result.h"
#include "net/endpoints.h"
#include "net/http_client.h"
#include "platform/credential_store.h"
#include "runtime/clock.h"
#include "runtime/unix_clock.h"

namespace kelo::accounts {

using HttpClientFactory = std::function<Result<net::HttpClient>()>;

struct AccountsDeps {
    net::Endpoints endpoints;
    platform::CredentialStore& credentials;
    runtime::Sleeper& sleeper;
    const runtime::Clock& clock;    // measures how long a sign-in has been polling
    runtime::UnixClock unix_clock;  // time stamps of the profiles
    HttpClientFactory http_client;  // a new client per request (build_http_client)
};

class Accounts {
public:
    Accounts(const std::filesystem::path& profiles_path, const std::filesystem::path& wardrobe_path,
             AccountsDeps deps);
    Accounts(const Accounts&) = delete;
    Accounts& operator=(const Accounts&) = delete;

    ProfileStore& profiles() { return profiles_; }
    WardrobeStore& wardrobe() { return wardrobe_; }
    const net::Endpoints& endpoints() const { return deps_.endpoints; }
    runtime::Sleeper& sleeper() { return deps_.sleeper; }
    const runtime::Clock& clock() const { return deps_.clock; }
    std::int64_t unix_now() const { return deps_.unix_clock(); }
    Result<net::HttpClient> http_client() const { return deps_.http_client(); }

private:
    AccountsDeps deps_;
    ProfileStore profiles_;
    WardrobeStore wardrobe_;
};

}  // namespace kelo::accounts
