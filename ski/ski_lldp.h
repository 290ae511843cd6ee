#pragma once

#include <cstdint>

// Command multiplexer of the management interface: command family 20.
constexpr uint32_t SKI_LLDP_FAMILY = 20;

int32_t ski_lldp_init();
int32_t ski_lldp_cmd_mux(uint32_t cmd, void* user_data);
