// Frame output, shutdown LLDPDU, port mode and the global switch.
#include "proto/lldp/proto_lldp.h"

uint32_t lldp_port_set(uint32_t, uint8_t) { return 0; }
uint32_t lldp_enable_set(uint32_t) { return 0; }
