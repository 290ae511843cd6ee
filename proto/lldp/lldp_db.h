#pragma once

#include "proto/lldp/lldp_state.h"

// Receive function registered with the packet driver.
uint32_t lldp_pkt_rx(drv_nic_pkt_t* pkt);

struct lldp_statistic_t;

// Neighbor table operations reached from management.
uint32_t lldp_statistics_clear();
uint32_t lldp_statistic_get(lldp_statistic_t* stat);
uint32_t lldp_portRemoteEntry_clear(uint32_t port, uint8_t idx);
uint32_t lldp_remoteTableChangeTime_get(uint32_t* time);
