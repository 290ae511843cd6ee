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

// Thread attributes of the start.
constexpr uint32_t LLDP_THREAD_STACK = 32768;
constexpr uint32_t LLDP_TX_THREAD_PRIO = 100;
constexpr uint32_t LLDP_TIMER_THREAD_PRIO = 35;
constexpr uint32_t LLDP_THREAD_PERIOD_US = 1000000;
