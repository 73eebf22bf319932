// SPDX-License-Identifier: MIT
// The memory that the decodes of one run may hold at once, and the limits a
// single decode obeys.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace tessara {

// Decodes take their estimated bytes before the large allocations and give
// them back when done. Requests are granted in the order they were made; one
// that is larger than the whole budget is granted once nothing else is held.
class DecodeBudget {
public:
    explicit DecodeBudget(std::uint64_t capacity) : m_capacity(capacity) {}
    DecodeBudget(const DecodeBudget&) = delete;
    DecodeBudget& operator=(const DecodeBudget&) = delete;

    // Waits for the bytes; false (nothing taken) when *cancel becomes 1 first.
    bool Acquire(std::uint64_t bytes, const std::atomic<int>* cancel);
    void Release(std::uint64_t bytes);

    std::uint64_t Capacity() const { return m_capacity; }
    // The most held at once so far.
    std::uint64_t Peak() const;

private:
    void SkipAbandoned();

    const std::uint64_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_held = 0;
    std::uint64_t m_peak = 0;
    std::uint64_t m_nextTicket = 0;
    std::uint64_t m_serving = 0;
    std::vector<std::uint64_t> m_abandoned;  // tickets given up by a cancel while waiting
};

// What one decode obeys; both parts are optional.
struct DecodeLimits {
    const std::atomic<int>* cancel = nullptr;  // 1 stops the decode as soon as it is seen
    DecodeBudget* budget = nullptr;

    bool Cancelled() const { return cancel && cancel->load(std::memory_order_relaxed) == 1; }
};

// Bytes taken from a budget for as long as the object lives.
class BudgetReservation {
public:
    BudgetReservation() = default;
    BudgetReservation(const BudgetReservation&) = delete;
    BudgetReservation& operator=(const BudgetReservation&) = delete;
    ~BudgetReservation() { Release(); }

    // True when there is no budget, or once the bytes are held.
    bool Take(const DecodeLimits& limits, std::uint64_t bytes);
    void Release();

private:
    DecodeBudget* m_budget = nullptr;
    std::uint64_t m_bytes = 0;
};

}  // namespace tessara
