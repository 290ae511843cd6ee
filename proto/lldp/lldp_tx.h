#pragma once

#include "proto/lldp/lldp_state.h"

// One transmit pass over all ports, and one timer tick; the threads loop around these.
void lldp_tx_pass();
void lldp_timer_tick();

// Port mode (1 receive only, 2 transmit only, 3 both, 4 disabled) and the global switch.
uint32_t lldp_port_set(uint32_t port, uint8_t mode);
uint32_t lldp_enable_set(uint32_t enable);
