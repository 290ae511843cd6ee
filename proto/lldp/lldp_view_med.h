#pragma once

#include "proto/lldp/lldp_state.h"

struct display_med_entry_t;

// LLDP-MED views of a neighbor and of the local port.
uint32_t lldp_portMedRemoteEntryInfo_get(uint32_t port, uint8_t idx, display_med_entry_t* d);
uint32_t lldp_portMedLocalEntryInfo_get(uint32_t port, display_med_entry_t* d);
