// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/OrderedQueue.h"

namespace tessara {
namespace {

// Workers fill place k % window with k; the consumer must find every item in
// its place, in order, and no worker may hold an item beyond the window.
TEST(OrderedQueue, HandsEveryItemOverInOrderWithinTheWindow) {
    for (std::size_t window : {1, 3, 64}) {
        constexpr std::size_t kItems = 2000;
        OrderedQueue queue(kItems, window);
        std::vector<std::size_t> places(window, 0);
        std::atomic<std::size_t> released{0};
        std::atomic<int> beyondWindow{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t)
            workers.emplace_back([&] {
                for (std::size_t k; queue.Claim(k);) {
                    if (k >= released.load() + window) ++beyondWindow;
                    places[k % window] = k;
                    queue.Done(k);
                }
            });
        std::size_t wrong = 0;
        for (std::size_t k = 0; k < kItems; ++k) {
            ASSERT_TRUE(queue.Wait(k));
            wrong += places[k % window] != k;
            released.store(k + 1);
            queue.Release(k);
        }
        for (std::thread& t : workers) t.join();
        EXPECT_EQ(wrong, 0u) << "window " << window;
        EXPECT_EQ(beyondWindow.load(), 0) << "window " << window;
    }
}

// Stop wakes the consumer waiting for an item that is never done and the
// workers waiting for room; nothing is claimed after it.
TEST(OrderedQueue, StopEndsEveryWait) {
    OrderedQueue queue(100, 2);
    std::size_t first = 0, second = 0, third = 0;
    ASSERT_TRUE(queue.Claim(first));
    ASSERT_TRUE(queue.Claim(second));
    std::atomic<int> claimed{-1};
    std::thread worker([&] { claimed = queue.Claim(third) ? 1 : 0; });
    std::thread consumer([&] { EXPECT_FALSE(queue.Wait(first)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(claimed.load(), -1) << "item 2 waits for room";
    queue.Stop();
    worker.join();
    consumer.join();
    EXPECT_EQ(claimed.load(), 0);
    EXPECT_FALSE(queue.Claim(third));
}

}  // namespace
}  // namespace tessara
