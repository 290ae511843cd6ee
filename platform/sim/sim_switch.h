// SimSwitch: a simulated switch behind the platform services, for tests and demos.
//
// Usage
//   SimSwitch sim(28);                      // 28 logical ports; ports 20..27 are the trunks
//   ScopedPlatform use(sim);                // every platform service now reaches `sim`
//   sim.set_sys_name("core-1");             // plain setters, safe before or during a run
//   init_module();                          // the agent registers; its threads start
//   sim.wait_threads_asleep();              // both threads finished their first round
//   sim.advance_seconds(30);                // 30 virtual seconds, deterministic (see Clock)
//   sim.inject(3, frame);                   // a received frame, on this thread
//   auto frames = sim.sent();               // every frame sent (copies)
//   sim.run_with_clock([] { cleanup_module(); return 0; });   // unload (see Clock)
//
// Defaults. Port p is named "p+1", has MAC 02:00:00:01:00:(p+1), link down, no description, no
// PoE, auto-negotiation 3 with 1000BASE-T full duplex (MAU 30), max frame 1522, no trunk
// (kNoTrunk), PVID 1 and membership 2 (RSD_VLAN_MEMBERSHIP_TAGGED) of VLAN 1 only. VLAN 1 is named "default"; voice
// VLAN off, VID 100, priority 6, DSCP 46; default VLAN 1; no mirror group has a destination
// (kNoMirrorPort). System "switch" / "lab" / "Managed Ethernet Switch", MAC 02:00:00:00:00:01,
// 192.168.1.1/24; chip family 0x8380 (not CHIP_FAMILY_PORT_FRAME_SIZE); jiffies 0, hz 100; boot
// message level 0. Services called with a port >= N or a null pointer return kErrBadArg.
// tests/support/sim_fixture.h wraps a fresh sim per test.
//
// Recording. Every frame sent, debug line, system-log entry, console text, notifier dispatch,
// PoE set call, ACL call and registration is recorded; the accessors return copies and
// clear_records() empties them all.
//
// Packets. Every packet the sim hands out (rsd_nic_pkt_alloc, inject) is tracked until it is
// freed with rsd_nic_pkt_free or handed to rsd_nic_pkt_tx (which takes it whatever its result).
// A second free or transmit, a free of a packet the sim never handed out, and a frame length
// beyond the data room are listed by packet_errors(); outstanding_packets() counts the packets
// not yet released. Released packets are kept in quarantine for a while, so a stale pointer is
// still recognised as such. (SimLedger, sim_ledger.h.)
//
// Cables. connect(a, b) links two ports (and sets both links up). A frame sent on a port with a
// cable whose both ends are up is recorded and then injected on the other end, on the sending
// thread; the VLAN tag flags and VLAN ID of the injected copy are taken from its 0x8100 tags.
//
// Faults. fail(svc), fail_next(svc, k) and fail_at(svc, k) make a service fail always, for its
// next k calls, or only at its k-th call counted from now. A failing service returns
// fault_code(svc) (distinct per service, or the code given), or nullptr / 0 where the service
// returns a pointer / a thread handle. calls(svc) counts every call, failed or not. (SimFaults,
// sim_faults.h; every service starts with the one prologue `injected(svc)`.)
//
// Clock. Threads created with osal_thread_create are "agent threads". osal_time_usleep on an
// agent thread blocks until the test advances the virtual clock; on any other thread it only
// yields. advance_seconds(n) runs n virtual seconds; each second it first adds hz to jiffies and
// then wakes the sleeping agent threads one at a time in creation order (for the agent: the
// TX Thread, then the Timer Thread), waiting for each to sleep again or exit before waking the
// next. wait_threads_asleep() waits until every live agent thread is asleep or has exited.
// Neither may be called while holding the agent's state lock.
// lldp_exit waits for the threads' acknowledgements, which they give only after a sleep; run it
// through run_with_clock(fn), which runs fn on a helper thread and advances the clock one second
// at a time until fn returns. A thread that never sleeps again within 30 real seconds is
// reported by clock_errors() and the waits return false. (SimClock, sim_clock.h.)
//
// Notifier. Observers are kept by type and event mask; an event value is a bit, and an observer
// is called when (mask & event) != 0. Dispatch runs every matching observer synchronously on
// the dispatching thread with (event, data), in registration order.
//
// Tracing. With L2G_SIM_TRACE set in the environment, debug lines, system-log entries and
// console text are also written to stderr as they arrive.
//
// Locking. The sim guards its own state with its own mutex and never holds it while calling
// into the agent (receive callback, observers, command handler, thread entries).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_faults.h"
#include "platform/sim/sim_ledger.h"

