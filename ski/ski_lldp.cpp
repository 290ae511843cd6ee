// Command multiplexer.
#include "ski/ski_lldp.h"

#include "proto/lldp/proto_lldp.h"

int32_t ski_lldp_cmd_mux(uint32_t, void*) { return -1; }
int32_t ski_lldp_init() { return ski_handler_register(SKI_LLDP_FAMILY, ski_lldp_cmd_mux); }
