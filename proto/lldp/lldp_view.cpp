// Neighbor and local information views.
#include "proto/lldp/proto_lldp.h"

uint32_t lldp_portRemoteEntryInfo_get(uint32_t, uint8_t, display_entry_t*) { return 0; }
uint32_t lldp_portLocalEntryInfo_get(uint32_t, display_entry_t*) { return 0; }
