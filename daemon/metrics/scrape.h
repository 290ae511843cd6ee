// What a scrape reads of the agent and the daemon, without the exposition format: the daemon
// collects it, the metrics module (metrics_module.h) turns it into text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mgmt/mgmt_proto.h"
#include "proto/lldp/lldp_db.h"
#include "proto/lldp/lldp_view.h"
#include "ski/ski_lldp.h"

namespace l2g::metrics {

// One port as a scrape saw it.
struct PortSample {
    uint32_t index = 0;
    std::string name;                     // user-facing
    lldp_port_statistic_t counters{};
    bool link_up = false;
    uint32_t mode = 0;                    // 1 rx, 2 tx, 3 rxtx, 4 disabled
    std::optional<display_entry_t> neighbor;
};

struct ScrapeData {
    bool have_agent = false;              // false: the agent could not be read; only daemon series
    uint32_t enabled = 0;
    uint32_t inserts = 0, deletes = 0, drops = 0, ageouts = 0;
    uint32_t last_change_hundredths = 0;  // the agent's time stamp of the last table change
    std::vector<PortSample> ports;
    // Frames the kernel dropped before the agent read them, all ports together (one socket
    // receives for every port, and the kernel counts per socket); none: no count to give.
    std::optional<uint64_t> rx_drops;
    std::vector<std::pair<std::string, uint64_t>> requests_by_result;
    std::vector<mgmt::MismatchRecord> mismatches;
    std::string version;
};

// Runs one read command of the multiplexer on `block`; returns its result.
using AgentCall = std::function<int32_t(uint32_t code, ski_lldp_param_t& block)>;

struct PortRef {
    uint32_t index = 0;
    std::string name;
    bool counted = true;   // per-port counters and state (false: a trunk slot, neighbor only)
};

// Reads the agent one command at a time: the table and its statistics, then each port (its
// entry and its neighbor). Each command takes the agent's lock only for its own copy.
void read_agent(const AgentCall& call, const std::vector<PortRef>& ports, ScrapeData& out);

}  // namespace l2g::metrics
