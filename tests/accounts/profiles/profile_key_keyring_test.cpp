// The profile store's key across desktops whose Secret Service comes and goes, on a real
// gnome-keyring-daemon in a private D-Bus session.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "accounts/profiles/profile_key.h"
#include "accounts/profiles/profile_store.h"
#include "platform/secret_service_store.h"
#include "support/secret_service_session.h"

namespace kelo::accounts {
namespace {

namespace fs = std::filesystem;
using platform::CredentialStatus;

// The clock handed to every ProfileStore here, so runs in separate processes all see the same
// time.
constexpr std::int64_t kKeyringNow = 1700000000;

// The data folder of the runs that share one home.
fs::path data_folder() { return fs::path(std::getenv("HOME")) / "kelo"; }

Profile steve_profile() {
    Profile p;
    p.id = "5f4dcc3b5aa765d61d8327deb882cf99";
    p.username = "Steve";
    return p;
}

// Runs three inner tests in order as separate processes that share one home. First a save with no
// session bus, where the key can only go to a profiles.key file, then two loads with a keyring.
// The final check shows that no key file remains once the keyring holds the key.
TEST(ProfileKeyKeyring, AProfileSavedWithoutTheKeyringIsThereWhenTheKeyringComes) {
    if (!test::secret_service_rig_installed())
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
    test::TempDir home;
    const struct {
        std::string_view filter;
        std::string_view session;
        test::Desktop desktop;
    } runs[] = {
        {"ProfileKeyKeyringInner.SavesWithoutASessionBus", "profiles-no-bus", test::Desktop::no_bus},
        {"ProfileKeyKeyringInner.LoadsWithTheKeyring", "profiles-keyring", test::Desktop::keyring},
        {"ProfileKeyKeyringInner.LoadsWithTheKeyringAgain", "profiles-keyring", test::Desktop::keyring},
    };
    for (const auto& run : runs) {
        auto output = test::run_in_session(run.filter, home, run.session, run.desktop);
        // The run happens in another process, so its output is printed when the check fails.
        EXPECT_TRUE(test::passed(output, 1)) << run.filter << "\n" << output.standard_output << output.standard_error;
    }
    EXPECT_FALSE(fs::exists(home / "kelo" / "profiles.key"));
}

// Run by the test above, each in its own environment.
TEST(ProfileKeyKeyringInner, SavesWithoutASessionBus) {
    // inside_session keeps this from running in the ordinary test run; only the process started
    // for this session runs it.
    if (!test::inside_session("profiles-no-bus")) GTEST_SKIP() << "runs without a session bus";
    auto credentials = platform::make_secret_service_store();
    // With no bus, the credential store reports unavailable rather than not_found, and the save
    // below still succeeds by writing the key to a file.
    ASSERT_EQ(credentials->get(kKeyService, kKeyAccount).status, CredentialStatus::unavailable);
    ProfileStore store{data_folder() / "profiles.json", *credentials, [] { return kKeyringNow; }};
    ASSERT_TRUE(store.update([](std::vector<Profile>& profiles) -> Result<void> {
        profiles = {steve_profile()};
        return success();
    }));
    EXPECT_TRUE(fs::exists(data_folder() / "profiles.key"));
}

TEST(ProfileKeyKeyringInner, LoadsWithTheKeyring) {
    if (!test::inside_session("profiles-keyring")) GTEST_SKIP() << "runs inside a private Secret Service session";
    auto credentials = platform::make_secret_service_store();
    // The keyring is reachable but holds no key yet, so the store has to find the file's key and
    // read Steve with it.
    ASSERT_EQ(credentials->get(kKeyService, kKeyAccount).status, CredentialStatus::not_found);
    const auto path = data_folder() / "profiles.json";
    ProfileStore store{path, *credentials, [] { return kKeyringNow; }};
    // The comparison covers whole Profile values, so every field must survive a save in one
    // process and a load in another.
    EXPECT_EQ(store.load().value(), std::vector<Profile>{steve_profile()});
    // The file's key went into the keyring, and the file is gone.
    auto entry = credentials->get(kKeyService, kKeyAccount);
    ASSERT_EQ(entry.status, CredentialStatus::ok) << entry.error;
    EXPECT_EQ(entry.secret.size(), 72u);
    EXPECT_FALSE(fs::exists(data_folder() / "profiles.key"));
}

// A later start, with the key already in the keyring and no key file, reads the same profile.
TEST(ProfileKeyKeyringInner, LoadsWithTheKeyringAgain) {
    if (!test::inside_session("profiles-keyring")) GTEST_SKIP() << "runs inside a private Secret Service session";
    auto credentials = platform::make_secret_service_store();
    ASSERT_EQ(credentials->get(kKeyService, kKeyAccount).status, CredentialStatus::ok);
    ProfileStore store{data_folder() / "profiles.json", *credentials, [] { return kKeyringNow; }};
    EXPECT_EQ(store.load().value(), std::vector<Profile>{steve_profile()});
}

// Starts of the launcher on desktops whose keyring goes away for one start and comes back;
// each step runs as its own process in the same home.
struct KeyringStep {
    std::string_view filter;
    test::Desktop desktop;
};

struct KeyringScenario {
    std::string_view name;
    std::vector<KeyringStep> steps;
};

// Each scenario starts from an empty home and runs its steps in order as separate launcher starts.
// The first step adds Steve with a working keyring. Then one or two starts run with no bus, a bus
// address where nothing listens, or a locked keyring. A final keyring start must list every
// profile ever added. ASSERT stops a scenario at its first failing step, because later steps
// depend on the files it left.
TEST(ProfileKeyKeyring, OneStartWithoutTheKeyringLosesNoProfile) {
    if (!test::secret_service_rig_installed())
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
    using test::Desktop;
    constexpr std::string_view add_steve = "ProfileKeyKeyringStart.AddsSteve";
    constexpr std::string_view waits = "ProfileKeyKeyringStart.ListsWhatItCanReadAndKeepsTheRest";
    constexpr std::string_view adds_alex = "ProfileKeyKeyringStart.ListsNothingAndAddsAlex";
    constexpr std::string_view refused = "ProfileKeyKeyringStart.ListsNothingAndRefusesAChange";
    constexpr std::string_view steve = "ProfileKeyKeyringStart.ListsSteve";
    constexpr std::string_view both = "ProfileKeyKeyringStart.ListsSteveAndAlex";
    const KeyringScenario scenarios[] = {
        {"no session bus, Alex added",
         {{add_steve, Desktop::keyring},
          {adds_alex, Desktop::no_bus},
          {both, Desktop::keyring},
          {both, Desktop::keyring}}},
        {"a bus address where nothing listens, Alex added",
         {{add_steve, Desktop::keyring}, {adds_alex, Desktop::dead_bus}, {both, Desktop::keyring}}},
        {"two starts without a bus",
         {{add_steve, Desktop::keyring},
          {adds_alex, Desktop::no_bus},
          {waits, Desktop::dead_bus},
          {both, Desktop::keyring}}},
        {"no session bus, nothing added",
         {{add_steve, Desktop::keyring}, {waits, Desktop::no_bus}, {steve, Desktop::keyring}}},
        {"a locked keyring",
         {{add_steve, Desktop::keyring}, {refused, Desktop::locked_keyring}, {steve, Desktop::keyring}}},
    };
    for (const auto& scenario : scenarios) {
        test::TempDir home;
        for (const auto& step : scenario.steps) {
            // Every step uses the session name profiles-start, the one the ProfileKeyKeyringStart
            // tests require before they run.
            auto output = test::run_in_session(step.filter, home, "profiles-start", step.desktop);
            ASSERT_TRUE(test::passed(output, 1)) << scenario.name << ": " << step.filter << "\n"
                                                 << output.standard_output << output.standard_error;
        }
    }
}

Profile keyring_profile(std::string id, std::string username) {
    Profile p;
    p.id = std::move(id);
    p.username = std::move(username);
    return p;
}

// Fixed ids, so profiles written in one process compare equal to those read in another.
const Profile kSteve = keyring_profile("5f4dcc3b5aa765d61d8327deb882cf99", "Steve");
const Profile kAlex = keyring_profile("0f4e5b1c2d3a49e8b7c6a5f4e3d2c1b0", "Alex");

// One start's store over the desktop's Secret Service.
struct Start {
    // credentials is declared before store, so it is built first and the reference store holds
    // stays valid. Reversing the two would dereference credentials before it exists.
    std::unique_ptr<platform::CredentialStore> credentials = platform::make_secret_service_store();
    ProfileStore store{data_folder() / "profiles.json", *credentials, [] { return kKeyringNow; }};

