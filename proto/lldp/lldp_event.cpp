// Event observers.
#include "proto/lldp/proto_lldp.h"

int32_t lldp_linkevent_handler(uint32_t, void* data) { return data ? 0 : int32_t(SYS_ERR_NULL_POINTER); }
int32_t lldp_trunkevent_handler(uint32_t, void* data) { return data ? 0 : int32_t(SYS_ERR_NULL_POINTER); }
int32_t lldp_changeevent_handler(uint32_t, void* data) { return data ? 0 : int32_t(SYS_ERR_NULL_POINTER); }
int32_t lldp_pvidevent_handler(uint32_t, void* data) { return data ? 0 : int32_t(SYS_ERR_NULL_POINTER); }
int32_t lldp_sysevent_handler(uint32_t, void* data) { return data ? 0 : int32_t(SYS_ERR_NULL_POINTER); }
int32_t lldp_voicevlanevent_handler(uint32_t, void* data) { return data ? 0 : int32_t(SYS_ERR_NULL_POINTER); }
int32_t lldp_mirrorevent_handler(uint32_t, void* data) { return data ? 0 : int32_t(SYS_ERR_NULL_POINTER); }
