// The watch over a stress loop of hand-overs: a round that does not finish
// within kHangLimit ends the process saying what it waited for, instead of
// running into the test runner's time-out.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "simulation/simulation.h"
#include "simulation/testing.h"

namespace {

using namespace std::chrono_literals;

// A hand-over takes microseconds; a round that has not finished after this
// long is a hang, and the process ends saying what it waited for instead of
// running into the test runner's time-out.
constexpr auto kHangLimit = 20s;

// Watches the rounds of a stress loop (from any number of threads).
class HangWatch {
public:
    HangWatch() {
        Progress();
        thread_ = std::thread([this] {
            while (!done_.load()) {
                std::this_thread::sleep_for(50ms);
                const auto since = std::chrono::steady_clock::now().time_since_epoch() - lastProgress_.load();
                if (since > kHangLimit) Report();
            }
        });
    }
    ~HangWatch() {
        done_ = true;
        thread_.join();
    }
    void Progress() { lastProgress_ = std::chrono::steady_clock::now().time_since_epoch(); }

private:
    [[noreturn]] static void Report() {
        const std::uint32_t word = Sim.StopFlag.word.load();
        const std::uint32_t park = ParkStateForTesting();
        const bool asked = word & RunControl::kPark;
        const char* waiting = asked && park == 0    ? "the thread has not seen the park request"
                              : asked && park == 1  ? "the access has not seen the thread park (or never ended)"
                              : !asked && park == 1 ? "the thread has not seen its release"
                                                    : "no hand-over is pending";
        std::fprintf(stderr,
                     "hand-over: no round finished for %lld s in %s: hung; %s (control word %#x, "
                     "thread %s)\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kHangLimit).count()),
                     ::testing::UnitTest::GetInstance()->current_test_info()->name(), waiting, word,
                     park == 0   ? "stepping"
                     : park == 1 ? "parked"
                                 : "ended");
        std::fflush(stderr);
        std::abort();
    }

    std::atomic<std::chrono::steady_clock::duration> lastProgress_{};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// How many rounds a stress loop makes: up to 3000, but on a loaded machine
// (a sanitizer build sharing few processors with other tests) every
// hand-over can wait for a scheduler tick, so stop after about a second once
// a fair number of rounds has been checked. Each round is watched for a hang.
class RoundBudget {
public:
    bool More(int round) {
        watch_.Progress();
        if (round < 100) return true;
        return round < 3000 && std::chrono::steady_clock::now() - start_ < 1s;
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    HangWatch watch_;
};

// Lets the thread make some steps between two accesses. A short sleep rather
// than a yield: on a loaded machine a yield can cost a whole time slice.
inline void Pause(int) { std::this_thread::sleep_for(20us); }

}  // namespace
