#pragma once

#include "proto/lldp/lldp_state.h"

// Receive function registered with the packet driver.
uint32_t lldp_pkt_rx(drv_nic_pkt_t* pkt);
