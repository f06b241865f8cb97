#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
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

constexpr std::int64_t kLoadedAt = 1700000000;

std::vector<fs::path> aside_files(const fs::path& folder, std::string_view name) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(std::string(name) + ".unreadable-"))
            found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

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
    EXPECT_EQ(encrypt_store_text("test-key", "[]"), "ZgteHfze7gWe8eY5RpxF5A==");
    EXPECT_EQ(decrypt_store_text("test-key", "ZgteHfze7gWe8eY5RpxF5A==").value(), "[]");
    EXPECT_EQ(profiles_plain_text({}), "[]");
}

TEST(StoreCipher, DerivesTheKeyFromTheKeyTextAndAZeroVector) {
    StoreKey key = derive_store_key("test-key");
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
    cases[3].profiles = {padded};

    for (const auto& c : cases) {
        test::TempDir dir;
        test::FakeCredentialStore credentials;
        const auto path = dir / "profiles.json";
        ASSERT_TRUE(save_profiles_encrypted(path, c.profiles, credentials)) << c.name;
        EXPECT_EQ(load_profiles_encrypted(path, credentials, kLoadedAt), c.profiles) << c.name;
        const std::string text = test::read_file(path);
        EXPECT_EQ(text.find('\n'), std::string::npos) << c.name;
        auto key = credentials.entry(kKeyService, kKeyAccount);
        ASSERT_TRUE(key) << c.name;
        EXPECT_EQ(decrypt_store_text(*key, text).value(), profiles_plain_text(c.profiles)) << c.name;
        EXPECT_TRUE(aside_files(dir.path(), "profiles.json").empty()) << c.name;
    }
}

TEST(ProfileStore, WritesThePrettyListWithEveryKey) {
    Profile bare;
    bare.id = "id";
    bare.username = "u";
    EXPECT_EQ(profiles_plain_text({bare}),
              "[\n  {\n    \"id\": \"id\",\n    \"username\": \"u\",\n    \"microsoft\": false,\n"
              "    \"skinPng\": null,\n    \"capePng\": null,\n    \"slim\": false,\n    \"capes\": [],\n"
              "    \"accessToken\": null,\n    \"refreshToken\": null,\n    \"sessionToken\": null,\n"
              "    \"sessionExpiresAt\": null,\n    \"tokenRefreshedAt\": null\n  }\n]");
}

