// The profile list across starts of the test host whose desktop loses its keyring for one
// start: a real gnome-keyring-daemon in a private D-Bus session, one process per start.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "support/fake_account_service.h"
#include "support/secret_service_session.h"
#include "support/temp_dir.h"
#include "test_host_process.h"

namespace kelo::app {
namespace {

namespace fs = std::filesystem;
using test::Desktop;

// One start of the test host over `home`'s data folder, ended with its whole session.
class HostStart {
public:
    // host_ is declared before port_, so it is built first. port_ then copies the port the started
    // host reports.
    HostStart(const test::TempDir& home, Desktop desktop, std::optional<fs::path> endpoints = std::nullopt)
        : host_(start_command(home, desktop, endpoints)), port_(host_.port) {}
    // Each scoped HostStart is one start; the next start sees only what this one left on disk.
    ~HostStart() { end(); }

    // The answer's value, or its error text as a JSON text.
    Json ipc(const std::string& command, const Json& args) {
        // A fresh client per call, with a two-minute read time-out.
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(std::chrono::minutes(2));
        auto response = client.Post(("/ipc/" + command).c_str(), args.dump(), "application/json");
        if (!response) return Json("no answer to " + command);
        auto body = Json::parse(response->body);
        // On failure the error text comes back in place of the value. usernames() then turns it
        // into "not a list: ..." and the comparison shows it.
        return body["ok"] == true ? body["value"] : body["error"];
    }

    // Every event sent while `during` runs; the stream ends with the host.
    std::string events_during(const std::function<void()>& during) {
        // After `during` runs, the host is ended so the stream closes and the collected text is
        // complete. The destructor's later end() then finds no process.
        return events_while(port_, during, [this] { end(); });
    }

    // The negative id signals the host's whole process group. new_session makes that group hold
    // the bus and keyring daemon too. Once the process is reset, a repeat call does nothing.
    void end() {
        if (!host_.process) return;
        ::kill(-host_.process->id(), SIGTERM);
        (void)host_.process->wait();
        host_.process.reset();
    }

private:
    static platform::Command start_command(const test::TempDir& home, Desktop desktop,
                                           const std::optional<fs::path>& endpoints) {
        // The host is asked for port 0, and tests use the port TestHostProcess reports.
        std::vector<std::string> args = {"--data-dir", (home / "kelo").string(), "--port", "0"};
        if (endpoints) args.insert(args.end(), {"--endpoints", endpoints->string()});
        // The desktop value picks the session the host starts in: keyring, locked keyring, no bus
        // or a dead bus.
        auto command = test::session_command(KELO_TESTHOST_PATH, args, home, "testhost", desktop);
        command.working_dir = home.path();
        command.new_session = true;  // the session's bus and daemon end with the host
        return command;
    }

    TestHostProcess host_;
    int port_;
};

// A non-array becomes one "not a list: ..." element, so a failed call shows up in the comparison
// text.
std::vector<std::string> usernames(const Json& profiles) {
    std::vector<std::string> names;
    if (!profiles.is_array()) return {"not a list: " + profiles.dump()};
    for (const auto& profile : profiles) names.push_back(profile["username"].get<std::string>());
    return names;
}

// These are the copies of the store that a start set aside because it could not read them.
std::vector<std::string> kept_copies(const fs::path& data) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(data))
        if (entry.path().filename().string().starts_with("profiles.json.unreadable-"))
            found.push_back(entry.path().filename().string());
    return found;
}

using Names = std::vector<std::string>;