class SimSwitch : public PlatformBackend {
public:
    static constexpr uint32_t kMaxPorts = 72;
    static constexpr uint32_t kNoTrunk = RSD_TRUNK_NONE;
    static constexpr uint32_t kNoMirrorPort = 0xFFFF;   // destination of a group without one
    static constexpr uint32_t kMirrorGroups = 4;
    // Codes of the sim itself (not injected faults).
    static constexpr int32_t kErrBadArg = 0x7001;        // port, group or pointer out of range
    static constexpr int32_t kErrNotFound = 0x7002;      // unregistering something not registered
    static constexpr int32_t kErrNoReceiver = 0x7003;    // inject with no matching receive handler
    static constexpr int32_t kErrNoHandler = 0x7004;     // command with no command handler
    static constexpr int32_t kErrBadAddress = 0x7005;    // copy from/to a null user pointer

    // Services that can be made to fail.
    enum class Svc : uint32_t {
        PortName, NicRegister, NicUnregister, PktAlloc, PktTx, AclRule, SysMac, PortMac, SysInfo, SysIp,
        Jiffies, Hz, PortDescr, MacPhy, MaxFrame, PortMaxFrame, Trunk, Mirror, Pvid, VlanMember, VlanName,
        DefaultVid, VoiceVid, VoiceState, VoiceQos, PoeGet, PoeSet, Alloc, ThreadCreate, ObserverRegister,
        ObserverUnregister, Dispatch, SkiRegister, CopyFromUser, CopyToUser,
        Count_
    };
    static constexpr int32_t fault_code(Svc s) { return 0x6000 + int32_t(s); }

    struct Frame {
        std::array<uint32_t, RSD_PORTMASK_WORDS> port_set{};
        uint32_t arg = 0;                // the third argument (6 in the agent's calls)
        uint32_t vid = 0;
        uint32_t flags = 0;
        std::vector<uint8_t> octets;     // data .. data + length
        std::vector<uint32_t> ports;     // the port set decoded, ascending
        int32_t result = 0;              // what rsd_nic_pkt_tx returned
    };
    struct DebugLine {
        uint32_t level;
        int32_t category;
        std::string func;
        uint32_t line;
        std::string text;
    };
    struct SyslogLine {
        uint32_t facility;
        uint32_t severity;
        std::string text;
    };
    struct Dispatch {
        uint32_t type;
        uint32_t event;
        uint32_t observers_called;
    };
    struct PoeSet {
        uint32_t port;
        board_poe_l2data_t rec;
    };
    enum class Reg { NicRegister, NicUnregister, ObserverRegister, ObserverUnregister, SkiRegister, ThreadCreate,
                     ThreadExit };
    struct Registration {
        Reg kind;
        uint32_t type = 0;           // notifier type, command family
        uint32_t mask = 0;           // event mask, thread priority
        uint32_t prio = 0;           // observer's last argument, thread stack size
        const void* fn = nullptr;    // observer, handler descriptor, command handler, thread entry
        std::string name;            // thread name, handler name
        int32_t result = 0;
    };
    struct Observer {
        uint32_t type;
        uint32_t mask;
        sys_notifier_cb_t cb;
        uint32_t prio;
    };
    using ThreadState = SimClock::ThreadState;
    using ThreadInfo = SimClock::ThreadInfo;

    explicit SimSwitch(uint32_t ports = 28);
    ~SimSwitch() override;
    SimSwitch(const SimSwitch&) = delete;
    SimSwitch& operator=(const SimSwitch&) = delete;