TEST(ProfileStore, IgnoresUnknownKeysAndKeepsAbsentOptionalsEmpty) {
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

std::string sealed(std::string_view plain) { return encrypt_store_text("key-a", plain); }

TEST(ProfileStore, ReadsACorruptStoreAsEmptyAndKeepsItAside) {
    const std::string good = sealed(R"([{"id":"a","username":"b","microsoft":false,"slim":false,"capes":[]}])");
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
    for (const auto& c : cases) {
        test::TempDir dir;
        test::FakeCredentialStore credentials;
        credentials.put(std::string(kKeyService), std::string(kKeyAccount), "key-a");
        const auto path = dir / "profiles.json";
        test::write_file(path, c.file_text);

        EXPECT_TRUE(load_profiles_encrypted(path, credentials, kLoadedAt).empty()) << c.name;
        EXPECT_FALSE(fs::exists(path)) << c.name;
        auto aside = aside_files(dir.path(), "profiles.json");
        ASSERT_EQ(aside.size(), 1u) << c.name;
        EXPECT_EQ(aside[0].filename(), "profiles.json.unreadable-" + std::to_string(kLoadedAt)) << c.name;
        EXPECT_EQ(test::read_file(aside[0]), c.file_text) << c.name;
    }
}

TEST(ProfileStore, KeepsEachUnreadableStoreUnderItsOwnName) {
    test::TempDir dir;
    test::FakeCredentialStore credentials;
    const auto path = dir / "profiles.json";
    test::write_file(path, "first");
    (void)load_profiles_encrypted(path, credentials, kLoadedAt);
    test::write_file(path, "second");
    (void)load_profiles_encrypted(path, credentials, kLoadedAt);
    EXPECT_EQ(test::read_file(dir / ("profiles.json.unreadable-" + std::to_string(kLoadedAt))), "first");
    EXPECT_EQ(test::read_file(dir / ("profiles.json.unreadable-" + std::to_string(kLoadedAt) + "-2")), "second");
}

TEST(ProfileStore, NoFileReadsAsEmptyAndCreatesNoKey) {
    test::TempDir dir;
    test::FakeCredentialStore credentials;
    EXPECT_TRUE(load_profiles_encrypted(dir / "profiles.json", credentials, kLoadedAt).empty());
    EXPECT_EQ(credentials.set_calls(), 0u);
    EXPECT_FALSE(fs::exists(dir / "profiles.key"));
}

TEST(ProfileStore, AnUnreachableKeyLeavesTheStoreAloneAndFailsTheChange) {
    test::TempDir dir;
    test::FakeCredentialStore credentials;
    const auto path = dir / "profiles.json";
    ASSERT_TRUE(save_profiles_encrypted(path, {stored_microsoft_profile()}, credentials));
    const std::string before = test::read_file(path);

    credentials.fail_gets(CredentialStatus::failed);
    ProfileStore store(path, credentials, [] { return kLoadedAt; });
    EXPECT_TRUE(store.load().empty());
    auto changed = store.update([](std::vector<Profile>& profiles) -> Result<void> {
        profiles.clear();
        return success();
    });
    ASSERT_THAT(changed, FailsWith("No se pudo leer la clave de los perfiles: injected"));
    EXPECT_EQ(test::read_file(path), before);
    EXPECT_TRUE(aside_files(dir.path(), "profiles.json").empty());

    credentials.heal();
    EXPECT_EQ(store.load(), std::vector<Profile>{stored_microsoft_profile()});
}

Profile offline_named(std::string id, std::string username) {
    Profile p;
    p.id = std::move(id);
    p.username = std::move(username);
    return p;
}

std::string store_text(std::string_view key, const std::vector<Profile>& profiles) {
    return encrypt_store_text(key, profiles_plain_text(profiles));
}

Result<void> add_to_store(ProfileStore& store, const Profile& profile) {
    return store.update([&](std::vector<Profile>& profiles) -> Result<void> {
        profiles.push_back(profile);
        return success();
    });
}

struct WaitingKeyCase {
    std::string_view name;
    CredentialStatus get_failure;
    std::optional<std::string> key_file;
};

TEST(ProfileStore, AStoreWhoseKeyCannotBeHadNowWaitsWhereItIs) {
    const WaitingKeyCase cases[] = {
        {"no credential store", CredentialStatus::unavailable, {}},
        {"no credential store, a key file of another key", CredentialStatus::unavailable, "file-key"},
        {"a locked credential store", CredentialStatus::failed, {}},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        test::FakeCredentialStore credentials;
        const auto path = dir / "profiles.json";
        ASSERT_TRUE(save_profiles_encrypted(path, {stored_microsoft_profile()}, credentials)) << c.name;
        const std::string before = test::read_file(path);
        credentials.fail_gets(c.get_failure);
        if (c.key_file) test::write_file(dir / "profiles.key", *c.key_file);
        ProfileStore store(path, credentials, [] { return kLoadedAt; });

        auto read = store.read();
        EXPECT_TRUE(read.profiles.empty()) << c.name;
        ASSERT_TRUE(read.notice) << c.name;
        EXPECT_EQ(*read.notice,
                  "Algunos perfiles no se pueden leer ahora: el llavero del sistema no responde (injected). Se "
                  "conservan y volverán cuando su clave esté disponible.")
            << c.name;
        EXPECT_EQ(test::read_file(path), before) << c.name;
        EXPECT_TRUE(aside_files(dir.path(), "profiles.json").empty()) << c.name;
        EXPECT_EQ(fs::exists(dir / "profiles.key"), c.key_file.has_value()) << c.name;

        credentials.heal();
        read = store.read();
        EXPECT_EQ(read.profiles, std::vector<Profile>{stored_microsoft_profile()}) << c.name;
        EXPECT_FALSE(read.notice) << c.name;
    }
}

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
    EXPECT_TRUE(store.read().profiles.empty());
    ASSERT_TRUE(add_to_store(store, alex));
    auto read = store.read();
    EXPECT_EQ(read.profiles, std::vector<Profile>{alex});
    EXPECT_TRUE(read.notice);
    const auto aside = aside_files(dir.path(), "profiles.json");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(test::read_file(aside[0]), steve_store);
    EXPECT_TRUE(fs::exists(dir / "profiles.key"));

    credentials.heal();
    read = store.read();
    EXPECT_EQ(read.profiles, (std::vector<Profile>{steve, alex}));
    EXPECT_FALSE(read.notice);
    EXPECT_TRUE(aside_files(dir.path(), "profiles.json").empty());
    EXPECT_FALSE(fs::exists(dir / "profiles.key"));
    EXPECT_EQ(credentials.entry(kKeyService, kKeyAccount), key);
    EXPECT_EQ(decrypt_store_text(*key, test::read_file(path)).value(), profiles_plain_text({steve, alex}));
    EXPECT_EQ(store.read().profiles, read.profiles);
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
    test::write_file(copy("100"), store_text("stored-key", {a1, b}));
    test::write_file(copy("200"), store_text("file-key", {a2}));
    test::write_file(copy("300"), store_text("gone-key", {c}));
    test::write_file(copy("400"), "damaged whatever the key");
    test::write_file(dir / "profiles.key", "file-key");
    test::write_file(path, store_text("stored-key", {d, b3}));
    ProfileStore store(path, credentials, [] { return kLoadedAt; });

    // Later copies replace earlier ones' profiles of the same id, and the store's own win.
    auto read = store.read();
    EXPECT_EQ(read.profiles, (std::vector<Profile>{a2, b3, d}));
    EXPECT_TRUE(read.notice);  // C's copy still waits
    EXPECT_EQ(decrypt_store_text("stored-key", test::read_file(path)).value(), profiles_plain_text(read.profiles));
    EXPECT_EQ(aside_files(dir.path(), "profiles.json"), (std::vector<fs::path>{copy("300"), copy("400")}));
    EXPECT_FALSE(fs::exists(dir / "profiles.key"));
    EXPECT_EQ(store.read().profiles, read.profiles);

    // The copy's key turns up later: its profile comes back; a damaged copy is no news.
    test::write_file(dir / "profiles.key", "gone-key");
    read = store.read();
    EXPECT_EQ(read.profiles, (std::vector<Profile>{c, a2, b3, d}));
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

    auto read = read_profile_store(path, credentials, kLoadedAt);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->profiles, std::vector<Profile>{stored_microsoft_profile()});
    EXPECT_FALSE(read->notice);
    EXPECT_EQ(decrypt_store_text("stored-key", test::read_file(path)).value(),
              profiles_plain_text({stored_microsoft_profile()}));
    EXPECT_FALSE(fs::exists(dir / "profiles.key"));
    EXPECT_TRUE(aside_files(dir.path(), "profiles.json").empty());
}

