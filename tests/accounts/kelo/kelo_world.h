// A data folder, a fake account service, a fake credential store, a settable clock, recorded
// events and a recording opener around one KeloAccount.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "accounts/kelo/kelo_account.h"
#include "support/fake_account_service.h"
#include "support/fake_credential_store.h"
#include "support/headless_backend.h"
#include "support/recording_opener.h"
#include "support/temp_dir.h"

namespace kelo::accounts::kelo {

struct KeloWorld {
    test::TempDir dir;
    std::filesystem::path data = dir / ".kelo";
    test::FakeAccountService service;
    test::FakeCredentialStore credentials;
    std::shared_ptr<std::atomic<std::int64_t>> now = std::make_shared<std::atomic<std::int64_t>>(1700000000);
    core::headless::RecordingEvents events;
    test::RecordingOpener opener;
    std::shared_ptr<KeloAccount> shared =
        std::make_shared<KeloAccount>(data, service.endpoints(), credentials, [now = now] { return now->load(); });
    KeloAccount& account = *shared;

    std::vector<core::headless::RecordingEvents::Event> auth_events() const {
        std::vector<core::headless::RecordingEvents::Event> out;
        for (auto& e : events.events())
            if (e.first.starts_with("kelo-auth-")) out.push_back(e);
        return out;
    }
};

}  // namespace kelo::accounts::kelo
