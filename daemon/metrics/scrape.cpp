#include "daemon/metrics/scrape.h"

#include <cstddef>

#include "daemon/mismatch.h"
#include "proto/lldp/lldp_state.h"

namespace l2g::metrics {

void read_agent(const AgentCall& call, const std::vector<PortRef>& ports, ScrapeData& out)
{
    out.have_agent = false;
    ski_lldp_param_t b{};
    if (call(SKI_LLDP_ENABLE_GET, b) != 0 || !ski_lldp_param_read(b, SKI_LLDP_OFF_VALUE, out.enabled))
        return;
    b = {};
    // The statistics record is large; it is read into the block and picked apart field by field.
    if (call(SKI_LLDP_STATISTIC_GET, b) != 0)
        return;
    ski_lldp_param_read(b, SKI_LLDP_OFF_STATISTIC + offsetof(lldp_statistic_t, rem_tables_inserts), out.inserts);
    ski_lldp_param_read(b, SKI_LLDP_OFF_STATISTIC + offsetof(lldp_statistic_t, rem_tables_deletes), out.deletes);
    ski_lldp_param_read(b, SKI_LLDP_OFF_STATISTIC + offsetof(lldp_statistic_t, rem_tables_drops), out.drops);
    ski_lldp_param_read(b, SKI_LLDP_OFF_STATISTIC + offsetof(lldp_statistic_t, rem_tables_ageouts), out.ageouts);
    const ski_lldp_param_t stats = b;
    b = {};
    if (call(SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET, b) == 0)
        ski_lldp_param_read(b, SKI_LLDP_OFF_VALUE, out.last_change_hundredths);

    for (const PortRef& p : ports) {
        PortSample s;
        s.index = p.index;
        s.name = p.name;
        if (p.counted) {
            if (p.index >= LLDP_PORT_SLOTS)
                continue;
            ski_lldp_param_read(stats, SKI_LLDP_OFF_STATISTIC + offsetof(lldp_statistic_t, port) +
                                           p.index * sizeof(lldp_port_statistic_t), s.counters);
            ski_lldp_param_t e{};
            ski_lldp_param_write(e, SKI_LLDP_OFF_PORT, p.index);
            lldp_port_entry_t entry{};
            if (call(SKI_LLDP_PORT_ENTRY_GET, e) == 0 && ski_lldp_param_read(e, SKI_LLDP_OFF_PORT_DATA, entry)) {
                s.link_up = entry.link_status == 1;
                s.mode = entry.tx_enable == 1 ? (entry.rx_enable == 1 ? 3 : 2) : (entry.rx_enable == 1 ? 1 : 4);
            }
        }
        ski_lldp_param_t r{};
        ski_lldp_param_write(r, SKI_LLDP_OFF_PORT, p.index);
        display_entry_t nb{};
        if (call(SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET, r) == 0 && ski_lldp_param_read(r, SKI_LLDP_OFF_REMOTE_VIEW, nb) &&
            neighbor_present(nb))
            s.neighbor = nb;
        if (!p.counted && !s.neighbor)
            continue;
        out.ports.push_back(std::move(s));
    }
    out.have_agent = true;
}

}  // namespace l2g::metrics
