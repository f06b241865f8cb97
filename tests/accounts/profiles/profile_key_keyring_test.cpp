// The profile store's key across desktops whose Secret Service comes and goes, on a real
// gnome-keyring-daemon in a private D-Bus session.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "accounts/profiles/profile_key.h"
#include "accounts/profiles/profile_store.h"
#include "platform/secret_service_store.h"
#include "support/secret_service_session.h"

namespace kelo::accounts {
namespace {

namespace fs = std::filesystem;
using platform::CredentialStatus;

constexpr std::int64_t kNow = 1700000000;

// The data folder of the runs that share one home.
fs::path data_folder() { return fs::path(std::getenv("HOME")) / "kelo"; }

Profile offline_profile() {
    Profile p;
    p.id = "5f4dcc3b5aa765d61d8327deb882cf99";
    p.username = "Steve";
    return p;
}

TEST(ProfileKeyKeyring, AProfileSavedWithoutTheKeyringIsThereWhenTheKeyringComes) {
    if (!test::secret_service_rig_installed())
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
    test::TempDir home;
    const struct {
        std::string_view filter;
        std::string_view session;
        bool keyring;
    } runs[] = {
        {"ProfileKeyKeyringInner.SavesWithoutASessionBus", "profiles-no-bus", false},
        {"ProfileKeyKeyringInner.LoadsWithTheKeyring", "profiles-keyring", true},
        {"ProfileKeyKeyringInner.LoadsWithTheKeyringAgain", "profiles-keyring", true},
    };
    for (const auto& run : runs) {
        auto output = test::run_in_session(run.filter, home, run.session, run.keyring);
        EXPECT_TRUE(test::passed(output, 1)) << run.filter << "\n" << output.standard_output << output.standard_error;
    }
    EXPECT_FALSE(fs::exists(home / "kelo" / "profiles.key"));
}

// Run by the test above, each in its own environment.
TEST(ProfileKeyKeyringInner, SavesWithoutASessionBus) {
    if (!test::inside_session("profiles-no-bus")) GTEST_SKIP() << "runs without a session bus";
    auto credentials = platform::make_secret_service_store();
    ASSERT_EQ(credentials->get(kKeyService, kKeyAccount).status, CredentialStatus::unavailable);
    ASSERT_TRUE(save_profiles_encrypted(data_folder() / "profiles.json", {offline_profile()}, *credentials));
    EXPECT_TRUE(fs::exists(data_folder() / "profiles.key"));
}

TEST(ProfileKeyKeyringInner, LoadsWithTheKeyring) {
    if (!test::inside_session("profiles-keyring")) GTEST_SKIP() << "runs inside a private Secret Service session";
    auto credentials = platform::make_secret_service_store();
    ASSERT_EQ(credentials->get(kKeyService, kKeyAccount).status, CredentialStatus::not_found);
    const auto path = data_folder() / "profiles.json";
    EXPECT_EQ(load_profiles_encrypted(path, *credentials, kNow), std::vector<Profile>{offline_profile()});
    // The file's key went into the keyring, and the file is gone.
    auto entry = credentials->get(kKeyService, kKeyAccount);
    ASSERT_EQ(entry.status, CredentialStatus::ok) << entry.error;
    EXPECT_EQ(entry.secret.size(), 72u);
    EXPECT_FALSE(fs::exists(data_folder() / "profiles.key"));
}

TEST(ProfileKeyKeyringInner, LoadsWithTheKeyringAgain) {
    if (!test::inside_session("profiles-keyring")) GTEST_SKIP() << "runs inside a private Secret Service session";
    auto credentials = platform::make_secret_service_store();
    ASSERT_EQ(credentials->get(kKeyService, kKeyAccount).status, CredentialStatus::ok);
    EXPECT_EQ(load_profiles_encrypted(data_folder() / "profiles.json", *credentials, kNow),
              std::vector<Profile>{offline_profile()});
}

}  // namespace
}  // namespace kelo::accounts
