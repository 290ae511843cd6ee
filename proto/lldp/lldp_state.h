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
// First, so that the operations exported to other modules get their C linkage everywhere. It
// brings the records and status codes of the management boundary (api/).
#include "include/l2g_lldp.h"

constexpr uint32_t LLDP_TRUNK_PORTS = 8;   // the last eight logical ports are trunks
constexpr uint32_t LLDP_MIRROR_GROUPS = 4;
// LLDP_PORT_SLOTS, LLDP_MED_POLICY_NUM and LLDP_STR_LEN, the status codes and the port records
// (lldp_port_entry_t and its parts, lldp_med_policy_t) are in api/lldp_records.h and
// api/lldp_status.h.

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
// A thread that already holds the lock through a guard enters again without touching the mutex:
// the guards count their nesting per thread, so a received frame takes the mutex once however
// many handlers and counters it passes through.
// ---------------------------------------------------------------------------------------------
std::recursive_mutex& lldp_state_mutex();

class LldpGuard {
public:
    explicit LldpGuard(std::recursive_mutex& m) : m_(m)
    {
        if (depth_++ == 0)
            m_.lock();
    }
    ~LldpGuard()
    {
        if (--depth_ == 0)
            m_.unlock();
    }
    LldpGuard(const LldpGuard&) = delete;
    LldpGuard& operator=(const LldpGuard&) = delete;

private:
    std::recursive_mutex& m_;
    static inline thread_local uint32_t depth_ = 0;   // guards held by this thread
};
#define LLDP_LOCK() LldpGuard lldp_guard_(lldp_state_mutex())

// A debug line, formatted and handed over only while the platform keeps debug output: with it
// off, a trace costs one relaxed load. Evaluates to void, so it may stand in an expression.
#define LLDP_DBG(...) (sys_dbg_wanted() ? sys_dbg(__VA_ARGS__) : void())

// Logical port ranges; N is read afresh from the platform at every walk.
inline uint32_t lldp_port_num() { return sys_logic_port_num_ret(); }
// The last eight ports are trunks; on a switch of fewer than eight ports every port is one.
inline bool lldp_port_is_trunk(uint32_t port, uint32_t n) { return n < LLDP_TRUNK_PORTS || port >= n - LLDP_TRUNK_PORTS; }
inline uint32_t lldp_nontrunk_num(uint32_t n) { return n >= LLDP_TRUNK_PORTS ? n - LLDP_TRUNK_PORTS : 0; }
