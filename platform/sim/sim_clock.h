// The virtual clock of the simulated switch and the agent threads it drives.
//
// Threads started here are "agent threads". sleep() on an agent thread blocks until the clock
// advances; on any other thread it only yields. advance_seconds(n) runs n virtual seconds; each
// second it first adds hz to jiffies and then wakes the sleeping agent threads one at a time in
// creation order, waiting for each to sleep again or exit before waking the next. A thread that
// does not sleep again within 30 real seconds is reported by clock_errors() and the waits
// return false. Thread-safe; the clock's lock is never held while a thread runs agent code.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

class SimClock {
public:
    enum class ThreadState { Starting, Running, Asleep, Exited };
    struct ThreadInfo {
        osal_thread_t handle;
        std::string name;
        uint32_t stack;
        uint32_t prio;
        void* arg;
        ThreadState state;
        bool exit_called;            // osal_thread_exit was called
        uint64_t sleeps;             // sleeps begun
        uint32_t last_usec;          // argument of the last sleep
    };

    SimClock() = default;
    ~SimClock();   // joins the threads that have exited; call release_threads first
    SimClock(const SimClock&) = delete;
    SimClock& operator=(const SimClock&) = delete;

    // Starts fn(arg) on an agent thread; returns its handle (1, 2, ...).
    osal_thread_t start_thread(const std::string& name, uint32_t stack, uint32_t prio, osal_thread_fn_t fn, void* arg);
    // Marks the calling agent thread's osal_thread_exit; its name, or nothing on another thread.
    std::optional<std::string> mark_exit();
    void sleep(uint32_t usec);

    bool advance_seconds(uint32_t n);
    bool wait_threads_asleep();
    // From now on sleeps return at once (the sim is going away); waits up to `limit` for every
    // agent thread to exit. False when some still run.
    bool release_threads(std::chrono::seconds limit);
    // Joins the agent threads that have exited (not from an agent thread).
    void reap();

    void set_jiffies(uint32_t j);
    void set_hz(uint32_t hz);
    uint32_t jiffies() const;
    uint32_t hz() const;
    uint64_t now_seconds() const;
    std::vector<ThreadInfo> threads() const;
    size_t live_threads() const;
    std::vector<std::string> clock_errors() const;

private:
    struct Thread {
        osal_thread_t handle = 0;
        std::string name;
        uint32_t stack = 0, prio = 0;
        osal_thread_fn_t fn = nullptr;
        void* arg = nullptr;
        std::thread th;
        ThreadState state = ThreadState::Starting;
        bool wake = false;
        bool exit_called = false;
        uint64_t sleeps = 0;
        uint32_t last_usec = 0;
    };
    void thread_main(Thread* t);
    Thread* current_thread() const;
    // Waits (holding lk) until pred() holds or the real-time limit passes; records a clock error.
    template <class P>
    bool wait_for(std::unique_lock<std::mutex>& lk, P pred, const char* what);

    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<Thread>> threads_;
    std::vector<std::string> clock_errors_;
    uint32_t jiffies_ = 0, hz_ = 100;
    uint64_t now_s_ = 0;
    bool free_run_ = false;   // set by release_threads: sleeps return at once
};
