// TLV overload report.
#include "proto/lldp/proto_lldp.h"

uint32_t lldp_portTlvOverload_get(uint32_t, lldp_tlv_overload_t*) { return 0; }
