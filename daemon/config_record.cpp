#include "daemon/config_record.h"

#include <cstring>

#include "api/ski_lldp_cmd.h"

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
    // The command table says which commands are configuration (clearing statistics or
    // neighbors is not) and where each one's target lies.
    const ski_lldp_cmd_t* c = ski_lldp_cmd_find(code);
    recorded = c != nullptr && c->recorded != 0;
    if (!recorded || c->target == SKI_LLDP_TARGET_AGENT)
        return std::nullopt;
    return u32_at(block, c->target_off);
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
