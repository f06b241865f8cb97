// The test host program over a data folder whose store lock another process keeps while it
// is stopped (as a launcher stopped in a debugger, or waiting on something of its own): every
// command on that store answers within the lock's bound that another launcher has it, and
// works again once that process goes. And two starts over one folder adding skins to the
// wardrobe at the same moment, round after round: no acknowledged skin is lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "accounts/profiles/profile_store.h"
#include "accounts/wardrobe/wardrobe.h"
#include "base/json.h"
#include "support/fixture_server.h"
#include "support/png_builder.h"
#include "support/temp_dir.h"
#include "test_host_process.h"

namespace kelo::app {
namespace {

namespace fs = std::filesystem;

// A process of its own that holds the lock file, then stops; killed when this goes.
class StoppedHolder {
public:
    explicit StoppedHolder(const fs::path& lock) {
        const std::string path = lock.string();  // nothing but system calls after the fork
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            const char held = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &held, 1);
            ::raise(SIGSTOP);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char held = 'n';
        const bool told = ::read(ready[0], &held, 1) == 1;
        ::close(ready[0]);
        if (!told || held != 'y') throw std::runtime_error("the holder took no lock");
    }
    ~StoppedHolder() { end(); }

    void end() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

std::vector<std::pair<std::string, std::string>> without_a_bus(const test::TempDir& dir) {
    return {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string()}};
}

Json skin_arguments(const std::string& name) {
    const std::string png = test::png_image({.height = 32});
    Json file_bytes = Json::array();
    for (char c : png) file_bytes.push_back(static_cast<unsigned char>(c));
    return Json{{"fileBytes", file_bytes}, {"name", name}, {"slim", false}, {"profileId", "p"}};
}

struct HeldCase {
    const char* lock;
    const char* command;
    Json args;
    std::string_view busy;
};

TEST(HeldStoreLock, ACommandAnswersThatAnotherLauncherHasTheStoreAndWorksOnceItGoes) {
    const HeldCase cases[] = {
        {"profiles.lock", "get_profiles", Json::object(), accounts::kProfilesBusy},
        {"profiles.lock", "add_offline_profile", {{"username", "Steve"}}, accounts::kProfilesBusy},
        {"profiles.lock", "remove_profile", {{"id", "nobody"}}, accounts::kProfilesBusy},
        {"profiles.lock", "discard_unreadable_profiles", Json::object(), accounts::kProfilesBusy},
        {"wardrobe.lock", "get_wardrobe", Json::object(), accounts::kWardrobeBusy},
        {"wardrobe.lock", "add_skin_to_wardrobe", skin_arguments("held"), accounts::kWardrobeBusy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " with " + c.lock + " held");
        test::TempDir dir;
        test::FixtureServer services;
        test::write_file(dir / "endpoints.json", every_endpoint_at(services.base_url()));
        TestHostProcess host(dir / "data", dir / "endpoints.json", dir.path(), without_a_bus(dir));
        std::optional<StoppedHolder> holder(std::in_place, dir / "data" / c.lock);
        // answer_at waits a minute, far past the lock's bound: an answer at all is the point.
        EXPECT_EQ(answer_at(host.port, c.command, c.args), (Json{{"ok", false}, {"error", std::string(c.busy)}}));
        holder.reset();
        const Json after = answer_at(host.port, c.command, c.args);
        EXPECT_EQ(after["ok"], true) << after.dump();
    }
}

std::vector<std::string> skin_ids_in(const Json& answer) {
    std::vector<std::string> ids;
    for (const auto& skin : answer.value("value", Json::array())) ids.push_back(skin["id"]);
    return ids;
}

TEST(TwoStartsOnOneFolder, NoSkinAddedToTheWardrobeAtTheSameMomentIsLost) {
    for (const LockStandin& standin : {kLocalLocks, kNfsLocks}) {
        SCOPED_TRACE(standin.name);
        test::TempDir dir;
        test::FixtureServer services;
        test::write_file(dir / "endpoints.json", every_endpoint_at(services.base_url()));
        auto env = standin.env();
        for (auto& pair : without_a_bus(dir)) env.push_back(pair);
        std::optional<TestHostProcess> starts[2];
        for (auto& start : starts) start.emplace(dir / "data", dir / "endpoints.json", dir.path(), env);
        constexpr int kRounds = 20;
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            Json added[2];
            {
                std::latch together(2);
                std::vector<std::jthread> adding;
                for (int i = 0; i < 2; ++i)
                    adding.emplace_back([&, i] {
                        together.arrive_and_wait();
                        added[i] = answer_at(starts[i]->port, "add_skin_to_wardrobe",
                                             skin_arguments("r" + std::to_string(round) + "-" + std::to_string(i)));
                    });
            }
            for (const auto& answer : added) ASSERT_EQ(answer["ok"], true) << answer.dump();
            for (const auto& start : starts) {
                const auto ids = skin_ids_in(answer_at(start->port, "get_wardrobe", Json::object()));
                for (const auto& answer : added)
                    EXPECT_NE(std::find(ids.begin(), ids.end(), answer["value"]["id"]), ids.end())
                        << answer["value"]["name"] << " was lost";
            }
        }
    }
}

}  // namespace
}  // namespace kelo::app
