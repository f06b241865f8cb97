// Modpack archives that the page sends in slices. Each upload appends its slices, in order, to
// a staging file of its own in the data folder (a temporary file beside
// `DataLayout::modpack_upload()`, held while the upload lives, so the start-up sweep removes
// the ones of a killed run), and is imported from that file: the archive is never held whole in
// memory. A slice at another offset than the count received, one past the declared size, a
// failed write, a cancel and a dropped upload end the upload and remove the file at once; so
// does an upload that no call has reached for `kUploadIdleLimit` (a page that went away). A
// slice over `kMaxUploadSlice` is refused by its command before it is read, and the upload
// goes on as it was.
//
//   ModpackUploads uploads(clock);
//   KELO_TRY_ASSIGN(std::string id, uploads.start(data_dir, "Pack.mrpack", size));
//   KELO_TRY(uploads.append(id, 0, first_slice));
//   KELO_TRY_ASSIGN(StagedPack pack, uploads.finish(id));  // then import pack.file.path()
//   ...                                                   // with pack.cancel, then:
//   uploads.ended(id);
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "base/result.h"
#include "base/temporary_sibling.h"
#include "instances/modpacks/import_cancel.h"
#include "runtime/clock.h"

namespace kelo::instances::modpacks {

// The largest archive taken, as for a file sent whole.
inline constexpr std::uint64_t kMaxUploadSize = std::uint64_t{1} << 30;
// The largest slice, the command's bytes limit; the page sends a few MiB at a time.
inline constexpr std::size_t kMaxUploadSlice = std::size_t{16} << 20;
inline constexpr std::string_view kSliceTooLarge = "Una parte del modpack ocupa más de 16 MiB";
// Uploads open at once; one more drops the one that was used longest ago (a page that went
// away mid-upload leaves one behind).
inline constexpr std::size_t kMaxOpenUploads = 4;
// An upload that no call has reached for this long is dropped.
inline constexpr std::chrono::minutes kUploadIdleLimit{10};

// A complete upload: the archive's name as the page gave it, its file (removed when this goes),
// and the cancel of its import, which a cancel of the upload's id reaches until `ended`.
struct StagedPack {
    std::string file_name;
    TemporarySibling file;
    std::shared_ptr<ImportCancel> cancel;
};

class ModpackUploads {
public:
    // Time is read from `clock`, which must outlive this; every `check_every` a watcher drops
    // the uploads left idle.
    explicit ModpackUploads(const runtime::Clock& clock, runtime::Duration check_every = std::chrono::seconds(30));
    ~ModpackUploads();
    ModpackUploads(const ModpackUploads&) = delete;
    ModpackUploads& operator=(const ModpackUploads&) = delete;

    // A new upload of `size` bytes for the archive named `file_name` (which only shapes the
    // instance id; a name with a NUL is refused). Its id, known only to the caller.
    Result<std::string> start(const std::filesystem::path& data_dir, std::string file_name, std::uint64_t size);
    // Appends `slice` at `offset`, which must be the count received so far; the new count.
    // Any refusal or failure ends the upload.
    Result<std::uint64_t> append(std::string_view id, std::uint64_t offset, std::string_view slice);
    // Takes the upload out once it holds all its bytes, for its import; one still short is
    // ended.
    Result<StagedPack> finish(std::string_view id);
    // The import of the upload `id` has ended; a cancel of the id no longer reaches it.
    void ended(std::string_view id);
    // Ends the upload and removes its file; once its import has begun, cancels that import,
    // which then removes what it made and fails (a cancel after its instance is kept changes
    // nothing). An unknown id is no error.
    void cancel(std::string_view id);
    // Ends every upload that no call has reached for `kUploadIdleLimit`, as the watcher does.
    void drop_idle();

private:
    struct Upload;
    using Uploads = std::map<std::string, std::shared_ptr<Upload>, std::less<>>;
    std::shared_ptr<Upload> find(std::string_view id);
    std::shared_ptr<Upload> take(std::string_view id);
    // Ends an upload taken out of the registry: its file goes.
    static void end(const std::shared_ptr<Upload>& upload);

    const runtime::Clock& clock_;
    std::mutex mutex_;
    Uploads open_;
    std::map<std::string, std::shared_ptr<ImportCancel>, std::less<>> importing_;  // by upload id
    std::uint64_t uses_ = 0;  // orders the uploads by their last use
    std::condition_variable_any watch_;
    std::jthread watcher_;  // last: it ends before what it uses
};

}  // namespace kelo::instances::modpacks
