// SPDX-License-Identifier: MIT
// Time from a cancel to the run's final message: runs the engine over the
// files named on stdin (one path a line) with the program's plug-ins, sets
// the cancel flag after DELAY milliseconds and prints how long the run took
// to end after it. Usage: cancel-latency [DELAY_MS] [THREADS] < list
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/MatchEngine.h"

namespace {

using Clock = std::chrono::steady_clock;

class FinalStatus : public tessara::MessageTarget {
public:
    long Send(unsigned message, void*, void* lParam) override {
        if (message == tessara::kMsgWorkerStatus) {
            const int status = *static_cast<int*>(lParam);
            if (status == tessara::kStatusFinished || status == tessara::kStatusCancelled) {
                at = Clock::now();
                final = status;
            }
        }
        return 0;
    }
    Clock::time_point at;
    int final = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const int delayMs = argc > 1 ? std::atoi(argv[1]) : 100;
    tessara::CMatchEngine engine;
    engine.m_threads = argc > 2 ? std::atoi(argv[2]) : 0;
    for (std::string line; std::getline(std::cin, line);)
        if (!line.empty()) engine.m_inputFiles.push_back(line);
    FinalStatus target;
    engine.m_hTarget = &target;
    const Clock::time_point start = Clock::now();
    std::thread worker([&] { engine.RunComparison(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    const Clock::time_point cancelled = Clock::now();
    engine.m_cancel = 1;
    worker.join();
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("files\t%zu\nfinal status\t%d\ncancel after ms\t%.1f\nended after cancel ms\t%.1f\njoined after cancel ms\t%.1f\n",
                engine.m_inputFiles.size(), target.final, ms(cancelled - start), ms(target.at - cancelled),
                ms(Clock::now() - cancelled));
    return 0;
}
