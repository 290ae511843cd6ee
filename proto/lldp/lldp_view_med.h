// LLDP-MED information views: the LLDP-MED part of a neighbor, or of what the switch itself
// announces on a port, as the fixed text record management prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "proto/lldp/lldp_db.h"
#include "proto/lldp/lldp_state.h"

constexpr uint32_t LLDP_MED_VIEW_POLICY_NUM = 8;

// tlv_present: which LLDP-MED data the view holds (bit positions of the capabilities map).
constexpr uint16_t LLDP_MED_PRESENT_CAPA = 0x01;
constexpr uint16_t LLDP_MED_PRESENT_POLICY = 0x02;
constexpr uint16_t LLDP_MED_PRESENT_LOCATION = 0x04;
constexpr uint16_t LLDP_MED_PRESENT_EXT_PSE = 0x08;
constexpr uint16_t LLDP_MED_PRESENT_EXT_PD = 0x10;
constexpr uint16_t LLDP_MED_PRESENT_INVENTORY = 0x20;

// One network policy row.
struct display_med_policy_t {
    uint8_t valid;              // 0
    uint8_t app_type;           // 1
    char app_type_str[33];      // 2
    char policy_str[33];        // 35
    char tag_str[32];           // 68
    uint32_t vlan_id;           // 100
    uint8_t priority;           // 104
    uint8_t pad0;               // 105
    uint16_t dscp;              // 106
};
static_assert(sizeof(display_med_policy_t) == 108);
static_assert(offsetof(display_med_policy_t, app_type) == 1);
static_assert(offsetof(display_med_policy_t, app_type_str) == 2);
static_assert(offsetof(display_med_policy_t, policy_str) == 35);
static_assert(offsetof(display_med_policy_t, tag_str) == 68);
static_assert(offsetof(display_med_policy_t, vlan_id) == 100);
static_assert(offsetof(display_med_policy_t, priority) == 104);
static_assert(offsetof(display_med_policy_t, dscp) == 106);
static_assert(std::is_trivially_copyable_v<display_med_policy_t>);

// One inventory row (LLDP-MED subtype 5 + row).
struct display_med_inventory_t {
    uint8_t valid;              // 0
    char value[65];             // 1
};
static_assert(sizeof(display_med_inventory_t) == 66);

// The LLDP-MED view. Crosses to user space whole: fixed layout, host byte order, text fields
// NUL-terminated within their size, every octet not written zero.
struct display_med_entry_t {
    uint8_t reserved0[4];                                    // 0
    uint32_t port;                                           // 4
    uint8_t ext_power_valid;                                 // 8
    uint8_t power_type;                                      // 9
    char power_type_str[32];                                 // 10
    uint8_t power_source;                                    // 42
    char power_source_str[128];                              // 43
    uint8_t power_priority;                                  // 171
    char power_priority_str[16];                             // 172
    uint32_t power_value;                                    // 188
    uint8_t capa_valid;                                      // 192
    uint8_t pad0;                                            // 193
    uint16_t capa;                                           // 194
    char capa_str[256];                                      // 196
    uint16_t tlv_present;                                    // 452
    uint8_t device_type;                                     // 454
    char device_type_str[33];                                // 455
    display_med_policy_t policy[LLDP_MED_VIEW_POLICY_NUM];   // 488
    display_med_inventory_t inventory[LLDP_MED_INVENTORY_NUM];  // 1352
    uint8_t coord_valid;                                     // 1814
    uint8_t coord[17];                                       // 1815
    char coord_str[64];                                      // 1832
    uint8_t civic_valid;                                     // 1896
    uint8_t civic[161];                                      // 1897
    char civic_str[512];                                     // 2058
    uint8_t elin_valid;                                      // 2570
    uint8_t elin[26];                                        // 2571
    char elin_str[131];                                      // 2597
};
static_assert(sizeof(display_med_entry_t) == 2728);
static_assert(std::is_trivially_copyable_v<display_med_entry_t>);
static_assert(std::is_standard_layout_v<display_med_entry_t>);
static_assert(offsetof(display_med_entry_t, port) == 4);
static_assert(offsetof(display_med_entry_t, ext_power_valid) == 8);
static_assert(offsetof(display_med_entry_t, power_type) == 9);
static_assert(offsetof(display_med_entry_t, power_type_str) == 10);
static_assert(offsetof(display_med_entry_t, power_source) == 42);
static_assert(offsetof(display_med_entry_t, power_source_str) == 43);
static_assert(offsetof(display_med_entry_t, power_priority) == 171);
static_assert(offsetof(display_med_entry_t, power_priority_str) == 172);
static_assert(offsetof(display_med_entry_t, power_value) == 188);
static_assert(offsetof(display_med_entry_t, capa_valid) == 192);
static_assert(offsetof(display_med_entry_t, capa) == 194);
static_assert(offsetof(display_med_entry_t, capa_str) == 196);
static_assert(offsetof(display_med_entry_t, tlv_present) == 452);
static_assert(offsetof(display_med_entry_t, device_type) == 454);
static_assert(offsetof(display_med_entry_t, device_type_str) == 455);
static_assert(offsetof(display_med_entry_t, policy) == 488);
static_assert(offsetof(display_med_entry_t, policy[1]) == 488 + 108);
static_assert(offsetof(display_med_entry_t, inventory) == 1352);
static_assert(offsetof(display_med_entry_t, inventory[1]) == 1352 + 66);
static_assert(offsetof(display_med_entry_t, coord_valid) == 1814);
static_assert(offsetof(display_med_entry_t, coord) == 1815);
static_assert(offsetof(display_med_entry_t, coord_str) == 1832);
static_assert(offsetof(display_med_entry_t, civic_valid) == 1896);
static_assert(offsetof(display_med_entry_t, civic) == 1897);
static_assert(offsetof(display_med_entry_t, civic_str) == 2058);
static_assert(offsetof(display_med_entry_t, elin_valid) == 2570);
static_assert(offsetof(display_med_entry_t, elin) == 2571);
static_assert(offsetof(display_med_entry_t, elin_str) == 2597);

// LLDP-MED view of the neighbor in slot port + idx; of the port's own LLDP-MED advertisement.
// Same checks as the neighbor view: SYS_ERR_NULL_POINTER, SYS_ERR_PORT_ID for a port not below
// N, SYS_ERR_INPUT for an idx other than 0; a refused call leaves the caller's record untouched.
uint32_t lldp_portMedRemoteEntryInfo_get(uint32_t port, uint8_t idx, display_med_entry_t* d);
uint32_t lldp_portMedLocalEntryInfo_get(uint32_t port, display_med_entry_t* d);

// Formatters, one per LLDP-MED TLV family, shared by both views. Each returns
// SYS_ERR_NULL_POINTER for a null pointer, else 0.
uint32_t display_power(display_med_entry_t* d, const lldp_ext_power_t* s);
uint32_t display_medCapa(display_med_entry_t* d, const lldp_med_capa_t* s);
// slots: eight policy sections as the neighbor record holds them (valid, app_type, the three
// policy octets as on the wire).
uint32_t display_networkPolicy(display_med_entry_t* d, const lldp_med_remote_policy_t* slots);
uint32_t display_inventory(display_med_entry_t* d, const lldp_remote_entry_t* r);
uint32_t display_location(display_med_entry_t* d, const lldp_remote_location_t* s);

// Texts of the LLDP-MED tables; never null.
const char* lldp_medDeviceType_str(uint32_t type);
const char* lldp_medAppType_str(uint32_t app);
