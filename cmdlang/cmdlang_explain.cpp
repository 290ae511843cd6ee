#include "cmdlang/cmdlang_explain.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "api/lldp_records.h"
#include "api/lldp_status.h"

namespace l2g::cmdlang {

namespace {

uint32_t u32_at(const Block& b, uint32_t off)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + off, sizeof v);
    return v;
}

}  // namespace

std::string explain_refusal(const Request& r, int32_t result, const PortResolver& ports, const AskAgent& read)
{
    const ski_lldp_cmd_t* row = ski_lldp_cmd_find(r.code);
    const uint32_t port_off = row && row->target == SKI_LLDP_TARGET_PORT ? row->target_off : SKI_LLDP_OFF_PORT;
    const uint32_t p = u32_at(r.block, port_off);
    const std::string port = "port " + (p < ports.count() ? ports.name(p) : std::to_string(p));
    switch (result) {
    case int32_t(SYS_ERR_PORT_ID):
        return port + " does not exist";
    case int32_t(SYS_ERR_VLAN_NOT_MEMBER): {
        std::vector<uint32_t> vlans;
        for (uint32_t v = 1; v <= 4094; ++v)
            if (u32_at(r.block, SKI_LLDP_OFF_PORT_DATA + 4 * (v / 32)) & (1u << (v % 32)))
                vlans.push_back(v);
        if (vlans.size() == 1)
            return port + " is not a member of VLAN " + std::to_string(vlans[0]);
        return port + " is not a member of every VLAN of " + format_number_list(vlans);
    }
    case int32_t(SYS_ERR_MED_POLICY_INVALID):
    case int32_t(SYS_ERR_MED_POLICY_APP_DUPLICATE): {
        // Find the slot the agent stopped at, the way it walks them.
        const uint32_t bits = u32_at(r.block, SKI_LLDP_OFF_PORT_DATA);
        std::map<uint32_t, uint32_t> seen;   // application type -> first slot
        for (uint32_t k = 0; k < 32; ++k) {
            if (!(bits & (1u << k)))
                continue;
            Block b{};
            std::memcpy(b.data() + SKI_LLDP_OFF_INDEX, &k, sizeof k);
            if (read(SKI_LLDP_MED_NETWORK_POLICY_GET, b) != 0)
                break;
            lldp_med_policy_t pol{};
            std::memcpy(&pol, b.data() + SKI_LLDP_OFF_INDEX_DATA, sizeof pol);
            if (pol.valid != 1)
                return "network policy slot " + std::to_string(k) + " holds no policy (configure med policy " +
                       std::to_string(k) + " ... first)";
            auto [it, fresh] = seen.emplace(pol.app_type & 31, k);
            if (!fresh) {
                const char* app = app_name(pol.app_type);
                return "network policy slots " + std::to_string(it->second) + " and " + std::to_string(k) +
                       " are both for application " + (app ? app : std::to_string(pol.app_type)) +
                       "; a port takes one policy per application";
            }
        }
        return "";
    }
    case SKI_LLDP_ERR_UNKNOWN_CMD: {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04X", r.code);
        return std::string("the agent does not know command ") + code;
    }
    default:
        return "";
    }
}

}  // namespace l2g::cmdlang
