// How long each port's neighbor has been known: the agent keeps no such time, so the daemon
// notes when it first sees a chassis and port ID on a port, and starts again when another
// neighbor takes the port or the port has none.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "mgmt/mgmt_proto.h"

struct display_entry_t;

namespace l2g {

class NeighborAges {
public:
    using Clock = std::chrono::steady_clock;

    // The neighbor view of `port` as the agent gave it (an unused slot: no neighbor), seen at
    // `now` (steady) and `wall` (seconds since the epoch).
    void observe(uint32_t port, const display_entry_t& view, Clock::time_point now, uint64_t wall);
    // The ports with a neighbor, ordered by port, with their ages at `now`.
    std::vector<mgmt::NeighborAge> ages(Clock::time_point now) const;

private:
    struct Known {
        std::string identity;
        Clock::time_point since;
        uint64_t wall = 0;
    };
    mutable std::mutex mu_;
    std::map<uint32_t, Known> known_;
};

}  // namespace l2g