// Steve is saved with the keyring. A start without it lists nobody and keeps Steve's store aside
// while Alex goes into a new one. A start with the keyring back lists both and drops the copy.
TEST(ProfileKeyringTestHost, OneStartWithoutTheKeyringLosesNoProfile) {
    if (!test::secret_service_rig_installed())
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
    // The keyring can be away in two ways: no bus address at all, or an address where nothing
    // listens.
    for (Desktop away : {Desktop::no_bus, Desktop::dead_bus}) {
        SCOPED_TRACE(away == Desktop::no_bus ? "no session bus" : "a bus address where nothing listens");
        test::TempDir home;
        const auto data = home / "kelo";
        {
            HostStart start(home, Desktop::keyring);
            EXPECT_EQ(usernames(start.ipc("add_offline_profile", {{"username", "Steve"}})), Names{"Steve"});
        }
        // The snapshot lets the test check that the kept copy is byte for byte the store Steve was
        // saved in.
        const std::string steve_store = test::read_file(data / "profiles.json");
        {
            HostStart start(home, away);
            Json listed;
            const std::string events = start.events_during([&] {
                listed = start.ipc("get_profiles", Json::object());
                EXPECT_EQ(usernames(start.ipc("add_offline_profile", {{"username", "Alex"}})), Names{"Alex"});
            });
            // While the keyring is away the store reads as empty, so adding Alex answers only
            // Alex.
            EXPECT_EQ(usernames(listed), Names{});
            EXPECT_NE(events.find("event: profiles-unreadable\ndata: \"Algunos perfiles no se pueden leer ahora"),
                      std::string::npos)
                << events;
            // Steve's store waits beside the new one, as it was.
            const auto copies = kept_copies(data);
            // Exactly one copy is kept aside, however many writes the start made.
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(test::read_file(data / copies[0]), steve_store);
        }
        {
            HostStart start(home, Desktop::keyring);
            const std::string events = start.events_during([&] {
                EXPECT_EQ(usernames(start.ipc("get_profiles", Json::object())), (Names{"Steve", "Alex"}));
            });
            EXPECT_EQ(events.find("profiles-unreadable"), std::string::npos) << events;
        }
        // Once the keyring is back, the copy is merged and removed, and no key file is left as a
        // fallback.
        EXPECT_TRUE(kept_copies(data).empty());
        EXPECT_FALSE(fs::exists(data / "profiles.key"));
        // A further start checks that the merged list was saved, not only answered.
        HostStart again(home, Desktop::keyring);
        EXPECT_EQ(usernames(again.ipc("get_profiles", Json::object())), (Names{"Steve", "Alex"}));
    }
}

// Signs the account in through the fake account service: the profile answered.
Json sign_in(HostStart& start, test::FakeAccountService& service, const test::FakeAccount& account) {
    // The device start answers flow "flow-1", the id the poll below asks for. Polls are answered
    // at once with the given account.
    service.script("/auth/microsoft/device/start", {test::Reply::json(test::device_code_body("flow-1", 0))});
    service.script_prefix("/auth/microsoft/device/poll/", {test::Reply::json(test::auth_result_body(account))});
    EXPECT_TRUE(start.ipc("start_msa_auth", Json::object()).is_object());
    return start.ipc("poll_msa_auth", {{"flowId", "flow-1"}, {"interval", 0}});
}

// Only the token suffix differs between sign-ins, so the logout header shows which session was
// ended.
test::FakeAccount notch(const std::string& token) {
    test::FakeAccount account;
    account.id = "069a79f444e94726a5befca90e38aaf5";
    account.name = "Notch";
    account.access_token = "game-" + token;
    account.session_token = "session-" + token;
    return account;
}

TEST(ProfileKeyringTestHost, AnAccountRemovedWithoutTheKeyringStaysRemovedWhenItComesBack) {
    if (!test::secret_service_rig_installed())
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
    test::TempDir home;
    test::FakeAccountService service;
    // Logout is scripted to answer 200 with an empty body.
    service.script("/auth/microsoft/logout", {test::Reply::text("", 200)});
    test::write_file(home / "endpoints.json", every_endpoint_at(service.base_url()));
    const auto data = home / "kelo";
    {
        HostStart start(home, Desktop::keyring, home / "endpoints.json");
        EXPECT_EQ(sign_in(start, service, notch("T1"))["username"], "Notch");
        EXPECT_EQ(usernames(start.ipc("add_offline_profile", {{"username", "Steve"}})), (Names{"Notch", "Steve"}));
    }
    {
        // Without a bus the T1 store is unreadable and kept aside, so Notch must sign in again as
        // T2.
        HostStart start(home, Desktop::no_bus, home / "endpoints.json");
        EXPECT_EQ(usernames(start.ipc("get_profiles", Json::object())), Names{});
        const Json again = sign_in(start, service, notch("T2"));
        ASSERT_EQ(again["username"], "Notch") << again.dump();
        EXPECT_EQ(usernames(start.ipc("remove_profile", {{"id", again["id"]}})), Names{});
        // Only logout requests are collected. Exactly one is expected, carrying T2's session
        // token; the token in the kept copy is not sent.
        std::vector<std::string> ended;
        for (const auto& request : service.requests())
            if (request.path == "/auth/microsoft/logout")
                ended.push_back(request.header("Authorization").value_or(""));
        EXPECT_EQ(ended, std::vector<std::string>{"Bearer session-T2"});
    }
    HostStart back(home, Desktop::keyring, home / "endpoints.json");
    // Notch was removed while the copy holding T1 sat aside. Bringing the keyring back must not
    // revive Notch from that copy.
    EXPECT_EQ(usernames(back.ipc("get_profiles", Json::object())), Names{"Steve"});
    // The copy that held T1 is gone, and no record of the removal is left over.
    EXPECT_TRUE(kept_copies(data).empty());
    EXPECT_FALSE(fs::exists(data / "profiles.removed.json"));
    EXPECT_FALSE(fs::exists(data / "profiles.key"));
}

