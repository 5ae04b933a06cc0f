// Sleeping on the run's control word, and waking whoever sleeps on it.
//
// The integration thread sleeps on the word with the kernel's futex, with a
// deadline when a paced run waits for its next step. std::atomic's own wait
// has no deadline, and its notify_all may skip the wake-up system call when
// its table of waiters (which a futex sleeper is not in) shows none, so the
// word uses this one mechanism throughout: every sleep on it is
// FutexWaitUntil, and every change a sleeper must see is followed by
// FutexWakeAll. Linux only, as the program is.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <ctime>

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the futex sleeps on the atomic's own storage");

// A point on CLOCK_MONOTONIC, in nanoseconds.
inline std::int64_t MonotonicNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

inline void FutexWakeAll(const std::atomic<std::uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<const std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
            nullptr, 0);
}

// Sleeps while the word holds `expected`, until a wake-up or until the
// monotonic clock reaches deadlineNs (a deadline below 0: no deadline). It may
// also return early (a signal, a spurious wake-up), so the caller looks at
// the word again.
inline void FutexWaitUntil(const std::atomic<std::uint32_t>& word, std::uint32_t expected,
                           std::int64_t deadlineNs) {
    timespec until;
    timespec* timeout = nullptr;
    if (deadlineNs >= 0) {
        until.tv_sec = static_cast<time_t>(deadlineNs / 1000000000);
        until.tv_nsec = static_cast<long>(deadlineNs % 1000000000);
        timeout = &until;
    }
    // The bitset form takes an absolute time on CLOCK_MONOTONIC.
    syscall(SYS_futex, reinterpret_cast<const std::uint32_t*>(&word), FUTEX_WAIT_BITSET_PRIVATE, expected,
            timeout, nullptr, FUTEX_BITSET_MATCH_ANY);
}
