#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "api/lldp_records.h"
#include "proto/lldp/lldp_state.h"

// The report lldp_tlv_overload_t is in api/lldp_records.h.


// Which optional TLVs of a port's LLDPDU fit into the frame. Always 0.
uint32_t lldp_portTlvOverload_get(uint32_t port, lldp_tlv_overload_t* o);
