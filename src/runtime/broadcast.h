// A many-to-many channel with room for a fixed number of messages. A send never blocks: when
// the room is full the oldest message is overwritten, and a receiver that had not read it is
// told on its next receive how many messages it lost, then goes on from the oldest one kept.
// Every receiver sees every message sent after it was made. Receivers read what is left after
// the last sender has gone, then see the channel closed. A moved-from end must not be used.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kelo::runtime {

enum class RecvStatus { message, lagged, closed, empty, timed_out };

template <class T>
struct Received {
    RecvStatus status;
    std::optional<T> message;  // set for RecvStatus::message
    std::uint64_t missed = 0;  // set for RecvStatus::lagged
};

template <class T>
class BroadcastSender;
template <class T>
class BroadcastReceiver;

namespace broadcast_detail {

template <class T>
struct Shared {
    explicit Shared(std::size_t room) : capacity(room == 0 ? 1 : room) {}

    std::mutex mutex;
    std::condition_variable arrived;
    const std::size_t capacity;
    std::deque<T> kept;      // messages number sent - kept.size() up to sent - 1
    std::uint64_t sent = 0;  // messages ever stored
    std::size_t senders = 0;
    std::size_t receivers = 0;
};

}  // namespace broadcast_detail

template <class T>
std::pair<BroadcastSender<T>, BroadcastReceiver<T>> broadcast_channel(std::size_t capacity);

template <class T>
class BroadcastSender {
public:
    BroadcastSender(const BroadcastSender& other) : shared_(other.shared_) { attach(); }
    BroadcastSender(BroadcastSender&& other) noexcept = default;
    BroadcastSender& operator=(BroadcastSender other) noexcept {
        std::swap(shared_, other.shared_);
        return *this;
    }
    ~BroadcastSender() { detach(); }

    // False when no receiver is left; the message is then dropped.
    bool send(T message) const {
        {
            std::lock_guard lock(shared_->mutex);
            if (shared_->receivers == 0) return false;
            if (shared_->kept.size() == shared_->capacity) shared_->kept.pop_front();
            shared_->kept.push_back(std::move(message));
            ++shared_->sent;
        }
        shared_->arrived.notify_all();
        return true;
    }

    // A receiver of the messages sent from now on.
    BroadcastReceiver<T> subscribe() const { return BroadcastReceiver<T>(shared_); }

    std::size_t receiver_count() const {
        std::lock_guard lock(shared_->mutex);
        return shared_->receivers;
    }

private:
    friend std::pair<BroadcastSender<T>, BroadcastReceiver<T>> broadcast_channel<T>(std::size_t);
    explicit BroadcastSender(std::shared_ptr<broadcast_detail::Shared<T>> shared) : shared_(std::move(shared)) {
        attach();
    }

    void attach() {
        std::lock_guard lock(shared_->mutex);
        ++shared_->senders;
    }
    void detach() {
        if (!shared_) return;
        bool last = false;
        {
            std::lock_guard lock(shared_->mutex);
            last = --shared_->senders == 0;
        }
        if (last) shared_->arrived.notify_all();
    }

    std::shared_ptr<broadcast_detail::Shared<T>> shared_;
};

template <class T>
class BroadcastReceiver {
public:
    BroadcastReceiver(BroadcastReceiver&& other) noexcept = default;
    BroadcastReceiver& operator=(BroadcastReceiver other) noexcept {
        std::swap(shared_, other.shared_);
        std::swap(next_, other.next_);
        return *this;
    }
    BroadcastReceiver(const BroadcastReceiver&) = delete;
    ~BroadcastReceiver() {
        if (!shared_) return;
        std::lock_guard lock(shared_->mutex);
        --shared_->receivers;
    }

    // Waits for a message, a lag report or the close.
    Received<T> recv() {
        std::unique_lock lock(shared_->mutex);
        shared_->arrived.wait(lock, [this] { return ready(); });
        return take();
    }

    // Answers at once; RecvStatus::empty when there is nothing to read yet.
    Received<T> try_recv() {
        std::lock_guard lock(shared_->mutex);
        if (!ready()) return {RecvStatus::empty, std::nullopt, 0};
        return take();
    }

    // As recv, giving RecvStatus::timed_out when nothing came within `timeout`.
    template <class Rep, class Period>
    Received<T> recv_for(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock lock(shared_->mutex);
        if (!shared_->arrived.wait_for(lock, timeout, [this] { return ready(); }))
            return {RecvStatus::timed_out, std::nullopt, 0};
        return take();
    }

    // Another receiver of the messages sent from now on.
    BroadcastReceiver subscribe() const { return BroadcastReceiver(shared_); }

private:
    friend class BroadcastSender<T>;
    friend std::pair<BroadcastSender<T>, BroadcastReceiver<T>> broadcast_channel<T>(std::size_t);

    explicit BroadcastReceiver(std::shared_ptr<broadcast_detail::Shared<T>> shared) : shared_(std::move(shared)) {
        std::lock_guard lock(shared_->mutex);
        ++shared_->receivers;
        next_ = shared_->sent;
    }

    bool ready() const { return next_ < shared_->sent || shared_->senders == 0; }

    // Called with the lock held and ready() true.
    Received<T> take() {
        if (next_ == shared_->sent) return {RecvStatus::closed, std::nullopt, 0};
        const std::uint64_t oldest = shared_->sent - shared_->kept.size();
        if (next_ < oldest) {
            const std::uint64_t missed = oldest - next_;
            next_ = oldest;
            return {RecvStatus::lagged, std::nullopt, missed};
        }
        T message = shared_->kept[static_cast<std::size_t>(next_ - oldest)];
        ++next_;
        return {RecvStatus::message, std::move(message), 0};
    }

    std::shared_ptr<broadcast_detail::Shared<T>> shared_;
    std::uint64_t next_ = 0;
};

// A channel with room for `capacity` unread messages (at least one).
template <class T>
std::pair<BroadcastSender<T>, BroadcastReceiver<T>> broadcast_channel(std::size_t capacity) {
    auto shared = std::make_shared<broadcast_detail::Shared<T>>(capacity);
    BroadcastReceiver<T> receiver(shared);
    BroadcastSender<T> sender(std::move(shared));
    return {std::move(sender), std::move(receiver)};
}

}  // namespace kelo::runtime
