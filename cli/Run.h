// SPDX-License-Identifier: MIT
// The comparison run shared by the commands that compare images.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "engine/MatchEngine.h"

namespace tessara::cli {

struct RunOptions {
    CommonOptions common;
    int threshold = 80;  // --threshold N
    bool shape = false;  // --shape
};

// ParseOptions with --threshold and --shape besides the command's own
// options, which go to handle.
int ParseRunOptions(int argc, char** argv, const std::string& help, RunOptions& options, const std::string& ownShort = "",
                    const std::vector<option>& own = {},
                    const std::function<int(int key, const char* value)>& handle = nullptr);

// Runs the comparison of engine.m_inputFiles with a progress bar on a
// terminal, then reports the files that were not decoded: kExitOk, the
// status of the signal that cancelled it, or a run-time error when its store
// could not be allocated.
int Run(CMatchEngine& engine, const RunOptions& options);

// Hands an object over to the end of the process, which takes its memory
// back at once: freeing a large structure block by block only delays the
// exit. For what a command holds once its output is written.
void LeaveToExit(const void* object);
template <class T>
void LeaveToExit(std::unique_ptr<T> object) {
    LeaveToExit(static_cast<const void*>(object.release()));
}

}  // namespace tessara::cli
