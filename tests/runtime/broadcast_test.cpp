/*
 * Exercises the bounded broadcast channel. A sender writes into a ring of fixed capacity without
 * ever blocking, and each receiver keeps its own read position. A receiver that falls behind first
 * gets one lagged result counting the overwritten messages, then resumes at the oldest message
 * kept. Receivers see only messages sent after they were made. The channel closes for them once
 * every sender is gone and the rest is read, and send fails only when no receiver exists.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/broadcast.h"
#include "runtime/spawn.h"
#include "support/result_matchers.h"

namespace kelo::runtime {
namespace {

TEST(Broadcast, DeliversMessagesInOrder) {
    auto [sender, receiver] = broadcast_channel<int>(16);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(sender.send(i));
    for (int i = 0; i < 5; ++i) {
        auto got = receiver.recv();
        ASSERT_EQ(got.status, RecvStatus::message);
        EXPECT_EQ(*got.message, i);
    }
    EXPECT_EQ(receiver.try_recv().status, RecvStatus::empty);
}

// Messages 0 to sent-1 go into room for capacity, so the first sent-capacity are lost: capacity 4
// with 10 sent keeps 6 to 9 and reports 6 missed.
struct LagCase {
    std::size_t capacity;
    int sent;
    std::uint64_t missed;  // 0: no lag reported
};

TEST(Broadcast, OverwritesTheOldestAndTellsTheReceiverHowManyItMissed) {
    const LagCase cases[] = {{16, 16, 0}, {16, 17, 1}, {16, 40, 24}, {4, 10, 6}, {1, 3, 2}};
    for (const auto& c : cases) {
        auto [sender, receiver] = broadcast_channel<int>(c.capacity);
        for (int i = 0; i < c.sent; ++i) ASSERT_TRUE(sender.send(i));  // never blocks
        int expected = 0;
        // A lag arrives as its own recv result before any message, after which reading resumes at
        // message number missed.
        if (c.missed > 0) {
            auto lag = receiver.recv();
            ASSERT_EQ(lag.status, RecvStatus::lagged) << c.capacity << "/" << c.sent;
            EXPECT_EQ(lag.missed, c.missed) << c.capacity << "/" << c.sent;
            expected = static_cast<int>(c.missed);
        }
        // Then on from the oldest message kept.
        for (; expected < c.sent; ++expected) {
            auto got = receiver.recv();
            ASSERT_EQ(got.status, RecvStatus::message);
            EXPECT_EQ(*got.message, expected);
        }
        EXPECT_EQ(receiver.try_recv().status, RecvStatus::empty);
    }
}

TEST(Broadcast, LagsAgainAfterCatchingUp) {
    auto [sender, receiver] = broadcast_channel<int>(2);
    for (int i = 0; i < 5; ++i) sender.send(i);
    // Capacity 2 with 0 to 4 sent keeps only 3 and 4, so 3 were missed.
    EXPECT_EQ(receiver.recv().missed, 3u);
    EXPECT_EQ(*receiver.recv().message, 3);
    // After 3 is read, the ring holds 4; sending 5 to 8 into two slots keeps 7 and 8, so the lag
    // is counted from the receiver's own position.
    for (int i = 5; i < 9; ++i) sender.send(i);
    auto lag = receiver.try_recv();
    EXPECT_EQ(lag.status, RecvStatus::lagged);
    EXPECT_EQ(lag.missed, 3u);  // 4, 5 and 6 were overwritten
    EXPECT_EQ(*receiver.recv().message, 7);
}

TEST(Broadcast, ClosesForReceiversWhenTheLastSenderGoesAfterTheyReadWhatIsLeft) {
    auto [sender, receiver] = broadcast_channel<std::string>(16);
    {
        // The copy counts as a second sender, so dropping the original alone does not close the
        // channel.
        BroadcastSender<std::string> clone = sender;
        { auto gone = std::move(sender); }
        EXPECT_EQ(receiver.try_recv().status, RecvStatus::empty);  // the clone keeps it open
        clone.send("last");
    }
    auto got = receiver.recv();
    ASSERT_EQ(got.status, RecvStatus::message);
    EXPECT_EQ(*got.message, "last");
    // Closed comes only after the buffered last message has been read, and it stays so on later
    // calls and for new subscribers.
    EXPECT_EQ(receiver.recv().status, RecvStatus::closed);
    EXPECT_EQ(receiver.try_recv().status, RecvStatus::closed);
    EXPECT_EQ(receiver.subscribe().recv().status, RecvStatus::closed);
}

TEST(Broadcast, WakesAWaitingReceiverOnClose) {
    auto [sender, receiver] = broadcast_channel<int>(16);
    // The spawned thread blocks in recv on the empty channel; dropping the only sender must wake
    // it with closed, or join would wait forever.
    auto waiter = spawn([&receiver] { return receiver.recv().status; });
    { auto gone = std::move(sender); }
    auto status = waiter.join();
    ASSERT_THAT(status, IsOk());
    EXPECT_EQ(*status, RecvStatus::closed);
}

TEST(Broadcast, EveryReceiverGetsEveryMessageSentAfterItWasMade) {
    auto [sender, first] = broadcast_channel<int>(16);
    sender.send(1);
    // A receiver subscribed from the sender or from another receiver starts at the current end and
    // misses everything sent before it.
    auto second = sender.subscribe();
    sender.send(2);
    auto third = first.subscribe();
    sender.send(3);
    // Reads until the first status that is not a message, which here is empty.
    auto drain = [](BroadcastReceiver<int>& r) {
        std::vector<int> out;
        for (auto got = r.try_recv(); got.status == RecvStatus::message; got = r.try_recv())
            out.push_back(*got.message);
        return out;
    };
    EXPECT_EQ(drain(first), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(drain(second), (std::vector<int>{2, 3}));
    EXPECT_EQ(drain(third), (std::vector<int>{3}));
}

TEST(Broadcast, SendFailsOnlyWhenNoReceiverIsLeft) {
    auto [sender, receiver] = broadcast_channel<int>(4);
    EXPECT_EQ(sender.receiver_count(), 1u);
    { auto gone = std::move(receiver); }
    EXPECT_EQ(sender.receiver_count(), 0u);
    // With no receiver the message is refused, yet subscribe still works afterwards and send
    // succeeds again.
    EXPECT_FALSE(sender.send(1));
    auto late = sender.subscribe();
    EXPECT_TRUE(sender.send(2));
    EXPECT_EQ(*late.recv().message, 2);
}

TEST(Broadcast, RecvForGivesUpWhenNothingIsThere) {
    auto [sender, receiver] = broadcast_channel<int>(4);
    // A zero wait returns timed_out at once on an empty channel, but still takes a message that is
    // already there.
    EXPECT_EQ(receiver.recv_for(std::chrono::milliseconds(0)).status, RecvStatus::timed_out);
    sender.send(7);
    auto got = receiver.recv_for(std::chrono::milliseconds(0));
    ASSERT_EQ(got.status, RecvStatus::message);
    EXPECT_EQ(*got.message, 7);
}

TEST(Broadcast, ManySendersNeverBlockAndEveryMessageIsReadOrCountedAsMissed) {
    constexpr int kSenders = 8;
    constexpr int kEach = 2000;
    auto [sender, receiver] = broadcast_channel<int>(16);
    // Each message counts as one and each lag as its missed count, so the total must equal
    // everything sent, even though capacity 16 forces overwrites.
    auto reader = spawn([r = std::move(receiver)]() mutable {
        std::uint64_t seen = 0;
        for (;;) {
            auto got = r.recv();
            if (got.status == RecvStatus::closed) return seen;
            seen += got.status == RecvStatus::lagged ? got.missed : 1;
        }
    });
    {
        std::vector<std::jthread> senders;
        for (int s = 0; s < kSenders; ++s)
            senders.emplace_back([copy = sender] {
                for (int i = 0; i < kEach; ++i) EXPECT_TRUE(copy.send(i));
            });
        // Only the thread copies remain as senders. The jthreads join at the end of the block,
        // dropping the last copies and closing the channel for the reader.
        auto gone = std::move(sender);
    }
    auto seen = reader.join();
    ASSERT_THAT(seen, IsOk());
    EXPECT_EQ(*seen, static_cast<std::uint64_t>(kSenders * kEach));
}

}  // namespace
}  // namespace kelo::runtime
