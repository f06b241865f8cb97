/*
 * Tests the account-link token commands against an in-memory credential store, calling run with a
 * completion callback as the bridge does. The token has its own store entry, so get, set and
 * delete leave other entries alone. Bad arguments never reach the store, and store failures give
 * errors that do not echo the token.
 */
#include <gtest/gtest.h>

#include <future>

#include "shell/account_link_token.h"
#include "support/fake_credential_store.h"

namespace kelo::shell {
namespace {

using platform::CredentialStatus;

struct TokenWorld {
    // A non-owning view of the store whose ownership moves into commands; it stays valid as long
    // as commands lives.
    test::FakeCredentialStore* store = nullptr;
    std::unique_ptr<AccountLinkTokenCommands> commands;

    TokenWorld() {
        auto owned = std::make_unique<test::FakeCredentialStore>();
        store = owned.get();
        commands = std::make_unique<AccountLinkTokenCommands>(std::move(owned));
    }

    // Through the worker, as the bridge calls it.
    Result<Json> call(const std::string& name, const Json& args = Json::object()) {
        std::promise<Result<Json>> answer;
        // Blocks until the callback sets the promise, so each call finishes before the test's next
        // step.
        commands->run(name, args, [&](Result<Json> r) { answer.set_value(std::move(r)); });
        return answer.get_future().get();
    }
};

TEST(AccountLinkToken, IsKeptInItsOwnEntryBesideTheBackEndsToken) {
    TokenWorld world;
    // An unrelated entry that must survive delete_token.
    world.store->put("kelo-launcher", "kelo-access-token", "back-end token");
    auto none = world.call("plugin:account-link|get_token");
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->is_null());

    ASSERT_TRUE(world.call("plugin:account-link|set_token", Json{{"token", "link-token"}}));
    EXPECT_EQ(world.store->entry(kLinkTokenService, kLinkTokenAccount), "link-token");
    EXPECT_EQ(*world.call("plugin:account-link|get_token"), Json("link-token"));

    ASSERT_TRUE(world.call("plugin:account-link|delete_token"));
    EXPECT_TRUE(world.call("plugin:account-link|get_token")->is_null());
    EXPECT_EQ(world.store->entry("kelo-launcher", "kelo-access-token"), "back-end token");
}

TEST(AccountLinkToken, RefusesBadArgumentsAndReportsAStoreThatCannotKeepIt) {
    TokenWorld world;
    // Missing, empty, non-string and 20000-character tokens are all refused before any store call.
    for (const Json& args :
         {Json::object(), Json{{"token", ""}}, Json{{"token", 5}}, Json{{"token", std::string(20000, 'a')}}})
        EXPECT_FALSE(world.call("plugin:account-link|set_token", args)) << args.dump().substr(0, 40);
    EXPECT_EQ(world.store->set_calls(), 0u);

    world.store->fail_sets(CredentialStatus::unavailable);
    auto refused = world.call("plugin:account-link|set_token", Json{{"token", "secret-value"}});
    ASSERT_FALSE(refused);
    // The error text must not contain the token.
    EXPECT_EQ(refused.error().find("secret-value"), std::string::npos) << refused.error();
    EXPECT_NE(refused.error().find("cannot keep the account link"), std::string::npos) << refused.error();

    // A failing read makes get_token fail rather than report that there is no token.
    world.store->fail_gets(CredentialStatus::failed);
    EXPECT_FALSE(world.call("plugin:account-link|get_token"));
}

}  // namespace
}  // namespace kelo::shell
