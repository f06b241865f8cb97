/*
 * Tests a credential store backed by the Secret Service in three environments. The outer tests
 * start a private session with run_in_session, passing a test filter, a home folder, a tag and a
 * desktop kind, and then check the nested run's output. The inner tests skip unless inside_session
 * sees their tag, and then exercise the store there. The locked-keyring case runs three nested
 * sessions in order over the same home folder, so each later step sees what the earlier ones left.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/secret_service_store.h"
#include "support/secret_service_session.h"

namespace kelo::platform {
namespace {

TEST(SecretServiceStore, KeepsEntriesInARealSecretService) {
    if (!test::secret_service_rig_installed())
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
    test::TempDir home;
    auto output = test::run_in_session("SecretServiceSession.*", home, "keyring", test::Desktop::keyring);
    // Both captured streams of the nested run are printed only when the check fails.
    EXPECT_TRUE(test::passed(output, 1)) << output.standard_output << output.standard_error;
}

TEST(SecretServiceStore, ALockedKeyringIsNoAnswerAboutItsEntries) {
    if (!test::secret_service_rig_installed())
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
    test::TempDir home;
    const struct {
        std::string_view filter;
        test::Desktop desktop;
    } runs[] = {
        {"SecretServiceLocked.StoresAnEntry", test::Desktop::keyring},
        {"SecretServiceLocked.FailsToReadOrStore", test::Desktop::locked_keyring},
        {"SecretServiceLocked.ReadsTheEntryOnceUnlocked", test::Desktop::keyring},
    };
    // Order matters: the first run stores the entry while unlocked, the second tries with the
    // keyring locked, and the third reads again unlocked.
    for (const auto& run : runs) {
        auto output = test::run_in_session(run.filter, home, "locked", run.desktop);
        EXPECT_TRUE(test::passed(output, 1)) << run.filter << "\n" << output.standard_output << output.standard_error;
    }
}

TEST(SecretServiceStore, IsUnavailableWithoutASessionBus) {
    test::TempDir home;
    auto output = test::run_in_session("SecretServiceNoBus.*", home, "none", test::Desktop::no_bus);
    EXPECT_TRUE(test::passed(output, 1)) << output.standard_output << output.standard_error;
}

// Runs only inside the session that the test above starts.
TEST(SecretServiceSession, StoresReadsReplacesAndRemoves) {
    if (!test::inside_session("keyring")) GTEST_SKIP() << "runs inside a private Secret Service session";
    auto store = make_secret_service_store();
    // An entry that was never stored answers not_found, not an error.
    EXPECT_EQ(store->get("kelo-test", "key").status, CredentialStatus::not_found);

    const std::string secret = "first value\n";  // kept byte for byte, line break included
    auto stored = store->set("kelo-test", "key", secret);
    ASSERT_EQ(stored.status, CredentialStatus::ok) << stored.error;
    auto read = store->get("kelo-test", "key");
    ASSERT_EQ(read.status, CredentialStatus::ok) << read.error;
    EXPECT_EQ(read.secret, secret);
    // Entries are keyed by both service and key, so a different key or a different service finds
    // nothing.
    EXPECT_EQ(store->get("kelo-test", "other").status, CredentialStatus::not_found);
    EXPECT_EQ(store->get("other-service", "key").status, CredentialStatus::not_found);

    // A set on an existing entry replaces its secret.
    ASSERT_EQ(store->set("kelo-test", "key", "second").status, CredentialStatus::ok);
    EXPECT_EQ(store->get("kelo-test", "key").secret, "second");

    ASSERT_EQ(store->remove("kelo-test", "key").status, CredentialStatus::ok);
    EXPECT_EQ(store->get("kelo-test", "key").status, CredentialStatus::not_found);
    // Removing an entry that is already gone still answers ok.
    EXPECT_EQ(store->remove("kelo-test", "key").status, CredentialStatus::ok);
}

// Run by the test of a locked keyring, each in its own session over the same keyring.
TEST(SecretServiceLocked, StoresAnEntry) {
    if (!test::inside_session("locked")) GTEST_SKIP() << "runs inside a private Secret Service session";
    auto stored = make_secret_service_store()->set("kelo-test", "key", "value");
    EXPECT_EQ(stored.status, CredentialStatus::ok) << stored.error;
}

TEST(SecretServiceLocked, FailsToReadOrStore) {
    if (!test::inside_session("locked")) GTEST_SKIP() << "runs inside a private Secret Service session";
    auto store = make_secret_service_store();
    // No display can show the service's unlock prompt: the keyring stays locked.
    EXPECT_EQ(store->get("kelo-test", "key").status, CredentialStatus::locked);
    // While locked, even a key that was never stored answers locked rather than not_found.
    EXPECT_EQ(store->get("kelo-test", "other").status, CredentialStatus::locked);
    // The third run still reads value, which shows that this refused set changed nothing.
    EXPECT_EQ(store->set("kelo-test", "key", "replaced").status, CredentialStatus::locked);
}

TEST(SecretServiceLocked, ReadsTheEntryOnceUnlocked) {
    if (!test::inside_session("locked")) GTEST_SKIP() << "runs inside a private Secret Service session";
    auto read = make_secret_service_store()->get("kelo-test", "key");
    EXPECT_EQ(read.status, CredentialStatus::ok) << read.error;
    EXPECT_EQ(read.secret, "value");
}

TEST(SecretServiceNoBus, AnswersUnavailable) {
    if (!test::inside_session("none")) GTEST_SKIP() << "runs in an environment without a session bus";
    auto store = make_secret_service_store();
    // Without a session bus, get, set and remove all answer unavailable.
    EXPECT_EQ(store->get("kelo-test", "key").status, CredentialStatus::unavailable);
    EXPECT_EQ(store->set("kelo-test", "key", "value").status, CredentialStatus::unavailable);
    EXPECT_EQ(store->remove("kelo-test", "key").status, CredentialStatus::unavailable);
}

}  // namespace
}  // namespace kelo::platform
