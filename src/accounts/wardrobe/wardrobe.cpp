/*
 * Reads and writes the wardrobe list as JSON and wraps the file in a LockedStore. load_wardrobe
 * and save_wardrobe do the file work. WardrobeStore hands them to the store as its load and save
 * steps, with a lock taken from the data layout of the wardrobe's folder.
 */
#include "accounts/wardrobe/wardrobe.h"

#include "base/atomic_file.h"
#include "base/json.h"
#include "base/json_reader.h"
#include "base/json_writer.h"
#include "base/unreadable_file.h"
#include "base/whole_file.h"
#include "core/data_layout.h"

namespace kelo::accounts {

void describe_json(JsonRecord<WardrobeSkin>& r) {
    r.name("WardrobeSkin")
        .required("id", &WardrobeSkin::id)
        .required("name", &WardrobeSkin::name)
        .required("base64Data", &WardrobeSkin::base64Data)
        .required("slim", &WardrobeSkin::slim)
        .optional("profileId", &WardrobeSkin::profileId);
}

Json serialize_wardrobe_skin(const WardrobeSkin& skin) { return to_json(skin); }

void trim_wardrobe(std::vector<WardrobeSkin>& skins) {
    // Erases from the front: five skins keep the last three, and the first two go.
    if (skins.size() > kWardrobeLimit)
        skins.erase(skins.begin(), skins.end() - static_cast<std::ptrdiff_t>(kWardrobeLimit));
}

std::vector<WardrobeSkin> load_wardrobe(const std::filesystem::path& path, std::int64_t unix_seconds) {
    std::error_code ec;
    if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found) return {};
    auto text = read_whole_file(path, {.size_limit = kWardrobeFileLimit});
    // A read that fails for any other reason gives an empty list and leaves the file in place;
    // only a too-large file goes on to be moved aside like an unreadable one.
    if (!text && text.error() != file_too_large_text(kWardrobeFileLimit)) return {};
    auto skins =
        text ? read_json<std::vector<WardrobeSkin>>(*text) : Result<std::vector<WardrobeSkin>>(fail(text.error()));
    if (!skins) {
        (void)move_aside(path, unix_seconds);
        return {};
    }
    if (skins->size() > kWardrobeLimit) {
        trim_wardrobe(*skins);
        (void)save_wardrobe(path, *skins);
    }
    return std::move(*skins);
}

Result<void> save_wardrobe(const std::filesystem::path& path, const std::vector<WardrobeSkin>& skins) {
    std::error_code ignored;
    // Errors from creating the folder are ignored; only the write's result is returned.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    const std::string text = write_json_pretty(to_json(skins));
    if (text.size() > kWardrobeFileLimit) return fail("El guardarropa ocuparía más de 16 MiB");
    return write_file_atomically(path, text);
}

WardrobeStore::WardrobeStore(std::filesystem::path path, runtime::UnixClock clock)
    : path_(std::move(path)),
      clock_(std::move(clock)),
      store_([this] { return Result<std::vector<WardrobeSkin>>(load_wardrobe(path_, clock_())); },
             [this](const std::vector<WardrobeSkin>& skins) { return save_wardrobe(path_, skins); },
             core::DataLayout(path_.parent_path()).wardrobe_lock(), std::string(kWardrobeBusy)) {}

Result<std::vector<WardrobeSkin>> WardrobeStore::load() { return store_.load(); }

Result<void> WardrobeStore::update(const WardrobeChange& change) { return store_.update(change); }

}  // namespace kelo::accounts