TEST(ProfileStore, SaveFailsWhenTheKeyCanBeKeptNowhere) {
    test::TempDir dir;
    test::FakeCredentialStore credentials;
    credentials.fail_sets(CredentialStatus::failed);
    fs::create_directories(dir / "profiles.key");  // the key file's name is taken by a folder
    auto saved = save_profiles_encrypted(dir / "profiles.json", {}, credentials);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().starts_with("No se pudo leer la clave de los perfiles")) << saved.error();
    EXPECT_FALSE(fs::exists(dir / "profiles.json"));
}

TEST(ProfileStore, SaveFailsWhenANewKeyFileCannotBeWritten) {
    test::TempDir dir;
    test::FakeCredentialStore credentials;
    credentials.fail_gets(CredentialStatus::unavailable);
    test::write_file(dir / "data", "a file where the data folder belongs");
    auto saved = save_profiles_encrypted(dir / "data" / "profiles.json", {}, credentials);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().starts_with("No se pudo")) << saved.error();
    EXPECT_EQ(test::read_file(dir / "data"), "a file where the data folder belongs");
}

// The key chain on the fake credential store.
struct KeyChainCase {
    std::string_view name;
    std::optional<std::string> current;
    std::optional<std::string> legacy;
    std::optional<CredentialStatus> get_failure;
    std::optional<CredentialStatus> set_failure;
    enum class Expect { current, legacy, new_in_store, new_in_file, key_file, fails } expect;
    std::optional<std::string> file = {};
};

