/*
 * Tests DownloadEngine against a local FixtureServer. start turns a list of DownloadJob entries
 * into a DownloadPhase: wait returns the first failure in job order among the jobs already ended,
 * and wait_all returns one result per job, in job order, once all have ended. The tests cover the
 * cap of fifty transfers at once and a per-file callback whose failure becomes the job's result.
 * They also show that cancel or destroying the engine ends open jobs without leaving .part files,
 * and they cover SHA-1 checks with retries, connection reuse and certificate trust.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>

#include "base/digest.h"
#include "net/download_engine.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

namespace kelo::net {
namespace {

using test::FixtureServer;
using test::Reply;
using test::TempDir;

// Names are sorted so comparisons do not depend on directory order; dot files are included.
std::vector<std::string> files_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string body_of(std::size_t index) { return "file " + std::to_string(index) + " body"; }

// Counts requests being answered at once; each answer waits until `gate` are in together
// (or everything has been let through), so a phase that keeps its slots full reaches it.
class ConcurrencyProbe {
public:
    explicit ConcurrencyProbe(std::size_t gate) : gate_(gate) {}

    // Every request raises the count and waits until the count has once reached the gate. The
    // 20-second bound keeps a run that never reaches the gate from hanging the test.
    Reply answer(const test::RecordedRequest& request) {
        std::unique_lock lock(mutex_);
        ++current_;
        highest_ = std::max(highest_, current_);
        // open_ is never cleared, so once the gate is reached all later requests pass without
        // waiting.
        if (current_ >= gate_) open_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return open_; });
        --current_;
        return Reply::text("body of " + request.path);
    }

    std::size_t highest() const {
        std::lock_guard lock(mutex_);
        return highest_;
    }

private:
    const std::size_t gate_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t current_ = 0;
    std::size_t highest_ = 0;
    bool open_ = false;
};

// With a gate of 50 the first 50 requests block until the 50th arrives, so highest equals the
// engine's real cap: reaching 51 would show a larger one, and staying under 50 would stall each
// request the full 20 seconds.
TEST(DownloadEngine, RunsAtMostFiftyTransfersOfAPhaseAtOnce) {
    FixtureServer server;
    ConcurrencyProbe probe(50);
    server.route_prefix("/f/", [&](const auto& request) { return probe.answer(request); });
    TempDir dir;
    std::vector<DownloadJob> jobs;
    for (int i = 0; i < 200; ++i)
        jobs.push_back({server.url("/f/" + std::to_string(i)), dir / std::to_string(i), "", 0});

    DownloadEngine engine;
    auto results = engine.start(jobs).wait_all();

    ASSERT_EQ(results.size(), 200u);
    for (const auto& result : results) EXPECT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(probe.highest(), 50u);
    EXPECT_EQ(server.request_count(), 200u);
    EXPECT_EQ(test::read_file(dir / "199"), "body of /f/199");
}

TEST(DownloadEngine, ReportsEveryJobInJobOrder) {
    FixtureServer server;
    TempDir dir;
    std::vector<DownloadJob> jobs;
    std::vector<bool> good;
    for (std::size_t i = 0; i < 30; ++i) {
        // Jobs 1, 5, 9 and so on get status 500 and the rest 200.
        const bool ok = i % 4 != 1;
        good.push_back(ok);
        server.route("/o/" + std::to_string(i), Reply::text(body_of(i), ok ? 200 : 500));
        jobs.push_back({server.url("/o/" + std::to_string(i)), dir / std::to_string(i), "", 0});
    }

    DownloadEngine engine;
    auto results = engine.start(jobs).wait_all();

    ASSERT_EQ(results.size(), jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        EXPECT_EQ(results[i].ok(), good[i]) << i;
        if (good[i]) EXPECT_EQ(test::read_file(jobs[i].path), body_of(i));
        else EXPECT_EQ(results[i].error(), "HTTP status 500 for " + jobs[i].url);
    }
}

TEST(DownloadEngine, WaitAnswersAFailureWithoutWaitingForTheJobsStillRunning) {
    FixtureServer server;
    TempDir dir;
    Reply stalled = Reply::text("slow body");
    // The first job's headers are held back for 8 seconds, far longer than the other two take.
    stalled.stall_before_headers = test::stall_for(std::chrono::seconds(8));
    server.route("/stalled", stalled);
    server.route("/ok", Reply::text("fine"));
    server.route("/missing", Reply::text("no", 404));
    std::vector<DownloadJob> jobs = {
        {server.url("/stalled"), dir / "stalled", "", 0},
        {server.url("/ok"), dir / "ok", "", 0},
        {server.url("/missing"), dir / "missing", "", 0},
    };

    DownloadEngine engine;
    auto result = engine.start(jobs).wait();

    ASSERT_FALSE(result.ok());
    // wait answered with the 404 while the first job was still unanswered.
    EXPECT_EQ(result.error(), "HTTP status 404 for " + server.url("/missing"));
    // Answered while the first job was still held by the server.
    EXPECT_FALSE(std::filesystem::exists(dir / "stalled"));
    // Releasing the stall lets the server finish without waiting out the 8 seconds.
    server.release_stalls();
}

TEST(DownloadEngine, WaitAnswersTheFirstInJobOrderOfTheFailuresIn) {
    FixtureServer server;
    TempDir dir;
    Reply stalled = Reply::text("gone", 404);
    stalled.stall_before_headers = test::stall_for(std::chrono::seconds(8));
    server.route("/stalled-missing", stalled);
    server.route("/ok", Reply::text("fine"));
    server.route("/missing-a", Reply::text("no", 404));
    server.route("/missing-b", Reply::text("no", 404));
    std::vector<DownloadJob> jobs = {
        {server.url("/stalled-missing"), dir / "0", "", 0},
        {server.url("/ok"), dir / "1", "", 0},
        {server.url("/missing-a"), dir / "2", "", 0},
        {server.url("/missing-b"), dir / "3", "", 0},
    };

    DownloadEngine engine;
    const DownloadPhase phase = engine.start(jobs);
    // The first job is still held: the failures in are the later ones; once it has failed too,
    // it comes first.
    auto early = phase.wait();
    ASSERT_FALSE(early.ok());
    // Either later failure may be in first, so both messages are accepted.
    EXPECT_THAT(early.error(), testing::AnyOf("HTTP status 404 for " + server.url("/missing-a"),
                                              "HTTP status 404 for " + server.url("/missing-b")));
    server.release_stalls();
    const auto all = phase.wait_all();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_FALSE(all[0].ok());
    // Once every job has ended, wait reports job 0's failure because it comes first in job order.
    EXPECT_EQ(phase.wait().error(), "HTTP status 404 for " + server.url("/stalled-missing"));
}

TEST(DownloadEngine, CallsBackOncePerStoredFileAndTakesItsFailure) {
    FixtureServer server;
    TempDir dir;
    std::vector<DownloadJob> jobs;
    for (std::size_t i = 0; i < 10; ++i) {
        server.route("/c/" + std::to_string(i), Reply::text(body_of(i)));
        jobs.push_back({server.url("/c/" + std::to_string(i)), dir / std::to_string(i), "", 0});
    }
    std::mutex mutex;
    std::multiset<std::size_t> seen;

    DownloadEngine engine;
    auto results = engine
                       .start(jobs,
                              [&](std::size_t index) -> Result<void> {
                                  std::lock_guard lock(mutex);
                                  seen.insert(index);
                                  // Job 7's callback failure replaces its download success in the
                                  // results.
                                  if (index == 7) return fail("copy failed");
                                  return success();
                              })
                       .wait_all();

    EXPECT_EQ(seen, (std::multiset<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i].ok(), i != 7) << i;
    EXPECT_EQ(results[7].error(), "copy failed");
}

TEST(DownloadEngine, ReusesConnectionsAcrossTheJobsOfAPhase) {
    FixtureServer server;
    TempDir dir;
    server.route_prefix("/r/", [](const auto& request) { return Reply::text(request.path); });
    std::vector<DownloadJob> jobs;
    for (int i = 0; i < 40; ++i)
        jobs.push_back({server.url("/r/" + std::to_string(i)), dir / std::to_string(i), "", 0});

    // The engine is built with 2 as its second argument; 40 requests from at most two client ports
    // show connections being reused.
    DownloadEngine engine({}, 2);
    ASSERT_TRUE(engine.start(jobs).wait().ok());

    std::set<int> connections;
    for (const auto& request : server.requests()) connections.insert(request.client_port);
    EXPECT_LE(connections.size(), 2u);
}

TEST(DownloadEngine, CancelEndsEveryOpenJobAndLeavesNoTemporaryFile) {
    FixtureServer server;
    TempDir dir;
    Reply slow = Reply::text(std::string(64 * 1024, 'x'));
    // Each body stops after 1000 bytes until the test releases it, so no job can finish by itself.
    slow.stall_after_bytes = 1000;
    slow.stall_in_body = test::stall_until_released();
    server.route_prefix("/s/", [slow](const auto&) { return slow; });
    std::vector<DownloadJob> jobs;
    for (int i = 0; i < 60; ++i)
        jobs.push_back({server.url("/s/" + std::to_string(i)), dir / std::to_string(i), "", 0});

    DownloadEngine engine;
    auto phase = engine.start(jobs);
    // 50 requests in means the cap is full and the other 10 jobs have not started.
    ASSERT_TRUE(server.wait_for_requests(50));
    phase.cancel();
    auto results = phase.wait_all();
    server.release_stalls();

    for (std::size_t i = 0; i < results.size(); ++i) {
        ASSERT_FALSE(results[i].ok()) << i;
        // Started and unstarted jobs alike report a cancellation with their URL.
        EXPECT_EQ(results[i].error(), "Download cancelled: " + jobs[i].url);
    }
    // The 10 queued jobs never sent a request.
    EXPECT_EQ(server.request_count(), 50u);
    // No partial or temporary file is left in the folder.
    EXPECT_TRUE(files_in(dir.path()).empty());
}

// Cancelled or ended while finished bodies wait to be stored: whenever the phase's results are
// in, no temporary file is left, every job either stored its whole file or was cancelled, and
// nothing cancelled was stored afterwards.
TEST(DownloadEngine, EndsAPhaseWhoseBodiesAreBeingStoredWithoutTemporaryFiles) {
    for (const bool end_engine : {false, true}) {
        SCOPED_TRACE(end_engine ? "engine ended" : "phase cancelled");
        FixtureServer server;
        TempDir dir;
        std::vector<std::string> bodies;
        std::vector<DownloadJob> jobs;
        for (int i = 0; i < 200; ++i) {
            // Each 256 KiB body is unique through its letter and trailing index.
            bodies.push_back(std::string(256 * 1024, static_cast<char>('a' + i % 26)) + std::to_string(i));
            Reply reply = Reply::text(bodies.back());
            if (i >= 100) {  // the later half never ends before the phase does
                reply.stall_after_bytes = 1000;
                reply.stall_in_body = test::stall_until_released();
            }
            server.route("/f/" + std::to_string(i), reply);
            jobs.push_back(
                {server.url("/f/" + std::to_string(i)), dir / std::to_string(i), sha1_hex(bodies.back()), 3});
        }

        std::optional<DownloadPhase> phase;
        {
            DownloadEngine engine;
            phase = engine.start(jobs);
            // 120 requests in means the 100 fast jobs are started and some stalled ones are in
            // flight.
            ASSERT_TRUE(server.wait_for_requests(120));
            if (!end_engine) {
                phase->cancel();
                (void)phase->wait_all();
            }
        }
        // The phase outlives its engine and can still be waited on.
        const auto results = phase->wait_all();
        // The folder is listed before the stalls are released, so nothing written afterwards hides
        // a leftover.
        const auto names = files_in(dir.path());
        server.release_stalls();

        std::size_t cancelled = 0;
        for (std::size_t i = 0; i < results.size(); ++i) {
            const bool present = std::find(names.begin(), names.end(), std::to_string(i)) != names.end();
            if (results[i].ok()) {
                ASSERT_TRUE(present) << i;
                EXPECT_EQ(test::read_file(jobs[i].path), bodies[i]) << i;
            } else {
                EXPECT_EQ(results[i].error(), "Download cancelled: " + jobs[i].url) << i;
                EXPECT_FALSE(present) << i;
                ++cancelled;
            }
        }
        EXPECT_GE(cancelled, 80u);
        // No .part file is left in either case.
        for (const auto& name : names) EXPECT_FALSE(name.ends_with(".part")) << name;
    }
}

TEST(DownloadEngine, AStoredFileTakesTheTemporaryFilesOfKilledRunsWithIt) {
    FixtureServer server;
    TempDir dir;
    server.route("/x", Reply::text("x body"));
    // Only the files named with a leading dot, x and an eight-hex-digit tag are removed when x is
    // stored; the odd tag, the other name and the name without a leading dot stay.
    for (const char* name :
         {".x.0123abcd.part", ".x.89efcdab.part", ".x.notatag.part", ".y.0123abcd.part", "x.0123abcd.part"})
        test::write_file(dir / name, "left");

    DownloadEngine engine;
    ASSERT_TRUE(engine.download({server.url("/x"), dir / "x", "", 0}).ok());

    EXPECT_EQ(files_in(dir.path()),
              (std::vector<std::string>{".x.notatag.part", ".y.0123abcd.part", "x", "x.0123abcd.part"}));
}

TEST(DownloadEngine, JobsLeftBehindByTheirCallerRunToTheirEnd) {
    FixtureServer server;
    TempDir dir;
    server.route("/first", Reply::text("no", 404));
    server.route("/later", Reply::text("later body"));
    std::atomic<int> done{0};
    std::mutex mutex;
    std::condition_variable changed;

    DownloadEngine engine;
    {
        // The callback owns counter through its own copy, so the job's state can outlive this
        // block.
        auto counter = std::make_shared<std::atomic<int>>(0);
        auto phase =
            engine.start({{server.url("/first"), dir / "first", "", 0}, {server.url("/later"), dir / "later", "", 0}},
                         [counter, &done, &mutex, &changed](std::size_t) -> Result<void> {
                             ++*counter;
                             std::lock_guard lock(mutex);
                             ++done;
                             changed.notify_all();
                             return success();
                         });
        // wait returns the 404 of the first job, possibly before the second one is stored.
        EXPECT_FALSE(phase.wait().ok());
    }  // the caller lets go of the phase; the second job keeps its share of the state
    std::unique_lock lock(mutex);
    // Only the second job calls back, as the first failed; the 20-second bound keeps a lost
    // callback from hanging the test.
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return done.load() == 1; });
    EXPECT_EQ(done.load(), 1);
    EXPECT_EQ(test::read_file(dir / "later"), "later body");
}

TEST(DownloadEngine, EndingTheEngineEndsItsRunningPhases) {
    FixtureServer server;
    TempDir dir;
    Reply slow = Reply::text(std::string(64 * 1024, 'x'));
    slow.stall_after_bytes = 10;
    slow.stall_in_body = test::stall_until_released();
    server.route("/slow", slow);

    std::optional<DownloadPhase> phase;
    {
        DownloadEngine engine;
        // The slow body stops after 10 bytes until released, so the job is still running when the
        // engine goes.
        phase = engine.start({{server.url("/slow"), dir / "slow", "", 0}});
        ASSERT_TRUE(server.wait_for_requests(1));
    }
    auto results = phase->wait_all();
    server.release_stalls();

    // Destroying the engine cancelled the phase's running job and left no file.
    ASSERT_FALSE(results[0].ok());
    EXPECT_EQ(results[0].error(), "Download cancelled: " + server.url("/slow"));
    EXPECT_TRUE(files_in(dir.path()).empty());
}

TEST(DownloadEngine, JobsForTheSamePathNeverMixTheirBodies) {
    FixtureServer server;
    TempDir dir;
    const std::string a(200 * 1024, 'a');
    const std::string b(300 * 1024, 'b');
    server.route("/a", Reply::text(a));
    server.route("/b", Reply::text(b));
    std::vector<DownloadJob> jobs;
    // Ten jobs alternate between the two bodies and all write to the same path.
    for (int i = 0; i < 10; ++i) jobs.push_back({server.url(i % 2 ? "/a" : "/b"), dir / "same", "", 0});

    DownloadEngine engine;
    ASSERT_TRUE(engine.start(jobs).wait().ok());

    const std::string stored = test::read_file(dir / "same");
    // The stored file is one whole body, never a mix, and no temporary file remains.
    EXPECT_TRUE(stored == a || stored == b);
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"same"});
}

// The hash is taken from the stored bytes in blocks of 64 KiB: sizes at and around a block's
// end, the right hash kept, a hash one digit off refused after the retry.
TEST(DownloadEngine, ChecksTheHashOfBodiesAroundTheReadBlocks) {
    FixtureServer server;
    TempDir dir;
    DownloadEngine engine;
    // Sizes at and around the 64 KiB block: 0, 1, 65535, 65536, 65537 and 3 × 65536 + 7 = 196615.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                                   std::size_t{65537}, std::size_t{3 * 65536 + 7}}) {
        std::string body(size, '\0');
        // The bytes vary with position and with the block number, so a misplaced block changes the
        // hash.
        for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>(i * 7 + i / 65536);
        const std::string name = std::to_string(size);
        server.route("/" + name, Reply::text(body));
        const std::string right = sha1_hex(body);
        std::string wrong = right;
        // Flipping the last hex digit gives a hash that cannot match.
        wrong.back() = wrong.back() == '0' ? '1' : '0';

        ASSERT_TRUE(engine.download({server.url("/" + name), dir / name, right, 0}).ok()) << size;
        EXPECT_EQ(test::read_file(dir / name), body) << size;

        const std::size_t before = server.request_count();
        auto refused = engine.download({server.url("/" + name), dir / ("wrong" + name), wrong, 1});
        ASSERT_FALSE(refused.ok()) << size;
        EXPECT_EQ(refused.error(), "Failed to download file (hash mismatch): " + (dir / ("wrong" + name)).string());
        // With 1 in the last field the bad hash costs two requests, the first and one retry.
        EXPECT_EQ(server.request_count() - before, 2u) << size;
    }
    std::vector<std::string> expected;
    // Sorted as text, 196615 comes before 65535; no wrong file is present, so the refused
    // downloads leave nothing behind.
    for (const char* name : {"0", "1", "196615", "65535", "65536", "65537"}) expected.push_back(name);
    EXPECT_EQ(files_in(dir.path()), expected);
}

TEST(DownloadEngine, TrustsOnlyTheClientsCertificates) {
    // The TLS server uses its own certificate authority, given to the first engine through
    // ca_file.
    FixtureServer server(test::FixtureOptions{.tls = true});
    server.route("/secure", Reply::text("secret"));
    TempDir dir;
    ClientSettings trusting;
    trusting.ca_file = server.ca_file();

    DownloadEngine trusted(trusting);
    ASSERT_TRUE(trusted.download({server.url("/secure"), dir / "a", sha1_hex("secret"), 0}).ok());
    EXPECT_EQ(test::read_file(dir / "a"), "secret");

    // The default settings do not accept that authority, so the request fails and no file b is
    // written.
    DownloadEngine system_store;
    auto refused = system_store.download({server.url("/secure"), dir / "b", "", 0});
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().starts_with("Request to " + server.url("/secure") + " failed: ")) << refused.error();
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"a"});
}

TEST(DownloadEngine, AnEmptyPhaseSucceedsAtOnce) {
    DownloadEngine engine;
    auto phase = engine.start({});
    // With no jobs both wait and wait_all return at once: success and an empty list.
    EXPECT_TRUE(phase.wait().ok());
    EXPECT_TRUE(phase.wait_all().empty());
}

}  // namespace
}  // namespace kelo::net
