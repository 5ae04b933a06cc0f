// Sleeping on a word shared by the two threads, and waking whoever sleeps on
// it: the run's control word and the thread's park state.
//
// Every hand-over between the threads uses this one mechanism, never
// std::atomic's wait and notify: libstdc++'s notify_all skips the wake-up
// system call when its own count of waiters reads 0, and that read is a
// plain load after the caller's store, which the processor may satisfy
// before the store is seen by the other thread (a store followed by a load
// of another address needs a full fence, and a release store gives none).
// Both sides then miss each other and the sleeper sleeps for good.
//
// Here the waker always makes the wake-up call after its store, and the
// kernel compares the word under its own lock, so a sleeper either sees the
// new value or is woken. On top of that every sleep that waits for the other
// thread has a short deadline (kLookAgainNs) and looks at the word again, so
// whatever a library, kernel or scheduler does, a missed wake-up costs at
// most a millisecond, never a hang. Linux only, as the program is.
#pragma once

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <ctime>

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the futex sleeps on the atomic's own storage");

// The longest a sleeper waiting for the other thread sleeps before it looks
// at the word again.
inline constexpr std::int64_t kLookAgainNs = 1000000;

// A point on CLOCK_MONOTONIC, in nanoseconds.
inline std::int64_t MonotonicNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Call after the store that the sleepers wait for; there is no gate in user
// space, so the call is always made.
inline void FutexWakeAll(const std::atomic<std::uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<const std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// Sleeps while the word holds `expected`, until a wake-up or until the
// monotonic clock reaches deadlineNs (a deadline below 0: no deadline). It may
// also return early (a signal, a spurious wake-up), so the caller looks at
// the word again.
inline void FutexWaitUntil(const std::atomic<std::uint32_t>& word, std::uint32_t expected, std::int64_t deadlineNs) {
    timespec until;
    timespec* timeout = nullptr;
    if (deadlineNs >= 0) {
        until.tv_sec = static_cast<time_t>(deadlineNs / 1000000000);
        until.tv_nsec = static_cast<long>(deadlineNs % 1000000000);
        timeout = &until;
    }
    // The bitset form takes an absolute time on CLOCK_MONOTONIC.
    syscall(SYS_futex, reinterpret_cast<const std::uint32_t*>(&word), FUTEX_WAIT_BITSET_PRIVATE, expected, timeout,
            nullptr, FUTEX_BITSET_MATCH_ANY);
}

// Sleeps while the word holds `expected`, at most kLookAgainNs.
inline void FutexWaitBriefly(const std::atomic<std::uint32_t>& word, std::uint32_t expected) {
    FutexWaitUntil(word, expected, MonotonicNs() + kLookAgainNs);
}

// One turn of a short spin before a sleep: a hand-over usually completes
// within microseconds, and a futex sleep costs more than that.
inline void SpinPause(int turn) {
#if defined(__x86_64__) || defined(__i386__)
    if (turn < 12) {
        __builtin_ia32_pause();
        return;
    }
#endif
    (void)turn;
    sched_yield();
}
