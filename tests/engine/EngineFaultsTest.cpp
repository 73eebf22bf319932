// SPDX-License-Identifier: MIT
// A run under faults of the system: inputs that would block, threads that
// cannot be started, and a store that cannot be allocated. Thread creation and
// large allocations are made to fail on request in this executable.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/MatchEngine.h"
#include "tests/engine/TestImages.h"

namespace {
std::atomic<int> gThreadsAllowed{-1};                 // -1: no limit
std::atomic<std::size_t> gFailAllocationsFrom{0};  // 0: none fail
std::atomic<bool> gFailInOtherThreads{false};      // every allocation fails but on the test's thread
thread_local bool tTestThread = false;
}  // namespace

// The executable's own definition is found before the library's, and RTLD_NEXT then looks up the
// one behind it.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto real = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    // Takes one permit per thread. A failed exchange reloads left and tries again, so threads
    // started at the same time cannot share a permit; a negative value skips the loop and leaves
    // creation unlimited.
    for (int left = gThreadsAllowed.load(); left >= 0;) {
        if (left == 0) return EAGAIN;
        if (gThreadsAllowed.compare_exchange_weak(left, left - 1)) break;
    }
    return real(thread, attr, start, arg);
}

#if defined(__GNUC__) && !defined(__clang__)
// The replacements below pair malloc and free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t n) {
    const std::size_t limit = gFailAllocationsFrom.load();
    if (limit != 0 && n >= limit) throw std::bad_alloc();
    if (gFailInOtherThreads.load() && !tTestThread) throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace tessara {
namespace {

using test::Recorder;
using test::Rgb;
using test::TempDir;

// The engine keeps the address of recorder, so a FaultRun must stay where it was built.
struct FaultRun {
    CMatchEngine engine;
    Recorder recorder;
    int exitCode = -1;
    explicit FaultRun(const std::vector<std::string>& files, int threads = 4) {
        engine.m_hTarget = &recorder;
        engine.m_inputFiles = files;
        engine.m_threads = threads;
        engine.m_usePluginFolders = true;
    }
    void Go() { exitCode = engine.RunComparison(); }
    std::vector<int> Rates() const {
        std::vector<int> out;
        for (const CSourceEntry& e : engine.m_results) out.push_back(e.bestRate);
        return out;
    }
};

std::vector<std::string> Pictures(const TempDir& dir, int n) {
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) {
        files.push_back(dir.File("p" + std::to_string(i) + ".jpg"));
        // The red value wraps at 256, so pictures 256 to 299 of a run of 300 are drawn exactly
        // like 0 to 43 and give the comparison true duplicates.
        test::WriteJpeg(files.back(), 40, 30, [i](int x, int y) { return Rgb{std::uint8_t(x * i), std::uint8_t(y * 3), 40}; });
    }
    return files;
}

TEST(EngineFaults, AFifoAmongTheInputsIsSkipped) {
    TempDir dir;
    std::vector<std::string> files = Pictures(dir, 3);
    ASSERT_EQ(::mkfifo(dir.File("fifo.jpg").c_str(), 0600), 0);
    // Placed second, so the run has to carry on past the FIFO to reach the last two pictures.
    files.insert(files.begin() + 1, dir.File("fifo.jpg"));
    FaultRun run(files);
    run.Go();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.engine.m_decodedCount, 3);
}

TEST(EngineFaults, FewerThreadsThanAskedGiveTheSameRun) {
    TempDir dir;
    const std::vector<std::string> files = Pictures(dir, 300);
    FaultRun normal(files);
    normal.Go();
    ASSERT_EQ(normal.exitCode, 1);
    // With 0 no thread can be started at all, so the run must finish on the calling thread.
    for (int allowed : {0, 1, 3}) {
        FaultRun limited(files);
        gThreadsAllowed = allowed;
        limited.Go();
        gThreadsAllowed = -1;
        EXPECT_EQ(limited.exitCode, 1) << allowed;
        EXPECT_EQ(limited.engine.m_decodedNames, normal.engine.m_decodedNames) << allowed;
        EXPECT_EQ(limited.Rates(), normal.Rates()) << allowed;
        EXPECT_EQ(limited.engine.m_status, kStatusFinished);
    }
}

TEST(EngineFaults, AStoreThatDoesNotFitEndsTheRunAsAFailure) {
    TempDir dir;
    const std::vector<std::string> files = Pictures(dir, 40);
    FaultRun run(files);
    // The signature rows of 40 images (120 KB) cannot be allocated.
    gFailAllocationsFrom = 100 * 1024;
    run.Go();
    // Reset before the checks, which allocate memory themselves.
    gFailAllocationsFrom = 0;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.engine.m_failure, kRunOutOfMemory);
    ASSERT_FALSE(run.recorder.messages.empty());
    // The listener just sees a cancelled run; the cause is kept in m_failure.
    EXPECT_EQ(run.recorder.messages.back().value, kStatusCancelled);
    EXPECT_TRUE(run.engine.m_results.empty());

    // The next run of the same engine is whole again.
    run.recorder.messages.clear();
    run.Go();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.engine.m_failure, kRunOk);
    EXPECT_EQ(run.engine.m_decodedCount, 40);
}

// Memory that runs out in the run's own threads, while decoding or while
// comparing, ends the run as a failure, as when its store does not fit.
TEST(EngineFaults, MemoryThatRunsOutInTheRunsThreadsEndsTheRunAsAFailure) {
    TempDir dir;
    const std::vector<std::string> files = Pictures(dir, 300);
    tTestThread = true;
    for (int fromStatus : {0, int{kStatusComparing}}) {
        SCOPED_TRACE(fromStatus == 0 ? "decoding" : "comparing");
        FaultRun run(files);
        run.engine.m_requestedKeepThreshold = 1;  // the comparing threads keep pairs
        gFailInOtherThreads = fromStatus == 0;
        run.recorder.onMessage = [&](const test::Message& m) {
            if (m.message == kMsgWorkerStatus && m.value == fromStatus) gFailInOtherThreads = true;
        };
        run.Go();
        gFailInOtherThreads = false;
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.engine.m_failure, kRunOutOfMemory);
        ASSERT_FALSE(run.recorder.messages.empty());
        EXPECT_EQ(run.recorder.messages.back().value, kStatusCancelled);
        EXPECT_TRUE(run.engine.m_results.empty());
    }
}

}  // namespace
}  // namespace tessara
