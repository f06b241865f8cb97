// One data folder, a fake account service, a fake credential store and fake time, wired into
// an Accounts for the tests of this folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "accounts/accounts.h"
#include "core/http_client_factory.h"
#include "support/fake_account_service.h"
#include "support/fake_clock.h"
#include "support/fake_credential_store.h"
#include "support/temp_dir.h"

namespace kelo::accounts {

struct AccountsHarness {
    test::TempDir dir;
    test::FakeAccountService service;
    test::FakeCredentialStore credentials;
    test::FakeClock clock;
    test::FakeSleeper sleeper{clock};
    std::atomic<std::int64_t> now{1700000000};
    std::shared_ptr<Accounts> accounts;

    AccountsHarness()
        : accounts(std::make_shared<Accounts>(dir / "profiles.json", dir / "wardrobe.json",
                                              AccountsDeps{service.endpoints(), credentials, sleeper, clock,
                                                           [this] { return now.load(); }, core::build_http_client})) {
    }

    std::filesystem::path profiles_path() const { return dir / "profiles.json"; }
    std::filesystem::path wardrobe_path() const { return dir / "wardrobe.json"; }
};

}  // namespace kelo::accounts
