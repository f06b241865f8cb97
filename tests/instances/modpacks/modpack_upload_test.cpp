#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "base/json.h"
#include "instances/modpacks/modpack_commands.h"
#include "instances/modpacks/modpack_id.h"
#include "support/fake_clock.h"
#include "support/headless_backend.h"
#include "support/modpack_fixtures.h"

namespace kelo::instances::modpacks {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

Json upload_index() { return {{"dependencies", {{"minecraft", "1.20.1"}}}, {"name", "Plain"}}; }

// The uploads' clock, before the back end so that it outlives the watcher.
struct UploadClock {
    kelo::test::FakeClock clock;
};

struct UploadBackend : UploadClock, core::headless::Backend {
    // `check_every`: how often the watcher looks for idle uploads.
    explicit UploadBackend(runtime::Duration check_every = std::chrono::hours(1))
        : uploads(std::make_shared<ModpackUploads>(clock, check_every)) {
        add_modpack_commands(table, uploads);
    }
    std::shared_ptr<ModpackUploads> uploads;

    core::CommandReply start(const std::string& name, std::uint64_t size) {
        return call("start_modpack_upload", Json{{"fileName", name}, {"fileSize", size}}.dump());
    }
    // The page's form: the slice as the call's whole body, the other arguments beside it.
    core::CommandReply append(const std::string& id, std::uint64_t offset, std::string slice) {
        return back_end.call_with_body("append_modpack_upload",
                                       core::CallBody{Json{{"uploadId", id}, {"offset", offset}}.dump(), true,
                                                      core::Bytes(slice.begin(), slice.end())});
    }
    core::CommandReply import(const std::string& id) {
        return call("import_modpack_upload", Json{{"uploadId", id}}.dump());
    }
    core::CommandReply cancel(const std::string& id) {
        return call("cancel_modpack_upload", Json{{"uploadId", id}}.dump());
    }
    // The id of a started upload.
    std::string started(const std::string& name, std::uint64_t size) {
        const auto reply = start(name, size);
        EXPECT_TRUE(reply.ok) << reply.text;
        return reply.ok ? Json::parse(reply.text).get<std::string>() : "";
    }
    std::vector<fs::path> staging_files() const {
        std::vector<fs::path> found;
        std::error_code error;
        for (fs::directory_iterator it(data / "instances", error), end; !error && it != end; it.increment(error))
            if (it->path().filename().string().starts_with(".modpack-upload.")) found.push_back(it->path());
        return found;
    }
    bool selection_saved() const { return fs::exists(data / "launcher_state.json"); }
};

TEST(ModpackUpload, SlicesInOrderAreImportedFromTheStagingFileWhichThenGoes) {
    UploadBackend b;
    const std::string pack = test::mrpack(upload_index(), {{"overrides/config/a.txt", std::string(100000, 'a')}});
    const std::string id = b.started("Plain Pack.mrpack", pack.size());
    ASSERT_THAT(b.staging_files(), SizeIs(1));
    const std::size_t third = pack.size() / 3;
    EXPECT_EQ(b.append(id, 0, pack.substr(0, third)).text, std::to_string(third));
    // A slice as an array of byte values is taken too.
    Json numbers = Json::array();
    for (unsigned char byte : pack.substr(third, third)) numbers.push_back(byte);
    const auto second =
        b.call("append_modpack_upload", Json{{"uploadId", id}, {"offset", third}, {"chunk", numbers}}.dump());
    EXPECT_EQ(second.text, std::to_string(2 * third));
    EXPECT_EQ(b.append(id, 2 * third, pack.substr(2 * third)).text, std::to_string(pack.size()));

    const auto imported = b.import(id);
    ASSERT_TRUE(imported.ok) << imported.text;
    EXPECT_EQ(imported.text, "\"plain-pack\"");
    EXPECT_EQ(test::read_file(b.data / "instances/plain-pack/config/a.txt"), std::string(100000, 'a'));
    EXPECT_EQ(Json::parse(test::read_file(b.data / "launcher_state.json"))["selectedVersionId"], "plain-pack");
    EXPECT_THAT(b.staging_files(), IsEmpty());
    EXPECT_FALSE(b.import(id).ok);  // taken once
}

TEST(ModpackUpload, RefusesWhatTheUploadDidNotDeclareAndEndsIt) {
    constexpr const char* kUnknown = "La subida del modpack no existe: terminó, se canceló o se descartó";
    struct Case {
        const char* label;
        std::function<core::CommandReply(UploadBackend&, const std::string& id)> act;
        std::string message;
        bool ends = true;  // the upload ends; else it goes on as it was
    };
    const Case cases[] = {
        {"a slice past the declared size",
         [](UploadBackend& b, const std::string& id) { return b.append(id, 0, "12345678901"); },
         "La parte del modpack pasa del tamaño declarado de 10 bytes"},
        {"a slice after a gap",
         [](UploadBackend& b, const std::string& id) {
             EXPECT_TRUE(b.append(id, 0, "1234").ok);
             return b.append(id, 5, "6");
         },
         "La parte del modpack empieza en el byte 5, pero la subida va por el byte 4"},
        {"a slice sent twice",
         [](UploadBackend& b, const std::string& id) {
             EXPECT_TRUE(b.append(id, 0, "1234").ok);
             return b.append(id, 0, "1234");
         },
         "La parte del modpack empieza en el byte 0, pero la subida va por el byte 4"},
        {"a slice over 16 MiB, refused before it is read",
         [](UploadBackend& b, const std::string& id) { return b.append(id, 0, std::string((16 << 20) + 1, 'x')); },
         "Una parte del modpack ocupa más de 16 MiB", false},
        {"an import before the last slice",
         [](UploadBackend& b, const std::string& id) {
             EXPECT_TRUE(b.append(id, 0, "1234").ok);
             return b.import(id);
         },
         "El modpack llegó incompleto: 4 de 10 bytes"},
        {"a slice for another id", [](UploadBackend& b, const std::string&) { return b.append("nope", 0, "1"); },
         kUnknown, false},
        {"an import of another id", [](UploadBackend& b, const std::string&) { return b.import("../../etc"); },
         kUnknown, false},
        {"a cancel of another id", [](UploadBackend& b, const std::string&) { return b.cancel("nope"); }, "null",
         false},
    };
    for (const auto& c : cases) {
        UploadBackend b;
        const std::string id = b.started("x.mrpack", 10);
        const auto reply = c.act(b, id);
        EXPECT_EQ(reply.text, c.message) << c.label;
        if (!c.ends) {
            EXPECT_THAT(b.staging_files(), SizeIs(1)) << c.label << ": the real upload goes on";
            EXPECT_EQ(b.append(id, 0, "1").text, "1") << c.label;
            continue;
        }
        EXPECT_FALSE(reply.ok) << c.label;
        EXPECT_THAT(b.staging_files(), IsEmpty()) << c.label;
        EXPECT_EQ(b.append(id, 0, "1").text, kUnknown) << c.label << ": the upload has ended";
        EXPECT_FALSE(fs::exists(b.data / "instances/x")) << c.label;
    }
}

TEST(ModpackUpload, AStartIsRefusedForANameWithANulAndForAFileOverOneGiB) {
    struct Case {
        const char* label;
        std::string name;
        std::uint64_t size;
        const char* message;
    };
    const Case cases[] = {
        {"a NUL in the name", std::string("pack\0.mrpack", 12), 10,
         "El nombre del archivo del modpack contiene un carácter NUL"},
        {"a file over 1 GiB", "pack.mrpack", (std::uint64_t{1} << 30) + 1,
         "El modpack es demasiado grande: el launcher acepta archivos de hasta 1 GiB"},
    };
    for (const auto& c : cases) {
        UploadBackend b;
        const auto reply = b.start(c.name, c.size);
        EXPECT_FALSE(reply.ok) << c.label;
        EXPECT_EQ(reply.text, c.message) << c.label;
        EXPECT_THAT(b.staging_files(), IsEmpty()) << c.label;
    }
    UploadBackend b;
    EXPECT_TRUE(b.start("pack.mrpack", std::uint64_t{1} << 30).ok);
}

TEST(ModpackUpload, ACancelAndAFailedImportRemoveTheStagingFileAndChangeNoSettings) {
    UploadBackend b;
    const std::string cancelled = b.started("a.mrpack", 4);
    EXPECT_TRUE(b.append(cancelled, 0, "ab").ok);
    const auto reply = b.cancel(cancelled);
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.text, "null");
    EXPECT_THAT(b.staging_files(), IsEmpty());
    EXPECT_TRUE(b.cancel(cancelled).ok);  // again: nothing left to do

