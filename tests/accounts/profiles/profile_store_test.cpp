/*
 * Checks how ProfileStore keeps its encrypted list and the key for it, the same path a launcher
 * start would take. Each helper builds a fresh ProfileStore over a path and a fake credential
 * store with a fixed clock, so each call stands for one start and set-aside copies get predictable
 * names. The tests cover the cipher and JSON format, the chain of places a key may come from, and
 * unreadable stores moved aside as "profiles.json.unreadable-<seconds>" copies. They also cover
 * how those copies merge back once a key reads them, the removal record that stops removed
 * profiles coming back, size limits and the once-per-start notice.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "accounts/profiles/profile_key.h"
#include "accounts/profiles/profile_store.h"
#include "accounts/profiles/store_key.h"
#include "base/base64.h"
#include "base/digest.h"
#include "support/fake_credential_store.h"
#include "support/result_matchers.h"
#include "support/temp_dir.h"

namespace kelo::accounts {
namespace {

namespace fs = std::filesystem;
using platform::CredentialStatus;

// Fixed clock value handed to every store. An unreadable store is renamed with this number
// appended, so tests can name the expected copy exactly, and a second copy in the same second
// takes a "-2" suffix.
constexpr std::int64_t kLoadedAt = 1700000000;

// The list as one start of the launcher reads it.
std::vector<Profile> load_list(const fs::path& path, platform::CredentialStore& credentials) {
    // A new store per call, so nothing a store remembers, such as tried copies or a pending
    // notice, carries over between calls; value() fails the test on an error result.
    ProfileStore store(path, credentials, [] { return kLoadedAt; });
    return store.load().value();
}

// The whole list saved by one start, as a change that replaces it.
Result<void> save_list(const fs::path& path, const std::vector<Profile>& profiles,
                       platform::CredentialStore& credentials) {
    ProfileStore store(path, credentials, [] { return kLoadedAt; });
    // Replaces the whole list rather than editing it, so the file afterwards holds exactly
    // profiles.
    return store.update([&](std::vector<Profile>& list) -> Result<void> {
        list = profiles;
        return success();
    });
}

// Collects files named name + ".unreadable-" plus anything. They are sorted by path so a test can
// compare against an expected vector: "-100" sorts before "-300" because the text compares
// character by character.
std::vector<fs::path> aside_files(const fs::path& folder, std::string_view name) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(std::string(name) + ".unreadable-"))
            found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

// Fills every optional member but refreshToken, including one cape with all fields and one with
// nulls, and a negative sessionExpiresAt. A round trip through the store then covers strings,
// booleans, nested arrays, nulls and signed integers.
Profile stored_microsoft_profile() {
    Profile p;
    p.id = "0f4e5b1c2d3a49e8b7c6a5f4e3d2c1b0";
    p.username = "Alex";
    p.microsoft = true;
    p.skinPng = "https://skins.example.invalid/skin/0f4e";
    p.capePng = "iVBORw0KGgo=";
    p.slim = true;
    p.capes = {{"cape-1", "ACTIVE", "https://textures.example.invalid/c1", "Migrator", "iVBORw0KGgo="},
               {"cape-2", "INACTIVE", "https://textures.example.invalid/c2", std::nullopt, std::nullopt}};
    p.accessToken = "game-token";
    p.sessionToken = "session-token";
    p.sessionExpiresAt = -5;
    p.tokenRefreshedAt = kLoadedAt;
    return p;
}

TEST(StoreCipher, MatchesTheKnownFileForAnEmptyList) {
    // Pins the exact base64 text for "[]" under "test-key", so any change to key derivation,
    // cipher or encoding fails here first.
    EXPECT_EQ(encrypt_store_text("test-key", "[]"), "ZgteHfze7gWe8eY5RpxF5A==");
    EXPECT_EQ(decrypt_store_text("test-key", "ZgteHfze7gWe8eY5RpxF5A==").value(), "[]");
    EXPECT_EQ(profiles_plain_text({}), "[]");
}

TEST(StoreCipher, DerivesTheKeyFromTheKeyTextAndAZeroVector) {
    StoreKey key = derive_store_key("test-key");
    // The key bytes are the SHA-256 of the key text as given, and the IV is all zeros. So equal
    // key text and equal plain text always give equal file text.
    EXPECT_EQ(to_hex(key.key), sha256_hex("test-key"));
    EXPECT_EQ(key.iv, AesIv{});
}

struct RoundTripCase {
    std::string_view name;
    std::vector<Profile> profiles;
};

TEST(ProfileStore, ReadsBackWhatItSaved) {
    Profile bare;
    bare.id = "id";
    bare.username = "u";
    RoundTripCase cases[] = {
        {"empty list", {}},
        {"optional members all null", {bare}},
        {"profile with capes", {stored_microsoft_profile(), bare}},
        {"full padding block", {}},
    };
    // A list whose JSON text fills whole blocks gets a block of padding of its own.
    Profile padded = bare;
    while (profiles_plain_text({padded}).size() % 16 != 0) padded.username += "x";
    // The fourth case was listed with an empty list only as a placeholder for the padded profile.
    cases[3].profiles = {padded};

    for (const auto& c : cases) {
        test::TempDir dir;
        test::FakeCredentialStore credentials;
        const auto path = dir / "profiles.json";
        ASSERT_TRUE(save_list(path, c.profiles, credentials)) << c.name;
        EXPECT_EQ(load_list(path, credentials), c.profiles) << c.name;
        const std::string text = test::read_file(path);
        // The saved file is one line of base64; a trailing line break added by hand makes a store
        // unreadable, as the corrupt cases show.
        EXPECT_EQ(text.find('\n'), std::string::npos) << c.name;
        // The first save made a key and put it in the credential store's current entry, since the
        // fake accepts sets.
        auto key = credentials.entry(kKeyService, kKeyAccount);
        ASSERT_TRUE(key) << c.name;
        // Decrypting with that key gives back exactly the pretty text profiles_plain_text builds,
        // not some other serialisation.
        EXPECT_EQ(decrypt_store_text(*key, text).value(), profiles_plain_text(c.profiles)) << c.name;
        // A clean round trip never sets anything aside.
        EXPECT_TRUE(aside_files(dir.path(), "profiles.json").empty()) << c.name;
    }
}

TEST(ProfileStore, WritesThePrettyListWithEveryKey) {
    Profile bare;
    bare.id = "id";
    bare.username = "u";
    // Two-space indentation, members in a fixed order, and every member written even when empty:
    // absent optionals as null, no capes as [].
    EXPECT_EQ(profiles_plain_text({bare}),
              "[\n  {\n    \"id\": \"id\",\n    \"username\": \"u\",\n    \"microsoft\": false,\n"
              "    \"skinPng\": null,\n    \"capePng\": null,\n    \"slim\": false,\n    \"capes\": [],\n"
              "    \"accessToken\": null,\n    \"refreshToken\": null,\n    \"sessionToken\": null,\n"
              "    \"sessionExpiresAt\": null,\n    \"tokenRefreshedAt\": null\n  }\n]");
}

TEST(ProfileStore, IgnoresUnknownKeysAndKeepsAbsentOptionalsEmpty) {
    // "extra" is not a member of Profile yet the parse succeeds, while skinPng, accessToken and
    // the other optionals, left out, read as empty. A missing capes member, by contrast, is
    // refused among the corrupt cases.
    auto read = parse_profiles_plain_text(
        R"([{"id":"a","username":"b","microsoft":false,"slim":false,"capes":[],"extra":1}])");
    ASSERT_THAT(read, IsOk());
    ASSERT_EQ(read->size(), 1u);
    EXPECT_FALSE((*read)[0].skinPng);
    EXPECT_FALSE((*read)[0].accessToken);
}

struct CorruptCase {
    std::string_view name;
    std::string file_text;  // written as the store file, under the key "key-a"
};

// Seals text under "key-a", the key each corrupt case puts in the credential store, so only the
// file's contents decide that it is unreadable.
std::string sealed(std::string_view plain) { return encrypt_store_text("key-a", plain); }

TEST(ProfileStore, ReadsACorruptStoreAsEmptyAndKeepsItAside) {
    const std::string good = sealed(R"([{"id":"a","username":"b","microsoft":false,"slim":false,"capes":[]}])");
    // Decodes the base64, flips the lowest bit of the last ciphertext byte, and re-encodes below,
    // so the base64 stays valid and only decryption or parsing can fail.
    std::string flipped = *base64_decode(good);
    flipped.back() = static_cast<char>(flipped.back() ^ 0x01);
    const CorruptCase cases[] = {
        {"trailing line break", good + "\n"},
        {"flipped last block", base64_encode(flipped)},
        {"another key", encrypt_store_text("key-b", "[]")},
        {"not UTF-8", sealed("[\"\xff\"]")},
        {"missing capes", sealed(R"([{"id":"a","username":"b","microsoft":false,"slim":false}])")},
        {"duplicate member",
         sealed(R"([{"id":"a","id":"a","username":"b","microsoft":false,"slim":false,"capes":[]}])")},
        {"fraction for an integer",
         sealed(R"([{"id":"a","username":"b","microsoft":false,"slim":false,"capes":[],"tokenRefreshedAt":1.5}])")},
        {"trailing characters", sealed("[] x")},
        {"not base64", "not base64!"},
        {"empty file", ""},
    };
    // For every case the read gives an empty list, the store file is gone, and exactly one copy
    // named after kLoadedAt holds the file's bytes unchanged.
    for (const auto& c : cases) {
        test::TempDir dir;
        test::FakeCredentialStore credentials;
        credentials.put(std::string(kKeyService), std::string(kKeyAccount), "key-a");
        const auto path = dir / "profiles.json";
        test::write_file(path, c.file_text);

        // An unreadable store is no error: load succeeds with an empty list.
        EXPECT_TRUE(load_list(path, credentials).empty()) << c.name;
        EXPECT_FALSE(fs::exists(path)) << c.name;
        auto aside = aside_files(dir.path(), "profiles.json");
        ASSERT_EQ(aside.size(), 1u) << c.name;
        EXPECT_EQ(aside[0].filename(), "profiles.json.unreadable-" + std::to_string(kLoadedAt)) << c.name;
        EXPECT_EQ(test::read_file(aside[0]), c.file_text) << c.name;
    }
}

// Both loads run at the same clock value. The second copy must not overwrite the first, so it gets
// "-2" after the number.
TEST(ProfileStore, KeepsEachUnreadableStoreUnderItsOwnName) {
    test::TempDir dir;
    test::FakeCredentialStore credentials;
    const auto path = dir / "profiles.json";
    test::write_file(path, "first");
    (void)load_list(path, credentials);
    test::write_file(path, "second");
    (void)load_list(path, credentials);
    EXPECT_EQ(test::read_file(dir / ("profiles.json.unreadable-" + std::to_string(kLoadedAt))), "first");
    EXPECT_EQ(test::read_file(dir / ("profiles.json.unreadable-" + std::to_string(kLoadedAt) + "-2")), "second");
}

// Reading never makes a key: no set call on the credential store and no key file beside the store.
TEST(ProfileStore, NoFileReadsAsEmptyAndCreatesNoKey) {
    test::TempDir dir;
    test::FakeCredentialStore credentials;
    EXPECT_TRUE(load_list(dir / "profiles.json", credentials).empty());
    EXPECT_EQ(credentials.set_calls(), 0u);
    EXPECT_FALSE(fs::exists(dir / "profiles.key"));
}

// A get that fails with an error differs from an unreadable file: the load answers empty, but the
// file is neither moved aside nor overwritten.
TEST(ProfileStore, AnUnreachableKeyLeavesTheStoreAloneAndFailsTheChange) {
    test::TempDir dir;
    test::FakeCredentialStore credentials;
    const auto path = dir / "profiles.json";
    ASSERT_TRUE(save_list(path, {stored_microsoft_profile()}, credentials));
    const std::string before = test::read_file(path);

    credentials.fail_gets(CredentialStatus::failed);
    ProfileStore store(path, credentials, [] { return kLoadedAt; });
    EXPECT_TRUE(store.load().value().empty());
    // The change cannot be saved without the key, so the update fails with the key-read message,
    // which includes the fake's injected text.
    auto changed = store.update([](std::vector<Profile>& profiles) -> Result<void> {
        profiles.clear();
        return success();
    });
    ASSERT_THAT(changed, FailsWith("No se pudo leer la clave de los perfiles: injected"));
    EXPECT_EQ(test::read_file(path), before);
    EXPECT_TRUE(aside_files(dir.path(), "profiles.json").empty());

    // After heal() the same store object reads the original list, so the earlier failure left no
    // state that hides it.
    credentials.heal();
    EXPECT_EQ(store.load().value(), std::vector<Profile>{stored_microsoft_profile()});
}

Profile offline_named(std::string id, std::string username) {
    Profile p;
    p.id = std::move(id);
    p.username = std::move(username);
    return p;
}

// Builds a store file as a save under key would, for planting stores and copies under keys the
// credential store may not hold.
std::string store_text(std::string_view key, const std::vector<Profile>& profiles) {
    return encrypt_store_text(key, profiles_plain_text(profiles));
}

Result<void> add_to_store(ProfileStore& store, const Profile& profile) {
    return store.update([&](std::vector<Profile>& profiles) -> Result<void> {
        profiles.push_back(profile);
        return success();
    });
}

// One way the key may be out of reach. get_failure is injected into gets, key_file is the text of
// an unrelated profiles.key if any, and cause is the phrase the notice must carry.
struct WaitingKeyCase {
    std::string_view name;
    CredentialStatus get_failure;
    std::optional<std::string> key_file;
    std::string_view cause;  // in the notice
};

// In every case the read answers empty with a notice, the file stays as it was and is not set
// aside, and profiles.key is neither made nor removed. A key file whose key does not read the
// store is ignored. After heal() the profile comes back and the notice goes.
TEST(ProfileStore, AStoreWhoseKeyCannotBeHadNowWaitsWhereItIs) {
    const WaitingKeyCase cases[] = {
        {"no credential store", CredentialStatus::unavailable, {}, "el llavero del sistema no responde"},
        {"no credential store, a key file of another key", CredentialStatus::unavailable, "file-key",
         "el llavero del sistema no responde"},
        {"a locked credential store", CredentialStatus::locked, {}, "el llavero del sistema está bloqueado"},
        {"a credential store answering with an error",
         CredentialStatus::failed,
         {},
         "el llavero del sistema respondió con un error"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        test::FakeCredentialStore credentials;
        const auto path = dir / "profiles.json";
        ASSERT_TRUE(save_list(path, {stored_microsoft_profile()}, credentials)) << c.name;
        const std::string before = test::read_file(path);
        credentials.fail_gets(c.get_failure);
        if (c.key_file) test::write_file(dir / "profiles.key", *c.key_file);
        ProfileStore store(path, credentials, [] { return kLoadedAt; });

        auto read = store.read().value();
        EXPECT_TRUE(read.profiles.empty()) << c.name;
        ASSERT_TRUE(read.notice) << c.name;
        // One sentence in Spanish, with no platform text in it.
        EXPECT_EQ(*read.notice, "Algunos perfiles no se pueden leer ahora: " + std::string(c.cause) +
                                    ". Se conservan y volverán cuando su clave esté disponible.")
            << c.name;
        EXPECT_EQ(test::read_file(path), before) << c.name;
        EXPECT_TRUE(aside_files(dir.path(), "profiles.json").empty()) << c.name;
        EXPECT_EQ(fs::exists(dir / "profiles.key"), c.key_file.has_value()) << c.name;

        credentials.heal();
        read = store.read().value();
        EXPECT_EQ(read.profiles, std::vector<Profile>{stored_microsoft_profile()}) << c.name;
        EXPECT_FALSE(read.notice) << c.name;
    }
}

// With gets and sets unavailable, the update sets the waiting store aside, keeps its bytes, and
// saves the new list under a fresh key in profiles.key.
TEST(ProfileStore, AProfileAddedWhileTheStoreWaitsKeepsItAndBothComeBack) {
    test::TempDir dir;
    test::FakeCredentialStore credentials;
    const auto path = dir / "profiles.json";
    const Profile steve = offline_named("steve-id", "Steve"), alex = offline_named("alex-id", "Alex");
    ProfileStore store(path, credentials, [] { return kLoadedAt; });
    ASSERT_TRUE(add_to_store(store, steve));
    const auto key = credentials.entry(kKeyService, kKeyAccount);
    const std::string steve_store = test::read_file(path);

    credentials.fail_gets(CredentialStatus::unavailable);
    credentials.fail_sets(CredentialStatus::unavailable);
    EXPECT_TRUE(store.read().value().profiles.empty());
    ASSERT_TRUE(add_to_store(store, alex));
    auto read = store.read().value();
    EXPECT_EQ(read.profiles, std::vector<Profile>{alex});
    EXPECT_TRUE(read.notice);
    const auto aside = aside_files(dir.path(), "profiles.json");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(test::read_file(aside[0]), steve_store);
    EXPECT_TRUE(fs::exists(dir / "profiles.key"));

    // Once healed, the read decrypts the kept copy with the original credential store key and
    // merges it, copy first then the store's own list. It re-saves under that same key and removes
    // both the copy and the key file, and a second read returns the same list.
    credentials.heal();
    read = store.read().value();
    EXPECT_EQ(read.profiles, (std::vector<Profile>{steve, alex}));
    EXPECT_FALSE(read.notice);
    EXPECT_TRUE(aside_files(dir.path(), "profiles.json").empty());
    EXPECT_FALSE(fs::exists(dir / "profiles.key"));
    EXPECT_EQ(credentials.entry(kKeyService, kKeyAccount), key);
    EXPECT_EQ(decrypt_store_text(*key, test::read_file(path)).value(), profiles_plain_text({steve, alex}));
    EXPECT_EQ(store.read().value().profiles, read.profiles);
}

TEST(ProfileStore, CopiesKeptAsideComeBackOnceAKeyAtHandReadsThem) {
    test::TempDir dir;
    test::FakeCredentialStore credentials;
    credentials.put(std::string(kKeyService), std::string(kKeyAccount), "stored-key");
    const auto path = dir / "profiles.json";
    Profile a1 = offline_named("a", "A"), a2 = offline_named("a", "A"), b = offline_named("b", "B"),
            b3 = offline_named("b", "B");
    a2.slim = true;
    b3.skinPng = "data:image/png;base64,AA==";
    const Profile c = offline_named("c", "C"), d = offline_named("d", "D");
    const auto copy = [&](std::string_view seconds) {
        return dir / ("profiles.json.unreadable-" + std::string(seconds));
    };
    // Copies under the stored key (100), the key file's key (200), a key nobody has (300) and no
    // valid store at all (400), beside a store under the stored key.
    test::write_file(copy("100"), store_text("stored-key", {a1, b}));
    test::write_file(copy("200"), store_text("file-key", {a2}));
    test::write_file(copy("300"), store_text("gone-key", {c}));
    test::write_file(copy("400"), "damaged whatever the key");
    test::write_file(dir / "profiles.key", "file-key");
    test::write_file(path, store_text("stored-key", {d, b3}));
    ProfileStore store(path, credentials, [] { return kLoadedAt; });

    // Later copies replace earlier ones' profiles of the same id, and the store's own win.
    auto read = store.read().value();
    // The order follows from laying copies down oldest first, then the store's own list: a profile
    // of the same id takes the earlier one's place and a new id goes at the end. From a1,b, a2
    // replaces a1; then d is appended and b3 takes b's place, giving a2,b3,d.
    EXPECT_EQ(read.profiles, (std::vector<Profile>{a2, b3, d}));
    EXPECT_TRUE(read.notice);  // C's copy still waits
    // The merged list is saved at once under the credential store's key.
    EXPECT_EQ(decrypt_store_text("stored-key", test::read_file(path)).value(), profiles_plain_text(read.profiles));
    // Copies 100 and 200 were merged and removed; 300 waits for its key and 400 stays.
    EXPECT_EQ(aside_files(dir.path(), "profiles.json"), (std::vector<fs::path>{copy("300"), copy("400")}));
    // The key file went once its key had read a copy and the credential store held a key.
    EXPECT_FALSE(fs::exists(dir / "profiles.key"));
    EXPECT_EQ(store.read().value().profiles, read.profiles);

    // The copy's key turns up later: its profile comes back; a damaged copy is no news.
    test::write_file(dir / "profiles.key", "gone-key");
    read = store.read().value();
    // The store now holds a2,b3,d, and c from the later read copy is placed ahead of it under the
    // same ordering.
    EXPECT_EQ(read.profiles, (std::vector<Profile>{c, a2, b3, d}));
    // Copy 400 can never be a store, so it raises no notice once nothing else waits.
    EXPECT_FALSE(read.notice);
    EXPECT_EQ(aside_files(dir.path(), "profiles.json"), std::vector<fs::path>{copy("400")});
}

TEST(ProfileStore, AStoreUnderTheKeyFileMovesUnderTheCredentialStoresKey) {
    test::TempDir dir;
    test::FakeCredentialStore credentials;
    credentials.put(std::string(kKeyService), std::string(kKeyAccount), "stored-key");
    const auto path = dir / "profiles.json";
    test::write_file(dir / "profiles.key", "file-key");
    test::write_file(path, store_text("file-key", {stored_microsoft_profile()}));

    KeptCopies seen;
    // Called directly with a fresh KeptCopies, so nothing has been tried yet.
    auto read = read_profile_store(path, credentials, kLoadedAt, seen);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->profiles, std::vector<Profile>{stored_microsoft_profile()});
    EXPECT_FALSE(read->notice);
    // The store read under the key file's key is re-encrypted under the credential store's key,
    // and the key file removed.
    EXPECT_EQ(decrypt_store_text("stored-key", test::read_file(path)).value(),
              profiles_plain_text({stored_microsoft_profile()}));
    EXPECT_FALSE(fs::exists(dir / "profiles.key"));
    EXPECT_TRUE(aside_files(dir.path(), "profiles.json").empty());
}

TEST(ProfileStore, SaveFailsWhenTheKeyCanBeKeptNowhere) {
    test::TempDir dir;
    test::FakeCredentialStore credentials;
    credentials.fail_sets(CredentialStatus::failed);
    // A folder at the key file's name stops the fallback, and sets fail as well, so there is
    // nowhere to keep a new key.
    fs::create_directories(dir / "profiles.key");  // the key file's name is taken by a folder
    auto saved = save_list(dir / "profiles.json", {}, credentials);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().starts_with("No se pudo leer la clave de los perfiles")) << saved.error();
    // No key means no store file is written at all.
    EXPECT_FALSE(fs::exists(dir / "profiles.json"));
}

TEST(ProfileStore, SaveFailsWhenANewKeyFileCannotBeWritten) {
    test::TempDir dir;
    test::FakeCredentialStore credentials;
    credentials.fail_gets(CredentialStatus::unavailable);
    // A plain file stands where the data folder should be, so neither the key file nor the store
    // can be created under it.
    test::write_file(dir / "data", "a file where the data folder belongs");
    auto saved = save_list(dir / "data" / "profiles.json", {}, credentials);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().starts_with("No se pudo")) << saved.error();
    // The failed save leaves that file as it was.
    EXPECT_EQ(test::read_file(dir / "data"), "a file where the data folder belongs");
}

// The key chain on the fake credential store.
struct KeyChainCase {
    std::string_view name;
    // Optional text of the current entry.
    std::optional<std::string> current;
    // Optional text of the legacy service's entry.
    std::optional<std::string> legacy;
    std::optional<CredentialStatus> get_failure;
    std::optional<CredentialStatus> set_failure;
    // Where the key is expected to come from, or that no key is given.
    enum class Expect { current, legacy, new_in_store, new_in_file, key_file, fails } expect;
    std::optional<std::string> file = {};
    // Whether a store file under some other key already exists beside the key path.
    bool store_exists = false;
};

TEST(ProfileKey, FollowsTheChainOfPlaces) {
    using E = KeyChainCase::Expect;
    // Cases run in chain order: current entry, then legacy entry, then key file, then a new key
    // kept in the credential store or, if it refuses, in a key file. A get that fails with an
    // error, or a locked store over an existing file, gives no key and writes nothing.
    const KeyChainCase cases[] = {
        {"current entry", "current-key", "legacy-key", {}, {}, E::current},
        {"legacy entry only", {}, "legacy-key", {}, {}, E::legacy},
        {"none, store accepts", {}, {}, {}, {}, E::new_in_store},
        {"none, store refuses", {}, {}, {}, CredentialStatus::failed, E::new_in_file},
        {"unavailable", {}, {}, CredentialStatus::unavailable, CredentialStatus::unavailable, E::new_in_file},
        {"failed", "current-key", {}, CredentialStatus::failed, {}, E::fails},
        {"none, a key file", {}, {}, {}, {}, E::key_file, "file-key"},
        {"current entry and a key file", "current-key", {}, {}, {}, E::current, "file-key"},
        // Nothing can be under the locked store's key yet, or a key file holds the key.
        {"locked, no store yet", {}, {}, CredentialStatus::locked, CredentialStatus::locked, E::new_in_file},
        {"locked, a key file", {}, {}, CredentialStatus::locked, {}, E::key_file, "file-key"},
        {"locked over a store", {}, {}, CredentialStatus::locked, {}, E::fails, {}, true},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        test::FakeCredentialStore credentials;
        if (c.current) credentials.put(std::string(kKeyService), std::string(kKeyAccount), *c.current);
        if (c.legacy) credentials.put(std::string(kLegacyKeyService), std::string(kKeyAccount), *c.legacy);
        if (c.get_failure) credentials.fail_gets(*c.get_failure);
        if (c.set_failure) credentials.fail_sets(*c.set_failure);
        if (c.file) test::write_file(dir / "profiles.key", *c.file);
        const auto store_path = dir / "profiles.json";
        // The store file makes "locked over a store" differ from "locked, no store yet": a new key
        // now could not read it.
        if (c.store_exists) test::write_file(store_path, store_text("locked-key", {}));

        auto key = get_or_create_profile_key(store_path, credentials);
        const bool file = fs::exists(dir / "profiles.key");
        switch (c.expect) {
            case E::current:
                EXPECT_EQ(key.value(), "current-key") << c.name;
                EXPECT_EQ(file, c.file.has_value()) << c.name;
                break;
            case E::legacy:
                EXPECT_EQ(key.value(), "legacy-key") << c.name;
                // The legacy key is copied into the current entry, and the legacy entry stays as
                // it was.
                EXPECT_EQ(credentials.entry(kKeyService, kKeyAccount), "legacy-key") << c.name;
                EXPECT_EQ(credentials.entry(kLegacyKeyService, kKeyAccount), "legacy-key") << c.name;
                break;
            case E::new_in_store:
                ASSERT_TRUE(key) << c.name;
                // 72 characters, the length of two UUID texts, as the new-key test below checks.
                EXPECT_EQ(key->size(), 72u) << c.name;
                EXPECT_EQ(credentials.entry(kKeyService, kKeyAccount), *key) << c.name;
                EXPECT_FALSE(file) << c.name;
                break;
            case E::new_in_file:
                ASSERT_TRUE(key) << c.name;
                EXPECT_EQ(key->size(), 72u) << c.name;
                EXPECT_EQ(test::read_file(dir / "profiles.key"), *key) << c.name;
                // Later calls find the same text while the store still has none.
                EXPECT_EQ(get_or_create_profile_key(store_path, credentials).value(), *key) << c.name;
                break;
            case E::key_file:
                EXPECT_EQ(key.value(), *c.file) << c.name;
                // Only a store that the key has read moves it into the credential store.
                EXPECT_EQ(credentials.set_calls(), 0u) << c.name;
                EXPECT_TRUE(file) << c.name;
                break;
            case E::fails:
                EXPECT_FALSE(key) << c.name;
                EXPECT_FALSE(file) << c.name;
                EXPECT_EQ(credentials.set_calls(), 0u) << c.name;
                break;
        }
    }
}

// A key file left from a time without a credential store, on the first load that finds one.
struct KeyFileMoveCase {
    std::string_view name;
    bool store_written_with_file_key;
    std::optional<CredentialStatus> set_failure;
    bool moved;
};

// Three starts after a start without a working credential store, checking when the key file's text
// becomes the credential store's entry.
TEST(ProfileKey, AKeyFileMovesIntoTheCredentialStoreOnceItHasReadTheStore) {
    const KeyFileMoveCase cases[] = {
        {"the file's key reads the store", true, {}, true},
        {"the store refuses the key", true, CredentialStatus::failed, false},
        {"the file's key does not read the store", false, {}, false},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const auto path = dir / "profiles.json";
        {
            test::FakeCredentialStore away;
            away.fail_gets(CredentialStatus::unavailable);
            test::FakeCredentialStore other;
            // Either the save runs against `away`, whose gets fail, so its key lands in
            // profiles.key, or against `other`, which keeps its key in its own entry that ends
            // with this block. In that case an unrelated key file is written by hand.
            ASSERT_TRUE(save_list(path, {stored_microsoft_profile()}, c.store_written_with_file_key ? away : other));
            if (!c.store_written_with_file_key) test::write_file(dir / "profiles.key", "another key");
        }
        // In the third case this holds "another key", which cannot read the store.
        const std::string file_key = test::read_file(dir / "profiles.key");
        test::FakeCredentialStore credentials;
        if (c.set_failure) credentials.fail_sets(*c.set_failure);

        const auto loaded = load_list(path, credentials);
        // The list reads back only when the file's key wrote the store.
        EXPECT_EQ(loaded.empty(), !c.store_written_with_file_key) << c.name;
        EXPECT_EQ(fs::exists(dir / "profiles.key"), !c.moved) << c.name;
        if (c.moved) {
            EXPECT_EQ(credentials.entry(kKeyService, kKeyAccount), file_key) << c.name;
            // A later start finds the key in the credential store and reads the same list without
            // the file.
            EXPECT_EQ(load_list(path, credentials), loaded) << c.name;
        } else if (!c.set_failure) {
            // A key that did not read the store is never offered to the credential store.
            EXPECT_EQ(credentials.set_calls(), 0u) << c.name;
        }
    }
}

TEST(ProfileKey, NewKeysAreTwoRandomUuids) {
    const std::string key = new_key_text();
    ASSERT_EQ(key.size(), 72u);
    // Index 14 is the version digit of a UUID in 8-4-4-4-12 form; the second UUID begins at 36.
    EXPECT_EQ(key[14], '4');
    EXPECT_EQ(key[36 + 14], '4');
    // Two calls give different keys, so keys are not derived from anything fixed.
    EXPECT_NE(new_key_text(), key);
}

struct KeyFileHarness {
    test::TempDir dir;
    test::FakeCredentialStore credentials;
    // Unavailable gets send get_or_create_profile_key past the credential store to the key file.
    KeyFileHarness() { credentials.fail_gets(CredentialStatus::unavailable); }
    fs::path store() const { return dir / "profiles.json"; }
    fs::path key() const { return dir / "profiles.key"; }
};

TEST(ProfileKeyFile, IsWrittenForTheOwnerOnly) {
    KeyFileHarness h;
    ASSERT_TRUE(get_or_create_profile_key(h.store(), h.credentials));
    struct stat info {};
    ASSERT_EQ(::stat(h.key().c_str(), &info), 0);
    // Only owner read and write, no group or other bits.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(ProfileKeyFile, IsReadWholeWithItsLineBreak) {
    KeyFileHarness h;
    test::write_file(h.key(), "my key\n");
    // No trimming: the trailing line break is part of the key.
    EXPECT_EQ(get_or_create_profile_key(h.store(), h.credentials).value(), "my key\n");
}

TEST(ProfileKeyFile, ALinkIsRefusedAndLeftAlone) {
    KeyFileHarness h;
    test::write_file(h.dir / "elsewhere", "planted");
    fs::create_symlink(h.dir / "elsewhere", h.key());
    // A symbolic link at the key file's path gives an error, and neither the link nor its target
    // is changed.
    EXPECT_FALSE(get_or_create_profile_key(h.store(), h.credentials));
    EXPECT_TRUE(fs::is_symlink(h.key()));
    EXPECT_EQ(test::read_file(h.dir / "elsewhere"), "planted");
}

TEST(ProfileKeyFile, AnUnreadableFileIsNeverReplaced) {
    KeyFileHarness h;
    test::write_file(h.key(), "secret");
    fs::permissions(h.key(), fs::perms::none);
    // A process that can read the file despite no permissions, such as one with elevated rights,
    // cannot test this case.
    if (::access(h.key().c_str(), R_OK) == 0) GTEST_SKIP() << "running with permission override";
    // The unreadable file is an error, not a reason to make a new key over it.
    EXPECT_FALSE(get_or_create_profile_key(h.store(), h.credentials));
    // Read permission is restored only so the check below can read the original text.
    fs::permissions(h.key(), fs::perms::owner_read);
    EXPECT_EQ(test::read_file(h.key()), "secret");
}

TEST(ProfileKeyFile, TwoKeysCannotReadEachOthersStores) {
    test::TempDir dir;
    test::FakeCredentialStore first, second;
    const auto path = dir / "profiles.json";
    ASSERT_TRUE(save_list(path, {stored_microsoft_profile()}, first));
    // The second credential store's key cannot read the first's store, so that store is set aside.
    EXPECT_TRUE(load_list(path, second).empty());
    ASSERT_TRUE(save_list(path, {}, second));
    // Saving under the second key writes a store that then reads back, empty as saved.
    EXPECT_TRUE(load_list(path, second).empty());
    // Only the first store was ever set aside.
    EXPECT_EQ(aside_files(dir.path(), "profiles.json").size(), 1u);
}

}  // namespace
}  // namespace kelo::accounts

namespace kelo::accounts {
namespace {

// Starts of the launcher over one data folder, each a store of its own over one credential
// store that may be away for a start.
struct Starts {
    test::TempDir dir;
    test::FakeCredentialStore credentials;
    fs::path path() const { return dir / "profiles.json"; }
    ProfileStore start() {
        return ProfileStore(path(), credentials, [] { return kLoadedAt; });
    }
    // Both gets and sets fail, so a start falls back to a key file and cannot reach the credential
    // store's key.
    void keyring_away() {
        credentials.fail_gets(CredentialStatus::unavailable);
        credentials.fail_sets(CredentialStatus::unavailable);
    }
};

// Same id and name each time; the token text tells apart which sign-in a stored profile came from,
// so the plain text can be searched for it.
Profile signed_in(std::string token) {
    Profile p = offline_named("notch-id", "Notch");
    p.microsoft = true;
    p.accessToken = "game-" + token;
    p.sessionToken = "session-" + token;
    return p;
}

Result<void> remove_id(ProfileStore& store, std::string_view id) {
    return store.update([&](std::vector<Profile>& profiles) -> Result<void> {
        std::erase_if(profiles, [&](const Profile& p) { return p.id == id; });
        return success();
    });
}

// Drops any profile of the same id, then appends, so signing in again replaces rather than
// duplicates.
Result<void> sign_in(ProfileStore& store, const Profile& profile) {
    return store.update([&](std::vector<Profile>& profiles) -> Result<void> {
        std::erase_if(profiles, [&](const Profile& p) { return p.id == profile.id; });
        profiles.push_back(profile);
        return success();
    });
}

struct RemovalCase {
    std::string_view name;
    // What the start without the keyring does after signing Notch in again with T2.
    std::vector<std::function<Result<void>(ProfileStore&)>> away;
    std::vector<Profile> expected;
};

// The first start stores the signed-in profile with T1 and steve. The away start sets that store
// aside, signs in with T2 and runs the case's steps. After heal(), the copy still holding T1
// merges back, and its profile must not reappear in any case where it was removed later.
TEST(ProfileStore, AProfileRemovedAfterACopyWasKeptNeverComesBackFromIt) {
    const Profile steve = offline_named("steve-id", "Steve");
    const RemovalCase cases[] = {
        {"removed", {[](ProfileStore& s) { return remove_id(s, "notch-id"); }}, {steve}},
        {"removed, then signed in again",
         {[](ProfileStore& s) { return remove_id(s, "notch-id"); },
          [](ProfileStore& s) { return sign_in(s, signed_in("T3")); }},
         {steve, signed_in("T3")}},
        {"an offline player of its name added, the account removed",
         {[](ProfileStore& s) { return sign_in(s, offline_named("offline-notch", "Notch")); },
          [](ProfileStore& s) { return remove_id(s, "notch-id"); }},
         {steve, offline_named("offline-notch", "Notch")}},
    };
    for (const auto& c : cases) {
        Starts starts;
        {
            auto first = starts.start();
            ASSERT_TRUE(sign_in(first, signed_in("T1"))) << c.name;
            ASSERT_TRUE(add_to_store(first, steve)) << c.name;
        }
        starts.keyring_away();
        {
            auto away = starts.start();
            // The read finds the store waiting for its key, so the list starts empty.
            EXPECT_TRUE(away.read().value().profiles.empty()) << c.name;
            ASSERT_TRUE(sign_in(away, signed_in("T2"))) << c.name;
            for (const auto& step : c.away) ASSERT_TRUE(step(away)) << c.name;
        }
        starts.credentials.heal();
        auto back = starts.start();
        auto read = back.read().value();
        EXPECT_EQ(read.profiles, c.expected) << c.name;
        EXPECT_FALSE(read.notice) << c.name;
        // The copy with T1 went, and nothing on disk holds T1 or T2 any more.
        EXPECT_TRUE(aside_files(starts.dir.path(), "profiles.json").empty()) << c.name;
        EXPECT_FALSE(fs::exists(starts.dir / "profiles.removed.json")) << c.name;
        const auto key = starts.credentials.entry(kKeyService, kKeyAccount);
        ASSERT_TRUE(key) << c.name;
        const std::string plain = decrypt_store_text(*key, test::read_file(starts.path())).value();
        // Neither the old token from the copy nor the token from the away start survives anywhere
        // in the saved text.
        EXPECT_EQ(plain.find("T1"), std::string::npos) << c.name;
        EXPECT_EQ(plain.find("T2"), std::string::npos) << c.name;
        // A second read changes nothing.
        EXPECT_EQ(back.read().value().profiles, c.expected) << c.name;
    }
}

TEST(ProfileStore, RemovalsAtOnceAreAllRecorded) {
    Starts starts;
    const Profile names[] = {offline_named("a", "A"), offline_named("b", "B"), offline_named("c", "C"),
                             offline_named("d", "D")};
    {
        auto first = starts.start();
        for (const auto& p : names) ASSERT_TRUE(add_to_store(first, p));
    }
    starts.keyring_away();
    {
        auto away = starts.start();
        // The first add sets the waiting store aside, so all four ids are also in the kept copy.
        for (const auto& p : names) ASSERT_TRUE(add_to_store(away, p));  // the waiting store goes aside
        std::vector<std::jthread> removers;
        // Four threads remove from one store at once; each jthread joins when the block ends,
        // before heal(). If any removal went unrecorded, its profile would come back from the
        // copy.
        for (const auto& p : names) removers.emplace_back([&, id = p.id] { ASSERT_TRUE(remove_id(away, id)); });
    }
    starts.credentials.heal();
    auto back = starts.start();
    // Nothing returns and the copy is gone, so all four removals reached the record.
    EXPECT_TRUE(back.read().value().profiles.empty());
    EXPECT_TRUE(aside_files(starts.dir.path(), "profiles.json").empty());
}

struct RecordCase {
    std::string_view name;
    std::function<void(const fs::path&)> make;
};

// The kept copy is under the very key the credential store holds, yet it is not merged while the
// removal record cannot be read. The notice names the record instead of a key problem.
TEST(ProfileStore, AnUnreadableRemovalRecordBringsNothingBackAndRefusesARemovalOverTheCopies) {
    const RecordCase cases[] = {
        {"damaged", [](const fs::path& p) { test::write_file(p, "{\"profiles.json.unreadable-1\": 3"); }},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a folder", [](const fs::path& p) { fs::create_directories(p); }},
        {"a folder with files", [](const fs::path& p) { test::write_file(p / "inside" / "file", "x"); }},
        {"a link", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
    };
    for (const auto& c : cases) {
        Starts starts;
        const Profile steve = offline_named("steve-id", "Steve"), alex = offline_named("alex-id", "Alex");
        // A copy ten seconds older than kLoadedAt, readable with the credential store's key.
        test::write_file(starts.dir / ("profiles.json.unreadable-" + std::to_string(kLoadedAt - 10)),
                         store_text("old-key", {steve}));
        starts.credentials.put(std::string(kKeyService), std::string(kKeyAccount), "old-key");
        c.make(starts.dir / "profiles.removed.json");
        auto store = starts.start();
        ASSERT_TRUE(add_to_store(store, alex)) << c.name;
        auto read = store.read().value();
        EXPECT_EQ(read.profiles, std::vector<Profile>{alex}) << c.name;
        ASSERT_TRUE(read.notice) << c.name;
        EXPECT_EQ(*read.notice,
                  "Algunos perfiles no se pueden leer ahora: no se puede leer profiles.removed.json. Se conservan y "
                  "volverán cuando su clave esté disponible.")
            << c.name;
        // Saving a removal needs the record, so the removal fails and the copy stays.
        auto removed = remove_id(store, "alex-id");
        ASSERT_FALSE(removed) << c.name;
        EXPECT_TRUE(removed.error().starts_with("No se pudo guardar qué perfiles se quitaron")) << removed.error();
        EXPECT_EQ(aside_files(starts.dir.path(), "profiles.json").size(), 1u) << c.name;
        // Discarding the kept copies clears the way.
        EXPECT_EQ(store.discard_unreadable().value(), std::vector<Profile>{alex}) << c.name;
        EXPECT_TRUE(aside_files(starts.dir.path(), "profiles.json").empty()) << c.name;
        // symlink_status so a link left at the record's path still counts as existing.
        EXPECT_FALSE(fs::exists(fs::symlink_status(starts.dir / "profiles.removed.json"))) << c.name;
        ASSERT_TRUE(remove_id(store, "alex-id")) << c.name;
        // With no copies and no record, the removal succeeds and nothing waits.
        EXPECT_FALSE(store.read().value().notice) << c.name;
    }
}

TEST(ProfileStore, AStoreTooLargeToBeOneIsSetAsideOnceAndNeverReadAgain) {
    Starts starts;
    starts.credentials.put(std::string(kKeyService), std::string(kKeyAccount), "key");
    {
        std::ofstream grown(starts.path());
        // Seeks to 4096 bytes minus one past kStoreSizeLimit and writes one byte, so the file is
        // kStoreSizeLimit + 4096 bytes long.
        grown.seekp(static_cast<std::streamoff>(kStoreSizeLimit) + 4 * 1024 - 1);
        grown.put('A');
    }
    auto store = starts.start();
    auto read = store.read().value();
    EXPECT_TRUE(read.profiles.empty());
    // Too large to be a store at all, so it is set aside without a notice.
    EXPECT_FALSE(read.notice);  // it holds no profile of anyone's
    EXPECT_FALSE(fs::exists(starts.path()));
    ASSERT_EQ(aside_files(starts.dir.path(), "profiles.json").size(), 1u);
    const Profile steve = offline_named("steve-id", "Steve");
    ASSERT_TRUE(add_to_store(store, steve));
    EXPECT_EQ(store.read().value().profiles, std::vector<Profile>{steve});
    // A new start reads only the new list; the oversized copy raises no notice and does not block
    // saving.
    EXPECT_EQ(starts.start().read().value().profiles, std::vector<Profile>{steve});
}

// A notice is handed out once by take_notice, yet each read result still carries it. A new start,
// the second pass here, gives it again while the copy waits.
TEST(ProfileStore, TheNoticeIsGivenOncePerStart) {
    Starts starts;
    {
        auto first = starts.start();
        ASSERT_TRUE(add_to_store(first, offline_named("steve-id", "Steve")));
    }
    starts.keyring_away();
    for (int start = 0; start < 2; ++start) {
        auto store = starts.start();
        // Nothing has been read in this start, so nothing is pending.
        EXPECT_FALSE(store.take_notice());  // nothing read yet
        // The first read that sets the waiting store aside gives it too.
        ASSERT_TRUE(add_to_store(store, offline_named("alex-id", "Alex")));
        EXPECT_TRUE(store.take_notice()) << start;
        // The read result still reports it, but it is not pending again for take_notice.
        EXPECT_TRUE(store.read().value().notice);
        EXPECT_FALSE(store.take_notice()) << start;
    }
}

// KeptCopies remembers, per copy and per file as lstat saw it, which keys were tried and which
// files can never be a store.
TEST(KeptCopies, TriesACopyOncePerKeyAndNeverOneThatCannotBeAStore) {
    test::TempDir dir;
    const auto copy = dir / "profiles.json.unreadable-1";
    test::write_file(copy, "0123456789abcdef");
    struct stat file {};
    ASSERT_EQ(::lstat(copy.c_str(), &file), 0);
    KeptCopies seen;
    // A fresh record gives back every offered key.
    EXPECT_EQ(seen.untried(copy, file, {"k1", "k2"}), (std::vector<std::string>{"k1", "k2"}));
    seen.tried(copy, file, {"k1"});
    EXPECT_EQ(seen.untried(copy, file, {"k1", "k2"}), std::vector<std::string>{"k2"});
    seen.tried(copy, file, {"k2"});
    EXPECT_TRUE(seen.untried(copy, file, {"k1", "k2"}).empty());
    // Another file under the name is new.
    test::write_file(copy, "another file, another size");
    struct stat changed {};
    ASSERT_EQ(::lstat(copy.c_str(), &changed), 0);
    // New contents of another size give a different stat, so no key counts as tried for it.
    EXPECT_EQ(seen.untried(copy, changed, {"k1"}), std::vector<std::string>{"k1"});
    seen.never_a_store(copy, changed);
    EXPECT_TRUE(seen.is_never_a_store(copy, changed));
    // The mark belongs to the changed file only; the earlier stat is not marked.
    EXPECT_FALSE(seen.is_never_a_store(copy, file));
}

}  // namespace
}  // namespace kelo::accounts

namespace kelo::accounts {
namespace {

TEST(ProfileStore, TheReadThatSetsAWaitingStoreAsideTellsOfIt) {
    Starts starts;
    starts.keyring_away();
    const Profile steve = offline_named("steve-id", "Steve"), alex = offline_named("alex-id", "Alex");
    // The store is under K1, which nobody can reach. The copy is under K2, the key file's text.
    test::write_file(starts.path(), store_text("K1", {steve}));
    test::write_file(starts.dir / "profiles.json.unreadable-05", store_text("K2", {alex}));
    test::write_file(starts.dir / "profiles.key", "K2");
    const std::string steve_store = test::read_file(starts.path());
    auto store = starts.start();
    // Alex's copy reads under the key file's key and is saved; Steve's store, which waited
    // for its key, went aside to make room.
    auto read = store.read().value();
    // The copy's profile is read and saved under the key file's key, setting the K1 store aside in
    // its place.
    EXPECT_EQ(read.profiles, std::vector<Profile>{alex});
    ASSERT_TRUE(read.notice);
    EXPECT_EQ(*read.notice,
              "Algunos perfiles no se pueden leer ahora: el llavero del sistema no responde. Se conservan y "
              "volverán cuando su clave esté disponible.");
    const auto aside = aside_files(starts.dir.path(), "profiles.json");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(test::read_file(aside[0]), steve_store);
    // take_notice returns the same text the read carried.
    EXPECT_EQ(store.take_notice()->text, *read.notice);

    starts.credentials.heal();
    // K1 becomes the credential store's entry, so the kept K1 store now reads and merges ahead of
    // the saved list.
    starts.credentials.put(std::string(kKeyService), std::string(kKeyAccount), "K1");
    read = store.read().value();
    EXPECT_EQ(read.profiles, (std::vector<Profile>{steve, alex}));
    EXPECT_FALSE(read.notice);
}

TEST(ProfileStore, ADiscardAfterAMergeThatCouldNotBeSavedKeepsTheCopiesItMerged) {
    Starts starts;
    const Profile steve = offline_named("steve-id", "Steve"), lost = offline_named("lost-id", "Lost");
    const auto copy = [&](int ago) {
        return starts.dir / ("profiles.json.unreadable-" + std::to_string(kLoadedAt - ago));
    };
    test::write_file(copy(20), store_text("gone-key", {lost}));
    test::write_file(copy(10), store_text("file-key", {steve}));
    test::write_file(starts.dir / "profiles.key", "file-key");
    // The keyring answers with an error: the key file's key reads Steve's copy, but the list
    // cannot be saved while the keyring's own key cannot be had.
    starts.credentials.fail_gets(CredentialStatus::failed);
    auto store = starts.start();
    // The key file's key reads steve's copy, so discard returns it. Only the copy nobody can read
    // goes; copy(10) stays because its profile was never saved.
    EXPECT_EQ(store.discard_unreadable().value(), std::vector<Profile>{steve});
    EXPECT_EQ(aside_files(starts.dir.path(), "profiles.json"), std::vector<fs::path>{copy(10)});

    starts.credentials.heal();
    // Once healed, the read saves steve and removes the last copy, and a later start sees steve.
    auto read = store.read().value();
    EXPECT_EQ(read.profiles, std::vector<Profile>{steve});
    EXPECT_FALSE(read.notice);
    EXPECT_TRUE(aside_files(starts.dir.path(), "profiles.json").empty());
    EXPECT_EQ(starts.start().read().value().profiles, std::vector<Profile>{steve});
}

// What this process has read so far, in bytes; none where the kernel does not say.
std::optional<std::uint64_t> bytes_read_so_far() {
    // Linux per-process I/O counters; rchar counts bytes passed through read calls, whether or not
    // they reached the disk.
    std::ifstream io("/proc/self/io");
    std::string field;
    std::uint64_t value = 0;
    while (io >> field >> value)
        if (field == "rchar:") return value;
    return std::nullopt;
}

TEST(ProfileStore, AStoreAtTheSizeLimitThatNoKeyReadsIsReadWholeOncePerStart) {
    if (!bytes_read_so_far()) GTEST_SKIP() << "/proc/self/io is not readable here";
    Starts starts;
    starts.credentials.put(std::string(kKeyService), std::string(kKeyAccount), "key");
    {
        // Zero bytes (a sparse file, quick to make and to read), exactly at the limit.
        std::ofstream at_limit(starts.path(), std::ios::binary);
        // Exactly kStoreSizeLimit bytes, not over it as in the oversized test, so the store is
        // read whole rather than refused by size.
        at_limit.seekp(static_cast<std::streamoff>(kStoreSizeLimit) - 1);
        at_limit.put('\0');
    }
    ASSERT_EQ(fs::file_size(starts.path()), kStoreSizeLimit);
    auto store = starts.start();
    const auto before = *bytes_read_so_far();
    EXPECT_TRUE(store.read().value().profiles.empty());
    const auto first = *bytes_read_so_far() - before;
    ASSERT_EQ(aside_files(starts.dir.path(), "profiles.json").size(), 1u);
    // The first read took in at least the whole file before setting it aside.
    EXPECT_GE(first, kStoreSizeLimit);
    EXPECT_TRUE(store.read().value().profiles.empty());
    // Less than 1 MiB more in the second read, so the set-aside copy was not read again with the
    // same key.
    EXPECT_LT(*bytes_read_so_far() - before - first, std::uint64_t{1} << 20);
}

}  // namespace
}  // namespace kelo::accounts

namespace kelo::accounts {
namespace {

TEST(ProfileStore, AWaitingStoreThatAMergeSetAsideIsNotReadAgainThatStart) {
    if (!bytes_read_so_far()) GTEST_SKIP() << "/proc/self/io is not readable here";
    Starts starts;
    starts.keyring_away();
    Profile steve = offline_named("steve-id", "Steve");
    // A 4 MiB skin makes the waiting store several MiB, so rereading it would show in the byte
    // count.
    steve.skinPng = "data:image/png;base64," + std::string(std::size_t{4} << 20, 'A');
    test::write_file(starts.path(), store_text("K1", {steve}));
    test::write_file(starts.dir / "profiles.json.unreadable-05",
                     store_text("K2", {offline_named("alex-id", "Alex")}));
    test::write_file(starts.dir / "profiles.key", "K2");
    auto store = starts.start();
    // The merge sets the K1 store aside and, since it still waits, the notice stands.
    EXPECT_TRUE(store.read().value().notice);
    ASSERT_EQ(aside_files(starts.dir.path(), "profiles.json").size(), 1u);
    const auto before = *bytes_read_so_far();
    EXPECT_TRUE(store.read().value().notice);
    // The later read in the same start still gives the notice but reads under 1 MiB, so the
    // waiting copy is not decrypted again.
    EXPECT_LT(*bytes_read_so_far() - before, std::uint64_t{1} << 20);
}

}  // namespace
}  // namespace kelo::accounts

namespace kelo::accounts {
namespace {

// Skins of some MiB each, as the wardrobe takes them, worn by a few profiles: a save whose
// store its own read would refuse as too large is refused, and the list saved before stays.
TEST(ProfileStore, ASaveLargerThanTheStoreReadTakesIsRefusedAndTheListBeforeStays) {
    Starts starts;
    starts.credentials.put(std::string(kKeyService), std::string(kKeyAccount), "key");
    auto store = starts.start();
    ASSERT_THAT(store.update([](std::vector<Profile>& list) -> Result<void> {
        list.push_back(offline_named("steve-id", "Steve"));
        return success();
    }),
                IsOk());
    const auto saved = test::read_file(starts.path());
    const auto grown = store.update([](std::vector<Profile>& list) -> Result<void> {
        for (const char* id : {"a", "b", "c", "d"}) {
            Profile big = offline_named(id, id);
            // Four 13 MiB skins make about 52 MiB of JSON. Base64 of its ciphertext grows that by
            // a third, to about 69 MiB, over the 64 MiB the message names.
            big.skinPng = "data:image/png;base64," + std::string(std::size_t{13} << 20, 'A');
            list.push_back(std::move(big));
        }
        return success();
    });
    EXPECT_THAT(grown, FailsWith("Los perfiles ocuparían más de 64 MiB"));
    // The refused save leaves the earlier file as it was.
    EXPECT_EQ(test::read_file(starts.path()), saved);
    auto later = starts.start();
    const auto listed = later.load().value();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].username, "Steve");
    // The refusal sets nothing aside, and a later start reads the one-profile list.
    EXPECT_TRUE(aside_files(starts.dir.path(), "profiles.json").empty());
}

}  // namespace
}  // namespace kelo::accounts
