// Command multiplexer of the management interface (command family 20).
//
// The block, the command codes, the command table and the multiplexer's own results are in
// api/ski_lldp_cmd.h; this header adds the entry points. Result of ski_lldp_cmd_mux: the
// operation's status (0 or its code), SKI_LLDP_ERR_UNKNOWN_CMD for a code not in the table, or
// SKI_LLDP_ERR_NO_BLOCK / SKI_LLDP_ERR_COPY_IN when the block could not be obtained or copied in
// (no operation runs then).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "api/ski_lldp_cmd.h"

// Registers ski_lldp_cmd_mux for family 20; returns the registration's result.
int32_t ski_lldp_init();
int32_t ski_lldp_cmd_mux(uint32_t cmd, void* user_data);
