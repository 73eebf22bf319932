// SPDX-License-Identifier: MIT
#include "imageio/DecodeBudget.h"

#include <algorithm>
#include <chrono>

namespace tessara {

// Shares a byte budget between threads through a ticket queue. Acquire draws a ticket and waits
// until m_serving reaches it and the bytes fit, then moves the queue on; Release returns bytes and
// wakes the waiters. BudgetReservation ties one grant to an object's lifetime.
bool DecodeBudget::Acquire(std::uint64_t bytes, const std::atomic<int>* cancel) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::uint64_t ticket = m_nextTicket++;
    auto cancelled = [&] { return cancel && cancel->load() == 1; };
    // With capacity 100 and 60 held, a request for 50 waits because 110 is over; one for 150
    // passes only when m_held is 0.
    auto fits = [&] { return m_held == 0 || m_held + bytes <= m_capacity; };
    // A cancel is only a flag: look at it now and then.
    while (!(ticket == m_serving && fits())) {
        if (cancelled()) {
            // The turn is passed on so that later requests are not stuck behind this one.
            if (ticket == m_serving) {
                ++m_serving;
            } else {
                m_abandoned.push_back(ticket);
            }
            SkipAbandoned();
            m_changed.notify_all();
            return false;
        }
        m_changed.wait_for(lock, std::chrono::milliseconds(20));
    }
    ++m_serving;
    SkipAbandoned();
    m_held += bytes;
    m_peak = std::max(m_peak, m_held);
    m_changed.notify_all();
    return true;
}

// Needs m_mutex held. It loops because neighbours may have given up too: serving 4 with 4 and 5
// abandoned ends at 6.
void DecodeBudget::SkipAbandoned() {
    for (auto it = std::find(m_abandoned.begin(), m_abandoned.end(), m_serving); it != m_abandoned.end();
         it = std::find(m_abandoned.begin(), m_abandoned.end(), m_serving)) {
        m_abandoned.erase(it);
        ++m_serving;
    }
}

void DecodeBudget::Release(std::uint64_t bytes) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Clamped so that the unsigned count cannot wrap below zero.
        m_held -= std::min(bytes, m_held);
    }
    m_changed.notify_all();
}

std::uint64_t DecodeBudget::Peak() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_peak;
}

bool BudgetReservation::Take(const DecodeLimits& limits, std::uint64_t bytes) {
    // The old grant goes back first; waiting while still holding it could block on itself.
    Release();
    if (!limits.budget) return true;
    if (!limits.budget->Acquire(bytes, limits.cancel)) return false;
    m_budget = limits.budget;
    m_bytes = bytes;
    return true;
}

void BudgetReservation::Release() {
    if (m_budget) m_budget->Release(m_bytes);
    m_budget = nullptr;
    m_bytes = 0;
}

}  // namespace tessara
