// Neighbor and local information views: a neighbor record, or what the switch itself announces
// on a port, rendered as the fixed text record management prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "api/lldp_display.h"
#include "proto/lldp/lldp_db.h"
#include "proto/lldp/lldp_state.h"


// display_entry_t, the record of both views, is in api/lldp_display.h.

// The port VLAN ID as display_pvid takes it (the neighbor record's pvid_valid and pvid).
struct display_pvid_t {
    uint8_t pvid_valid;
    uint16_t pvid;
};

// Neighbor view of slot port + idx. A slot not in use gives an all-zero view and 0. A port not
// below N gives SYS_ERR_PORT_ID, an idx other than 0 SYS_ERR_INPUT (a port owns one slot), a
// null d SYS_ERR_NULL_POINTER; a refused call writes nothing into d.
uint32_t lldp_portRemoteEntryInfo_get(uint32_t port, uint8_t idx, display_entry_t* d);
// What the switch announces on port, whether or not it transmits. Same checks as above.
uint32_t lldp_portLocalEntryInfo_get(uint32_t port, display_entry_t* d);

// Formatters, shared by the two views. Each returns SYS_ERR_NULL_POINTER for a null pointer,
// else 0.
uint32_t display_chassis(display_entry_t* d, lldp_tlv_info_t s);
uint32_t display_portid(display_entry_t* d, lldp_tlv_info_t s);
uint32_t display_cap(display_entry_t* d, lldp_tlv_info_t s);
uint32_t display_macPhy(display_entry_t* d, const lldp_mac_phy_t* s);
uint32_t display_8023power(display_entry_t* d, const lldp_power_t* s);
uint32_t display_trunk(display_entry_t* d, const lldp_link_agg_t* s);
uint32_t display_pvid(display_entry_t* d, const display_pvid_t* s);
// vlan_names from a neighbor's VLAN-name list: the valid nodes from first along next.
uint32_t display_vlanName(display_entry_t* d, const lldp_vlan_name_t* first);
// vlan_names from the port's own VLANs: the member VLANs of its VLAN mask, with their names.
uint32_t display_localVlanName(display_entry_t* d, uint32_t port);

// Texts of the tables, for the views and for anyone printing the raw values. Never null; an
// empty text where the table has none.
const char* lldp_chassisSubtype_str(uint32_t subtype);
const char* lldp_portSubtype_str(uint32_t subtype);

const char* lldp_mauType_str(uint32_t mau);
const char* lldp_powerType_str(uint32_t type);              // type 0..3
const char* lldp_powerSource_str(uint32_t type, uint32_t source);
const char* lldp_powerPriority_str(uint32_t priority);
