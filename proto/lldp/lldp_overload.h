#pragma once

#include "proto/lldp/lldp_state.h"

struct lldp_tlv_overload_t;

// Which optional TLVs of a port's LLDPDU fit into the frame.
uint32_t lldp_portTlvOverload_get(uint32_t port, lldp_tlv_overload_t* o);
