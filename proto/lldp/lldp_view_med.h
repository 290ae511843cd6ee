// LLDP-MED information views: the LLDP-MED part of a neighbor, or of what the switch itself
// announces on a port, as the fixed text record management prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "api/lldp_display.h"
#include "proto/lldp/lldp_db.h"
#include "proto/lldp/lldp_state.h"


// display_med_entry_t with its policy and inventory rows, LLDP_MED_VIEW_POLICY_NUM and the
// tlv_present bits LLDP_MED_PRESENT_* are in api/lldp_display.h.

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