    const std::string junk = "no zip at all";
    const std::string id = b.started("b.mrpack", junk.size());
    EXPECT_TRUE(b.append(id, 0, junk).ok);
    const auto imported = b.import(id);
    EXPECT_FALSE(imported.ok);
    // The text names the player's file, not the staging file read.
    EXPECT_THAT(imported.text, HasSubstr("ZIP inválido: Cannot read archive b.mrpack: "));
    EXPECT_THAT(imported.text, Not(HasSubstr(".modpack-upload")));
    EXPECT_THAT(b.staging_files(), IsEmpty());
    EXPECT_TRUE(fs::is_empty(b.data / "instances"));
    EXPECT_FALSE(b.selection_saved());
}

TEST(ModpackUpload, OneUploadTooManyDropsTheOneUsedLongestAgo) {
    UploadBackend b;
    std::vector<std::string> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(b.started("p.mrpack", 10));
    EXPECT_TRUE(b.append(ids[0], 0, "1").ok);  // the first is now used more lately than the second
    const std::string fifth = b.started("p.mrpack", 10);
    EXPECT_THAT(b.staging_files(), SizeIs(4));
    EXPECT_FALSE(b.append(ids[1], 0, "1").ok);
    for (const std::string& id : {ids[0], ids[2], ids[3], fifth})
        EXPECT_TRUE(b.append(id, id == ids[0] ? 1 : 0, "1").ok);
}

