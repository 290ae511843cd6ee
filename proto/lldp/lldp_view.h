// Neighbor and local information views: a neighbor record, or what the switch itself announces
// on a port, rendered as the fixed text record management prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "proto/lldp/lldp_db.h"
#include "proto/lldp/lldp_state.h"

// One neighbor, or the local port, as text. Crosses to user space whole: the layout is fixed,
// numbers are in host byte order, text fields are NUL-terminated within their size, and every
// octet not written is zero.
struct display_entry_t {
    uint8_t reserved0[4];                 // 0
    uint32_t port;                        // 4
    uint16_t chassis_subtype;             // 8
    char chassis_subtype_str[32];         // 10
    uint8_t chassis_mac[6];               // 42
    char chassis_id_str[514];             // 48
    uint16_t port_subtype;                // 562
    char port_subtype_str[32];            // 564
    char port_id_str[514];                // 596
    char port_desc[512];                  // 1110
    char sys_name[65];                    // 1622
    char sys_desc[513];                   // 1687
    uint16_t sys_capa;                    // 2200
    char sys_capa_str[128];               // 2202
    uint16_t enabled_capa;                // 2330
    char enabled_capa_str[128];           // 2332
    uint8_t mgmt_addr_len;                // 2460
    uint8_t mgmt_addr_subtype;            // 2461
    char mgmt_addr_str[47];               // 2462
    uint8_t mgmt_if_subtype;              // 2509
    uint8_t pad0[2];                      // 2510
    uint32_t mgmt_if_number;              // 2512
    uint8_t max_frame_valid;              // 2516
    uint8_t pad1;                         // 2517
    uint16_t max_frame_size;              // 2518
    uint8_t mac_phy_valid;                // 2520
    uint8_t autoneg_support;              // 2521
    uint8_t autoneg_enabled;              // 2522
    char autoneg_cap_str[512];            // 2523
    char mau_type_str[33];                // 3035
    uint8_t power_valid;                  // 3068
    uint8_t pad2;                         // 3069
    uint8_t power_port_class;             // 3070
    char power_port_class_str[9];         // 3071
    uint8_t power_mdi_support;            // 3080
    char power_mdi_support_str[17];       // 3081
    uint8_t power_mdi_enabled;            // 3098
    char power_mdi_enabled_str[17];       // 3099
    uint8_t power_pair_control;           // 3116
    char power_pair_control_str[17];      // 3117
    uint8_t power_pair;                   // 3134
    char power_pair_str[9];               // 3135
    uint8_t power_class;                  // 3144
    char power_class_str[9];              // 3145
    uint8_t power_ext_valid;              // 3154
    uint8_t power_type;                   // 3155
    char power_type_str[32];              // 3156
    uint8_t power_source;                 // 3188
    char power_source_str[32];            // 3189
    uint8_t power_priority;               // 3221
    char power_priority_str[16];          // 3222
    uint16_t power_pd_requested;          // 3238
    uint16_t power_pse_allocated;         // 3240
    uint8_t pad3[2];                      // 3242
    uint8_t link_agg_valid;               // 3244
    char link_agg_capability_str[32];     // 3245
    char link_agg_status_str[35];         // 3277
    uint32_t link_agg_port_id;            // 3312
    uint8_t pvid_valid;                   // 3316
    uint8_t pad4;                         // 3317
    uint16_t pvid;                        // 3318
    char vlan_names[512];                 // 3320
    uint16_t ttl;                         // 3832
    uint8_t pad5[2];                      // 3834
};
static_assert(sizeof(display_entry_t) == 3836);
static_assert(std::is_trivially_copyable_v<display_entry_t>);
static_assert(std::is_standard_layout_v<display_entry_t>);
static_assert(offsetof(display_entry_t, port) == 4);
static_assert(offsetof(display_entry_t, chassis_subtype) == 8);
static_assert(offsetof(display_entry_t, chassis_subtype_str) == 10);
static_assert(offsetof(display_entry_t, chassis_mac) == 42);
static_assert(offsetof(display_entry_t, chassis_id_str) == 48);
static_assert(offsetof(display_entry_t, port_subtype) == 562);
static_assert(offsetof(display_entry_t, port_subtype_str) == 564);
static_assert(offsetof(display_entry_t, port_id_str) == 596);
static_assert(offsetof(display_entry_t, port_desc) == 1110);
static_assert(offsetof(display_entry_t, sys_name) == 1622);
static_assert(offsetof(display_entry_t, sys_desc) == 1687);
static_assert(offsetof(display_entry_t, sys_capa) == 2200);
static_assert(offsetof(display_entry_t, sys_capa_str) == 2202);
static_assert(offsetof(display_entry_t, enabled_capa) == 2330);
static_assert(offsetof(display_entry_t, enabled_capa_str) == 2332);
static_assert(offsetof(display_entry_t, mgmt_addr_len) == 2460);
static_assert(offsetof(display_entry_t, mgmt_addr_subtype) == 2461);
static_assert(offsetof(display_entry_t, mgmt_addr_str) == 2462);
static_assert(offsetof(display_entry_t, mgmt_if_subtype) == 2509);
static_assert(offsetof(display_entry_t, mgmt_if_number) == 2512);
static_assert(offsetof(display_entry_t, max_frame_valid) == 2516);
static_assert(offsetof(display_entry_t, max_frame_size) == 2518);
static_assert(offsetof(display_entry_t, mac_phy_valid) == 2520);
static_assert(offsetof(display_entry_t, autoneg_support) == 2521);
static_assert(offsetof(display_entry_t, autoneg_enabled) == 2522);
static_assert(offsetof(display_entry_t, autoneg_cap_str) == 2523);
static_assert(offsetof(display_entry_t, mau_type_str) == 3035);
static_assert(offsetof(display_entry_t, power_valid) == 3068);
static_assert(offsetof(display_entry_t, power_port_class) == 3070);
static_assert(offsetof(display_entry_t, power_port_class_str) == 3071);
static_assert(offsetof(display_entry_t, power_mdi_support) == 3080);
static_assert(offsetof(display_entry_t, power_mdi_support_str) == 3081);
static_assert(offsetof(display_entry_t, power_mdi_enabled) == 3098);
static_assert(offsetof(display_entry_t, power_mdi_enabled_str) == 3099);
static_assert(offsetof(display_entry_t, power_pair_control) == 3116);
static_assert(offsetof(display_entry_t, power_pair_control_str) == 3117);
static_assert(offsetof(display_entry_t, power_pair) == 3134);
static_assert(offsetof(display_entry_t, power_pair_str) == 3135);
static_assert(offsetof(display_entry_t, power_class) == 3144);
static_assert(offsetof(display_entry_t, power_class_str) == 3145);
static_assert(offsetof(display_entry_t, power_ext_valid) == 3154);
static_assert(offsetof(display_entry_t, power_type) == 3155);
static_assert(offsetof(display_entry_t, power_type_str) == 3156);
static_assert(offsetof(display_entry_t, power_source) == 3188);
static_assert(offsetof(display_entry_t, power_source_str) == 3189);
static_assert(offsetof(display_entry_t, power_priority) == 3221);
static_assert(offsetof(display_entry_t, power_priority_str) == 3222);
static_assert(offsetof(display_entry_t, power_pd_requested) == 3238);
static_assert(offsetof(display_entry_t, power_pse_allocated) == 3240);
static_assert(offsetof(display_entry_t, link_agg_valid) == 3244);
static_assert(offsetof(display_entry_t, link_agg_capability_str) == 3245);
static_assert(offsetof(display_entry_t, link_agg_status_str) == 3277);
static_assert(offsetof(display_entry_t, link_agg_port_id) == 3312);
static_assert(offsetof(display_entry_t, pvid_valid) == 3316);
static_assert(offsetof(display_entry_t, pvid) == 3318);
static_assert(offsetof(display_entry_t, vlan_names) == 3320);
static_assert(offsetof(display_entry_t, ttl) == 3832);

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
