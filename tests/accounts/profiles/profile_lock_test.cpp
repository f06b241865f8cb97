// The profile store never calls the credential store while it holds its lock: a call there
// may wait on the desktop's unlock prompt, and every other process over the folder would wait
// with it. A credential store that tries the lock file itself, as another process would, notes
// each call made under the lock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "accounts/profiles/profile_key.h"
#include "accounts/profiles/profile_store.h"
#include "base/file_lock.h"
#include "core/data_layout.h"
#include "support/fake_credential_store.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"

namespace kelo::accounts {
namespace {

namespace fs = std::filesystem;
using platform::CredentialStatus;

// Passes each call to the fake credential store unchanged, but first tries the profiles lock file
// as another process would. A call that finds the lock taken is noted in under_lock, so the test
// sees which calls the store made while holding it.
class LockWatchingCredentials final : public platform::CredentialStore {
public:
    LockWatchingCredentials(test::FakeCredentialStore& inner, fs::path lock)
        : inner_(inner), lock_(std::move(lock)) {}

    platform::CredentialResult get(std::string_view service, std::string_view account) override {
        note("get " + std::string(service));
        return inner_.get(service, account);
    }
    platform::CredentialResult set(std::string_view service, std::string_view account,
                                   std::string_view secret) override {
        note("set " + std::string(service));
        return inner_.set(service, account, secret);
    }
    platform::CredentialResult remove(std::string_view service, std::string_view account) override {
        note("remove " + std::string(service));
        return inner_.remove(service, account);
    }

    // Calls, named by verb and service, that found the lock already held; the test expects none.
    std::vector<std::string> under_lock;
    // Every call counts, under the lock or not, so an empty under_lock cannot pass just because no
    // call was made.
    int calls = 0;

private:
    void note(const std::string& call) {
        ++calls;
        // A zero wait makes the probe answer at once instead of blocking, and a falsy result means
        // some holder, here the store, keeps the lock. A successful hold is a temporary dropped at
        // the end of the statement, so the probe never keeps the lock itself.
        if (!FileLock::hold(lock_, std::chrono::milliseconds(0))) under_lock.push_back(call);
    }

