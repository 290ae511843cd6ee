// Every management address a neighbor advertised, as the agent stored it (the neighbor view
// shows only one of them).
#pragma once

#include <cstddef>
#include <cstdint>

#include "proto/lldp/lldp_db.h"

// One stored Management Address TLV. The agent keeps no object identifier of the TLV.
struct lldp_mgmt_addr_view_t {
    uint8_t subtype;                   // address family: 1 IPv4, 2 IPv6
    uint8_t addr_len;                  // octets in addr: 4 or 16
    uint8_t if_subtype;                // interface numbering subtype as received
    uint8_t reserved;                  // 0
    uint32_t if_number;                // interface number, host order
    uint8_t addr[LLDP_MGMT_ADDR_MAX];  // address octets, network order; the rest 0
};
static_assert(sizeof(lldp_mgmt_addr_view_t) == 24);
static_assert(offsetof(lldp_mgmt_addr_view_t, if_number) == 4);
static_assert(offsetof(lldp_mgmt_addr_view_t, addr) == 8);

// The stored addresses of the neighbor in slot port + idx, in order of arrival, into out[0..max)
// and their number into *count (0 for a slot not in use). At most LLDP_MGMT_ADDR_NUM are ever
// written. Checks, in this order: SYS_ERR_NULL_POINTER for a null out or count,
// SYS_ERR_PORT_ID for a port the views do not serve, SYS_ERR_INPUT for an idx other than 0; a
// refused call writes nothing. Reads under the agent's lock.
uint32_t lldp_portRemoteMgmtAddr_get(uint32_t port, uint8_t idx, lldp_mgmt_addr_view_t* out, uint32_t max,
                                     uint32_t* count);
