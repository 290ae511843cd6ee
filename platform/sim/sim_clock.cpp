#include "platform/sim/sim_clock.h"

#include <algorithm>

namespace {
thread_local SimClock* tls_clock = nullptr;
thread_local void* tls_thread = nullptr;
constexpr auto kClockLimit = std::chrono::seconds(30);
}  // namespace

SimClock::~SimClock() { reap(); }

osal_thread_t SimClock::start_thread(const std::string& name, uint32_t stack, uint32_t prio, osal_thread_fn_t fn,
                                     void* arg)
{
    std::lock_guard lk(mu_);
    auto t = std::make_unique<Thread>();
    t->handle = threads_.size() + 1;
    t->name = name;
    t->stack = stack;
    t->prio = prio;
    t->fn = fn;
    t->arg = arg;
    Thread* raw = t.get();
    threads_.push_back(std::move(t));
    raw->th = std::thread([this, raw] { thread_main(raw); });
    return raw->handle;
}

void SimClock::thread_main(Thread* t)
{
    tls_clock = this;
    tls_thread = t;
    {
        // Wait until start_thread has stored the std::thread object.
        std::lock_guard lk(mu_);
        t->state = ThreadState::Running;
    }
    t->fn(t->arg);
    std::lock_guard lk(mu_);
    t->state = ThreadState::Exited;
    cv_.notify_all();
}

SimClock::Thread* SimClock::current_thread() const
{
    return tls_clock == this ? static_cast<Thread*>(tls_thread) : nullptr;
}

std::optional<std::string> SimClock::mark_exit()
{
    std::lock_guard lk(mu_);
    Thread* t = current_thread();
    if (t == nullptr)
        return std::nullopt;
    t->exit_called = true;
    return t->name;
}

void SimClock::sleep(uint32_t usec)
{
    Thread* t = current_thread();
    if (t == nullptr) {
        std::this_thread::yield();
        return;
    }
    std::unique_lock lk(mu_);
    t->state = ThreadState::Asleep;
    t->last_usec = usec;
    ++t->sleeps;
    cv_.notify_all();
    cv_.wait(lk, [&] { return t->wake || free_run_; });
    bool free_run = free_run_ && !t->wake;
    t->wake = false;
    t->state = ThreadState::Running;
    if (free_run) {
        // The sim is being destroyed: let the thread spin slowly toward its stop check.
        lk.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

template <class P>
bool SimClock::wait_for(std::unique_lock<std::mutex>& lk, P pred, const char* what)
{
    if (cv_.wait_for(lk, kClockLimit, pred))
        return true;
    clock_errors_.push_back(std::string("no progress within 30 s while ") + what);
    return false;
}

bool SimClock::wait_threads_asleep()
{
    std::unique_lock lk(mu_);
    return wait_for(
        lk,
        [&] {
            return std::all_of(threads_.begin(), threads_.end(), [](const auto& t) {
                return t->state == ThreadState::Exited || (t->state == ThreadState::Asleep && !t->wake);
            });
        },
        "waiting for the agent threads to sleep");
}

bool SimClock::advance_seconds(uint32_t n)
{
    reap();
    for (uint32_t s = 0; s < n; ++s) {
        if (!wait_threads_asleep())
            return false;
        std::unique_lock lk(mu_);
        jiffies_ += hz_;
        ++now_s_;
        for (size_t i = 0; i < threads_.size(); ++i) {
            Thread* t = threads_[i].get();
            if (t->state != ThreadState::Asleep)
                continue;
            uint64_t sleeps = t->sleeps;
            t->wake = true;
            cv_.notify_all();
            bool ok = wait_for(
                lk,
                [&] {
                    return t->state == ThreadState::Exited ||
                           (t->state == ThreadState::Asleep && !t->wake && t->sleeps > sleeps);
                },
                ("running thread " + t->name).c_str());
            if (!ok)
                return false;
        }
    }
    return true;
}

bool SimClock::release_threads(std::chrono::seconds limit)
{
    std::unique_lock lk(mu_);
    free_run_ = true;
    cv_.notify_all();
    return cv_.wait_for(lk, limit, [&] {
        return std::all_of(threads_.begin(), threads_.end(),
                           [](const auto& t) { return t->state == ThreadState::Exited; });
    });
}

void SimClock::reap()
{
    if (current_thread() != nullptr)
        return;   // an agent thread never joins its siblings
    std::vector<std::thread> done;
    {
        std::lock_guard lk(mu_);
        for (auto& t : threads_)
            if (t->state == ThreadState::Exited && t->th.joinable())
                done.push_back(std::move(t->th));
    }
    for (auto& th : done)
        th.join();
}

void SimClock::set_jiffies(uint32_t j)
{
    std::lock_guard lk(mu_);
    jiffies_ = j;
}

void SimClock::set_hz(uint32_t hz)
{
    std::lock_guard lk(mu_);
    hz_ = hz;
}

uint32_t SimClock::jiffies() const
{
    std::lock_guard lk(mu_);
    return jiffies_;
}

uint32_t SimClock::hz() const
{
    std::lock_guard lk(mu_);
    return hz_;
}

uint64_t SimClock::now_seconds() const
{
    std::lock_guard lk(mu_);
    return now_s_;
}

std::vector<SimClock::ThreadInfo> SimClock::threads() const
{
    std::lock_guard lk(mu_);
    std::vector<ThreadInfo> out;
    for (const auto& t : threads_)
        out.push_back({t->handle, t->name, t->stack, t->prio, t->arg, t->state, t->exit_called, t->sleeps,
                       t->last_usec});
    return out;
}

size_t SimClock::live_threads() const
{
    std::lock_guard lk(mu_);
    return size_t(std::count_if(threads_.begin(), threads_.end(),
                                [](const auto& t) { return t->state != ThreadState::Exited; }));
}

std::vector<std::string> SimClock::clock_errors() const
{
    std::lock_guard lk(mu_);
    return clock_errors_;
}
