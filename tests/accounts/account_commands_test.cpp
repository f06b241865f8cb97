/*
 * Drives the account and settings commands through the dispatcher against a fake account service
 * and credential store. It checks the JSON replies, the files written, the requests sent and the
 * events emitted. CommandHarness builds a command table, application state and handle over a
 * temporary folder, and each test makes its own harness so no state carries between tests. The
 * harness answers on the calling thread, so a command's reply is ready when call returns. The last
 * test uses two harnesses in turn, carrying a profile file and its keyring entry from one start to
 * the next.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "accounts/account_commands.h"
#include "accounts/offline/offline_profile.h"
#include "accounts/profiles/profile_key.h"
#include "accounts_harness.h"
#include "base/base64.h"
#include "base/json.h"
#include "base/json_reader.h"
#include "core/app_state.h"
#include "core/core_commands.h"
#include "core/dispatcher.h"
#include "support/png_builder.h"
#include "support/recording_opener.h"

namespace kelo::accounts {
namespace {

using test::Reply;

// The events sent, in order.
class RecordedEvents final : public core::EventSink {
public:
    // The mutex lets emit run on a different thread from sent. sent returns a copy taken under the
    // lock, so a caller never reads the list while it grows.
    void emit(std::string_view name, const Json& payload) override {
        std::lock_guard lock(mutex_);
        sent_.emplace_back(std::string(name), payload);
    }
    std::vector<std::pair<std::string, Json>> sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, Json>> sent_;
};

// The command table of the account and settings rows, answering every call on the caller's
// thread (no task runner).
struct CommandHarness : AccountsHarness {
    core::CommandTable table;
    core::AppState state{dir.path(), core::default_launcher_state()};
    RecordedEvents events;
    test::RecordingOpener opener;
    core::StartupClock startup{std::nullopt};
    core::AppHandle app{dir.path(), net::Endpoints(),           events, nullptr, opener, {},
                        startup,    [] { return std::nullopt; }};

    CommandHarness() {
        add_account_commands(table, accounts);
        core::add_settings_commands(table);
    }

    core::CommandReply call(const std::string& name, const std::string& args = "{}") {
        core::CommandReply reply;
        // The reply lambda writes into the local reply. This works because the command answers
        // before dispatch_command returns.
        bool known = core::dispatch_command(
            table, state, app, {name, {args, false}, [&](core::CommandReply r) { reply = std::move(r); }});
        // An unknown name is a test failure, not a refused command.
        EXPECT_TRUE(known) << name;
        return reply;
    }

    Json ok(const std::string& name, const std::string& args = "{}") {
        auto reply = call(name, args);
        EXPECT_TRUE(reply.ok) << name << ": " << reply.text;
        // A refused command has already been reported above and yields an empty Json so the test
        // can continue.
        return reply.ok ? *parse_json(reply.text) : Json();
    }
};

TEST(AccountCommands, AddListSelectAndRemoveAnOfflineProfile) {
    CommandHarness h;
    EXPECT_EQ(h.ok("get_profiles"), Json::array());
    Json added = h.ok("add_offline_profile", R"({"username":"Steve"})");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]["id"], "c0a391a6-070b-3ca8-8647-24919f87cf40");
    // Adding the same username again keeps one profile rather than a duplicate.
    EXPECT_EQ(h.ok("add_offline_profile", R"({"username":"Steve"})").size(), 1u);
    EXPECT_EQ(h.ok("get_profiles"), added);

    EXPECT_EQ(h.ok("select_profile", R"({"id":"c0a391a6-070b-3ca8-8647-24919f87cf40"})"), Json(nullptr));
    // The reply is the list left after removal, here empty.
    EXPECT_EQ(h.ok("remove_profile", R"({"id":"c0a391a6-070b-3ca8-8647-24919f87cf40"})"), Json::array());
    EXPECT_EQ(h.service.request_count(), 0u);  // an offline profile has no session to end
    auto selected = h.state.launcher_state.with(
        [](core::LauncherState& s) -> Result<std::optional<std::string>> { return s.selectedProfileId; });
    // Removing the selected profile clears the selection.
    EXPECT_FALSE(*selected);
}

TEST(AccountCommands, SignInRefreshAndRemoveAMicrosoftProfile) {
    CommandHarness h;
    h.service.script("/auth/microsoft/device/start", {Reply::json(test::device_code_body("flow-7", 1))});
    h.service.script_prefix("/auth/microsoft/device/poll/",
                            {Reply::text("", 202), Reply::json(test::auth_result_body({}))});
    h.service.script("/auth/microsoft/refresh", {Reply::json(test::auth_result_body({}))});
    // The logout fails with 500, so the removal below shows that a failed logout does not stop it.
    h.service.script("/auth/microsoft/logout", {Reply::text("", 500)});

    Json code = h.ok("start_msa_auth");
    EXPECT_EQ(code["flow_id"], "flow-7");
    EXPECT_EQ(code["verification_uri_complete"], nullptr);

    h.ok("add_offline_profile", R"({"username":"Alex"})");
    Json profile = h.ok("poll_msa_auth", R"({"flowId":"flow-7","interval":1})");
    EXPECT_EQ(profile["microsoft"], true);
    // Tokens stay in the store; the interface never sees them.
    for (const char* key : {"accessToken", "refreshToken", "sessionToken"}) EXPECT_EQ(profile[key], nullptr) << key;
    Json listed = h.ok("get_profiles");
    ASSERT_EQ(listed.size(), 1u);  // replaced the offline "Alex" in place
    EXPECT_EQ(listed[0], profile);
    EXPECT_EQ(h.accounts->profiles().load().value()[0].sessionToken, "session-token");

    const std::string id = profile["id"];
    EXPECT_EQ(h.ok("refresh_profile_token", R"({"profileId":")" + id + R"("})"), Json(nullptr));
    // No refresh request is made right after sign-in. Moving the clock 600 seconds on makes the
    // next call refresh once.
    EXPECT_EQ(h.service.request_count("/auth/microsoft/refresh"), 0u);  // just signed in: fresh
    h.now += 600;
    EXPECT_EQ(h.ok("refresh_profile_token", R"({"profileId":")" + id + R"("})"), Json(nullptr));
    EXPECT_EQ(h.service.request_count("/auth/microsoft/refresh"), 1u);

    h.ok("select_profile", R"({"id":")" + id + R"("})");
    EXPECT_EQ(h.ok("remove_profile", R"({"id":")" + id + R"("})"), Json::array());
    auto logouts = h.service.requests();
    ASSERT_EQ(logouts.back().path, "/auth/microsoft/logout");
    // The logout carries the stored session token as a bearer token.
    EXPECT_EQ(logouts.back().header("Authorization"), "Bearer session-token");
    // The selection is cleared in the saved launcher state file, not only in memory.
    EXPECT_NE(test::read_file(h.dir / "launcher_state.json").find("\"selectedProfileId\": null"), std::string::npos);
}

TEST(AccountCommands, RemovalSucceedsWhenTheServiceIsUnreachable) {
    CommandHarness h;
    Profile p;
    p.id = "m";
    p.username = "Alex";
    p.microsoft = true;
    p.sessionToken = "s";
    // Writes a Microsoft profile with a session token straight to the store, so the removal has a
    // logout to attempt.
    ASSERT_TRUE(h.accounts->profiles().update([&](auto& list) -> Result<void> {
        list = {p};
        return success();
    }));
    h.service.script("/auth/microsoft/logout", {test::FakeAccountService::no_answer()});
    EXPECT_EQ(h.ok("remove_profile", R"({"id":"m"})"), Json::array());
    // An unknown id is not an error: the reply is still the remaining list.
    EXPECT_EQ(h.ok("remove_profile", R"({"id":"unknown"})"), Json::array());
}

// The arguments of add_skin_to_wardrobe carrying the bytes.
std::string skin_arguments(std::string_view bytes) {
    Json file_bytes = Json::array();
    // Each byte goes in as a number from 0 to 255. The cast to unsigned char keeps bytes above 127
    // from turning negative.
    for (char c : bytes) file_bytes.push_back(static_cast<unsigned char>(c));
    return Json{{"fileBytes", file_bytes}, {"name", "skin"}, {"slim", true}, {"profileId", "p"}}.dump();
}

TEST(AccountCommands, WardrobeRoundTrip) {
    CommandHarness h;
    const std::string png = test::png_image({.height = 32});
    Json skin = h.ok("add_skin_to_wardrobe", skin_arguments(png));
    // The stored skin comes back as a PNG data URL of the exact bytes sent.
    EXPECT_EQ(skin["base64Data"], "data:image/png;base64," + base64_encode(png));
    EXPECT_EQ(h.ok("get_wardrobe"), Json::array({skin}));
    EXPECT_EQ(h.ok("remove_skin_from_wardrobe", R"({"id":")" + std::string(skin["id"]) + R"("})"), Json(nullptr));
    EXPECT_EQ(h.ok("get_wardrobe"), Json::array());
}

TEST(AccountCommands, AFileThatIsNoSkinIsRefusedAndTheWardrobeKeepsWhatItHad) {
    CommandHarness h;
    Json kept = h.ok("add_skin_to_wardrobe", skin_arguments(test::png_image()));
    // An HTML error page and a 128×128 image are each refused with their own text, and the first
    // skin survives both.
    auto reply = h.call("add_skin_to_wardrobe", skin_arguments("<html><body>Not found</body></html>"));
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.text, "El archivo no es una imagen PNG válida");
    reply = h.call("add_skin_to_wardrobe", skin_arguments(test::png_image({.width = 128, .height = 128})));
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.text, "La skin debe medir 64×64 o 64×32 píxeles, no 128×128");
    EXPECT_EQ(h.ok("get_wardrobe"), Json::array({kept}));
}

TEST(AccountCommands, RefusesMissingOrMistypedArguments) {
    CommandHarness h;
    // A negative interval and a missing username are refused with texts naming the argument and
    // the command.
    auto reply = h.call("poll_msa_auth", R"({"flowId":"f","interval":-1})");
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.text.starts_with("invalid args `interval` for command `poll_msa_auth`: ")) << reply.text;
    reply = h.call("add_offline_profile", "{}");
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.text.starts_with("invalid args `username` for command `add_offline_profile`: ")) << reply.text;
}

std::vector<std::string> notices(const RecordedEvents& events) {
    std::vector<std::string> texts;
    for (const auto& [name, payload] : events.sent())
        if (name == kProfilesUnreadableEvent) texts.push_back(payload.get<std::string>());
    return texts;
}

TEST(AccountCommands, TellTheProfilesThatCannotBeReadOncePerStartAndDiscardThem) {
    test::TempDir shared;
    const std::string steve_id = offline_profile_id("Steve");
    std::optional<std::string> key;
    {
        CommandHarness h;
        h.ok("add_offline_profile", R"({"username":"Steve"})");
        std::filesystem::copy(h.dir / "profiles.json", shared / "profiles.json");
        key = h.credentials.entry(kKeyService, kKeyAccount);
    }
    ASSERT_TRUE(key);
    // A start whose keyring, which holds Steve's key, is away: his store waits for it.
    CommandHarness h;
    // The second start gets the same profile file and key, but every keyring read and write then
    // fails as unavailable.
    std::filesystem::copy(shared / "profiles.json", h.dir / "profiles.json");
    h.credentials.put(std::string(kKeyService), std::string(kKeyAccount), *key);
    h.credentials.fail_gets(platform::CredentialStatus::unavailable);
    h.credentials.fail_sets(platform::CredentialStatus::unavailable);
    // The first command that sets the waiting store aside tells of it.
    EXPECT_EQ(h.ok("add_offline_profile", R"({"username":"Alex"})").size(), 1u);
    ASSERT_EQ(notices(h.events).size(), 1u);
    EXPECT_EQ(notices(h.events)[0],
              "Algunos perfiles no se pueden leer ahora: el llavero del sistema no responde. Se conservan y "
              "volverán cuando su clave esté disponible.");
    // Three more lists send no new notice: one notice per start.
    for (int list = 0; list < 3; ++list) EXPECT_EQ(h.ok("get_profiles").size(), 1u);
    EXPECT_EQ(notices(h.events).size(), 1u);

    // Discarded, Steve is lost for good: the keyring's return brings nothing back.
    Json left = h.ok("discard_unreadable_profiles");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["username"], "Alex");
    // No set-aside copy of the store is left in the folder after discarding.
    for (const auto& entry : std::filesystem::directory_iterator(h.dir.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("profiles.json.unreadable-")) << entry.path();
    h.credentials.heal();
    // Even with the keyring back, Steve does not return, and no second notice is sent.
    Json listed = h.ok("get_profiles");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_NE(listed[0]["id"], steve_id);
    EXPECT_EQ(notices(h.events).size(), 1u);
}

}  // namespace
}  // namespace kelo::accounts
