// Configuration-change events and the observers through which the agent hears of platform and
// configuration changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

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
// Notifier types, event bits and masks of the seven observers.
// ---------------------------------------------------------------------------------------------
constexpr uint32_t LLDP_NOTIFY_TYPE_AGENT = 0;    // change events (4), neighbor notices (1, 2)
constexpr uint32_t LLDP_NOTIFY_TYPE_MIRROR = 1;
constexpr uint32_t LLDP_NOTIFY_TYPE_LINK = 3;
constexpr uint32_t LLDP_NOTIFY_TYPE_SYSTEM = 5;
constexpr uint32_t LLDP_NOTIFY_TYPE_TRUNK = 6;
constexpr uint32_t LLDP_NOTIFY_TYPE_VLAN = 7;      // PVID and voice VLAN

constexpr uint32_t LLDP_EVENT_CHANGE = 4;                 // type 0
constexpr uint32_t LLDP_EVENT_LINK_CHANGE = 1;            // type 3: lldp_link_event_t
constexpr uint32_t LLDP_EVENT_PORT_DESC = 4;              // type 3: lldp_port_event_t
constexpr uint32_t LLDP_EVENT_TRUNK_JOIN = 4;             // type 6: any record
constexpr uint32_t LLDP_EVENT_TRUNK_LEAVE = 8;            // type 6: any record
constexpr uint32_t LLDP_EVENT_PVID = 32;                  // type 7: lldp_port_event_t
constexpr uint32_t LLDP_EVENT_VOICE_VLAN_STATE = 512;     // type 7: any record
constexpr uint32_t LLDP_EVENT_VOICE_VLAN_VID = 1024;      // type 7: any record
constexpr uint32_t LLDP_EVENT_SYS_NAME = 1;               // type 5: record not read
constexpr uint32_t LLDP_EVENT_SYS_DESC = 2;               // type 5: record not read
constexpr uint32_t LLDP_EVENT_MGMT_ADDR = 4;              // type 5: record not read
constexpr uint32_t LLDP_EVENT_MAX_FRAME_SIZE = 8;         // type 5: lldp_frame_size_event_t
constexpr uint32_t LLDP_EVENT_MIRROR = 1;                 // type 1: lldp_mirror_event_t

constexpr uint32_t LLDP_MASK_LINK = 5;
constexpr uint32_t LLDP_MASK_TRUNK = 12;
constexpr uint32_t LLDP_MASK_CHANGE = 4;
constexpr uint32_t LLDP_MASK_PVID = 32;
constexpr uint32_t LLDP_MASK_SYSTEM = 15;
constexpr uint32_t LLDP_MASK_VOICE_VLAN = 1536;
constexpr uint32_t LLDP_MASK_MIRROR = 1;

// Data records of the platform events.
struct lldp_link_event_t {
    uint32_t port;         // logical port
    uint32_t link_state;   // 1 up, 0 down
};
static_assert(sizeof(lldp_link_event_t) == 8);

struct lldp_port_event_t {
    uint32_t port;
};
static_assert(sizeof(lldp_port_event_t) == 4);

struct lldp_frame_size_event_t {
    uint32_t reserved;     // not read
    uint32_t port;
};
static_assert(sizeof(lldp_frame_size_event_t) == 8);
static_assert(offsetof(lldp_frame_size_event_t, port) == 4);

struct lldp_mirror_event_t {
    uint32_t group;        // 0 to 3
    uint32_t dest_port;    // the group's destination port
};
static_assert(sizeof(lldp_mirror_event_t) == 8);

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
