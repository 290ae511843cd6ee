#include "daemon/neighbor_ages.h"

#include <cstring>

#include "api/lldp_display.h"

namespace l2g {

namespace {

template <size_t N>
std::string text_of(const char (&f)[N])
{
    return std::string(f, strnlen(f, N));
}

}  // namespace

void NeighborAges::observe(uint32_t port, const display_entry_t& d, Clock::time_point now, uint64_t wall)
{
    std::lock_guard lk(mu_);
    if (d.chassis_subtype == 0 && d.port_subtype == 0) {
        known_.erase(port);
        return;
    }
    const std::string id = std::to_string(d.chassis_subtype) + "/" + text_of(d.chassis_id_str) + "/" +
                           std::to_string(d.port_subtype) + "/" + text_of(d.port_id_str);
    auto it = known_.find(port);
    if (it != known_.end() && it->second.identity == id)
        return;
    known_[port] = Known{id, now, wall};
}

std::vector<mgmt::NeighborAge> NeighborAges::ages(Clock::time_point now) const
{
    std::lock_guard lk(mu_);
    std::vector<mgmt::NeighborAge> out;
    for (const auto& [port, k] : known_) {
        const auto s = std::chrono::duration_cast<std::chrono::seconds>(now - k.since).count();
        out.push_back(mgmt::NeighborAge{port, s > 0 ? static_cast<uint32_t>(s) : 0u, k.wall});
    }
    return out;
}

}  // namespace l2g
