// SPDX-License-Identifier: MIT
// Starting a group of threads when the system may refuse some of them.
#pragma once

#include <system_error>
#include <thread>
#include <vector>

namespace tessara {

// Starts up to count threads running fn and appends them to pool; fewer when
// the system refuses more (a process or memory limit). Returns how many were
// started; with 0 the caller does the work itself.
template <typename Fn>
int StartThreads(std::vector<std::thread>& pool, int count, Fn fn) {
    // Room first: a growing vector must not throw once threads run.
    pool.reserve(pool.size() + static_cast<std::size_t>(count > 0 ? count : 0));
    int started = 0;
    for (; started < count; ++started) {
        try {
            pool.emplace_back(fn);
        } catch (const std::system_error&) {
            break;
        }
    }
    return started;
}

}  // namespace tessara
