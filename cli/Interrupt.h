// SPDX-License-Identifier: MIT
// SIGINT and SIGTERM in tessara-cli: the first signal asks the run to stop
// and ends the process a second later if it has not ended by then; a second
// signal ends it at once. Either way the status is 128 + the signal.
#pragma once

#include <atomic>

namespace tessara::cli {

void InstallInterruptHandlers();
// The flag set to 1 when a signal arrives (a run's cancel flag), or null.
void WatchCancelFlag(std::atomic<int>* flag);
// The signal that arrived, 0 when none did.
int InterruptSignal();
// The exit status for the signal that arrived.
inline int InterruptStatus() { return 128 + InterruptSignal(); }

}  // namespace tessara::cli
