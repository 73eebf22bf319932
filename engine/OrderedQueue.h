// SPDX-License-Identifier: MIT
// Items 0 .. count-1 worked on by several threads and taken by one consumer
// strictly in order, with at most a window of items taken ahead of it.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace tessara {

// Workers Claim the next item, work on it and mark it Done; the consumer
// Waits for each item in turn and Releases it, which makes room for a worker
// to claim one more. Item k uses place k % window of whatever storage the
// caller keeps beside the queue: a worker owns the place from its Claim to its
// Done, the consumer from its Wait to its Release. One mutex guards every
// field; threads wait on two condition variables.
class OrderedQueue {
public:
    OrderedQueue(std::size_t count, std::size_t window)
        : m_count(count), m_window(std::max<std::size_t>(1, window)), m_done(m_window, 0) {}

    std::size_t Window() const { return m_window; }

    // Worker: the next item, once it fits the window. False when every item
    // has been claimed or the queue was stopped.
    bool Claim(std::size_t& item) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_stopped || m_next == m_count) return false;
        item = m_next++;
        ++m_waitingForRoom;
        m_room.wait(lock, [&] { return m_stopped || item < m_released + m_window; });
        --m_waitingForRoom;
        return !m_stopped;
    }

    // Worker: the item is ready for the consumer.
    void Done(std::size_t item) {
        bool awaited = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done[item % m_window] = item + 1;
            awaited = item == m_awaited;
        }
        if (awaited) m_ready.notify_one();
    }

    // Consumer: waits until the item is done. False when the queue was
    // stopped first.
    bool Wait(std::size_t item) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The item is often about to be done: the workers get a turn before
        // the consumer sleeps, which saves a sleep and a wake-up per item.
        if (m_done[item % m_window] != item + 1) {
            lock.unlock();
            std::this_thread::yield();
            lock.lock();
        }
        m_awaited = item;
        m_ready.wait(lock, [&] { return m_stopped || m_done[item % m_window] == item + 1; });
        m_awaited = kNone;
        return m_done[item % m_window] == item + 1;
    }

    // Consumer: finished with the item (and every one before it).
    void Release(std::size_t item) {
        bool waiting = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = item + 1;
            waiting = m_waitingForRoom > 0;
        }
        if (waiting) m_room.notify_all();
    }

    // No item is claimed any more; every thread waiting in the queue returns.
    void Stop() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        m_room.notify_all();
        m_ready.notify_all();
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    const std::size_t m_count;
    const std::size_t m_window;
    std::mutex m_mutex;
    std::condition_variable m_room;   // a claimed item fits the window, or stopped
    std::condition_variable m_ready;  // the awaited item is done, or stopped
    std::vector<std::size_t> m_done;  // place k % window holds k + 1 once item k is done
    std::size_t m_next = 0;           // the next item to claim
    std::size_t m_released = 0;       // items before this one are released
    std::size_t m_awaited = kNone;    // the item the consumer waits for
    std::size_t m_waitingForRoom = 0;
    bool m_stopped = false;
};

}  // namespace tessara
