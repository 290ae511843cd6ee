#include "platform/sim/sim_faults.h"

std::optional<int32_t> SimFaults::hit(size_t svc)
{
    std::lock_guard lk(mu_);
    const uint64_t n = ++calls_[svc];
    Fault& f = faults_[svc];
    bool fails = false;
    if (f.always) {
        fails = true;
    } else if (f.next > 0) {
        --f.next;
        fails = true;
    } else if (f.at != 0 && n == f.at) {
        f.at = 0;
        fails = true;
    }
    if (!fails)
        return std::nullopt;
    return f.code;
}

void SimFaults::always(size_t svc, int32_t code)
{
    std::lock_guard lk(mu_);
    faults_[svc] = Fault{true, 0, 0, code};
}

void SimFaults::next(size_t svc, uint32_t k, int32_t code)
{
    std::lock_guard lk(mu_);
    faults_[svc] = Fault{false, k, 0, code};
}

void SimFaults::at(size_t svc, uint32_t k, int32_t code)
{
    std::lock_guard lk(mu_);
    faults_[svc] = Fault{false, 0, k == 0 ? 0 : calls_[svc] + k, code};
}

void SimFaults::clear()
{
    std::lock_guard lk(mu_);
    for (Fault& f : faults_)
        f = Fault{};
}

uint64_t SimFaults::calls(size_t svc) const
{
    std::lock_guard lk(mu_);
    return calls_[svc];
}
