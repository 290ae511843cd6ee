// Engine core: the state records, the start and stop of the agent, and its two threads.
#include "proto/lldp/lldp_engine.h"

#include <chrono>
#include <thread>

#include "proto/lldp/proto_lldp.h"

// ---------------------------------------------------------------------------------------------
// State records. Zero until lldp_init writes the start defaults.
// ---------------------------------------------------------------------------------------------
uint32_t lldp_enable;
uint32_t lldp_disable_action;
uint8_t lldp_sys_mac[6];
uint32_t lldp_ttl;
uint32_t lldp_tx_interval;
uint8_t lldp_holdtime;
uint16_t lldp_tx_delay;
uint8_t lldp_reinit_delay;
uint8_t lldp_med_fast_repeat_count;
uint32_t lldp_med_policy_auto;
lldp_med_policy_t lldp_med_policy[LLDP_MED_POLICY_NUM];
char lldp_med_inventory[12][LLDP_STR_LEN];
char lldp_nalvo_info[8][LLDP_STR_LEN];
uint8_t lldp_send_now[LLDP_PORT_SLOTS];
uint32_t lldp_mirror_dest[LLDP_MIRROR_GROUPS];
std::atomic<int32_t> lldp_tx_thread_stop{0};
std::atomic<int32_t> lldp_timer_thread_stop{0};
lldp_port_entry_t lldp_port_entry[LLDP_PORT_SLOTS];

std::recursive_mutex& lldp_state_mutex()
{
    static std::recursive_mutex m;
    return m;
}

rsd_nic_handler_t lldp_nic_handler = {
    .priority = 15,
    .pad0 = 0,
    .dmac = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E},
    .dmac_mask = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    .reserved0 = {},
    .action = 1,
    .rx_cbf = lldp_pkt_rx,
    .name = "LLDP RX Thread",
    .reserved1 = {},
    .replace = 1,
    .pad1 = {},
};

