#pragma once

#include "proto/lldp/lldp_state.h"

struct display_entry_t;

// Neighbor view of a port's slot idx, and the local view of a port.
uint32_t lldp_portRemoteEntryInfo_get(uint32_t port, uint8_t idx, display_entry_t* d);
uint32_t lldp_portLocalEntryInfo_get(uint32_t port, display_entry_t* d);
