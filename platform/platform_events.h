// Notifier types, event bits, observer masks and the data records of the platform's events.
//
// The notifier (sys_notifier_observer_register / sys_notifier_event_dispatcher) keeps observers
// by type and mask; an event value is one bit, and an observer is called when (mask & event) is
// not 0. The records below are what the platform (or another module) passes as the event data;
// their layout is shared with every module that dispatches them, so it is fixed.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Notifier types
// ---------------------------------------------------------------------------------------------
constexpr uint32_t LLDP_NOTIFY_TYPE_AGENT = 0;    // change events (4), neighbor notices (1, 2)
constexpr uint32_t LLDP_NOTIFY_TYPE_MIRROR = 1;
constexpr uint32_t LLDP_NOTIFY_TYPE_LINK = 3;
constexpr uint32_t LLDP_NOTIFY_TYPE_SYSTEM = 5;
constexpr uint32_t LLDP_NOTIFY_TYPE_TRUNK = 6;
constexpr uint32_t LLDP_NOTIFY_TYPE_VLAN = 7;      // PVID and voice VLAN

// ---------------------------------------------------------------------------------------------
// Event bits, by type
// ---------------------------------------------------------------------------------------------
constexpr uint32_t LLDP_EVENT_CHANGE = 4;                 // type 0: the agent's change event
constexpr uint32_t LLDP_EVENT_LINK_CHANGE = 1;            // type 3: lldp_link_event_t
constexpr uint32_t LLDP_EVENT_PORT_DESC = 4;              // type 3: lldp_port_event_t
constexpr uint32_t LLDP_EVENT_TRUNK_JOIN = 4;             // type 6: any record (lldp_trunk_event_t)
constexpr uint32_t LLDP_EVENT_TRUNK_LEAVE = 8;            // type 6: any record (lldp_trunk_event_t)
constexpr uint32_t LLDP_EVENT_PVID = 32;                  // type 7: lldp_port_event_t
constexpr uint32_t LLDP_EVENT_VOICE_VLAN_STATE = 512;     // type 7: any record
constexpr uint32_t LLDP_EVENT_VOICE_VLAN_VID = 1024;      // type 7: any record
constexpr uint32_t LLDP_EVENT_SYS_NAME = 1;               // type 5: record not read
constexpr uint32_t LLDP_EVENT_SYS_DESC = 2;               // type 5: record not read
constexpr uint32_t LLDP_EVENT_MGMT_ADDR = 4;              // type 5: record not read
constexpr uint32_t LLDP_EVENT_MAX_FRAME_SIZE = 8;         // type 5: lldp_frame_size_event_t
constexpr uint32_t LLDP_EVENT_MIRROR = 1;                 // type 1: lldp_mirror_event_t

// ---------------------------------------------------------------------------------------------
// Masks the agent's observers register with
// ---------------------------------------------------------------------------------------------
constexpr uint32_t LLDP_MASK_LINK = LLDP_EVENT_LINK_CHANGE | LLDP_EVENT_PORT_DESC;                   // 5
constexpr uint32_t LLDP_MASK_TRUNK = LLDP_EVENT_TRUNK_JOIN | LLDP_EVENT_TRUNK_LEAVE;                 // 12
constexpr uint32_t LLDP_MASK_CHANGE = LLDP_EVENT_CHANGE;                                             // 4
constexpr uint32_t LLDP_MASK_PVID = LLDP_EVENT_PVID;                                                 // 32
constexpr uint32_t LLDP_MASK_SYSTEM =
    LLDP_EVENT_SYS_NAME | LLDP_EVENT_SYS_DESC | LLDP_EVENT_MGMT_ADDR | LLDP_EVENT_MAX_FRAME_SIZE;     // 15
constexpr uint32_t LLDP_MASK_VOICE_VLAN = LLDP_EVENT_VOICE_VLAN_STATE | LLDP_EVENT_VOICE_VLAN_VID;  // 1536
constexpr uint32_t LLDP_MASK_MIRROR = LLDP_EVENT_MIRROR;                                             // 1
static_assert(LLDP_MASK_LINK == 5 && LLDP_MASK_TRUNK == 12 && LLDP_MASK_CHANGE == 4 && LLDP_MASK_PVID == 32);
static_assert(LLDP_MASK_SYSTEM == 15 && LLDP_MASK_VOICE_VLAN == 1536 && LLDP_MASK_MIRROR == 1);

// ---------------------------------------------------------------------------------------------
// Event records
// ---------------------------------------------------------------------------------------------
struct lldp_link_event_t {
    uint32_t port;         // logical port
    uint32_t link_state;   // 1 up, 0 down
};
static_assert(sizeof(lldp_link_event_t) == 8);
static_assert(offsetof(lldp_link_event_t, link_state) == 4);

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
static_assert(offsetof(lldp_mirror_event_t, dest_port) == 4);

// What the Linux backend passes with a trunk event; the agent reads no field of it.
struct lldp_trunk_event_t {
    uint32_t port;         // the port that joined or left
    uint32_t trunk;        // its trunk now, RSD_TRUNK_NONE after a leave
};
static_assert(sizeof(lldp_trunk_event_t) == 8);