// The first start creates the login keyring. Two locked starts then keep the store's key in
// profiles.key. An unlocked start moves the key into the keyring and deletes the file.
TEST(ProfileKeyringTestHost, ALockedKeyringTakesTheFirstProfileAndItsKeyMovesInOnceUnlocked) {
    if (!test::secret_service_rig_installed())
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
    test::TempDir home;
    const auto data = home / "kelo";
    {
        // The login keyring comes into being, holding nothing of the launcher's.
        HostStart start(home, Desktop::keyring);
        EXPECT_EQ(usernames(start.ipc("get_profiles", Json::object())), Names{});
    }
    {
        HostStart start(home, Desktop::locked_keyring);
        EXPECT_EQ(usernames(start.ipc("add_offline_profile", {{"username", "Steve"}})), Names{"Steve"});
        EXPECT_EQ(usernames(start.ipc("get_profiles", Json::object())), Names{"Steve"});
        // A locked keyring sends the key to a file in the data folder.
        EXPECT_TRUE(fs::exists(data / "profiles.key"));
    }
    {
        // The second locked start reads Steve back through that file and adds Alex beside him.
        HostStart start(home, Desktop::locked_keyring);
        EXPECT_EQ(usernames(start.ipc("add_offline_profile", {{"username", "Alex"}})), (Names{"Steve", "Alex"}));
    }
    {
        HostStart start(home, Desktop::keyring);
        EXPECT_EQ(usernames(start.ipc("get_profiles", Json::object())), (Names{"Steve", "Alex"}));
    }
    // After the unlocked start, the key file is gone and nothing was set aside.
    EXPECT_FALSE(fs::exists(data / "profiles.key"));
    EXPECT_TRUE(kept_copies(data).empty());
    HostStart again(home, Desktop::keyring);
    EXPECT_EQ(usernames(again.ipc("get_profiles", Json::object())), (Names{"Steve", "Alex"}));
}

// Counts matches that do not overlap, since each search resumes past the last match: "aaaa" with
// part "aa" gives 2.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

TEST(ProfileKeyringTestHost, TheNoticeOfALockedKeyringIsGivenOncePerStartInSpanish) {
    if (!test::secret_service_rig_installed())
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed";
    test::TempDir home;
    {
        HostStart start(home, Desktop::keyring);
        EXPECT_EQ(usernames(start.ipc("add_offline_profile", {{"username", "Steve"}})), Names{"Steve"});
    }
    // Each locked start lists three times, and each start must send the notice once, not once per
    // list.
    for (int run = 0; run < 2; ++run) {
        HostStart start(home, Desktop::locked_keyring);
        const std::string events = start.events_during([&] {
            for (int list = 0; list < 3; ++list)
                EXPECT_EQ(usernames(start.ipc("get_profiles", Json::object())), Names{});
        });
        // Counting "event: profiles-unreadable\n" counts notices rather than every mention of the
        // name.
        EXPECT_EQ(count_of(events, "event: profiles-unreadable\n"), 1u) << events;
        EXPECT_NE(events.find("data: \"Algunos perfiles no se pueden leer ahora: el llavero del sistema está "
                              "bloqueado. Se conservan y volverán cuando su clave esté disponible.\""),
                  std::string::npos)
            << events;
    }
}

}  // namespace
}  // namespace kelo::app
