#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "base/json.h"
#include "instances/modpacks/modpack_commands.h"
#include "instances/modpacks/modpack_id.h"
#include "support/fake_clock.h"
#include "support/headless_backend.h"
#include "support/modpack_fixtures.h"
#include "support/two_way_zips.h"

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

// Read from the staging file: the texts name the player's file.
TEST(ModpackUpload, AZipWithTwoDirectoriesIsRefusedAndInstallsNothing) {
    UploadBackend b;
    const std::string pack = test::two_way_zips({{"modrinth.index.json", upload_index().dump()}},
                                                {"overrides/mods/evil.jar", "evil"}, "overrides/config/a.txt")
                                 .front()
                                 .bytes;
    const std::string id = b.started("Two.mrpack", pack.size());
    EXPECT_TRUE(b.append(id, 0, pack).ok);
    const auto imported = b.import(id);
    ASSERT_FALSE(imported.ok);
    EXPECT_EQ(imported.text,
              "ZIP inválido: El zip Two.mrpack se lee de dos maneras: el registro final y el registro zip64 nombran "
              "directorios centrales distintos");
    EXPECT_THAT(b.staging_files(), IsEmpty());
    EXPECT_FALSE(fs::exists(b.data / "instances/two"));
    EXPECT_FALSE(b.selection_saved());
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

// A pack of three mods from a real server on 127.0.0.1; the one named `stalled` pauses after
// `after` bytes of its body until the server's stalls are released.
struct SlowPack {
    test::PackServer service;
    std::string jar = std::string(64 * 1024, 'j');
    std::string pack;

    explicit SlowPack(const std::string& stalled = "", std::size_t after = 0) {
        Json files = Json::array();
        for (const std::string name : {"one", "two", "three"}) {
            const std::string path = "/files/" + name + ".jar";
            test::Reply reply{200, jar};
            if (name == stalled) {
                reply.stall_after_bytes = after;
                reply.stall_in_body = test::stall_until_released();
            }
            service.server().route(path, reply);
            files.push_back(test::modrinth_file("mods/" + name + ".jar", service.server().url(path), jar));
        }
        pack = test::mrpack({{"dependencies", {{"minecraft", "1.20.1"}}}, {"name", "Slow"}, {"files", files}},
                            {{"overrides/config/a.txt", "a"}});
    }
    // Waits until the import has asked for the file `name`.
    bool reached(const std::string& name) {
        for (int i = 0; i < 12000; ++i) {
            if (service.server().request_count("/files/" + name + ".jar") > 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

// An upload of the whole pack, all its slices in; its id.
std::string uploaded(UploadBackend& b, const std::string& pack, const std::string& name = "Slow.mrpack") {
    const std::string id = b.started(name, pack.size());
    EXPECT_TRUE(b.append(id, 0, pack).ok);
    return id;
}

// Nothing of the import is left: no instance, no version folder, no staging or temporary file,
// and the selection was not saved.
void expect_nothing_left(const UploadBackend& b, const std::string& label) {
    EXPECT_THAT(test::files_below(b.data / "instances"), IsEmpty()) << label;
    EXPECT_FALSE(fs::exists(b.data / "instances/slow")) << label;
    EXPECT_FALSE(fs::exists(b.data / "versions/slow")) << label;
    EXPECT_FALSE(b.selection_saved()) << label;
}

// The import runs on, its files from a server that holds one of them; meanwhile the upload's
// id is cancelled, once or twice, at a file or within the last one.
TEST(ModpackImportCancel, ACancelDuringTheImportEndsItAtItsNextFileAndLeavesNothing) {
    struct Case {
        const char* label;
        std::string stalled;  // the file the cancel comes during
        std::size_t after;    // bytes of it sent before the pause
        int cancels;
    };
    const std::size_t jar_size = SlowPack().jar.size();
    const Case cases[] = {
        {"during the second file, before its body", "two", 0, 1},
        {"during the second file, twice", "two", 1000, 2},
        {"with one byte of the last file to come", "three", jar_size - 1, 1},
    };
    for (const auto& c : cases) {
        SlowPack slow(c.stalled, c.after);
        UploadBackend b;
        const std::string id = uploaded(b, slow.pack);
        std::future<core::CommandReply> imported = std::async(std::launch::async, [&] { return b.import(id); });
        ASSERT_TRUE(slow.reached(c.stalled)) << c.label;
        for (int i = 0; i < c.cancels; ++i) EXPECT_EQ(b.cancel(id).text, "null") << c.label;
        slow.service.server().release_stalls();
        const core::CommandReply reply = imported.get();
        EXPECT_FALSE(reply.ok) << c.label;
        EXPECT_EQ(reply.text, "La importación del modpack se canceló") << c.label;
        expect_nothing_left(b, c.label);
        if (c.stalled == "two") {
            EXPECT_EQ(slow.service.server().request_count("/files/three.jar"), 0u)
                << c.label << ": a file after the cancel";
        }
        EXPECT_EQ(b.cancel(id).text, "null") << c.label << ": a cancel after the end";
    }
}

// A cancel before the import is asked for ends the upload; the import then finds none.
TEST(ModpackImportCancel, ACancelBeforeTheImportLeavesNothingToImport) {
    SlowPack slow;
    UploadBackend b;
    const std::string id = uploaded(b, slow.pack);
    EXPECT_EQ(b.cancel(id).text, "null");
    EXPECT_EQ(b.import(id).text, "La subida del modpack no existe: terminó, se canceló o se descartó");
    EXPECT_EQ(slow.service.server().request_count(), 0u);
    expect_nothing_left(b, "cancelled before");
}

TEST(ModpackImportCancel, ACancelAfterTheImportEndedChangesNothing) {
    SlowPack slow;
    UploadBackend b;
    const std::string id = uploaded(b, slow.pack);
    EXPECT_EQ(b.import(id).text, "\"slow\"");
    EXPECT_EQ(b.cancel(id).text, "null");
    EXPECT_EQ(test::read_file(b.data / "instances/slow/mods/three.jar"), slow.jar);
    EXPECT_TRUE(fs::exists(b.data / "versions/slow/slow.json"));
    EXPECT_FALSE(fs::exists(b.data / "instances/slow/.kelo-importing"));
    EXPECT_EQ(Json::parse(test::read_file(b.data / "launcher_state.json"))["selectedVersionId"], "slow");
}

// A cancel at any moment from the import's start to its end: either the import kept its
// instance, which then is whole, or it failed as cancelled and left nothing; never a mix, never
// a kept instance after a cancel the import saw.
TEST(ModpackImportCancel, ACancelRacingTheImportsEndEitherComesTooLateOrLeavesNothing) {
    SlowPack slow;
    // The cancels spread over an import's own time, and a little past it.
    std::chrono::steady_clock::duration import_time{};
    {
        UploadBackend b;
        const std::string id = uploaded(b, slow.pack);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(b.import(id).ok);
        import_time = std::chrono::steady_clock::now() - start;
    }
    for (int attempt = 0; attempt < 40; ++attempt) {
        UploadBackend b;
        const std::string id = uploaded(b, slow.pack);
        std::future<core::CommandReply> imported = std::async(std::launch::async, [&] { return b.import(id); });
        std::this_thread::sleep_for(import_time * attempt / 32);
        EXPECT_EQ(b.cancel(id).text, "null");
        const core::CommandReply reply = imported.get();
        const std::string label = "attempt " + std::to_string(attempt);
        if (reply.ok) {
            EXPECT_EQ(reply.text, "\"slow\"") << label;
            EXPECT_EQ(test::read_file(b.data / "instances/slow/mods/three.jar"), slow.jar) << label;
            EXPECT_FALSE(fs::exists(b.data / "instances/slow/.kelo-importing")) << label;
            EXPECT_TRUE(b.selection_saved()) << label;
        } else {
            // Cancelled as an import, or as the upload before its import was asked for.
            EXPECT_THAT(reply.text,
                        ::testing::AnyOf("La importación del modpack se canceló",
                                         "La subida del modpack no existe: terminó, se canceló o se descartó"))
                << label;
            expect_nothing_left(b, label);
        }
    }
}

}  // namespace
}  // namespace kelo::instances::modpacks