    // ---- model setters (thread-safe) ----
    void set_port_num(uint32_t n);   // 8..72; the last eight are trunks
    uint32_t port_num() const;
    void set_port_name(uint32_t p, const std::string& name);
    void set_port_mac(uint32_t p, const std::array<uint8_t, 6>& mac);
    void set_link(uint32_t p, bool up);            // model only; see link_event
    bool link(uint32_t p) const;
    void set_port_descr(uint32_t p, const std::string& d);
    void set_port_poe(uint32_t p, int32_t is_poe);
    void set_poe_record(uint32_t p, const board_poe_l2data_t& rec);
    void set_mac_phy(uint32_t p, uint8_t autoneg, uint16_t adv, uint16_t mau);
    void set_port_max_frame(uint32_t p, uint32_t size);
    void set_max_frame(uint32_t size);             // switch-wide
    void set_trunk(uint32_t p, uint32_t trunk);    // kNoTrunk = none
    void set_pvid(uint32_t p, uint32_t pvid);
    void set_vlan_membership(uint32_t p, uint32_t vid, uint32_t membership);  // any code, as answered
    void set_vlan_name(uint32_t vid, const std::string& name);
    void set_voice_vlan(uint32_t state, uint32_t vid, voice_vlan_qos_t qos);
    void set_default_vid(uint32_t vid);
    void set_mirror_dest(uint32_t group, uint32_t port);   // kNoMirrorPort = none
    void set_sys_name(const std::string& s);
    void set_sys_location(const std::string& s);
    void set_sys_desc(const std::string& s);
    void set_sys_mac(const std::array<uint8_t, 6>& mac);
    void set_sys_ip(uint32_t ip, uint32_t mask);   // host order, 0 = none
    void set_chip_family(uint32_t id);
    void set_jiffies(uint32_t j);
    void set_hz(uint32_t hz);
    void set_boot_msg_level(uint32_t level);
    // Console text is also written here when set (the demo prints it); nullptr = silent.
    void set_console_echo(std::FILE* f);

    // ---- platform events (dispatched on the calling thread, as the platform would) ----
    // Sets the link in the model and dispatches notifier type 3, event 1, {port, state}.
    int32_t link_event(uint32_t p, bool up);

    // ---- frames ----
    // Hands a received frame to the first registered receive handler whose destination MAC
    // matches; returns the handler's result, or kErrNoReceiver (the sim then frees the packet).
    uint32_t inject(uint32_t port, const std::vector<uint8_t>& octets, uint8_t outer_tag = 0, uint8_t inner_tag = 0,
                    uint16_t vid = 0);
    void connect(uint32_t a, uint32_t b);
    void disconnect(uint32_t p);

    // ---- command channel ----
    // Calls the handler registered for `family` with (code, block); kErrNoHandler if none.
    int32_t command(uint32_t code, void* block, uint32_t family = 20);

    // ---- faults ----
    void fail(Svc s, std::optional<int32_t> code = std::nullopt);
    void fail_next(Svc s, uint32_t k, std::optional<int32_t> code = std::nullopt);
    void fail_at(Svc s, uint32_t k, std::optional<int32_t> code = std::nullopt);
    void clear_faults();
    uint64_t calls(Svc s) const;

    // ---- records (copies) ----
    std::vector<Frame> sent() const;
    std::vector<Frame> sent_on(uint32_t port) const;   // frames whose port set holds `port`
    std::vector<DebugLine> debug_lines() const;
    std::vector<SyslogLine> syslog() const;
    std::string console() const;                        // all console text, concatenated
    std::vector<Dispatch> dispatches() const;
    std::vector<PoeSet> poe_sets() const;
    std::vector<std::pair<uint32_t, uint32_t>> acl_calls() const;   // (rule, enable)
    std::vector<Registration> registrations() const;
    void clear_records();

    // ---- what is registered now ----
    const rsd_nic_handler_t* nic_handler() const;       // first registered, or nullptr
    size_t nic_handler_count() const;
    std::vector<Observer> observers() const;
    ski_handler_t ski_handler(uint32_t family = 20) const;