    // A reference, not owned: the test's fake outlives the wrapper and is used directly after
    // heal().
    test::FakeCredentialStore& inner_;
    fs::path lock_;
};

// Only id and username set, every other member at its default, as the expected lists compare.
Profile named(std::string id, std::string username) {
    Profile p;
    p.id = std::move(id);
    p.username = std::move(username);
    return p;
}

// Goes through update, the same read-modify-write the lock guards, so each add exercises the key
// lookup.
Result<void> add_named(ProfileStore& store, const std::string& id) {
    return store.update([&](std::vector<Profile>& list) -> Result<void> {
        list.push_back(named(id, id));
        return success();
    });
}

// One starting state of credential store and data folder, with the checks to run once the fake is
// healed.
struct KeyCase {
    const char* name;
    // What the credential store and the folder hold before the steps.
    std::function<void(test::FakeCredentialStore&, const fs::path& data)> before;
    // What is to be true afterwards.
    std::function<void(test::FakeCredentialStore&, const fs::path& data)> after;
};

TEST(ProfileLock, NoCredentialStoreCallIsMadeUnderTheLockAndTheKeyEndsWhereItBelongs) {
    // Shared check for cases whose key must end in the current entry with no key file left behind.
    const auto key_in_keyring = [](test::FakeCredentialStore& keyring, const fs::path& data) {
        EXPECT_TRUE(keyring.entry(kKeyService, kKeyAccount));
        EXPECT_FALSE(fs::exists(core::DataLayout(data).profiles_key()));
    };
    const KeyCase cases[] = {
        {"a new folder", [](auto&, const auto&) {}, key_in_keyring},
        {"the earlier brand's key",
         [](test::FakeCredentialStore& keyring, const fs::path&) {
             // Only the legacy service holds a key; afterwards the current entry must hold the
             // same text.
             keyring.put(std::string(kLegacyKeyService), std::string(kKeyAccount), "legacy key");
         },
         [](test::FakeCredentialStore& keyring, const fs::path& data) {
             EXPECT_EQ(keyring.entry(kKeyService, kKeyAccount), "legacy key");
             EXPECT_FALSE(fs::exists(core::DataLayout(data).profiles_key()));
         }},
        {"a key file from a start without a credential store",
         [](test::FakeCredentialStore&, const fs::path& data) {
             // A key file and no entry; after a run with a working credential store the text moves
             // into the current entry and the file goes.
             test::write_file(core::DataLayout(data).profiles_key(), "file key");
         },
         [](test::FakeCredentialStore& keyring, const fs::path& data) {
             EXPECT_EQ(keyring.entry(kKeyService, kKeyAccount), "file key");
             EXPECT_FALSE(fs::exists(core::DataLayout(data).profiles_key()));
         }},
        {"a key file left beside the same key in the credential store",
         [](test::FakeCredentialStore& keyring, const fs::path& data) {
             keyring.put(std::string(kKeyService), std::string(kKeyAccount), "same key");
             test::write_file(core::DataLayout(data).profiles_key(), "same key");
         },
         [](test::FakeCredentialStore& keyring, const fs::path& data) {
             EXPECT_EQ(keyring.entry(kKeyService, kKeyAccount), "same key");
             EXPECT_FALSE(fs::exists(core::DataLayout(data).profiles_key()));
         }},
        {"a locked credential store",
         [](test::FakeCredentialStore& keyring, const fs::path&) { keyring.fail_gets(CredentialStatus::locked); },
         [](test::FakeCredentialStore& keyring, const fs::path& data) {
             // While gets report locked, the key stays in the key file and the credential store is
             // never written.
             EXPECT_FALSE(keyring.entry(kKeyService, kKeyAccount));
             EXPECT_TRUE(fs::exists(core::DataLayout(data).profiles_key()));
         }},
        {"no credential store",
         [](test::FakeCredentialStore& keyring, const fs::path&) {
             // With gets and sets both unavailable the store falls back to a key file, which
             // remains.
             keyring.fail_gets(CredentialStatus::unavailable);
             keyring.fail_sets(CredentialStatus::unavailable);
         },
         [](test::FakeCredentialStore& keyring, const fs::path& data) {
             EXPECT_FALSE(keyring.entry(kKeyService, kKeyAccount));
             EXPECT_TRUE(fs::exists(core::DataLayout(data).profiles_key()));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path data = dir / "data";
        fs::create_directories(data);
        test::FakeCredentialStore keyring;
        c.before(keyring, data);
        // The wrapper probes the same lock path DataLayout gives the store, so its probe contends
        // with the store's own lock.
        LockWatchingCredentials watched(keyring, core::DataLayout(data).profiles_lock());
        ProfileStore store(core::DataLayout(data).profiles(), watched, [] { return std::int64_t{1700000000}; });
        // Read, two adds, a removal, discard and load: every entry point that may reach the
        // credential store runs once.
        ASSERT_TRUE(store.read());
        EXPECT_THAT(add_named(store, "a"), IsOk());
        EXPECT_THAT(add_named(store, "b"), IsOk());
        EXPECT_THAT(store.update([](std::vector<Profile>& list) -> Result<void> {
            std::erase_if(list, [](const Profile& p) { return p.id == "a"; });
            return success();
        }),
                    IsOk());
        EXPECT_TRUE(store.discard_unreadable());
        const auto listed = store.load();
        ASSERT_TRUE(listed);
        EXPECT_EQ(*listed, std::vector<Profile>{named("b", "b")});
        // At least one call was made, and none of them while the lock was held.
        EXPECT_GT(watched.calls, 0);
        EXPECT_EQ(watched.under_lock, std::vector<std::string>{});
        // Clears the injected failures so the after checks see the fake's real entries and the
        // later start can reach the key.
        keyring.heal();
        c.after(keyring, data);
        // A later start reads the list with the key where it ended.
        ProfileStore later(core::DataLayout(data).profiles(), keyring, [] { return std::int64_t{1700000000}; });
        EXPECT_EQ(later.load().value(), std::vector<Profile>{named("b", "b")});
    }
}

// The lock kept by another holder: every step answers the busy text and touches nothing.
TEST(ProfileLock, EveryStepAnswersBusyWhileAnotherHolderKeepsTheLock) {
    test::TempDir dir;
    test::FakeCredentialStore keyring;
    const auto path = dir / "profiles.json";
    ProfileStore store(path, keyring, [] { return std::int64_t{1700000000}; });
    // Makes the store file and its key before the lock is taken, so there is something to keep
    // untouched.
    ASSERT_THAT(add_named(store, "a"), IsOk());
    const std::string before = test::read_file(path);
    // Holds the lock as another process would; the store at dir/profiles.json is expected to use
    // the lock path DataLayout gives for dir.
    auto other = FileLock::hold(core::DataLayout(dir.path()).profiles_lock());
    ASSERT_TRUE(other && other->held());
    bool changed = false;
    // changed shows whether the callback ran; a busy update must fail before calling it.
    const auto update = store.update([&](std::vector<Profile>&) -> Result<void> {
        changed = true;
        return success();
    });
    ASSERT_FALSE(update);
    EXPECT_EQ(update.error(), kProfilesBusy);
    EXPECT_FALSE(changed);
    const auto read = store.read();
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), kProfilesBusy);
    const auto discarded = store.discard_unreadable();
    ASSERT_FALSE(discarded);
    EXPECT_EQ(discarded.error(), kProfilesBusy);
    EXPECT_FALSE(store.take_notice());  // being busy is no notice of the store's
    // Byte for byte: no step rewrote, moved aside or removed the file while busy.
    EXPECT_EQ(test::read_file(path), before);
    *other = FileLock{};
    // With the other holder's lock replaced by an empty FileLock, the same store object reads
    // again, so the busy answers left no state behind.
    EXPECT_EQ(store.load().value(), std::vector<Profile>{named("a", "a")});
}

}  // namespace
}  // namespace kelo::accounts
