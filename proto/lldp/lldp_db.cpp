// Neighbor table.
#include "proto/lldp/proto_lldp.h"

uint32_t lldp_statistics_clear() { return 0; }
uint32_t lldp_statistic_get(lldp_statistic_t*) { return 0; }
uint32_t lldp_portRemoteEntry_clear(uint32_t, uint8_t) { return 0; }
uint32_t lldp_remoteTableChangeTime_get(uint32_t*) { return 0; }
