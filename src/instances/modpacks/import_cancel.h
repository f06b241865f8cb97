// The cancel of one modpack import, asked from any thread. The import looks at it before it
// reserves its instance, before each override folder (not between two entries of one: a folder
// begun is extracted whole), before each of the pack's files (a CurseForge file also after its
// address is resolved), while a file downloads each time a piece of it arrives (not while a
// connection is made or a server sends nothing: the download's time-outs end those), and before
// the launcher's own files. The import keeps its instance only through `keep`, under the
// cancel's own lock, so once a cancel has been taken no instance of that import is ever kept:
// the import fails and its reservation removes what it made.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string_view>

#include "base/result.h"

namespace kelo::instances::modpacks {

inline constexpr std::string_view kImportCancelled = "La importación del modpack se canceló";

class ImportCancel {
public:
    // Asks the import to stop; too late once the instance is kept, when it changes nothing.
    void cancel();
    bool cancelled() const { return cancelled_.load(); }
    // Fails with kImportCancelled once a cancel has been taken.
    Result<void> check() const;
    // Runs `keep_instance` unless a cancel came first; a cancel after it changes nothing.
    Result<void> keep(const std::function<Result<void>()>& keep_instance);

private:
    std::mutex mutex_;
    std::atomic<bool> cancelled_{false};
    bool kept_ = false;
};

// The check of an import that may have no cancel (null).
inline Result<void> check_cancel(const ImportCancel* cancel) { return cancel ? cancel->check() : success(); }

}  // namespace kelo::instances::modpacks
