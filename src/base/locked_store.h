// A store file read and written only under one lock: `update` loads the value, applies a
// change and saves it as one step, so two changes at once never lose each other's work.
// The owner supplies how the file is read and written (saves go through
// write_file_atomically); profiles.json and wardrobe.json are stores of this kind. Given a
// lock file, every step also holds the file lock on it (file_lock.h), so that changes of two
// processes over one folder do not lose each other's work either.
//
//   LockedStore<std::vector<Skin>> store{[&] { return read_skins(path); },
//                                        [&](const auto& skins) { return save_skins(path, skins); }};
//   KELO_TRY(store.update([&](std::vector<Skin>& skins) -> Result<bool> { ...; return true; }));
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <utility>

#include "base/file_lock.h"
#include "base/result.h"

namespace kelo {

template <class Value>
class LockedStore {
public:
    using Load = std::function<Result<Value>()>;
    using Save = std::function<Result<void>(const Value&)>;
    // Answers whether the changed value is to be saved; a failed change saves nothing.
    using Change = std::function<Result<bool>(Value&)>;

    LockedStore(Load load, Save save, std::filesystem::path lock_file = {})
        : load_(std::move(load)), save_(std::move(save)), lock_file_(std::move(lock_file)) {}
    LockedStore(const LockedStore&) = delete;
    LockedStore& operator=(const LockedStore&) = delete;

    Result<Value> load() {
        std::lock_guard lock(mutex_);
        const FileLock held = hold_lock_file();
        return load_();
    }

    // Runs `work` under the lock, for a change of the files that is no load-change-save.
    template <class Work>
    auto exclusive(Work&& work) {
        std::lock_guard lock(mutex_);
        const FileLock held = hold_lock_file();
        return work();
    }

    // A value that cannot be loaded fails the update, so its file is never overwritten.
    Result<void> update(const Change& change) {
        std::lock_guard lock(mutex_);
        const FileLock held = hold_lock_file();
        auto value = load_();
        if (!value) return fail(value.error());
        auto save = change(*value);
        if (!save) return fail(save.error());
        if (!*save) return success();
        return save_(*value);
    }

private:
    // Taken after the process's own lock, so one thread at a time waits for it.
    FileLock hold_lock_file() const { return lock_file_.empty() ? FileLock{} : FileLock::hold(lock_file_); }

    Load load_;
    Save save_;
    std::filesystem::path lock_file_;
    std::mutex mutex_;
};

}  // namespace kelo