    // Appends through update, so a refused read or write comes back as an error from add.
    Result<void> add(const Profile& profile) {
        return store.update([&](std::vector<Profile>& profiles) -> Result<void> {
            profiles.push_back(profile);
            return success();
        });
    }
};

// Lists the copies the store keeps aside, named profiles.json.unreadable- plus a suffix, in
// directory order.
std::vector<fs::path> kept_copies() {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(data_folder()))
        if (entry.path().filename().string().starts_with("profiles.json.unreadable-")) found.push_back(entry.path());
    return found;
}

TEST(ProfileKeyKeyringStart, AddsSteve) {
    if (!test::inside_session("profiles-start")) GTEST_SKIP() << "one start of a scenario above";
    Start start;
    ASSERT_TRUE(start.add(kSteve));
    EXPECT_EQ(start.credentials->get(kKeyService, kKeyAccount).status, CredentialStatus::ok);
    EXPECT_FALSE(fs::exists(data_folder() / "profiles.key"));
}

// Reading writes nothing here: the store bytes, the set of kept copies and whether a key file
// exists are all compared before and after.
TEST(ProfileKeyKeyringStart, ListsWhatItCanReadAndKeepsTheRest) {
    if (!test::inside_session("profiles-start")) GTEST_SKIP() << "one start of a scenario above";
    const auto store = data_folder() / "profiles.json";
    const std::string before = test::read_file(store);
    const bool had_key_file = fs::exists(data_folder() / "profiles.key");
    const auto copies = kept_copies();
    Start start;
    auto read = start.store.read().value();
    ASSERT_TRUE(read.notice);
    EXPECT_TRUE(read.notice->starts_with("Algunos perfiles no se pueden leer ahora")) << *read.notice;
    // Only what a key at hand reads is listed; the store and the copies stay as they were.
    for (const auto& profile : read.profiles) EXPECT_NE(profile.id, kSteve.id);
    EXPECT_EQ(test::read_file(store), before);
    EXPECT_EQ(kept_copies(), copies);
    EXPECT_EQ(fs::exists(data_folder() / "profiles.key"), had_key_file);
}

// Without the keyring the store cannot read Steve, yet adding Alex is allowed. The new list holds
// only Alex, and the notice stays raised.
TEST(ProfileKeyKeyringStart, ListsNothingAndAddsAlex) {
    if (!test::inside_session("profiles-start")) GTEST_SKIP() << "one start of a scenario above";
    const std::string before = test::read_file(data_folder() / "profiles.json");
    Start start;
    // ASSERT_NE covers both a missing bus and a dead bus, whichever status each reports.
    ASSERT_NE(start.credentials->get(kKeyService, kKeyAccount).status, CredentialStatus::ok);
    EXPECT_TRUE(start.store.read().value().profiles.empty());
    ASSERT_TRUE(start.add(kAlex));
    auto read = start.store.read().value();
    EXPECT_EQ(read.profiles, std::vector<Profile>{kAlex});
    EXPECT_TRUE(read.notice);
    // Steve's store waits aside, byte for byte, for its key.
    const auto copies = kept_copies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(test::read_file(copies[0]), before);
}

// A locked keyring behaves differently from a missing one. The read lists nothing and gives a
// notice, but the add is refused with an error, and nothing is written, kept aside or put in a key
// file.
TEST(ProfileKeyKeyringStart, ListsNothingAndRefusesAChange) {
    if (!test::inside_session("profiles-start")) GTEST_SKIP() << "one start of a scenario above";
    const auto store = data_folder() / "profiles.json";
    const std::string before = test::read_file(store);
    Start start;
    ASSERT_EQ(start.credentials->get(kKeyService, kKeyAccount).status, CredentialStatus::locked);
    auto read = start.store.read().value();
    EXPECT_TRUE(read.profiles.empty());
    EXPECT_TRUE(read.notice);
    auto added = start.add(kAlex);
    ASSERT_FALSE(added);
    EXPECT_TRUE(added.error().starts_with("No se pudo leer la clave de los perfiles")) << added.error();
    EXPECT_EQ(test::read_file(store), before);
    EXPECT_TRUE(kept_copies().empty());
    EXPECT_FALSE(fs::exists(data_folder() / "profiles.key"));
}

// After the starts without a keyring that changed nothing, the keyring start lists Steve alone,
// with no notice and nothing left over.
TEST(ProfileKeyKeyringStart, ListsSteve) {
    if (!test::inside_session("profiles-start")) GTEST_SKIP() << "one start of a scenario above";
    Start start;
    auto read = start.store.read().value();
    EXPECT_EQ(read.profiles, std::vector<Profile>{kSteve});
    EXPECT_FALSE(read.notice) << *read.notice;
    EXPECT_TRUE(kept_copies().empty());
    EXPECT_FALSE(fs::exists(data_folder() / "profiles.key"));
}

// Steve comes first and Alex after, the order they were added, even when Alex was added to a list
// that could not show Steve.
TEST(ProfileKeyKeyringStart, ListsSteveAndAlex) {
    if (!test::inside_session("profiles-start")) GTEST_SKIP() << "one start of a scenario above";
    Start start;
    auto read = start.store.read().value();
    EXPECT_EQ(read.profiles, (std::vector<Profile>{kSteve, kAlex}));
    EXPECT_FALSE(read.notice) << *read.notice;
    // Both are under the keyring's key now: nothing kept aside and no key file stay behind.
    EXPECT_TRUE(kept_copies().empty());
    EXPECT_FALSE(fs::exists(data_folder() / "profiles.key"));
    // A second read gives the same list, so the first read left the store settled rather than
    // producing a one-off merged view.
    EXPECT_EQ(start.store.read().value().profiles, read.profiles);
}

}  // namespace
}  // namespace kelo::accounts
