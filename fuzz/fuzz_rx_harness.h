// One fuzz input as one received frame on the simulated switch, shared by the libFuzzer target
// and the unit test that replays the corpus.
//
// Input layout: octet 0 picks the receive port (bits 0-4, so ports beyond the switch occur too),
// the two tag flags (bits 5, 6) and a timer tick after the frame (bit 7); octet 1 picks the TLV
// dump switch (bits 0-1), the disabled agent (bit 2) with its disable action (bits 3-4) and
// replacement off (bit 5). The rest is the frame as the driver hands it over.
//
// Besides what the sanitizers catch, the run fails when a frame was released twice or not at
// all, when a memory block stays allocated once the table is emptied, or when the sim reports a
// bad release.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sim/sim_switch.h"
#include "proto/lldp/proto_lldp.h"

inline constexpr uint32_t kFuzzRxPorts = 28;

inline void fuzz_rx_fail(const char* what)
{
    std::fprintf(stderr, "fuzz_rx: %s\n", what);
    std::abort();
}

inline void fuzz_rx_one(SimSwitch& sim, const uint8_t* data, size_t size)
{
    if (size < 2)
        return;
    const uint8_t c0 = data[0];
    const uint8_t c1 = data[1];
    const uint8_t saved_replace = lldp_nic_handler.replace;
    {
        LLDP_LOCK();
        lldp_enable = (c1 & 0x04) ? 0 : 1;
        lldp_disable_action = (c1 >> 3) & 0x3;
        for (auto& pe : lldp_port_entry)
            pe.rx_enable = 1;
        for (auto& d : lldp_mirror_dest)
            d = SimSwitch::kNoMirrorPort;
        lldp_nic_handler.replace = (c1 & 0x20) ? 0 : 1;
    }
    lldp_tlv_dump_set(c1 & 0x3);

    drv_nic_pkt_t* pkt = nullptr;
    const uint32_t len = uint32_t(size - 2);
    if (rsd_nic_pkt_alloc(len, &pkt) != 0 || pkt == nullptr)
        fuzz_rx_fail("no packet");
    if (len)
        std::memcpy(pkt->data, data + 2, len);
    pkt->length = len;
    pkt->tail = pkt->data + len;
    pkt->rx_port = c0 & 0x1F;
    pkt->rx_outer_tag = (c0 >> 5) & 1;
    pkt->rx_inner_tag = (c0 >> 6) & 1;
    pkt->rx_vid = uint16_t(c0 * 13);
    if (lldp_pkt_rx(pkt) != 0)
        fuzz_rx_fail("lldp_pkt_rx did not return 0");
    if (c0 & 0x80)
        lldp_timer_tick();

    if (sim.outstanding_packets() != 0)
        fuzz_rx_fail("frame neither released nor transmitted");
    if (!sim.packet_errors().empty())
        fuzz_rx_fail(sim.packet_errors().front().c_str());

    // Empty the table; every block must be back.
    {
        LLDP_LOCK();
        for (auto& e : lldp_db) {
            lldp_vlanNameTlv_free(&e.vlan_name);
            std::memset(static_cast<void*>(&e), 0, sizeof e);
        }
        lldp_nic_handler.replace = saved_replace;
    }
    if (sim.outstanding_allocs() != 0)
        fuzz_rx_fail("memory block leaked");
    if (!sim.memory_errors().empty())
        fuzz_rx_fail(sim.memory_errors().front().c_str());
    sim.clear_records();
}
