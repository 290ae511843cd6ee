// The agent's state records as a start leaves them, written without a start: the shared part of
// the reset before each test and of the reset before each fuzz input. Header only, so that the
// fuzz targets use it without the test support library.
#pragma once

#include <cstdint>
#include <cstring>

#include "proto/lldp/proto_lldp.h"

// Zeroes the global and per-port configuration records, then writes the start defaults: the
// global values, the mirror destinations and the switch MAC, read from the installed platform.
// The switch MAC is left as it was when the platform gives none.
inline void lldp_write_start_state()
{
    LLDP_LOCK();
    lldp_enable = 0;
    lldp_disable_action = 0;
    lldp_med_fast_repeat_count = 0;
    lldp_med_policy_auto = 0;
    std::memset(lldp_med_policy, 0, sizeof lldp_med_policy);
    std::memset(lldp_med_inventory, 0, sizeof lldp_med_inventory);
    std::memset(lldp_nalvo_info, 0, sizeof lldp_nalvo_info);
    std::memset(lldp_send_now, 0, sizeof lldp_send_now);
    std::memset(static_cast<void*>(lldp_port_entry), 0, sizeof lldp_port_entry);

    // What a start writes (its steps 1, 2, 5 and 7), without its registrations and threads.
    lldp_holdtime = 4;
    lldp_tx_interval = 30;
    lldp_reinit_delay = 2;
    lldp_ttl = 120;
    lldp_tx_delay = 2;
    for (uint32_t g = 0; g < LLDP_MIRROR_GROUPS; ++g) {
        rsd_mirror_group_t rec{};
        rsd_mirror_group_get(g, &rec);
        lldp_mirror_dest[g] = rec.dest_port;
    }
    rsd_sys_macAddr_get(0, lldp_sys_mac);
}