    // ---- packets and memory ----
    size_t outstanding_packets() const;
    std::vector<std::string> packet_errors() const;
    uint64_t packets_allocated() const;   // rsd_nic_pkt_alloc calls that returned a packet
    uint64_t allocs() const;              // osal_alloc calls that returned a block
    size_t outstanding_allocs() const;
    std::vector<std::string> memory_errors() const;

    // ---- clock and threads ----
    bool advance_seconds(uint32_t n);
    bool wait_threads_asleep();
    uint64_t now_seconds() const;
    std::vector<ThreadInfo> threads() const;
    size_t live_threads() const;
    std::vector<std::string> clock_errors() const;
    // Runs fn on a helper thread while the calling thread advances the clock one virtual second
    // at a time, until fn returns; returns fn's result. For lldp_exit / cleanup_module.
    template <class F>
    auto run_with_clock(F fn) -> decltype(fn());

    // ---- PlatformBackend ----
    uint32_t logic_port_num() override;
    int32_t port_lport_to_ustr(uint32_t port, uint32_t type, char* buf) override;
    int32_t port_is_poe(uint32_t port) override;
    uint32_t chip_family_id(uint32_t unit) override;
    int32_t nic_handler_register(rsd_nic_handler_t* h) override;
    int32_t nic_handler_unregister(rsd_nic_handler_t* h) override;
    int32_t nic_pkt_alloc(uint32_t length, drv_nic_pkt_t** pkt) override;
    int32_t nic_pkt_tx(drv_nic_pkt_t* pkt, const uint32_t* port_set, uint32_t a, uint32_t vid,
                       uint32_t flags) override;
    int32_t nic_pkt_free(drv_nic_pkt_t* pkt) override;
    int32_t acl_rsv_rule_enable_set(uint32_t rule, uint32_t enable) override;
    int32_t sys_mac_get(uint32_t unit, uint8_t* mac) override;
    int32_t port_mac_get(uint32_t port, uint8_t* mac) override;
    int32_t sys_info_get(rsd_sys_info_t* info) override;
    int32_t sys_ip_get(const char* ifname, uint32_t* ip, uint32_t* mask) override;
    int32_t jiffies_get(uint32_t* j) override;
    int32_t hz_get(uint32_t* hz) override;
    int32_t port_descp_get(uint32_t port, char* buf128) override;
    int32_t port_mac_phy_get(uint32_t port, uint8_t* autoneg, uint16_t* adv, uint16_t* mau) override;
    int32_t max_frame_size_get(uint32_t* size) override;
    int32_t port_max_frame_size_get(uint32_t port, uint32_t* size) override;
    int32_t trunk_port_to_trunk(uint32_t port, uint32_t* trunk) override;
    int32_t mirror_group_get(uint32_t group, rsd_mirror_group_t* rec) override;
    int32_t vlan_port_pvid_get(uint32_t port, uint32_t* pvid) override;
    int32_t vlan_port_membership_get(uint32_t port, uint32_t vid, uint32_t* membership) override;
    int32_t vlan_name_get(uint32_t vid, char* buf40) override;
    int32_t vlan_default_vid_get(uint32_t* vid) override;
    int32_t vlan_voice_vid_get(uint32_t* vid) override;
    int32_t voice_vlan_state_get(uint32_t* state) override;
    int32_t voice_vlan_qos_get(voice_vlan_qos_t* qos) override;
    int32_t poe_l2data_get(uint32_t port, board_poe_l2data_t* rec) override;
    int32_t poe_l2data_set(uint32_t port, const board_poe_l2data_t& rec) override;
    void* mem_alloc(size_t size) override;
    void mem_free(void* p) override;
    osal_thread_t thread_create(const char* name, uint32_t stack, uint32_t prio, osal_thread_fn_t fn,
                                void* arg) override;
    void thread_exit(int32_t code) override;
    void usleep(uint32_t usec) override;
    int32_t observer_register(uint32_t type, uint32_t mask, sys_notifier_cb_t cb, uint32_t prio) override;
    int32_t observer_unregister(uint32_t type, sys_notifier_cb_t cb) override;
    int32_t event_dispatch(uint32_t type, uint32_t event, void* data) override;
    void debug_line(uint32_t level, int32_t category, const char* func, uint32_t line, const char* text) override;
    void syslog_line(uint32_t facility, uint32_t severity, const char* text) override;
    void console_text(const char* text) override;
    int32_t ski_register(uint32_t family, ski_handler_t handler) override;
    int32_t copy_from_user(void* kbuf, const void* user, uint32_t len) override;
    int32_t copy_to_user(void* user, const void* kbuf, uint32_t len) override;
    uint32_t boot_msg_level() override;

private:
    struct Port {
        std::string name;
        std::array<uint8_t, 6> mac{};
        bool link = false;
        std::string descr;
        int32_t poe = 0;
        board_poe_l2data_t poe_rec{};
        uint8_t autoneg = 3;
        uint16_t adv = 0;
        uint16_t mau = 0;
        uint32_t max_frame = 1522;
        uint32_t trunk = kNoTrunk;
        uint32_t pvid = 1;
        std::map<uint32_t, uint32_t> membership;
        std::optional<uint32_t> cable;
    };

