#include "daemon/config_record.h"

#include <cstring>

#include "ski/ski_lldp.h"

namespace l2g {

namespace {
uint32_t u32_at(const uint8_t* b, size_t off)
{
    uint32_t v;
    std::memcpy(&v, b + off, sizeof v);
    return v;
}
}  // namespace

std::optional<uint32_t> ConfigRecord::target_of(uint32_t code, const uint8_t* block, bool& recorded)
{
    recorded = true;
    switch (code) {
    case SKI_LLDP_STATISTICS_CLEAR:
    case SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR:
        recorded = false;   // actions, not configuration
        return std::nullopt;
    case SKI_LLDP_ENABLE_SET:
    case SKI_LLDP_HOLDTIME_SET:
    case SKI_LLDP_TX_INTERVAL_SET:
    case SKI_LLDP_REINIT_DELAY_SET:
    case SKI_LLDP_DISABLE_ACTION_SET:
    case SKI_LLDP_TX_DELAY_SET:
    case SKI_LLDP_MED_FAST_REPEAT_COUNT_SET:
    case SKI_LLDP_MED_NETWORK_POLICY_AUTO_SET:
        return std::nullopt;
    case SKI_LLDP_PORT_SET:
        return u32_at(block, SKI_LLDP_OFF_MODE_PORT);
    default:
        if (code < SKI_LLDP_ENABLE_SET || code >= 0x5201) {
            recorded = false;
            return std::nullopt;
        }
        return u32_at(block, 0);   // port or index at 0
    }
}

bool ConfigRecord::note(uint32_t code, const uint8_t* block)
{
    bool recorded = false;
    std::optional<uint32_t> target = target_of(code, block, recorded);
    if (!recorded)
        return true;
    std::lock_guard lk(mu_);
    for (auto& e : entries_) {
        if (e.code != code)
            continue;
        bool dummy;
        if (target_of(code, e.block.data(), dummy) == target) {
            // Keeps its place: later commands may depend on it (a policy before its binding).
            std::memcpy(e.block.data(), block, mgmt::kBlockSize);
            return true;
        }
    }
    if (entries_.size() >= mgmt::kConfigRecordMax)
        return false;
    mgmt::ConfigCommand c;
    c.code = code;
    std::memcpy(c.block.data(), block, mgmt::kBlockSize);
    entries_.push_back(c);
    return true;
}

std::vector<mgmt::ConfigCommand> ConfigRecord::snapshot() const
{
    std::lock_guard lk(mu_);
    return entries_;
}

}  // namespace l2g
