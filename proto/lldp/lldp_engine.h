#pragma once

#include "proto/lldp/lldp_state.h"

// Engine start and stop, exported to other modules.
uint32_t lldp_init();
uint32_t lldp_exit();

// The agent's two threads.
void lldp_pkt_tx_thread(void* arg);
void lldp_timer_thread(void* arg);

// Receive handler descriptor registered at start and withdrawn at stop.
extern rsd_nic_handler_t lldp_nic_handler;
