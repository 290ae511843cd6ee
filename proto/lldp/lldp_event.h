#pragma once

#include "proto/lldp/lldp_state.h"

// Observers registered with the platform notifier at start.
int32_t lldp_linkevent_handler(uint32_t event, void* data);
int32_t lldp_trunkevent_handler(uint32_t event, void* data);
int32_t lldp_changeevent_handler(uint32_t event, void* data);
int32_t lldp_pvidevent_handler(uint32_t event, void* data);
int32_t lldp_sysevent_handler(uint32_t event, void* data);
int32_t lldp_voicevlanevent_handler(uint32_t event, void* data);
int32_t lldp_mirrorevent_handler(uint32_t event, void* data);
