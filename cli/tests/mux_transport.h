// The multiplexer in this process behind the CLI's transport, keeping a record of applied writes
// as the daemon does. The CLI tests run their command lines through it against the agent on the
// simulated switch.
#pragma once

#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cli/transport.h"
#include "proto/lldp/lldp_event.h"
#include "platform/platform.h"
#include "platform/platform_events.h"
#include "ski/ski_lldp.h"

namespace l2g::cli_test {

class MuxTransport final : public ctl::Transport {
public:
    bool command(uint32_t code, const ctl::Block& in, int32_t& result, ctl::Block& out) override
    {
        ++calls;
        if (down) {
            return false;
        }
        ski_lldp_param_t p{};
        std::memcpy(p.octets, in.data(), in.size());
        result = ski_lldp_cmd_mux(code, &p);
        if (code >= SKI_LLDP_ENABLE_GET)
            std::memcpy(out.data(), p.octets, out.size());
        if (code < SKI_LLDP_ENABLE_GET && result == 0)
            record.push_back({code, in});
        return true;
    }
    bool config_record(std::vector<ctl::Request>& out) override
    {
        if (down || !have_record)
            return false;
        out = record;
        return true;
    }
    bool mismatches(std::vector<ctl::MismatchRow>& out) override
    {
        out = mismatch_rows;
        return !down;
    }
    bool neighbor_ages(std::map<uint32_t, uint32_t>& out) override
    {
        out = ages;
        return !down && have_ages;
    }
    // The simulated switch drops nothing.
    bool rx_drops(uint64_t& total) override
    {
        total = 0;
        return !down;
    }
    // As the daemon does: the agent's change event on each non-trunk port asked for.
    bool update(const std::vector<uint32_t>& ports) override
    {
        ++calls;
        if (down)
            return false;
        updates.push_back(ports);
        const uint32_t n = sys_logic_port_num_ret();
        const uint32_t nontrunk = n > 8 ? n - 8 : 0;
        for (uint32_t p = 0; p < nontrunk; ++p) {
            if (!ports.empty() && std::find(ports.begin(), ports.end(), p) == ports.end())
                continue;
            lldp_change_event_t ev{};
            ev.port = p;
            ev.kind = LLDP_CHANGE_ANY;
            sys_notifier_event_dispatcher(LLDP_NOTIFY_TYPE_AGENT, LLDP_EVENT_CHANGE, &ev);
        }
        return true;
    }
    // As the daemon keeps them: the overrides beside the agent.
    bool system_info(const mgmt::SystemInfoChange* change, mgmt::SystemInfo& out) override
    {
        ++calls;
        if (down)
            return false;
        if (change) {
            const uint32_t bit = change->field >= 1 && change->field <= mgmt::kSystemFieldMax ? 1u << (change->field - 1) : 0;
            system.result = bit ? 0 : 19;
            char* texts[] = {system.name, system.description, system.location};
            if (bit && change->set)
                system.set_mask |= bit;
            else
                system.set_mask &= ~bit;
            if (change->field >= 1 && change->field <= 3)
                std::snprintf(texts[change->field - 1], mgmt::kSystemTextSize, "%s", change->set ? change->text : "");
            if (change->field == 4) {
                in_addr a{};
                system.mgmt_ipv4 = change->set && inet_pton(AF_INET, change->text, &a) == 1 ? ntohl(a.s_addr) : 0;
            }
        }
        out = system;
        return true;
    }
    std::string error() const override { return "cannot connect to /run/test.sock: Connection refused"; }

    bool down = false;
    bool have_record = true;
    uint32_t calls = 0;
    std::vector<ctl::Request> record;
    mgmt::SystemInfo system{};                     // the system information overrides
    std::vector<std::vector<uint32_t>> updates;    // the ports of each update asked for
    std::vector<ctl::MismatchRow> mismatch_rows;   // what the daemon's mismatch report holds
    bool have_ages = true;
    std::map<uint32_t, uint32_t> ages;             // neighbor ages by port, as the daemon keeps them
};

}  // namespace l2g::cli_test
