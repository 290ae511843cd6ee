#pragma once

#include "proto/lldp/lldp_state.h"

// One transmit pass over all ports, and one timer tick; the threads loop around these.
void lldp_tx_pass();
void lldp_timer_tick();
