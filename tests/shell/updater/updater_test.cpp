// The updater against a fixture update service, with packages signed at test time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>

#include "base/base64.h"
#include "shell/updater/minisign_keys.h"
#include "shell/updater/restart.h"
#include "shell/updater/updater.h"
#include "shell/updater/updater_commands.h"
#include "shell_build_config.h"
#include "support/fixture_server.h"
#include "support/temp_dir.h"

namespace kelo::shell::updater {
namespace {

namespace fs = std::filesystem;
using test::FixtureServer;
using test::Reply;

const std::string old_build = "#!/bin/sh\necho old build\n";
// 25 bytes of script plus 200,000 filler bytes, large enough that the download arrives in several
// progress chunks and exceeds the 64 KiB limit used later.
const std::string new_build = std::string("#!/bin/sh\necho new build\n") + std::string(200'000, 'x');

// Splits on newlines, replaces one line and rebuilds with a newline after each line, so the result
// always ends in a newline; lines.at throws if the index is past the last line.
std::string replace_line(const std::string& text, std::size_t index, const std::string& line) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // When the text ends in a newline, the last find moves start to text.size() and the loop stops
    // without adding an empty line; with no trailing newline, npos - start takes the rest of the
    // text.
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    lines.at(index) = line;
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// Members are built in declaration order, so dir exists before app, exe and signed_copy are
// derived from it.
struct UpdateWorld {
    FixtureServer server;
    test::TempDir dir;
    MinisignKeys keys;
    fs::path app = dir / "app";
    fs::path exe = app / "kelo-launcher";
    fs::path signed_copy = dir / "signed-package";

    UpdateWorld() {
        test::write_file(exe, old_build);
        fs::permissions(exe, fs::perms(0755));
        // signed_copy holds exactly the bytes that get signed; the package the server sends is
        // chosen separately, so the two can be made to differ.
        test::write_file(signed_copy, new_build);
    }

    UpdaterSettings settings() const {
        UpdaterSettings s;
        s.endpoints = {server.url("/launcher/update")};
        s.pubkey = keys.pubkey_setting();
        // 1.15.46 is below the 1.16.0 that offer() announces, so check() reports an update.
        s.current = *parse_semantic_version("1.15.46");
        s.arch = "x86_64";
        s.executable = exe;
        s.user_agent = "KeloLauncher/1.15.46";
        s.connect_timeout = std::chrono::seconds(10);
        s.low_speed.duration = std::chrono::seconds(1);  // the product's rate over a shorter window
        return s;
    }

    Updater updater() const {
        auto made = Updater::create(settings());
        EXPECT_TRUE(made) << (made ? "" : made.error());
        return std::move(*made);
    }

    // The endpoint offers 1.16.0 with this signature text (a .minisig) and package answer.
    void offer(const std::string& minisig, Reply package) {
        // The signature field carries the whole .minisig text base64-encoded once more, so check()
        // decodes the outer layer and the minisign lines are read afterwards.
        server.route("/launcher/update", Reply::json(Json{{"version", "1.16.0"},
                                                          {"url", server.url("/pkg/kelo-launcher")},
                                                          {"signature", base64_encode(minisig)}}
                                                         .dump()));
        server.route("/pkg/kelo-launcher", std::move(package));
    }

    // Any name other than the executable is a partial or temporary file the updater left behind;
    // the tests expect none, whether the install succeeded or failed.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(app))
            if (entry.path() != exe) names.push_back(entry.path().filename().string());
        return names;
    }
};

struct Recorded {
    std::vector<DownloadEvent> events;
    // The sink captures this, so a Recorded must outlive every download that uses its sink.
    DownloadEvents sink() {
        return [this](const DownloadEvent& e) { events.push_back(e); };
    }
};

TEST(Updater, InstallsOnlyAPackageWhoseSignatureChecksOutWithTheBuildsKey) {
    struct Case {
        const char* name;
        bool legacy;          // "Ed" over the file instead of "ED" over its BLAKE2b-512
        bool flip_byte;       // the served package differs from the signed one in one byte
        bool other_key;       // signed by a key pair that is not the build's
        bool tamper_comment;  // the trusted comment changed after signing
        bool chunked;         // no Content-Length
        const char* error;    // nullptr: installed
    };
    // In the failing cases the package still downloads in full, which is why the event checks
    // below apply to every case.
    const Case cases[] = {
        {"prehashed signature", false, false, false, false, false, nullptr},
        {"legacy signature", true, false, false, false, false, nullptr},
        {"no Content-Length", false, false, false, false, true, nullptr},
        {"one flipped byte, prehashed", false, true, false, false, false, "does not match the file"},
        {"one flipped byte, legacy", true, true, false, false, false, "does not match the file"},
        {"another key", false, false, true, false, false, "is signed with key"},
        {"tampered trusted comment", false, false, false, true, false, "trusted comment is not signed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateWorld world;
        std::optional<MinisignKeys> stranger;
        if (c.other_key) stranger.emplace();
        std::string minisig =
            (stranger ? *stranger : world.keys).sign(world.signed_copy, "timestamp:1 file:kelo-launcher", c.legacy);
        if (c.tamper_comment) minisig = replace_line(minisig, 2, "trusted comment: timestamp:2 file:kelo-launcher");
        std::string served = new_build;
        // The middle byte is at 200025 / 2 = 100012, inside the filler, so an 'x' becomes a 'y'
        // and the length stays the same.
        if (c.flip_byte) served[served.size() / 2] ^= 0x01;
        Reply package = Reply::text(served);
        package.chunked = c.chunked;
        world.offer(minisig, package);

        const auto updater = world.updater();
        auto offer = updater.check();
        ASSERT_TRUE(offer) << offer.error();
        ASSERT_TRUE(offer->has_value());
        EXPECT_EQ((*offer)->version.text(), "1.16.0");

        Recorded recorded;
        std::atomic<bool> cancel{false};
        auto installed = updater.download_and_install(**offer, recorded.sink(), cancel);
        if (c.error) {
            ASSERT_FALSE(installed);
            EXPECT_NE(installed.error().find(c.error), std::string::npos) << installed.error();
            // A refused package must leave the old program byte for byte.
            EXPECT_EQ(test::read_file(world.exe), old_build);
        } else {
            ASSERT_TRUE(installed) << installed.error();
            EXPECT_EQ(test::read_file(world.exe), new_build);
            // The installed file must keep the 0755 mode, so the replacement still runs.
            EXPECT_EQ(fs::status(world.exe).permissions(), fs::perms(0755));
        }
        EXPECT_TRUE(world.leftovers().empty());

        // Three is the least a download can report: Started, at least one Progress and Finished.
        ASSERT_GE(recorded.events.size(), 3u);
        EXPECT_EQ(recorded.events.front().kind, DownloadEvent::Kind::started);
        // A chunked reply announces no length, so Started must carry nullopt rather than a guess.
        EXPECT_EQ(recorded.events.front().content_length,
                  c.chunked ? std::nullopt : std::optional<std::uint64_t>(served.size()));
        EXPECT_EQ(recorded.events.back().kind, DownloadEvent::Kind::finished);
        std::uint64_t received = 0;
        // Every event between the first and the last must be a Progress event, and their chunk
        // lengths must add up to exactly the bytes served.
        for (std::size_t i = 1; i + 1 < recorded.events.size(); ++i) {
            EXPECT_EQ(recorded.events[i].kind, DownloadEvent::Kind::progress);
            received += recorded.events[i].chunk_length;
        }
        EXPECT_EQ(received, served.size());
    }
}

TEST(Updater, RefusesMalformedSignaturesBeforeDownloading) {
    UpdateWorld world;
    const std::string good = world.keys.sign(world.signed_copy, "c");
    const std::string broken_line = replace_line(good, 1, "RW*not-base64*");
    world.offer(broken_line, Reply::text(new_build));
    const auto updater = world.updater();
    auto offer = updater.check();
    ASSERT_TRUE(offer && offer->has_value());
    std::atomic<bool> cancel{false};
    auto installed = updater.download_and_install(
        **offer, [](const DownloadEvent&) {}, cancel);
    ASSERT_FALSE(installed);
    EXPECT_NE(installed.error().find("not valid base64"), std::string::npos) << installed.error();
    // No request for the package proves the signature text is parsed before any download starts.
    EXPECT_EQ(world.server.request_count("/pkg/kelo-launcher"), 0u);

    // The endpoint's own field not being base64 fails the check.
    world.server.route("/launcher/update",
                       Reply::json(R"({"version":"1.16.0","url":"http://127.0.0.1:1/p","signature":"%%%"})"));
    auto refused = updater.check();
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("not valid base64"), std::string::npos) << refused.error();
}

TEST(Updater, AsksTheEndpointWithItsVersionOsAndArchitectureAndTakesOnlyNewerVersions) {
    struct Case {
        const char* name;
        Reply answer;
        bool offered;
        const char* error;
    };
    // Each generated answer points at an address that is never fetched and carries a placeholder
    // signature, because check() only reads the offer and does not verify it.
    const auto version = [](const char* v) {
        return Reply::json(Json{{"version", v}, {"url", "https://example.invalid/p"}, {"signature", "eA=="}}.dump());
    };
    const Case cases[] = {
        {"no content", Reply::text("", 204), false, nullptr},
        {"the same version", version("1.15.46"), false, nullptr},
        {"an older version", version("1.15.45"), false, nullptr},
        {"a newer version", version("1.16.0"), true, nullptr},
        {"a newer pre-release", version("1.15.47-beta.1"), true, nullptr},
        {"a server error", Reply::text("down", 500), false, "answered 500 Internal Server Error"},
        {"not JSON", Reply::json("{"), false, "not JSON"},
        {"no url", Reply::json(R"({"version":"1.16.0","signature":"eA=="})"), false, "lacks"},
        {"a file address", Reply::json(R"({"version":"1.16.0","url":"file:///bin/sh","signature":"eA=="})"), false,
         "not an http or https address"},
        {"a bad version", version("latest"), false, "Invalid version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateWorld world;
        world.server.route("/launcher/update", c.answer);
        auto offer = world.updater().check();
        if (c.error) {
            ASSERT_FALSE(offer);
            EXPECT_NE(offer.error().find(c.error), std::string::npos) << offer.error();
        } else {
            ASSERT_TRUE(offer) << offer.error();
            EXPECT_EQ(offer->has_value(), c.offered);
        }
        const auto requests = world.server.requests();
        ASSERT_EQ(requests.size(), 1u);
        // In every case, including the failing ones, exactly one request is made, carrying the
        // current version, the OS and the architecture in the query and the settings' User-Agent.
        EXPECT_EQ(requests[0].target, "/launcher/update?current_version=1.15.46&target=linux&arch=x86_64");
        EXPECT_EQ(requests[0].header("User-Agent"), "KeloLauncher/1.15.46");
    }
}

TEST(Updater, AnUnreachableEndpointIsAFailure) {
    UpdateWorld world;
    auto settings = world.settings();
    // Port 1 on the loopback address is not the fixture server, so the connection fails and
    // check() turns that into an error result.
    settings.endpoints = {"http://127.0.0.1:1/launcher/update"};
    auto updater = Updater::create(settings);
    ASSERT_TRUE(updater);
    auto offer = updater->check();
    ASSERT_FALSE(offer);
    EXPECT_NE(offer.error().find("Could not reach the update endpoint"), std::string::npos) << offer.error();
}

TEST(Updater, AFolderThatCannotBeWrittenFailsBeforeTheDownload) {
    UpdateWorld world;
    world.offer(world.keys.sign(world.signed_copy, "c"), Reply::text(new_build));
    auto settings = world.settings();
    settings.executable = "/proc/self/kelo-launcher";  // not writable, whoever runs the test
    auto updater = Updater::create(settings);
    ASSERT_TRUE(updater);
    auto offer = updater->check();
    ASSERT_TRUE(offer && offer->has_value());
    std::atomic<bool> cancel{false};
    auto installed = updater->download_and_install(
        **offer, [](const DownloadEvent&) {}, cancel);
    ASSERT_FALSE(installed);
    // The folder's writability is tested before the download, and no package request is made.
    EXPECT_NE(installed.error().find("its folder /proc/self cannot be written"), std::string::npos)
        << installed.error();
    EXPECT_EQ(world.server.request_count("/pkg/kelo-launcher"), 0u);
}

TEST(Updater, AStalledDownloadEndsInAnErrorAndLeavesTheProgram) {
    UpdateWorld world;
    Reply package = Reply::text(new_build);
    package.stall_after_bytes = 1000;
    package.stall_in_body = test::stall_until_released();
    world.offer(world.keys.sign(world.signed_copy, "c"), package);
    const auto updater = world.updater();
    auto offer = updater.check();
    ASSERT_TRUE(offer && offer->has_value());
    std::atomic<bool> cancel{false};
    auto installed = updater.download_and_install(
        **offer, [](const DownloadEvent&) {}, cancel);
    // Stalls are released only after download_and_install has returned, so the server's handler
    // can finish before the world is torn down.
    world.server.release_stalls();
    ASSERT_FALSE(installed);
    EXPECT_NE(installed.error().find("Downloading the update failed"), std::string::npos) << installed.error();
    EXPECT_EQ(test::read_file(world.exe), old_build);
    EXPECT_TRUE(world.leftovers().empty());
}

TEST(Updater, AFailedDownloadStatusIsAFailure) {
    UpdateWorld world;
    world.offer(world.keys.sign(world.signed_copy, "c"), Reply::text("gone", 404));
    const auto updater = world.updater();
    auto offer = updater.check();
    ASSERT_TRUE(offer && offer->has_value());
    std::atomic<bool> cancel{false};
    Recorded recorded;
    auto installed = updater.download_and_install(**offer, recorded.sink(), cancel);
    ASSERT_FALSE(installed);
    EXPECT_NE(installed.error().find("404 Not Found"), std::string::npos) << installed.error();
    // A 404 ends the download before Started, so the sink hears nothing.
    EXPECT_TRUE(recorded.events.empty());
    EXPECT_EQ(test::read_file(world.exe), old_build);
}

TEST(Updater, RefusesAnEndpointAnswerAbove1MiBWithItsText) {
    const std::string padded = Json{{"version", "1.16.0"},
                                    {"url", "http://127.0.0.1:1/p"},
                                    {"signature", "eA=="},
                                    {"notes", std::string(std::size_t{2} << 20, 'n')}}
                                   .dump();
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "no Content-Length" : "announced length");
        UpdateWorld world;
        Reply answer = Reply::json(padded);
        answer.chunked = chunked;
        world.server.route("/launcher/update", answer);
        auto offer = world.updater().check();
        ASSERT_FALSE(offer);
        EXPECT_EQ(offer.error(), "The update endpoint's answer is larger than 1 MiB");
    }
}

TEST(Updater, RefusesAPackageTooLargeOrTooSlowWithItsTextAndRemovesThePartialFile) {
    struct Case {
        const char* name;
        Reply package;
        std::uint64_t limit;
        const char* error;
        bool started;  // the page heard Started: the body was begun
    };
    Reply announced = Reply::text(new_build);
    Reply unannounced = Reply::text(new_build);
    unannounced.chunked = true;
    Reply trickling = Reply::text(new_build.substr(0, 4000));
    // At 100 bytes every 200 ms, the 4000 bytes would take 8 s, so the low-speed abort comes long
    // before the body ends.
    trickling.trickle_bytes = 100;  // 500 bytes a second: above 1 byte, below 1 KiB
    trickling.trickle_pause = std::chrono::milliseconds(200);
    const Case cases[] = {
        {"a Content-Length above the limit", announced, 64 << 10, "The update package is larger than 64 KiB", false},
        {"a body above the limit, no length", unannounced, 64 << 10, "The update package is larger than 64 KiB",
         true},
        {"a trickling server", trickling, std::uint64_t{1} << 30,
         "Downloading the update failed: the server sent less than 1 KiB/s for 1 s", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateWorld world;
        world.offer(world.keys.sign(world.signed_copy, "c"), c.package);
        auto settings = world.settings();
        settings.max_package_bytes = c.limit;
        auto updater = Updater::create(settings);
        ASSERT_TRUE(updater);
        auto offer = updater->check();
        ASSERT_TRUE(offer && offer->has_value());
        Recorded recorded;
        std::atomic<bool> cancel{false};
        auto installed = updater->download_and_install(**offer, recorded.sink(), cancel);
        world.server.release_stalls();
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error(), c.error);
        EXPECT_EQ(!recorded.events.empty(), c.started);
        EXPECT_EQ(test::read_file(world.exe), old_build);
        EXPECT_TRUE(world.leftovers().empty());
    }
}

TEST(UpdaterCommands, CheckGivesAHandleWhoseDownloadReportsOverItsChannel) {
    UpdateWorld world;
    world.offer(world.keys.sign(world.signed_copy, "c"), Reply::text(new_build));
    std::mutex mutex;
    std::vector<std::pair<long, Json>> messages;
    // Events may arrive from another thread, so the channel callback appends under the mutex and
    // the final checks read under the same lock.
    UpdaterCommands commands(Updater::create(world.settings()), [&](long channel, const Json& message) {
        std::lock_guard lock(mutex);
        messages.emplace_back(channel, message);
    });
    // run() answers through a completion callback; the promise turns that into a blocking call, so
    // each command finishes before the next one starts.
    const auto call = [&](const std::string& name, const Json& args) {
        std::promise<Result<Json>> answer;
        commands.run(name, args, [&](Result<Json> r) { answer.set_value(std::move(r)); });
        return answer.get_future().get();
    };

    auto handle = call("plugin:updater|check", Json::object());
    ASSERT_TRUE(handle) << handle.error();
    EXPECT_EQ((*handle)["version"], "1.16.0");
    EXPECT_EQ((*handle)["currentVersion"], "1.15.46");

    // A rid the check never handed out is refused by name, and a request without onEvent also
    // fails.
    auto unknown = call("plugin:updater|download_and_install", Json{{"rid", 999}, {"onEvent", 7}});
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "Unknown update handle");
    auto bad_args = call("plugin:updater|download_and_install", Json{{"rid", (*handle)["rid"]}});
    EXPECT_FALSE(bad_args);

    auto installed = call("plugin:updater|download_and_install", Json{{"rid", (*handle)["rid"]}, {"onEvent", 7}});
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(test::read_file(world.exe), new_build);

    std::lock_guard lock(mutex);
    ASSERT_GE(messages.size(), 3u);
    // Every event is sent to the onEvent channel 7 given in the arguments.
    for (const auto& [channel, message] : messages) EXPECT_EQ(channel, 7);
    // Started carries the announced length as contentLength; events are named Started, Progress
    // and Finished.
    EXPECT_EQ(messages.front().second, (Json{{"event", "Started"}, {"data", {{"contentLength", new_build.size()}}}}));
    EXPECT_EQ(messages.back().second, (Json{{"event", "Finished"}}));
    EXPECT_EQ(messages[1].second["event"], "Progress");
}

TEST(MinisignPublicKey, TheBuildsKeyIsAMinisignPublicKeyAndOthersAreRefused) {
    EXPECT_TRUE(decode_minisign_public_key(KELO_UPDATER_PUBKEY));
    MinisignKeys keys;
    EXPECT_TRUE(decode_minisign_public_key(keys.pubkey_setting()));
    EXPECT_TRUE(parse_minisign_public_key(keys.public_key_file()));
    // The rejects are text that is not base64, a key line too short to decode, and a 42-byte key
    // line (the size of a minisign key) whose first two bytes are not the Ed algorithm tag.
    for (const std::string& bad :
         {std::string("not base64!"), base64_encode("untrusted comment: x\nAAAA\n"),
          base64_encode("untrusted comment: x\n" + base64_encode(std::string(42, 'A')) + "\n")})
        EXPECT_FALSE(decode_minisign_public_key(bad)) << bad;
}

TEST(Restart, MarksEveryDescriptorAboveStandardErrorCloseOnExec) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // A fresh pipe starts without FD_CLOEXEC, so the change seen afterwards comes from
    // close_descriptors_on_exec.
    EXPECT_EQ(::fcntl(ends[0], F_GETFD) & FD_CLOEXEC, 0);
    close_descriptors_on_exec();
    EXPECT_NE(::fcntl(ends[0], F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(::fcntl(ends[1], F_GETFD) & FD_CLOEXEC, 0);
    // Descriptors 0 to 2 are left alone, so the restarted program still gets the standard streams.
    EXPECT_EQ(::fcntl(2, F_GETFD) & FD_CLOEXEC, 0);
    ::close(ends[0]);
    ::close(ends[1]);
}

}  // namespace
}  // namespace kelo::shell::updater
