/*
 * Keeps a registry of open uploads keyed by a random id, each upload with its own mutex and
 * staging file, plus a map from id to the cancel of a running import. Lookups take the registry
 * mutex only long enough to copy out a shared pointer, and the caller then locks the upload
 * itself. Ending an upload means resetting its file under the upload's mutex, which removes the
 * staging file. An id moves from open_ to importing_ in finish and leaves importing_ through
 * ended, while a watcher thread periodically drops uploads left idle.
 */
#include "instances/modpacks/modpack_upload.h"

#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "base/os_error.h"
#include "base/uuid.h"
#include "core/data_layout.h"

namespace kelo::instances::modpacks {
namespace {

// The same text serves an id that is not open and one whose file is already gone, so an evicted,
// idle, cancelled or finished upload all report alike.
constexpr std::string_view kUnknown = "La subida del modpack no existe: terminó, se canceló o se descartó";

}  // namespace

struct ModpackUploads::Upload {
    Upload(std::string name, std::uint64_t declared, TemporarySibling staged)
        : file_name(std::move(name)), size(declared), file(std::move(staged)) {}

    std::mutex mutex;  // guards what follows; taken before the registry's mutex, never after it
    std::string file_name;
    std::uint64_t size;
    // Bytes written so far, which is the offset the next slice must start at; append keeps it at
    // or below size.
    std::uint64_t received = 0;
    std::optional<TemporarySibling> file;  // empty once the upload has ended
    std::uint64_t last_use = 0;            // guarded by the registry's mutex
    runtime::Instant reached{};            // the same
};

// Resetting the optional destroys the TemporarySibling and with it the staging file; taking the
// upload's mutex first waits for any write in progress on it.
void ModpackUploads::end(const std::shared_ptr<Upload>& upload) {
    std::lock_guard lock(upload->mutex);
    upload->file.reset();
}

ModpackUploads::ModpackUploads(const runtime::Clock& clock, runtime::Duration check_every)
    : clock_(clock), watcher_([this, check_every](std::stop_token stop) {
          // A mutex of the watcher's own, needed only because condition_variable_any waits on a
          // lock; no other thread takes it.
          std::mutex idle;
          std::unique_lock lock(idle);
          for (;;) {
              // The predicate is always false, so the wait ends only on the timeout or on a stop
              // request, which wakes it at once instead of after a full period.
              watch_.wait_for(lock, stop, check_every, [] { return false; });
              if (stop.stop_requested()) return;
              drop_idle();
          }
      }) {}

// Stops and joins the watcher before any member is destroyed, so drop_idle never runs against a
// registry being torn down.
ModpackUploads::~ModpackUploads() {
    watcher_.request_stop();
    watcher_.join();
}

void ModpackUploads::drop_idle() {
    std::vector<std::shared_ptr<Upload>> idle;
    {
        // Idle uploads are collected under the registry mutex but ended after it is released,
        // because end takes each upload's mutex and the lock order is upload first, registry
        // second.
        std::lock_guard lock(mutex_);
        const runtime::Instant now = clock_.now();
        for (auto it = open_.begin(); it != open_.end();) {
            // Example: with the 10-minute limit, an upload last reached 9 minutes ago stays, and
            // one reached exactly 10 minutes ago is dropped.
            if (now - it->second->reached < kUploadIdleLimit) {
                ++it;
                continue;
            }
            idle.push_back(std::move(it->second));
            it = open_.erase(it);
        }
    }
    for (const auto& upload : idle) end(upload);
}

Result<std::string> ModpackUploads::start(const std::filesystem::path& data_dir, std::string file_name,
                                          std::uint64_t size) {
    // Both checks come before any folder or file is made, so a refused start leaves nothing on
    // disk.
    if (file_name.find('\0') != std::string::npos)
        return fail("El nombre del archivo del modpack contiene un carácter NUL");
    // Example: a size of exactly 2^30 bytes is accepted, and 2^30 + 1 is refused.
    if (size > kMaxUploadSize)
        return fail("El modpack es demasiado grande: el launcher acepta archivos de hasta 1 GiB");
    const core::DataLayout layout(data_dir);
    std::error_code error;
    // The staging file is created beside layout.modpack_upload(), so that folder must exist first.
    std::filesystem::create_directories(layout.instances(), error);
    if (error) return fail(os_error_text(error));
    // POSIX mode 0600 keeps the partial archive readable and writable by its owner alone.
    KELO_TRY_ASSIGN(TemporarySibling staged, TemporarySibling::create(layout.modpack_upload(), 0600));
    auto upload = std::make_shared<Upload>(std::move(file_name), size, std::move(staged));
    const std::string id = uuid_simple(uuid_v4());
    std::shared_ptr<Upload> dropped;
    {
        std::lock_guard lock(mutex_);
        // At the cap the least recently used upload is evicted: uses_ grows with every start and
        // find, so the smallest last_use was reached longest ago. Example: with four open at
        // last_use 3, 7, 5 and 9, the one at 3 is dropped.
        if (open_.size() >= kMaxOpenUploads) {
            auto oldest = open_.begin();
            for (auto it = open_.begin(); it != open_.end(); ++it)
                if (it->second->last_use < oldest->second->last_use) oldest = it;
            dropped = std::move(oldest->second);
            open_.erase(oldest);
        }
        // Set inside the lock because last_use and reached are guarded by the registry mutex, not
        // by the upload's own.
        upload->last_use = ++uses_;
        upload->reached = clock_.now();
        open_.emplace(id, std::move(upload));
    }
    // Ended only after the registry lock is released, which keeps the upload-before-registry lock
    // order.
    if (dropped) end(dropped);
    return id;
}

// Every lookup counts as a use, so it refreshes both the eviction order and the idle clock.
std::shared_ptr<ModpackUploads::Upload> ModpackUploads::find(std::string_view id) {
    std::lock_guard lock(mutex_);
    const auto found = open_.find(id);
    if (found == open_.end()) return nullptr;
    found->second->last_use = ++uses_;
    found->second->reached = clock_.now();
    return found->second;
}

// Removes the entry without ending it; the caller has already reset the file or does so itself.
std::shared_ptr<ModpackUploads::Upload> ModpackUploads::take(std::string_view id) {
    std::lock_guard lock(mutex_);
    const auto found = open_.find(id);
    if (found == open_.end()) return nullptr;
    auto upload = std::move(found->second);
    open_.erase(found);
    return upload;
}

Result<std::uint64_t> ModpackUploads::append(std::string_view id, std::uint64_t offset, std::string_view slice) {
    // The registry lock is released before the upload's mutex is taken, so slices of different
    // uploads are written in parallel.
    const auto upload = find(id);
    if (!upload) return fail(std::string(kUnknown));
    std::lock_guard lock(upload->mutex);
    // Between find and this lock the upload may have been evicted, left idle, cancelled or
    // refused, and then its file is gone.
    if (!upload->file) return fail(std::string(kUnknown));
    // Runs while the upload's mutex is held: it resets the file in place and then removes the id
    // through take, which locks only the registry, as the lock order allows.
    const auto refuse = [&](std::string text) -> Result<std::uint64_t> {
        upload->file.reset();
        take(id);
        return fail(std::move(text));
    };
    // Example: with 4 MiB received, a resent slice at offset 0 ends the whole upload instead of
    // being skipped.
    if (offset != upload->received)
        return refuse("La parte del modpack empieza en el byte " + std::to_string(offset) +
                      ", pero la subida va por el byte " + std::to_string(upload->received));
    // Written as a subtraction so nothing can overflow, since received never exceeds size.
    // Example: with size 100 and received 90, a slice of 10 bytes is accepted and one of 11 is
    // refused.
    if (slice.size() > upload->size - upload->received)
        return refuse("La parte del modpack pasa del tamaño declarado de " + std::to_string(upload->size) + " bytes");
    if (auto written = upload->file->write(slice); !written) return refuse(written.error());
    // Counted only after a successful write, so received always matches the bytes in the staging
    // file.
    upload->received += slice.size();
    return upload->received;
}

Result<StagedPack> ModpackUploads::finish(std::string_view id) {
    // In one step, so that a cancel finds either the upload or its import.
    auto cancel = std::make_shared<ImportCancel>();
    std::shared_ptr<Upload> upload;
    {
        std::lock_guard lock(mutex_);
        const auto found = open_.find(id);
        if (found == open_.end()) return fail(std::string(kUnknown));
        upload = std::move(found->second);
        open_.erase(found);
        importing_.emplace(std::string(id), cancel);
    }
    // Taken after the registry lock is released; an append that found the upload before it left
    // open_ completes its write first.
    std::lock_guard lock(upload->mutex);
    if (!upload->file || upload->received != upload->size) {
        // No import follows either failure, so the id leaves importing_ again.
        ended(id);
        if (!upload->file) return fail(std::string(kUnknown));
        // Ending a short upload removes its staging file, so the page must start over with a new
        // id.
        upload->file.reset();
        return fail("El modpack llegó incompleto: " + std::to_string(upload->received) + " de " +
                    std::to_string(upload->size) + " bytes");
    }
    // The file moves into the StagedPack, so its removal now follows the pack's lifetime. The
    // moved-from value is then reset so that any later check sees the upload as ended.
    StagedPack staged{std::move(upload->file_name), std::move(*upload->file), std::move(cancel)};
    upload->file.reset();
    return staged;
}

void ModpackUploads::ended(std::string_view id) {
    std::lock_guard lock(mutex_);
    // An id that is not in importing_ is ignored, so a repeated call, or a call after a failed
    // finish, changes nothing.
    if (const auto found = importing_.find(id); found != importing_.end()) importing_.erase(found);
}

void ModpackUploads::cancel(std::string_view id) {
    std::shared_ptr<Upload> upload;
    std::shared_ptr<ImportCancel> import;
    {
        std::lock_guard lock(mutex_);
        // An open upload is ended, or else a running import is signalled. The copied shared
        // pointer keeps that cancel alive until it is called after the lock is released.
        if (const auto found = open_.find(id); found != open_.end()) {
            upload = std::move(found->second);
            open_.erase(found);
        } else if (const auto running = importing_.find(id); running != importing_.end()) {
            import = running->second;
        }
    }
    if (upload) end(upload);
    if (import) import->cancel();
}

}  // namespace kelo::instances::modpacks
