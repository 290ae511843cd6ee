// LLDPDU assembly: the work record of one build and the rows that the build writes. Internal to
// the transmit side (lldp_tx_build.cpp, lldp_tx_org.cpp) and its tests.
#pragma once

#include <cstdint>

#include "proto/lldp/lldp_state.h"
#include "proto/lldp/lldp_tx_size.h"
#include "proto/lldp/tlv_writer.h"

// One build, cleared for every frame; lives on the caller's stack.
struct LldpduBuild {
    uint8_t frame[lldp_tx::kFrameMax];
    // Two octets are held back so that the End of LLDPDU TLV always fits behind the last TLV.
    TlvWriter w{frame, lldp_tx::kFrameMax - 2};
    uint32_t port = 0;
    uint32_t name_len = 0;       // L, the port name's length in the Port ID TLV
    int32_t used = 0;            // budget consumed, End of LLDPDU included
    int32_t limit = 0;
    uint32_t max_frame = 0;      // M
    uint32_t ip = 0;             // A, host order; 0 = none
    rsd_sys_info_t info;         // read after the Port Description row

    LldpduBuild() : frame{}, info{} {}
    LldpduBuild(const LldpduBuild&) = delete;
    LldpduBuild& operator=(const LldpduBuild&) = delete;

    // Charges a TLV of `size` octets; true when it may be written. `used` never falls, so the
    // first TLV that does not fit ends the optional part.
    bool charge(int32_t size)
    {
        used += size;
        return used <= limit;
    }
};

// Writes the frame head (destination, source, Ethertype, Chassis ID, Port ID, TTL) with the
// given TTL value; returns L, the port name's length. Shared with the shutdown LLDPDU.
uint32_t lldp_pdu_head(uint32_t port, uint16_t ttl, TlvWriter& w);

// A Port ID TLV needs at least one octet of ID: every receiver drops an LLDPDU whose port name
// is empty as a bad frame, so such a frame is not sent.
constexpr bool lldp_pdu_sendable(uint32_t name_len) { return name_len != 0; }

// Builds port's LLDPDU from the current configuration and platform data into b; returns the
// frame length (End of LLDPDU included). Caller holds the state lock.
uint32_t lldp_pdu_build(uint32_t port, LldpduBuild& b);

// Organizationally specific rows, in their places of the build order.
void lldp_tx_med_rows(LldpduBuild& b, const lldp_port_entry_t& e);        // rows 4 to 7
void lldp_tx_dot3_rows(LldpduBuild& b, const lldp_port_entry_t& e);       // rows 8 to 11
void lldp_tx_inventory_rows(LldpduBuild& b, const lldp_port_entry_t& e);  // row 17
void lldp_tx_dot1_rows(LldpduBuild& b, const lldp_port_entry_t& e);       // rows 18 and 19
void lldp_tx_nalvo_rows(LldpduBuild& b);                                  // row 20
