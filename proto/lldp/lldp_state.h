// The agent's state records: the global configuration, the per-port records, the send-now flags,
// the mirror destinations and the thread stop words. All of it is static; nothing here is
// allocated at run time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <type_traits>

#include "platform/platform.h"
// First, so that the operations exported to other modules get their C linkage everywhere.
#include "include/l2g_lldp.h"

constexpr uint32_t LLDP_PORT_SLOTS = 72;   // the largest switch served
constexpr uint32_t LLDP_TRUNK_PORTS = 8;   // the last eight logical ports are trunks
constexpr uint32_t LLDP_MED_POLICY_NUM = 32;
constexpr uint32_t LLDP_MIRROR_GROUPS = 4;
constexpr uint32_t LLDP_STR_LEN = 64;      // string slots: 63 characters and a NUL

// Status codes.
constexpr uint32_t SYS_ERR_OK = 0;
constexpr uint32_t SYS_ERR_INPUT = 19;
constexpr uint32_t SYS_ERR_PORT_ID = 29;
constexpr uint32_t SYS_ERR_MED_POLICY_INVALID = 399;
constexpr uint32_t SYS_ERR_MED_POLICY_APP_DUPLICATE = 400;
constexpr uint32_t SYS_ERR_TLV_INVALID = 406;
constexpr uint32_t SYS_ERR_VLAN_NOT_MEMBER = 481;
constexpr uint32_t SYS_ERR_NULL_POINTER = 596;
constexpr uint32_t SYS_ERR_FAILED = 0xFFFFFFFFu;  // -1

struct lldp_tlv_sel_t {
    uint8_t port_desc;
    uint8_t sys_name;
    uint8_t sys_desc;
    uint8_t sys_capa;
    uint8_t mac_phy;
    uint8_t link_agg;
    uint8_t max_frame_size;
    uint8_t mgmt_addr;
};
static_assert(sizeof(lldp_tlv_sel_t) == 8);

struct lldp_med_tlv_sel_t {
    uint8_t network_policy;
    uint8_t location;
    uint8_t ext_power;
    uint8_t inventory;
};
static_assert(sizeof(lldp_med_tlv_sel_t) == 4);

#pragma pack(push, 1)
// A port's own location; same fields as the neighbor record's location section without `valid`.
struct lldp_med_location_t {
    uint8_t coord_len;     // 0: octets used in coord (at most 16)
    uint8_t coord[16];     // 1
    uint8_t pad0;          // 17
    uint16_t civic_len;    // 18: at most 160
    uint8_t civic[162];    // 20
    uint16_t elin_len;     // 182: at most 25
    uint8_t elin[26];      // 184
};
#pragma pack(pop)
static_assert(sizeof(lldp_med_location_t) == 210);
static_assert(offsetof(lldp_med_location_t, coord) == 1);
static_assert(offsetof(lldp_med_location_t, civic_len) == 18);
static_assert(offsetof(lldp_med_location_t, civic) == 20);
static_assert(offsetof(lldp_med_location_t, elin_len) == 182);
static_assert(offsetof(lldp_med_location_t, elin) == 184);
static_assert(std::is_trivially_copyable_v<lldp_med_location_t>);
constexpr uint32_t LLDP_MED_COORD_MAX = 16;
constexpr uint32_t LLDP_MED_CIVIC_MAX = 160;
constexpr uint32_t LLDP_MED_ELIN_MAX = 25;

struct lldp_med_policy_t {
    uint8_t valid;         // 0
    uint8_t pad0[3];       // 1
    uint32_t app_type;     // 4: 1..8, 1 = voice
    uint8_t opaque[32];    // 8: stored and returned unchanged
    uint32_t vlan_id;      // 40
    uint8_t tagged;        // 44
    uint8_t priority;      // 45
    uint8_t dscp;          // 46
    uint8_t pad1;          // 47
};
static_assert(sizeof(lldp_med_policy_t) == 48);
static_assert(offsetof(lldp_med_policy_t, valid) == 0);
static_assert(offsetof(lldp_med_policy_t, app_type) == 4);
static_assert(offsetof(lldp_med_policy_t, opaque) == 8);
static_assert(offsetof(lldp_med_policy_t, priority) == 45);
static_assert(std::is_trivially_copyable_v<lldp_med_policy_t>);
static_assert(offsetof(lldp_med_policy_t, vlan_id) == 40);
static_assert(offsetof(lldp_med_policy_t, tagged) == 44);
static_assert(offsetof(lldp_med_policy_t, dscp) == 46);