// A killed run's staging file is no one's: the next start removes it; a live upload's stays.
TEST(ModpackUpload, TheStartUpSweepRemovesOnlyTheStagingFilesNoLiveUploadHolds) {
    UploadBackend b;
    const std::string id = b.started("p.mrpack", 10);
    const fs::path left = b.data / "instances/.modpack-upload.0123456789abcdef.tmp";
    test::write_file(left, "half a pack");
    remove_stale_instance_temporary_files(b.data);
    EXPECT_FALSE(fs::exists(left));
    ASSERT_THAT(b.staging_files(), SizeIs(1));
    EXPECT_TRUE(b.append(id, 0, "1").ok);
}

TEST(ModpackUpload, AnUploadNoCallReachedForTenMinutesIsDroppedWithItsFile) {
    UploadBackend b;
    const std::string id = b.started("p.mrpack", 10);
    const std::string other = b.started("q.mrpack", 10);
    b.clock.advance(kUploadIdleLimit - std::chrono::seconds(1));
    EXPECT_TRUE(b.append(id, 0, "1").ok);  // reached: its ten minutes start again
    b.uploads->drop_idle();
    EXPECT_THAT(b.staging_files(), SizeIs(2));
    b.clock.advance(std::chrono::seconds(1));
    b.uploads->drop_idle();
    ASSERT_THAT(b.staging_files(), SizeIs(1));
    EXPECT_EQ(b.append(other, 0, "1").text, "La subida del modpack no existe: terminó, se canceló o se descartó");
    b.clock.advance(kUploadIdleLimit - std::chrono::seconds(1));
    EXPECT_TRUE(b.append(id, 1, "2").ok);
    b.clock.advance(kUploadIdleLimit);
    b.uploads->drop_idle();
    EXPECT_THAT(b.staging_files(), IsEmpty());
    EXPECT_FALSE(b.import(id).ok);
}

// Nobody calls after a page went away: the watcher drops the upload by itself.
TEST(ModpackUpload, TheWatcherDropsAnIdleUploadWithoutAnyCall) {
    UploadBackend b(std::chrono::milliseconds(1));
    b.started("p.mrpack", 10);
    ASSERT_THAT(b.staging_files(), SizeIs(1));
    b.clock.advance(kUploadIdleLimit);
    // A guard against a watcher that never runs; it drops the file at its next look.
    for (int i = 0; i < 60000 && !b.staging_files().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_THAT(b.staging_files(), IsEmpty());
}

}  // namespace
}  // namespace kelo::instances::modpacks
