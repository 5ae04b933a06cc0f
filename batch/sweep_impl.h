// The worker pool behind ParallelRuns (included by sweep.h).
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

// Starts up to jobs threads running worker. When the system gives no more
// (a process limit), the runs go on with those it gave, or none is made.
template <class Worker>
ParallelStart StartThreads(int jobs, Worker& worker, std::vector<std::thread>& threads) {
    ParallelStart started;
    threads.reserve(std::size_t(jobs));
    for (int i = 0; i < jobs; ++i) {
        try {
            threads.emplace_back(worker);
        } catch (const std::system_error& e) {
            started.Error = e.code().value();
            break;
        }
    }
    started.Threads = static_cast<int>(threads.size());
    return started;
}

template <class Result>
ParallelStart RunInParallel(RunRange range, int jobs, const std::atomic<int>* stop, const ParallelRuns<Result>& p,
                            long long window = 4096) {
    ParallelStart started;
    if (range.Count() <= 0) return started;
    if (jobs < 1) jobs = 1;
    if (jobs > range.Count()) jobs = static_cast<int>(range.Count());
    if (window < jobs) window = jobs;

    std::mutex m;
    std::condition_variable toMain, toWorkers;
    std::map<long long, Result> ready;
    long long next = range.First;       // the next index to hand out
    long long delivered = range.First;  // every index below it was delivered
    int running = jobs;
    auto stopped = [&] { return stop && stop->load(std::memory_order_relaxed) != 0; };

    auto worker = [&] {
        for (;;) {
            long long index;
            {
                std::unique_lock lock(m);
                toWorkers.wait(lock, [&] { return next >= range.Last || stopped() || next < delivered + window; });
                if (next >= range.Last || stopped()) break;
                index = next++;
            }
            Result r = p.Work(index);
            std::lock_guard lock(m);
            ready.emplace(index, std::move(r));
            toMain.notify_one();
        }
        std::lock_guard lock(m);
        --running;
        toMain.notify_one();
    };
    std::vector<std::thread> threads;
    std::unique_lock lock(m);  // the workers wait for it until all are made
    started = StartThreads(jobs, worker, threads);
    running = started.Threads;
    if (threads.empty()) return started;
    if (p.Started) {
        lock.unlock();
        p.Started(started);
        lock.lock();
    }
    auto lastTick = std::chrono::steady_clock::now();
    for (;;) {
        toMain.wait_for(lock, std::chrono::milliseconds(50),
                        [&] { return running == 0 || (!ready.empty() && ready.begin()->first == delivered); });
        // Wake workers held back by the window or waiting to see a stop.
        toWorkers.notify_all();
        while (!ready.empty() && ready.begin()->first == delivered) {
            auto node = ready.extract(ready.begin());
            ++delivered;
            lock.unlock();
            if (p.Deliver) p.Deliver(node.key(), std::move(node.mapped()));
            lock.lock();
        }
        toWorkers.notify_all();
        const bool finished = running == 0 && ready.empty();
        const auto now = std::chrono::steady_clock::now();
        if (p.Tick && (finished || now - lastTick >= std::chrono::milliseconds(50))) {
            lastTick = now;
            lock.unlock();
            p.Tick();
            lock.lock();
        }
        if (finished) break;
    }
    lock.unlock();
    for (std::thread& t : threads) t.join();
    return started;
}