namespace {

struct ObserverRow {
    uint32_t type;
    uint32_t mask;
    sys_notifier_cb_t cb;
};

// Registration order of the start; the stop withdraws in the same order. The mirror observer is
// registered after the mirror table is read, so that no mirror event can be overwritten by the
// initial read.
constexpr ObserverRow kObservers[] = {
    {LLDP_NOTIFY_TYPE_LINK, LLDP_MASK_LINK, lldp_linkevent_handler},
    {LLDP_NOTIFY_TYPE_TRUNK, LLDP_MASK_TRUNK, lldp_trunkevent_handler},
    {LLDP_NOTIFY_TYPE_AGENT, LLDP_MASK_CHANGE, lldp_changeevent_handler},
    {LLDP_NOTIFY_TYPE_VLAN, LLDP_MASK_PVID, lldp_pvidevent_handler},
    {LLDP_NOTIFY_TYPE_SYSTEM, LLDP_MASK_SYSTEM, lldp_sysevent_handler},
    {LLDP_NOTIFY_TYPE_VLAN, LLDP_MASK_VOICE_VLAN, lldp_voicevlanevent_handler},
    {LLDP_NOTIFY_TYPE_MIRROR, LLDP_MASK_MIRROR, lldp_mirrorevent_handler},
};
constexpr size_t kObserverCount = sizeof kObservers / sizeof kObservers[0];
constexpr size_t kMirrorObserver = kObserverCount - 1;

// Threads created by the current start, so that a stop (or the undoing of a failed start) waits
// only for threads that exist and will acknowledge. Written by start and stop only.
std::atomic<bool> g_tx_running{false};
std::atomic<bool> g_timer_running{false};

// Asks one thread to stop and waits for its acknowledgement. The thread sees the request only
// at its check point, up to one sleep period later, so the waiter holds no lock and sleeps in
// short steps in between.
void stop_thread(std::atomic<int32_t>& word, std::atomic<bool>& running)
{
    // A word already at -1 was acknowledged by a thread that has ended.
    if (!running.load() || word.load() < 0) {
        running.store(false);
        return;
    }
    word.store(1);
    while (word.load() >= 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    running.store(false);
}

// Withdraws the receive handler and the first `observers` observers of kObservers; returns the
// first failure and makes no further withdrawal after it.
uint32_t withdraw(bool nic, size_t observers)
{
    if (nic) {
        uint32_t rc = uint32_t(rsd_nic_handler_unregister(&lldp_nic_handler));
        if (rc != 0)
            return rc;
    }
    for (size_t i = 0; i < observers; ++i) {
        uint32_t rc = uint32_t(sys_notifier_observer_unregister(kObservers[i].type, kObservers[i].cb));
        if (rc != 0)
            return rc;
    }
    return 0;
}

// Undoes a start that failed part-way: the platform must not keep calling into an agent whose
// load reported failure. Withdrawal failures are not reported; the start's own code is.
uint32_t abandon_start(uint32_t rc, bool nic, size_t observers)
{
    stop_thread(lldp_tx_thread_stop, g_tx_running);
    stop_thread(lldp_timer_thread_stop, g_timer_running);
    withdraw(nic, observers);
    return rc;
}

}  // namespace

uint32_t lldp_init()
{
    {
        LLDP_LOCK();
        lldp_holdtime = 4;
        lldp_tx_interval = 30;
        lldp_reinit_delay = 2;
        lldp_ttl = 120;
        lldp_tx_delay = 2;
        uint32_t n = lldp_port_num();
        for (uint32_t p = 0; p < n && p < LLDP_PORT_SLOTS; ++p) {
            lldp_port_entry_t& e = lldp_port_entry[p];
            e.rx_enable = 0;
            e.fast_start_count = lldp_med_fast_repeat_count;
            e.tx_enable = 0;
            e.tx_timer = 0;
            e.reinit_timer = 0;
            e.tx_delay_timer = 0;
        }
    }
    // A start after an earlier stop in the same process finds the words at -1.
    lldp_tx_thread_stop.store(0);
    lldp_timer_thread_stop.store(0);

    uint32_t rc = uint32_t(rsd_nic_handler_register(&lldp_nic_handler));
    if (rc != 0)
        return rc;

    for (size_t i = 0; i < kMirrorObserver; ++i) {
        rc = uint32_t(sys_notifier_observer_register(kObservers[i].type, kObservers[i].mask, kObservers[i].cb, 1));
        if (rc != 0)
            return abandon_start(rc, true, i);
    }

    for (uint32_t g = 0; g < LLDP_MIRROR_GROUPS; ++g) {
        rsd_mirror_group_t rec{};
        rc = uint32_t(rsd_mirror_group_get(g, &rec));
        if (rc != 0)
            return abandon_start(rc, true, kMirrorObserver);
        LLDP_LOCK();
        lldp_mirror_dest[g] = rec.dest_port;
    }

    const ObserverRow& mirror = kObservers[kMirrorObserver];
    rc = uint32_t(sys_notifier_observer_register(mirror.type, mirror.mask, mirror.cb, 1));
    if (rc != 0)
        return abandon_start(rc, true, kMirrorObserver);

    uint8_t mac[6] = {};
    rc = uint32_t(rsd_sys_macAddr_get(0, mac));
    if (rc != 0)
        return abandon_start(rc, true, kObserverCount);
    {
        LLDP_LOCK();
        for (int i = 0; i < 6; ++i)
            lldp_sys_mac[i] = mac[i];
    }

    // Marked running before creation: the thread may acknowledge a stop before create returns.
    g_tx_running.store(true);
    if (osal_thread_create("TX Thread", LLDP_THREAD_STACK, LLDP_TX_THREAD_PRIO, lldp_pkt_tx_thread, nullptr) == 0) {
        g_tx_running.store(false);
        LLDP_DBG(5, -1, __func__, __LINE__, "TX thread create failed\n");
        return abandon_start(SYS_ERR_FAILED, true, kObserverCount);
    }
    g_timer_running.store(true);
    if (osal_thread_create("Timer Thread", LLDP_THREAD_STACK, LLDP_TIMER_THREAD_PRIO, lldp_timer_thread, nullptr) ==
        0) {
        g_timer_running.store(false);
        LLDP_DBG(5, -1, __func__, __LINE__, "Timer thread create failed\n");
        return abandon_start(SYS_ERR_FAILED, true, kObserverCount);
    }
    return 0;
}

uint32_t lldp_exit()
{
    // The transmit thread goes first, so that no pass runs against a stopped timer.
    stop_thread(lldp_tx_thread_stop, g_tx_running);
    stop_thread(lldp_timer_thread_stop, g_timer_running);
    return withdraw(true, kObserverCount);
}

void lldp_pkt_tx_thread(void*)
{
    LLDP_DBG(5, -1, __func__, __LINE__, "Tx pkt process thread start running!\n");
    for (;;) {
        // The pass takes the lock per port: reception and management wait one port at most.
        lldp_tx_pass();
        if (lldp_tx_thread_stop.load() != 0) {
            lldp_tx_thread_stop.store(-1);
            osal_thread_exit(0);
            return;
        }
        osal_time_usleep(LLDP_THREAD_PERIOD_US);
    }
}

void lldp_timer_thread(void*)
{
    LLDP_DBG(5, -1, __func__, __LINE__, "Timer process thread start running!\n");
    for (;;) {
        if (lldp_timer_thread_stop.load() != 0) {
            lldp_timer_thread_stop.store(-1);
            osal_thread_exit(0);
            return;
        }
        osal_time_usleep(LLDP_THREAD_PERIOD_US);
        LLDP_LOCK();
        lldp_timer_tick();
    }
}
