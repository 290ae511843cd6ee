#include "daemon/config_record.h"

#include <algorithm>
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

std::vector<uint8_t> ConfigRecord::used_part(const uint8_t* block)
{
    size_t n = mgmt::kBlockSize;
    while (n > 0 && block[n - 1] == 0)
        --n;
    return std::vector<uint8_t>(block, block + n);
}

bool ConfigRecord::note(uint32_t code, const uint8_t* block)
{
    bool recorded = false;
    std::optional<uint32_t> target = target_of(code, block, recorded);
    if (!recorded)
        return true;
    std::lock_guard lk(mu_);
    for (auto& e : entries_) {
        if (e.code == code && e.target == target) {
            // Keeps its place: later commands may depend on it (a policy before its binding).
            e.used = used_part(block);
            return true;
        }
    }
    if (entries_.size() >= mgmt::kConfigRecordMax)
        return false;
    entries_.push_back(Entry{code, target, used_part(block)});
    return true;
}

std::vector<mgmt::ConfigCommand> ConfigRecord::snapshot() const
{
    std::lock_guard lk(mu_);
    std::vector<mgmt::ConfigCommand> out(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i) {
        out[i].code = entries_[i].code;
        std::copy(entries_[i].used.begin(), entries_[i].used.end(), out[i].block.begin());
    }
    return out;
}

size_t ConfigRecord::stored_octets() const
{
    std::lock_guard lk(mu_);
    size_t n = 0;
    for (const auto& e : entries_)
        n += e.used.size();
    return n;
}

}  // namespace l2g
