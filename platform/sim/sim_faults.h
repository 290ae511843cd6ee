// Fault injection of the simulated switch: per service, a call counter and a rule saying which
// calls fail and with which code. Thread-safe; holds its own lock only for the bookkeeping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

class SimFaults {
public:
    explicit SimFaults(size_t services) : faults_(services), calls_(services) {}

    // Counts a call of service `svc`; the failure code when this call must fail.
    std::optional<int32_t> hit(size_t svc);

    // Every call fails from now on; the next k calls fail; only the k-th call from now fails
    // (k = 0: none). Each replaces the service's earlier rule.
    void always(size_t svc, int32_t code);
    void next(size_t svc, uint32_t k, int32_t code);
    void at(size_t svc, uint32_t k, int32_t code);
    void clear();
    uint64_t calls(size_t svc) const;

private:
    struct Fault {
        bool always = false;
        uint32_t next = 0;      // fail this many more calls
        uint64_t at = 0;        // fail the call with this call number (0 = none)
        int32_t code = 0;
    };
    mutable std::mutex mu_;
    std::vector<Fault> faults_;
    std::vector<uint64_t> calls_;
};
