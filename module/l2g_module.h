#pragma once

#include <cstdint>

// Load and unload entries of the l2g_lldp module ("Switch LLDP Module").
int32_t init_module();
void cleanup_module();
