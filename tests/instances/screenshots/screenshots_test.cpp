/*
 * Tests screenshot collection from the root `screenshots` folder (reported as instance "root") and
 * each `instances/<id>/screenshots` folder. Supported image files are filtered by extension and
 * size, sorted newest first, capped at 300, and returned as full-path ids with base64 data URLs.
 * The command table exposes the list as JSON.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/base64.h"
#include "base/json_reader.h"
#include "instances/screenshots/screenshots.h"
#include "support/headless_backend.h"

namespace kelo::instances {
namespace {

namespace fs = std::filesystem;
using kelo::test::write_file;

// Sets both access and modification times to whole seconds, which may be negative.
void set_modified(const fs::path& path, std::int64_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

void shot(const fs::path& path, std::int64_t modified, std::string content = "img") {
    write_file(path, content);
    set_modified(path, modified);
}

// Only the last extension counts, compared in lower case. A name that is only an extension, or
// ends in a dot, has no type.
TEST(ScreenshotMimeType, ChoosesByTheLowerCasedExtension) {
    const std::pair<const char*, std::optional<std::string_view>> cases[] = {
        {"SHOT.PNG", "image/png"}, {"a.jpg", "image/jpeg"},    {"a.JPEG", "image/jpeg"},
        {"a.webp", "image/webp"},  {"a.tar.png", "image/png"}, {"shot.gif", std::nullopt},
        {"noext", std::nullopt},   {".png", std::nullopt},     {"a.", std::nullopt}};
    for (const auto& [name, mime] : cases) EXPECT_EQ(screenshot_mime_type(name), mime) << name;
}

TEST(CollectScreenshots, ListsNewestFirstWithSourcesInOrder) {
    kelo::test::TempDir dir;
    const fs::path data = dir / ".kelo";
    shot(data / "screenshots/root.png", 1000, "root");
    shot(data / "instances/pack/screenshots/same.png", 1000, "same");
    shot(data / "instances/pack/screenshots/new.JPG", 3000, "new");
    shot(data / "instances/pack/screenshots/old.webp", 10, "");
    shot(data / "instances/pack/screenshots/skip.gif", 5000);
    // A directory with an image name, `instances/stray.png`, the empty instance folder and
    // `before-1970.png` outside any screenshots folder must all be ignored.
    fs::create_directories(data / "instances/pack/screenshots/folder.png");
    shot(data / "instances/stray.png", 9000);
    fs::create_directories(data / "instances/empty");
    shot(data / "before-1970.png", 0);
    shot(data / "screenshots/ancient.png", -100, "x");

    const auto shots = collect_screenshots(data);
    std::vector<std::string> names;
    for (const auto& s : shots) names.push_back(s.file_name);
    // root.png and same.png share a time, and the root folder's entry comes first; the gif is
    // skipped as unsupported.
    EXPECT_EQ(names, (std::vector<std::string>{"new.JPG", "root.png", "same.png", "old.webp", "ancient.png"}));
    EXPECT_EQ(shots[0].instance_id, "pack");
    EXPECT_EQ(shots[0].id, (data / "instances/pack/screenshots/new.JPG").string());
    EXPECT_EQ(shots[0].data_url, "data:image/jpeg;base64," + base64_encode("new"));
    EXPECT_EQ(shots[1].instance_id, "root");
    // An empty file still yields a data URL, with an empty payload.
    EXPECT_EQ(shots[3].data_url, "data:image/webp;base64,");
    // A modification time before 1970 is reported as 0, and the file is still listed.
    EXPECT_EQ(shots[4].modified, 0u);

    const Json answer = to_json(collect_screenshots(data));
    std::vector<std::string> keys;
    for (auto it = answer[0].begin(); it != answer[0].end(); ++it) keys.push_back(it.key());
    // JSON members must appear in this order.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "instanceId", "fileName", "modified", "dataUrl"}));
}

TEST(CollectScreenshots, KeepsTheNewest300AndFilesUpTo15MiB) {
    kelo::test::TempDir dir;
    const fs::path data = dir / ".kelo";
    // s0 is the oldest of 301 files, so it is the one dropped by the 300 limit.
    for (int i = 0; i < 301; ++i) shot(data / "screenshots" / ("s" + std::to_string(i) + ".png"), 100 + i);
    auto shots = collect_screenshots(data);
    ASSERT_EQ(shots.size(), 300u);
    EXPECT_EQ(shots.front().file_name, "s300.png");
    EXPECT_EQ(shots.back().file_name, "s1.png");

    kelo::test::TempDir big;
    const fs::path folder = big / ".kelo/screenshots";
    fs::create_directories(folder);
    for (const auto& [name, size] :
         {std::pair{"limit.png", kScreenshotSizeLimit}, {"over.png", kScreenshotSizeLimit + 1}}) {
        // Truncating a missing file fails, confirming the name is new before it is created.
        ASSERT_EQ(::truncate((folder / name).c_str(), 0), -1);  // not there yet
        write_file(folder / name, "");
        ASSERT_EQ(::truncate((folder / name).c_str(), static_cast<off_t>(size)), 0);
    }
    shots = collect_screenshots(big / ".kelo");
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].file_name, "limit.png");
    // The expected length assumes base64 without padding, which holds because the limit is a
    // multiple of three bytes.
    EXPECT_EQ(shots[0].data_url.size(), std::string("data:image/png;base64,").size() + kScreenshotSizeLimit / 3 * 4);
}

TEST(ListScreenshots, AnswersThroughTheCommandTable) {
    core::headless::Backend b;
    add_screenshot_commands(b.table);
    // An empty data folder lists as an empty JSON array.
    EXPECT_EQ(b.call("list_screenshots").text, "[]");
    shot(b.data / "screenshots/a.png", 1700000000, "png");
    EXPECT_EQ(
        b.call("list_screenshots").text,
        R"([{"id":")" + (b.data / "screenshots/a.png").string() +
            R"(","instanceId":"root","fileName":"a.png","modified":1700000000,"dataUrl":"data:image/png;base64,cG5n"}])");
}

}  // namespace
}  // namespace kelo::instances
