/*
 * Tests where the Kelo access token is looked up, stored, copied and removed, and how the cached
 * user record is read and written. The token can sit in three places: the current credential
 * entry, the legacy entry and a private file in the data folder. Each test builds a fresh
 * KeloWorld and seeds the fake credential store or the data folder. It then calls the token or
 * cache functions and checks store entries, file bytes, file mode or file existence. fail_sets and
 * heal on the fake store switch storing between failing and working, so the fallback file can be
 * written and then cleared.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "accounts/kelo/access_token.h"
#include "accounts/kelo/kelo_user.h"
#include "accounts/kelo/kelo_world.h"
#include "base/json.h"
#include "support/temp_dir.h"

namespace kelo::accounts::kelo {
namespace {

namespace fs = std::filesystem;
using platform::CredentialStatus;

// Creates the parent folders first, so a file can be planted before the data folder exists.
// Truncating means each case sees only its own bytes. Also used for the cache file, and once to
// put a file where the data folder belongs.
void write_token_file(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(AccessToken, IsFoundInTheCurrentEntryThenTheLegacyEntryThenTheFile) {
    struct Case {
        std::string_view name;
        std::optional<std::string> current, legacy, file;
        std::optional<std::string> expected;
    };
    // An empty current entry is skipped in favour of the legacy one. The legacy value comes back
    // untrimmed, while the file value is trimmed. A file holding only white space, including
    // U+3000, counts as no token, and so does a file that is not UTF-8.
    const Case cases[] = {
        {"current", "tok-1", "tok-old", "tok-file", "tok-1"},
        {"current empty, legacy", "", " tok-old\n", std::nullopt, " tok-old\n"},
        {"file trimmed", std::nullopt, std::nullopt, "tok-file\n  ", "tok-file"},
        {"file of white space", std::nullopt, std::nullopt, " \n\t\u3000", std::nullopt},
        {"file not UTF-8", std::nullopt, std::nullopt, "tok\xff", std::nullopt},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    // A new KeloWorld per case gives each row its own store and folder, so no seeded entry leaks
    // into the next row.
    for (const auto& c : cases) {
        KeloWorld w;
        if (c.current) w.credentials.put("kelo-launcher", "kelo-access-token", *c.current);
        if (c.legacy) w.credentials.put("vorn-launcher", "kelo-access-token", *c.legacy);
        if (c.file) write_token_file(token_file_path(w.data), *c.file);
        EXPECT_EQ(load_access_token(w.credentials, w.data), c.expected) << c.name;
    }
}

TEST(AccessToken, ALegacyTokenIsCopiedIntoTheCurrentEntryAndLeftInPlace) {
    KeloWorld w;
    w.credentials.put("vorn-launcher", "kelo-access-token", "tok-old");
    EXPECT_EQ(load_access_token(w.credentials, w.data), "tok-old");
    // After the load, the current entry holds the legacy token, so later loads find it first.
    EXPECT_EQ(w.credentials.entry("kelo-launcher", "kelo-access-token"), "tok-old");
    EXPECT_EQ(w.credentials.entry("vorn-launcher", "kelo-access-token"), "tok-old");
}

TEST(AccessToken, AStoreFailureFallsBackToAPrivateFileThatALaterStoreRemoves) {
    KeloWorld w;
    // With every set failing, the store call must still succeed by writing the file instead.
    w.credentials.fail_sets(CredentialStatus::unavailable);
    ASSERT_TRUE(store_access_token(w.credentials, w.data, "tok-2"));
    const auto path = token_file_path(w.data);
    EXPECT_EQ(test::read_file(path), "tok-2");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Masking with 0777 keeps only the permission bits, so 0600 means only the owner can read or
    // write the file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(load_access_token(w.credentials, w.data), "tok-2");

    // Once the store works again, a successful store must delete the file. Otherwise a stale file
    // token could outlive the stored one.
    w.credentials.heal();
    ASSERT_TRUE(store_access_token(w.credentials, w.data, "tok-3"));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(w.credentials.entry("kelo-launcher", "kelo-access-token"), "tok-3");
}

TEST(AccessToken, TheFileIsNeverWrittenOrReadThroughALink) {
    KeloWorld w;
    fs::create_directories(w.data);
    const auto target = w.dir / "elsewhere";
    write_token_file(target, "planted");
    // The token path is a symbolic link to a file outside the data folder.
    fs::create_symlink(target, token_file_path(w.data));
    // The link is not followed on load, so the planted text is never returned as a token.
    EXPECT_EQ(load_access_token(w.credentials, w.data), std::nullopt);
    w.credentials.fail_sets(CredentialStatus::failed);
    ASSERT_TRUE(store_access_token(w.credentials, w.data, "tok-4"));
    // The fallback store leaves the link target untouched and replaces the link itself with a
    // plain file.
    EXPECT_EQ(test::read_file(target), "planted");
    EXPECT_FALSE(fs::is_symlink(token_file_path(w.data)));
}

TEST(AccessToken, SigningOutRemovesAllThreePlacesSoNoTokenComesBack) {
    KeloWorld w;
    w.credentials.put("kelo-launcher", "kelo-access-token", "tok-1");
    w.credentials.put("vorn-launcher", "kelo-access-token", "tok-old");
    write_token_file(token_file_path(w.data), "tok-file");
    // All three places must go. If the legacy entry were left, the next load would copy it back
    // into the current entry.
    clear_access_token(w.credentials, w.data);
    EXPECT_FALSE(w.credentials.entry("kelo-launcher", "kelo-access-token"));
    EXPECT_FALSE(w.credentials.entry("vorn-launcher", "kelo-access-token"));
    EXPECT_FALSE(fs::exists(token_file_path(w.data)));
    EXPECT_EQ(load_access_token(w.credentials, w.data), std::nullopt);
}

TEST(CachedUser, ReadsAsTheServiceDescribedIt) {
    struct Case {
        std::string_view text;
        std::optional<KeloUser> expected;
    };
    // A missing provider reads as "discord". Unknown keys and a null avatar are accepted. A null
    // provider, a missing username, a repeated key, text after the object and a numeric id each
    // reject the whole record.
    const Case cases[] = {
        {R"({"id":"1","username":"ana"})", KeloUser{"1", "ana", std::nullopt, "discord"}},
        {R"({"id":"1","username":"ana","avatar":null,"extra":5,"provider":"github"})",
         KeloUser{"1", "ana", std::nullopt, "github"}},
        {R"({"id":"1","username":"ana","provider":null})", std::nullopt},
        {R"({"id":"1"})", std::nullopt},
        {R"({"id":"1","username":"ana","id":"2"})", std::nullopt},
        {R"({"id":"1","username":"ana"} x)", std::nullopt},
        {R"({"id":1,"username":"ana"})", std::nullopt},
    };
    for (const auto& c : cases) {
        KeloWorld w;
        write_token_file(account_cache_path(w.data), c.text);
        EXPECT_EQ(load_cached_user(w.data), c.expected) << c.text;
    }
    // With no cache file at all, the result is none rather than an error.
    KeloWorld none;
    EXPECT_EQ(load_cached_user(none.data), std::nullopt);
}

TEST(CachedUser, IsWrittenPrettyWithEveryKeyInOrder) {
    KeloWorld w;
    ASSERT_TRUE(save_cached_user(w.data, {"1", "ana", std::nullopt, "discord"}));
    // Two-space indentation, keys in the order id, username, avatar, provider, and an absent
    // avatar written as null.
    EXPECT_EQ(test::read_file(account_cache_path(w.data)),
              "{\n  \"id\": \"1\",\n  \"username\": \"ana\",\n  \"avatar\": null,\n  \"provider\": \"discord\"\n}");
    EXPECT_EQ(serialize_kelo_user({"1", "ana", "a.png", "x"}).dump(),
              R"({"id":"1","username":"ana","avatar":"a.png","provider":"x"})");
}

TEST(CachedUser, SavesAtTheSameTimeNeverMixAndLeaveNoTemporaryFile) {
    KeloWorld w;
    std::vector<KeloUser> users;
    // Usernames differ in length (2000, 2300 … 4100 characters), so a file mixing two writes could
    // not equal any single user.
    for (int i = 0; i < 8; ++i)
        users.push_back({std::to_string(i), std::string(2000 + i * 300, 'u'), std::nullopt, "discord"});
    {
        std::vector<std::jthread> savers;
        for (const auto& user : users)
            savers.emplace_back([&, user] {
                for (int round = 0; round < 20; ++round) ASSERT_TRUE(save_cached_user(w.data, user));
            });
    }
    auto cached = load_cached_user(w.data);
    ASSERT_TRUE(cached);
    EXPECT_NE(std::find(users.begin(), users.end(), *cached), users.end());
    // Exactly one entry in the data folder means no temporary file was left behind by any save.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(w.data)) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(CachedUser, AFolderThatCannotBeWrittenFailsWithTheSystemText) {
    KeloWorld w;
    // A file sits where the data folder must be, so the save cannot create its folder.
    write_token_file(w.data, "a file where the folder belongs");
    auto saved = save_cached_user(w.data, {"1", "ana", std::nullopt, "discord"});
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().find("os error"), std::string::npos) << saved.error();
}

}  // namespace
}  // namespace kelo::accounts::kelo
