// A store file read and written only under one lock: `update` loads the value, applies a
// change and saves it as one step, so two changes at once never lose each other's work.
// The owner supplies how the file is read and written (saves go through
// write_file_atomically); profiles.json and wardrobe.json are stores of this kind. Given a
// lock file, every step also holds the file lock on it (file_lock.h), so that changes of two
// processes over one folder do not lose each other's work either. Both locks are had within
// kFileLockWait or not at all: a step that cannot have them in time fails with the store's
// busy text and touches nothing. Nothing slow belongs under them (no network request, no
// credential store call that may wait on a prompt).
//
//   LockedStore<std::vector<Skin>> store{[&] { return read_skins(path); },
//                                        [&](const auto& skins) { return save_skins(path, skins); },
//                                        layout.wardrobe_lock(), std::string(kWardrobeBusy)};
//   KELO_TRY(store.update([&](std::vector<Skin>& skins) -> Result<bool> { ...; return true; }));
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/file_lock.h"
#include "base/result.h"

namespace kelo {

inline constexpr std::string_view kStoreBusy =
    "Otro Kelo Launcher que usa esta misma carpeta de datos está guardando en ella; inténtalo de nuevo en unos "
    "segundos";

// The process's own lock and the lock file's, had together by one deadline, so that threads
// in a queue for them wait no longer than one.
class StoreLock {
public:
    explicit StoreLock(std::filesystem::path lock_file = {}, std::string busy = std::string(kStoreBusy))
        : lock_file_(std::move(lock_file)), busy_(std::move(busy)) {}
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    // Runs `work`, which answers a Result, under both locks; fails with the busy text when
    // they are not had within `wait`.
    template <class Work>
    auto exclusive(Work&& work, std::chrono::milliseconds wait = kFileLockWait) -> std::invoke_result_t<Work&> {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + wait;
        std::unique_lock lock(mutex_, deadline);
        if (!lock) return fail(busy_);
        FileLock held;
        if (!lock_file_.empty()) {
            auto had = FileLock::hold_until(lock_file_, deadline);
            if (!had) return fail(busy_);
            held = std::move(*had);
        }
        return work();
    }

    // Whether a failure of this lock's is the lock not had in time.
    bool is_busy(const std::string& error) const { return error == busy_; }

private:
    std::filesystem::path lock_file_;
    std::string busy_;
    std::timed_mutex mutex_;
};

template <class Value>
class LockedStore {
public:
    using Load = std::function<Result<Value>()>;
    using Save = std::function<Result<void>(const Value&)>;
    // Answers whether the changed value is to be saved; a failed change saves nothing.
    using Change = std::function<Result<bool>(Value&)>;

    LockedStore(Load load, Save save, std::filesystem::path lock_file = {},
                std::string busy = std::string(kStoreBusy))
        : load_(std::move(load)), save_(std::move(save)), lock_(std::move(lock_file), std::move(busy)) {}
    LockedStore(const LockedStore&) = delete;
    LockedStore& operator=(const LockedStore&) = delete;

    Result<Value> load() {
        return lock_.exclusive([&] { return load_(); });
    }

    // Runs `work` under the lock, for a change of the files that is no load-change-save.
    // `work` answers a Result, which fails with the busy text when the lock is not had.
    template <class Work>
    auto exclusive(Work&& work) -> std::invoke_result_t<Work&> {
        return lock_.exclusive(std::forward<Work>(work));
    }

    // A value that cannot be loaded fails the update, so its file is never overwritten.
    Result<void> update(const Change& change) {
        return lock_.exclusive([&]() -> Result<void> {
            auto value = load_();
            if (!value) return fail(value.error());
            auto save = change(*value);
            if (!save) return fail(save.error());
            if (!*save) return success();
            return save_(*value);
        });
    }

    // Whether a failure of this store's is the lock not had in time.
    bool is_busy(const std::string& error) const { return lock_.is_busy(error); }

private:
    Load load_;
    Save save_;
    StoreLock lock_;
};

}  // namespace kelo