TEST(ProfileKey, FollowsTheChainOfPlaces) {
    using E = KeyChainCase::Expect;
    const KeyChainCase cases[] = {
        {"current entry", "current-key", "legacy-key", {}, {}, E::current},
        {"legacy entry only", {}, "legacy-key", {}, {}, E::legacy},
        {"none, store accepts", {}, {}, {}, {}, E::new_in_store},
        {"none, store refuses", {}, {}, {}, CredentialStatus::failed, E::new_in_file},
        {"unavailable", {}, {}, CredentialStatus::unavailable, CredentialStatus::unavailable, E::new_in_file},
        {"failed", "current-key", {}, CredentialStatus::failed, {}, E::fails},
        {"none, a key file", {}, {}, {}, {}, E::key_file, "file-key"},
        {"current entry and a key file", "current-key", {}, {}, {}, E::current, "file-key"},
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

        auto key = get_or_create_profile_key(store_path, credentials);
        const bool file = fs::exists(dir / "profiles.key");
        switch (c.expect) {
            case E::current:
                EXPECT_EQ(key.value(), "current-key") << c.name;
                EXPECT_EQ(file, c.file.has_value()) << c.name;
                break;
            case E::legacy:
                EXPECT_EQ(key.value(), "legacy-key") << c.name;
                EXPECT_EQ(credentials.entry(kKeyService, kKeyAccount), "legacy-key") << c.name;
                EXPECT_EQ(credentials.entry(kLegacyKeyService, kKeyAccount), "legacy-key") << c.name;
                break;
            case E::new_in_store:
                ASSERT_TRUE(key) << c.name;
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
            ASSERT_TRUE(save_profiles_encrypted(path, {stored_microsoft_profile()},
                                                c.store_written_with_file_key ? away : other));
            if (!c.store_written_with_file_key) test::write_file(dir / "profiles.key", "another key");
        }
        const std::string file_key = test::read_file(dir / "profiles.key");
        test::FakeCredentialStore credentials;
        if (c.set_failure) credentials.fail_sets(*c.set_failure);

        const auto loaded = load_profiles_encrypted(path, credentials, kLoadedAt);
        EXPECT_EQ(loaded.empty(), !c.store_written_with_file_key) << c.name;
        EXPECT_EQ(fs::exists(dir / "profiles.key"), !c.moved) << c.name;
        if (c.moved) {
            EXPECT_EQ(credentials.entry(kKeyService, kKeyAccount), file_key) << c.name;
            EXPECT_EQ(load_profiles_encrypted(path, credentials, kLoadedAt), loaded) << c.name;
        } else if (!c.set_failure) {
            EXPECT_EQ(credentials.set_calls(), 0u) << c.name;
        }
    }
}

TEST(ProfileKey, NewKeysAreTwoRandomUuids) {
    const std::string key = new_key_text();
    ASSERT_EQ(key.size(), 72u);
    EXPECT_EQ(key[14], '4');
    EXPECT_EQ(key[36 + 14], '4');
    EXPECT_NE(new_key_text(), key);
}

struct KeyFileHarness {
    test::TempDir dir;
    test::FakeCredentialStore credentials;
    KeyFileHarness() { credentials.fail_gets(CredentialStatus::unavailable); }
    fs::path store() const { return dir / "profiles.json"; }
    fs::path key() const { return dir / "profiles.key"; }
};

TEST(ProfileKeyFile, IsWrittenForTheOwnerOnly) {
    KeyFileHarness h;
    ASSERT_TRUE(get_or_create_profile_key(h.store(), h.credentials));
    struct stat info {};
    ASSERT_EQ(::stat(h.key().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(ProfileKeyFile, IsReadWholeWithItsLineBreak) {
    KeyFileHarness h;
    test::write_file(h.key(), "my key\n");
    EXPECT_EQ(get_or_create_profile_key(h.store(), h.credentials).value(), "my key\n");
}

TEST(ProfileKeyFile, ALinkIsRefusedAndLeftAlone) {
    KeyFileHarness h;
    test::write_file(h.dir / "elsewhere", "planted");
    fs::create_symlink(h.dir / "elsewhere", h.key());
    EXPECT_FALSE(get_or_create_profile_key(h.store(), h.credentials));
    EXPECT_TRUE(fs::is_symlink(h.key()));
    EXPECT_EQ(test::read_file(h.dir / "elsewhere"), "planted");
}

TEST(ProfileKeyFile, AnUnreadableFileIsNeverReplaced) {
    KeyFileHarness h;
    test::write_file(h.key(), "secret");
    fs::permissions(h.key(), fs::perms::none);
    if (::access(h.key().c_str(), R_OK) == 0) GTEST_SKIP() << "running with permission override";
    EXPECT_FALSE(get_or_create_profile_key(h.store(), h.credentials));
    fs::permissions(h.key(), fs::perms::owner_read);
    EXPECT_EQ(test::read_file(h.key()), "secret");
}

TEST(ProfileKeyFile, TwoKeysCannotReadEachOthersStores) {
    test::TempDir dir;
    test::FakeCredentialStore first, second;
    const auto path = dir / "profiles.json";
    ASSERT_TRUE(save_profiles_encrypted(path, {stored_microsoft_profile()}, first));
    EXPECT_TRUE(load_profiles_encrypted(path, second, kLoadedAt).empty());
    ASSERT_TRUE(save_profiles_encrypted(path, {}, second));
    EXPECT_TRUE(load_profiles_encrypted(path, second, kLoadedAt).empty());
    EXPECT_EQ(aside_files(dir.path(), "profiles.json").size(), 1u);
}

}  // namespace
}  // namespace kelo::accounts
