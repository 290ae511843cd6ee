// Configuration-change events and the observers through which the agent hears of platform and
// configuration changes. The notifier types, event bits, masks and the platform's event records
// are the platform's (platform/platform_events.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/platform_events.h"
#include "proto/lldp/lldp_state.h"

// ---------------------------------------------------------------------------------------------
// Configuration-change event: notifier type 0, event 4. Any module may dispatch one; the layout
// is shared with all of them, so it is fixed.
// ---------------------------------------------------------------------------------------------
struct lldp_change_event_t {
    uint8_t all_ports;   // 0: 1 = every non-trunk port; otherwise only `port`
    uint8_t pad0[3];     // 1: zero
    uint32_t port;       // 4: logical port, when all_ports is not 1
    uint32_t kind;       // 8: LLDP_CHANGE_*
};
static_assert(sizeof(lldp_change_event_t) == 12);
static_assert(offsetof(lldp_change_event_t, all_ports) == 0);
static_assert(offsetof(lldp_change_event_t, port) == 4);
static_assert(offsetof(lldp_change_event_t, kind) == 8);
static_assert(std::is_trivially_copyable_v<lldp_change_event_t>);

// What changed. For a one-port event the kind decides whether the port must send at once.
constexpr uint32_t LLDP_CHANGE_SYS_NAME = 0;
constexpr uint32_t LLDP_CHANGE_SYS_DESC = 1;
constexpr uint32_t LLDP_CHANGE_PORT_DESC = 2;
constexpr uint32_t LLDP_CHANGE_MGMT_ADDR = 3;
constexpr uint32_t LLDP_CHANGE_LINK_AGG = 4;
constexpr uint32_t LLDP_CHANGE_MAX_FRAME_SIZE = 5;
constexpr uint32_t LLDP_CHANGE_MED_EXT_POWER = 6;
constexpr uint32_t LLDP_CHANGE_PVID = 7;
constexpr uint32_t LLDP_CHANGE_ANY = 8;
constexpr uint32_t LLDP_CHANGE_MED_POLICY_BIND = 9;
constexpr uint32_t LLDP_CHANGE_MED_INVENTORY = 10;
constexpr uint32_t LLDP_CHANGE_MED_LOCATION = 11;
constexpr uint32_t LLDP_CHANGE_MED_POLICY_AUTO = 12;
constexpr uint32_t LLDP_CHANGE_VOICE_VLAN = 13;
constexpr uint32_t LLDP_CHANGE_PORT_TLV_SEL = 14;
constexpr uint32_t LLDP_CHANGE_PORT_MED = 15;
constexpr uint32_t LLDP_CHANGE_KIND_NUM = 16;

// Names of the kinds, indexed by kind (for logs and tests).
inline constexpr const char* kLldpChangeKindNames[LLDP_CHANGE_KIND_NUM] = {
    "LLDP_CHANGE_SYS_NAME",        "LLDP_CHANGE_SYS_DESC",        "LLDP_CHANGE_PORT_DESC",
    "LLDP_CHANGE_MGMT_ADDR",       "LLDP_CHANGE_LINK_AGG",        "LLDP_CHANGE_MAX_FRAME_SIZE",
    "LLDP_CHANGE_MED_EXT_POWER",   "LLDP_CHANGE_PVID",            "LLDP_CHANGE_ANY",
    "LLDP_CHANGE_MED_POLICY_BIND", "LLDP_CHANGE_MED_INVENTORY",   "LLDP_CHANGE_MED_LOCATION",
    "LLDP_CHANGE_MED_POLICY_AUTO", "LLDP_CHANGE_VOICE_VLAN",      "LLDP_CHANGE_PORT_TLV_SEL",
    "LLDP_CHANGE_PORT_MED",
};
constexpr const char* lldp_changeKind_name(uint32_t kind)
{
    return kind < LLDP_CHANGE_KIND_NUM ? kLldpChangeKindNames[kind] : "LLDP_CHANGE_UNKNOWN";
}

// ---------------------------------------------------------------------------------------------
// Observers registered with the platform notifier at start. Each answers a null data pointer
// with SYS_ERR_NULL_POINTER and otherwise returns 0.
// ---------------------------------------------------------------------------------------------
int32_t lldp_linkevent_handler(uint32_t event, void* data);
int32_t lldp_trunkevent_handler(uint32_t event, void* data);
int32_t lldp_changeevent_handler(uint32_t event, void* data);
int32_t lldp_pvidevent_handler(uint32_t event, void* data);
int32_t lldp_sysevent_handler(uint32_t event, void* data);
int32_t lldp_voicevlanevent_handler(uint32_t event, void* data);
int32_t lldp_mirrorevent_handler(uint32_t event, void* data);

// Builds a zeroed change event, fills it and dispatches it (type 0, event 4). The dispatcher's
// result is not looked at. Must be called without holding LLDP_LOCK(): the observers that see
// the event take it themselves, and other modules' observers may block.
void lldp_changeEvent_dispatch(uint8_t all_ports, uint32_t port, uint32_t kind);
