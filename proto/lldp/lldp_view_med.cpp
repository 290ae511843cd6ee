// LLDP-MED information views.
#include "proto/lldp/proto_lldp.h"

uint32_t lldp_portMedRemoteEntryInfo_get(uint32_t, uint8_t, display_med_entry_t*) { return 0; }
uint32_t lldp_portMedLocalEntryInfo_get(uint32_t, display_med_entry_t*) { return 0; }
