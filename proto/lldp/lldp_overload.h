#pragma once

#include "proto/lldp/lldp_state.h"