    // The prologue of every service that can fail: counts the call and gives the failure code
    // when this call must fail.
    std::optional<int32_t> injected(Svc s);
    bool port_ok(uint32_t p) const { return p < nports_; }
    void deliver_on_cable(uint32_t from_port, const std::vector<uint8_t>& octets);

    mutable std::mutex mu_;

    uint32_t nports_;
    std::vector<Port> ports_;
    std::map<uint32_t, std::string> vlan_names_;
    uint32_t voice_state_ = 0, voice_vid_ = 100;
    voice_vlan_qos_t voice_qos_{6, 46};
    uint32_t default_vid_ = 1;
    std::array<uint32_t, kMirrorGroups> mirror_dest_{};
    std::string sys_name_ = "switch", sys_location_ = "lab", sys_desc_ = "Managed Ethernet Switch";
    std::array<uint8_t, 6> sys_mac_{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
    uint32_t sys_ip_ = 0xC0A80101, sys_mask_ = 0xFFFFFF00;
    uint32_t chip_family_ = 0x8380;
    uint32_t max_frame_ = 1522;
    uint32_t boot_level_ = 0;
    std::FILE* echo_ = nullptr;
    bool trace_ = false;      // L2G_SIM_TRACE set: debug, system-log and console text to stderr

    SimFaults faults_{size_t(Svc::Count_)};

    std::vector<Frame> sent_;
    std::vector<DebugLine> debug_;
    std::vector<SyslogLine> syslog_;
    std::string console_;
    std::vector<Dispatch> dispatches_;
    std::vector<PoeSet> poe_sets_;
    std::vector<std::pair<uint32_t, uint32_t>> acl_;
    std::vector<Registration> regs_;

    std::vector<rsd_nic_handler_t*> nic_handlers_;
    std::vector<Observer> observers_;
    std::map<uint32_t, ski_handler_t> ski_;

    SimLedger ledger_;

    SimClock clock_;
};

template <class F>
auto SimSwitch::run_with_clock(F fn) -> decltype(fn())
{
    using R = decltype(fn());
    std::atomic<bool> done{false};
    auto drive = [&] {
        while (!done.load(std::memory_order_acquire)) {
            // Give fn a moment to see what the last second changed before the next one runs,
            // so that the clock does not race far ahead of it.
            for (int i = 0; i < 20 && !done.load(std::memory_order_acquire); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (done.load(std::memory_order_acquire))
                break;
            advance_seconds(1);
        }
    };
    if constexpr (std::is_void_v<R>) {
        std::thread helper([&] {
            fn();
            done.store(true, std::memory_order_release);
        });
        drive();
        helper.join();
        wait_threads_asleep();
    } else {
        std::optional<R> result;
        std::thread helper([&] {
            result.emplace(fn());
            done.store(true, std::memory_order_release);
        });
        drive();
        helper.join();
        wait_threads_asleep();
        return std::move(*result);
    }
}