struct lldp_port_entry_t {
    uint32_t tx_enable;                 // 0
    uint32_t rx_enable;                 // 4
    uint32_t med_enable;                // 8
    uint8_t med_neighbor;               // 12
    uint8_t voice_neighbor;             // 13
    uint8_t reserved0[6];               // 14
    lldp_tlv_sel_t tlv_sel;             // 20
    uint32_t tlv_pvid_enable;           // 28
    uint32_t tlv_vlan_mask[128];        // 32
    lldp_med_tlv_sel_t med_tlv_sel;     // 544
    uint32_t med_policy_bind;           // 548
    lldp_med_location_t med_location;   // 552
    uint8_t pad0[6];                    // 762
    uint32_t tx_timer;                  // 768
    uint32_t link_status;               // 772
    uint8_t reinit_timer;               // 776
    uint8_t pad1;                       // 777
    uint16_t tx_delay_timer;            // 778
    uint8_t fast_start_count;           // 780
    uint8_t pad2[3];                    // 781
};
static_assert(sizeof(lldp_port_entry_t) == 784);
static_assert(offsetof(lldp_port_entry_t, tx_enable) == 0);
static_assert(offsetof(lldp_port_entry_t, reserved0) == 14);
static_assert(offsetof(lldp_port_entry_t, rx_enable) == 4);
static_assert(offsetof(lldp_port_entry_t, med_enable) == 8);
static_assert(offsetof(lldp_port_entry_t, med_neighbor) == 12);
static_assert(offsetof(lldp_port_entry_t, voice_neighbor) == 13);
static_assert(offsetof(lldp_port_entry_t, tlv_sel) == 20);
static_assert(offsetof(lldp_port_entry_t, tlv_sel) + offsetof(lldp_tlv_sel_t, mgmt_addr) == 27);
static_assert(offsetof(lldp_port_entry_t, tlv_sel) + offsetof(lldp_tlv_sel_t, max_frame_size) == 26);
static_assert(offsetof(lldp_port_entry_t, tlv_pvid_enable) == 28);
static_assert(offsetof(lldp_port_entry_t, tlv_vlan_mask) == 32);
static_assert(offsetof(lldp_port_entry_t, med_tlv_sel) == 544);
static_assert(offsetof(lldp_port_entry_t, med_tlv_sel) + offsetof(lldp_med_tlv_sel_t, inventory) == 547);
static_assert(offsetof(lldp_port_entry_t, med_policy_bind) == 548);
static_assert(offsetof(lldp_port_entry_t, med_location) == 552);
static_assert(offsetof(lldp_port_entry_t, tx_timer) == 768);
static_assert(offsetof(lldp_port_entry_t, link_status) == 772);
static_assert(offsetof(lldp_port_entry_t, reinit_timer) == 776);
static_assert(offsetof(lldp_port_entry_t, tx_delay_timer) == 778);
static_assert(offsetof(lldp_port_entry_t, fast_start_count) == 780);
static_assert(std::is_trivially_copyable_v<lldp_port_entry_t>);

// ---------------------------------------------------------------------------------------------
// Global configuration (one instance each; defined in lldp_engine.cpp)
// ---------------------------------------------------------------------------------------------
extern uint32_t lldp_enable;
extern uint32_t lldp_disable_action;
extern uint8_t lldp_sys_mac[6];
extern uint32_t lldp_ttl;
extern uint32_t lldp_tx_interval;
extern uint8_t lldp_holdtime;
extern uint16_t lldp_tx_delay;
extern uint8_t lldp_reinit_delay;
extern uint8_t lldp_med_fast_repeat_count;
extern uint32_t lldp_med_policy_auto;
extern lldp_med_policy_t lldp_med_policy[LLDP_MED_POLICY_NUM];
extern char lldp_med_inventory[12][LLDP_STR_LEN];
extern char lldp_nalvo_info[8][LLDP_STR_LEN];
extern uint8_t lldp_send_now[LLDP_PORT_SLOTS];
extern uint32_t lldp_mirror_dest[LLDP_MIRROR_GROUPS];
extern std::atomic<int32_t> lldp_tx_thread_stop;
extern std::atomic<int32_t> lldp_timer_thread_stop;
extern lldp_port_entry_t lldp_port_entry[LLDP_PORT_SLOTS];

// ---------------------------------------------------------------------------------------------
// The guard of the agent's state.
//
// Every context that enters the agent (the two threads, the receive callback, the observers and
// the management operations) holds this one recursive lock while it reads or writes the tables
// above, the neighbor table and the counters. It is recursive so that nested entries on one
// thread are safe: a setter that dispatches an event handled by the agent's own observer, or a
// frame sent on a simulated cable that is received on the same thread. Rules that keep it free
// of deadlocks:
//   - the threads never sleep while holding it;
//   - lldp_exit never holds it while waiting for the threads;
//   - setters store their value, release the lock and only then dispatch their change event.
// ---------------------------------------------------------------------------------------------
std::recursive_mutex& lldp_state_mutex();
using LldpGuard = std::lock_guard<std::recursive_mutex>;
#define LLDP_LOCK() LldpGuard lldp_guard_(lldp_state_mutex())

// Logical port ranges; N is read afresh from the platform at every walk.
inline uint32_t lldp_port_num() { return sys_logic_port_num_ret(); }
// The last eight ports are trunks; on a switch of fewer than eight ports every port is one.
inline bool lldp_port_is_trunk(uint32_t port, uint32_t n) { return n < LLDP_TRUNK_PORTS || port >= n - LLDP_TRUNK_PORTS; }
inline uint32_t lldp_nontrunk_num(uint32_t n) { return n >= LLDP_TRUNK_PORTS ? n - LLDP_TRUNK_PORTS : 0; }
