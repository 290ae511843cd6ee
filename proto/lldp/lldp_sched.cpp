// Transmit scheduler and timer tick.
#include "proto/lldp/proto_lldp.h"

void lldp_tx_pass() {}
void lldp_timer_tick() {}
