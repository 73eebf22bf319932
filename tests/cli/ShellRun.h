// SPDX-License-Identifier: MIT
// Running tessara-cli as a script does: a shell command line, its exit
// status, its output byte for byte and its stderr.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/engine/TestImages.h"

namespace tessara::test {

struct ShellResult {
    int code;
    std::string out;
    std::string err;
};

// A single-quoted shell word holding any bytes but NUL.
inline std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command line; its stderr goes through a file in scratch.
inline ShellResult RunShell(const std::string& line, const TempDir& scratch) {
    const std::string errFile = scratch.File("stderr.txt");
    const std::string cmd = "(" + line + ") 2>" + ShellQuote(errFile);
    ShellResult r{-1, {}, {}};
    std::FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto err = ReadFile(errFile);
    r.err.assign(err.begin(), err.end());
    return r;
}

}  // namespace tessara::test
