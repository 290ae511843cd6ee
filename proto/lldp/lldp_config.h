// Configuration operations: the global timers, the LLDP-MED global settings and strings, and the
// per-port TLV selections, bindings and location.
//
// Every operation returns 0 or a status code. A port must be below N (SYS_ERR_PORT_ID), a network
// policy slot below 32, an inventory index below 12 and a proprietary string index below 8
// (SYS_ERR_INPUT); a refused call changes nothing and dispatches nothing. Strings are stored cut to
// 63 characters. Setters that change what a port advertises store the value, release the state
// lock and then dispatch one change event (lldp_event.h).
#pragma once

#include <cstdint>

#include "proto/lldp/lldp_state.h"

// lldp_vlan_mask_t and the port mode codes LLDP_PORT_MODE_* are in api/lldp_records.h.

constexpr uint32_t LLDP_MED_INVENTORY_SLOTS = 12;  // lldp_med_inventory: indexed by subtype 5..11
constexpr uint32_t LLDP_NALVO_SLOTS = 8;           // lldp_nalvo_info: indexed by subtype 2..5
constexpr uint32_t LLDP_STR_MAX = LLDP_STR_LEN - 1;

// ---- setters ---------------------------------------------------------------------------------

// lldp_ttl = min(seconds x lldp_holdtime, 65535); tx_timer = 0 on every port. Exported.
uint32_t lldp_tx_interval_set(uint32_t seconds);
// Low eight bits only. lldp_ttl recomputed; tx_timer = 0 on every port. Exported.
uint32_t lldp_holdtime_set(uint32_t multiplier);
// Low eight bits only; running timers keep their value. Exported.
uint32_t lldp_reinit_delay_set(uint32_t seconds);
// Low sixteen bits only; a running tx_delay_timer above the new delay is shortened to it.
uint32_t lldp_tx_delay_set(uint32_t seconds);
uint32_t lldp_disableAction_set(uint32_t action);
// Low eight bits only; takes effect at the next link up of an LLDP-MED port.
uint32_t lldp_medFastRepeatCount_set(uint32_t count);
// Stores the slot as given; no event (bound ports send it with their next periodic LLDPDU).
uint32_t lldp_medNetworkPolicy_set(uint32_t idx, lldp_med_policy_t policy);
uint32_t lldp_medNetworkPolicyAuto_set(uint32_t value);
// str is read up to its NUL or 63 characters, whichever comes first.
uint32_t lldp_medInventory_set(uint32_t idx, const char* str);
uint32_t lldp_nalvo_set(uint32_t idx, const char* str);
uint32_t lldp_portTlvSel_set(uint32_t port, lldp_tlv_sel_t sel);
uint32_t lldp_portTlvPvidEnable_set(uint32_t port, uint32_t value);
// Every selected VLAN 1..4094 must have the port as member (SYS_ERR_VLAN_NOT_MEMBER, or the
// platform's code when the query fails).
uint32_t lldp_portTlvVlanmask_set(uint32_t port, lldp_vlan_mask_t mask);
uint32_t lldp_portMedEnable_set(uint32_t port, uint32_t value);
uint32_t lldp_portMedTlvSel_set(uint32_t port, lldp_med_tlv_sel_t sel);
// Bit i binds policy slot i: SYS_ERR_MED_POLICY_INVALID for a slot without a policy,
// SYS_ERR_MED_POLICY_APP_DUPLICATE for two slots of one application type.
uint32_t lldp_portMedNetworkPolicyBind_set(uint32_t port, uint32_t bits);
// SYS_ERR_INPUT when coord_len, civic_len or elin_len exceeds 16, 160 or 25.
uint32_t lldp_portMedLocation_set(uint32_t port, lldp_med_location_t location);

// ---- getters (the output is written only on success) -------------------------------------------

uint32_t lldp_enable_get(uint32_t* enable);                                  // exported
uint32_t lldp_port_get(uint32_t port, uint8_t* mode);                        // exported
uint32_t lldp_portEntry_get(uint32_t port, lldp_port_entry_t* entry);        // exported
uint32_t lldp_disableAction_get(uint32_t* action);
uint32_t lldp_tx_delay_get(uint16_t* seconds);
uint32_t lldp_medFastRepeatCount_get(uint8_t* count);
uint32_t lldp_medNetworkPolicyAuto_get(uint32_t* value);
uint32_t lldp_medNetworkPolicy_get(uint32_t idx, lldp_med_policy_t* policy);
// out must hold LLDP_STR_LEN octets; the string is written with its NUL.
uint32_t lldp_medInventory_get(uint32_t idx, char* out);
uint32_t lldp_nalvo_get(uint32_t idx, char* out);
uint32_t lldp_portTlvSel_get(uint32_t port, lldp_tlv_sel_t* sel);
uint32_t lldp_portTlvPvidEnable_get(uint32_t port, uint32_t* value);
uint32_t lldp_portTlvVlanmask_get(uint32_t port, lldp_vlan_mask_t* mask);
uint32_t lldp_portMedEnable_get(uint32_t port, uint32_t* value);
uint32_t lldp_portMedTlvSel_get(uint32_t port, lldp_med_tlv_sel_t* sel);
uint32_t lldp_portMedNetworkPolicyBind_get(uint32_t port, uint32_t* bits);
uint32_t lldp_portMedLocation_get(uint32_t port, lldp_med_location_t* location);
