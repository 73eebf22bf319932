// SPDX-License-Identifier: MIT
#include "cli/Interrupt.h"

#include <signal.h>
#include <unistd.h>

namespace tessara::cli {
namespace {

static_assert(std::atomic<int>::is_always_lock_free, "the cancel flag is set from a signal handler");
static_assert(std::atomic<std::atomic<int>*>::is_always_lock_free, "the flag's address is read from a signal handler");

volatile sig_atomic_t g_signal = 0;
std::atomic<std::atomic<int>*> g_flag{nullptr};

// How long a run may take to stop after the first signal.
constexpr unsigned kGraceSeconds = 1;

void OnAlarm(int) { ::_exit(128 + g_signal); }

void OnInterrupt(int sig) {
    if (g_signal != 0) ::_exit(128 + g_signal);
    g_signal = sig;
    if (std::atomic<int>* flag = g_flag.load()) flag->store(1);
    ::alarm(kGraceSeconds);
}

void Handle(int sig, void (*handler)(int)) {
    struct sigaction old {};
    // A signal ignored by whoever started us (a background job) stays ignored.
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(sig, &action, nullptr);
}

}  // namespace

void InstallInterruptHandlers() {
    Handle(SIGALRM, OnAlarm);
    Handle(SIGINT, OnInterrupt);
    Handle(SIGTERM, OnInterrupt);
}

void WatchCancelFlag(std::atomic<int>* flag) {
    g_flag.store(flag);
    if (flag && g_signal != 0) flag->store(1);
}

int InterruptSignal() { return g_signal; }

}  // namespace tessara::cli
