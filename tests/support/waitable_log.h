// A list that threads append to and a test reads or waits on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace kelo::test {

template <typename Entry>
class WaitableLog {
public:
    void push(Entry entry) {
        {
            std::lock_guard lock(mutex_);
            entries_.push_back(std::move(entry));
        }
        arrived_.notify_all();
    }

    std::vector<Entry> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }

    // Waits until an entry satisfies `match`; false after a generous limit (a hung test).
    bool wait_for(const std::function<bool(const Entry&)>& match,
                  std::chrono::seconds limit = std::chrono::seconds(120)) const {
        std::unique_lock lock(mutex_);
        std::size_t checked = 0;
        return arrived_.wait_for(lock, limit, [&] {
            for (; checked < entries_.size(); ++checked)
                if (match(entries_[checked])) return true;
            return false;
        });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<Entry> entries_;
};

}  // namespace kelo::test
