// SPDX-License-Identifier: MIT
// What the benchmarks read of their own process.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace tessara::bench {

// A field of /proc/self/status (VmRSS, VmHWM, ...) in MiB; -1 when absent.
inline double StatusMiB(const char* field) {
    std::ifstream in("/proc/self/status");
    const std::size_t len = std::strlen(field);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, len, field) == 0 && line.size() > len && line[len] == ':')
            return std::atof(line.c_str() + len + 1) / 1024.0;
    return -1;
}

}  // namespace tessara::bench
