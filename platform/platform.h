// Platform services the agent calls: the switch driver and system services, and the kernel and
// operating-system services. Each service forwards to the backend installed at run time
// (platform/sim for tests and demos, platform/linux for the daemon), so one binary can pick its
// switch. The service names and arguments are the ones the agent is written against; the
// backend interface below and the record layouts marked "ours" are this project's choice.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "platform/platform_events.h"

// ---------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------

// A packet of the switch's packet service. The same record serves as the receive descriptor
// handed to the receive callback and as a transmit packet from rsd_nic_pkt_alloc: a received
// frame may be handed straight back to rsd_nic_pkt_tx (the disable action forwards it).
struct drv_nic_pkt_t {
    uint8_t* head;          // start of the data room (owned by the backend)
    uint8_t* data;          // first octet of the frame
    uint8_t* tail;          // one past the last frame octet; advanced by the writer
    uint8_t* end;           // one past the data room
    uint32_t length;        // frame length in octets
    uint32_t rx_port;       // receive only: the logical port the frame came in on
    uint8_t rx_outer_tag;   // receive only: 1 = one 4-octet VLAN tag follows the source MAC
    uint8_t rx_inner_tag;   // receive only: 1 = a second 4-octet tag follows the first
    uint16_t rx_vid;        // receive only: the frame's 12-bit VLAN ID
    void* backend_priv;     // the backend's own bookkeeping
};

// The receive callback of rsd_nic_handler_register. The backend calls it once per frame to the
// handler's address, from its receive context (never with a lock of its own held), with a packet
// whose rx_* fields are set and whose octets are the frame as it was on the wire: a VLAN tag the
// hardware or kernel took off is put back. The callee owns the packet from the call on and
// releases it with rsd_nic_pkt_free or hands it to rsd_nic_pkt_tx; the result is not read.
using drv_nic_rx_cb_t = uint32_t (*)(drv_nic_pkt_t* pkt);

// Port set of rsd_nic_pkt_tx: logical port p is bit (p % 32) of word p / 32.
constexpr uint32_t RSD_PORTMASK_WORDS = 3;
inline void rsd_portmask_add(uint32_t* words, uint32_t port) { words[port / 32] |= 1u << (port % 32); }

// The arguments the agent passes to rsd_nic_pkt_tx after the port set (see nic_pkt_tx below).
constexpr uint32_t RSD_NIC_TX_ARG = 6;             // every call
constexpr uint32_t RSD_NIC_TX_FLAGS_NO_VID = 8;    // vid is 0: the frame goes out as built
constexpr uint32_t RSD_NIC_TX_FLAGS_KEEP_VID = 12; // a received frame forwarded within VLAN vid

// The trunk of a port that is in no trunk (rsd_trunk_port2Trunk_get).
constexpr uint32_t RSD_TRUNK_NONE = 0xFFFF;

// VLAN membership codes of rsd_vlan_portOperVlanMembership_get. 2 and 3 are the only codes that
// make a port a member; 0, 1 and every other value mean "not a member". The agent does not tell
// tagged from untagged apart.
constexpr uint32_t RSD_VLAN_MEMBERSHIP_NONE = 0;
constexpr uint32_t RSD_VLAN_MEMBERSHIP_TAGGED = 2;
constexpr uint32_t RSD_VLAN_MEMBERSHIP_UNTAGGED = 3;
// The one test of membership: configuration (the VLAN mask), transmission (VLAN Name TLVs) and
// the local views all ask this, so a VLAN accepted into the mask is one that is advertised.
constexpr bool platform_vlan_is_member(uint32_t membership)
{
    return membership == RSD_VLAN_MEMBERSHIP_TAGGED || membership == RSD_VLAN_MEMBERSHIP_UNTAGGED;
}

// Receive handler descriptor handed to rsd_nic_handler_register. 64 octets. The name pointer
// sits at offset 48 (a 64-bit pointer does not fit the 4-octet slot of a 32-bit kernel); every
// other field keeps its place.
struct rsd_nic_handler_t {
    uint8_t priority;        // 0
    uint8_t pad0;            // 1
    uint8_t dmac[6];         // 2
    uint8_t dmac_mask[6];    // 8
    uint8_t reserved0[22];   // 14
    uint32_t action;         // 36
    drv_nic_rx_cb_t rx_cbf;  // 40
    const char* name;        // 48
    uint8_t reserved1[4];    // 56
    uint8_t replace;         // 60: 1 = a new neighbor may replace the one held for a port
    uint8_t pad1[3];         // 61
};
static_assert(sizeof(rsd_nic_handler_t) == 64);
static_assert(offsetof(rsd_nic_handler_t, dmac) == 2);
static_assert(offsetof(rsd_nic_handler_t, dmac_mask) == 8);
static_assert(offsetof(rsd_nic_handler_t, action) == 36);
static_assert(offsetof(rsd_nic_handler_t, rx_cbf) == 40);
static_assert(offsetof(rsd_nic_handler_t, replace) == 60);

// System information record of rsd_sys_info_get: 966 octets, NUL-terminated texts.
struct rsd_sys_info_t {
    char sys_name[194];      // 0
    char sys_location[129];  // 194
    char sys_desc[643];      // 323
};
static_assert(sizeof(rsd_sys_info_t) == 966);
static_assert(offsetof(rsd_sys_info_t, sys_location) == 194);
static_assert(offsetof(rsd_sys_info_t, sys_desc) == 323);

// Mirror group record (ours beyond the first word).
struct rsd_mirror_group_t {
    uint32_t dest_port;      // destination logical port
    uint32_t src_ports[3];   // source port set (ours; the agent does not read it)
};

// The board's power-over-Ethernet record of a port: six 32-bit words.
struct board_poe_l2data_t {
    uint32_t power;      // power value in 0.1 W
    uint32_t pclass;     // power class
    uint32_t priority;   // power priority
    uint32_t source;     // power source
    uint32_t type;       // power type
    uint32_t pair;       // power pair; 0 = signal pair
};
static_assert(sizeof(board_poe_l2data_t) == 24);

struct voice_vlan_qos_t {
    uint32_t priority;
    uint32_t dscp;
};

// Chip family whose maximum frame size is set per port.
constexpr uint32_t CHIP_FAMILY_PORT_FRAME_SIZE = 0x9310;

using osal_thread_fn_t = void (*)(void* arg);
using osal_thread_t = uintptr_t;  // 0 = not created
using sys_notifier_cb_t = int32_t (*)(uint32_t event, void* data);
using ski_handler_t = int32_t (*)(uint32_t cmd, void* user_data);

// ---------------------------------------------------------------------------------------------
// The backend interface (ours). One backend is installed at a time.
//
// Every member below is a provider contract. Where it says who calls, these are the callers:
//   load/unload  the thread that runs init_module / cleanup_module (lldp_init, lldp_exit);
//   TX thread    the agent's transmit thread (periodic, fast-start and shutdown LLDPDUs);
//   timer thread the agent's timer thread (aging, neighbor removal, power requests);
//   receive      the backend's own receive context, inside the callback of nic_handler_register;
//   management   any thread that runs a command handler of ski_register (the command channel);
//   observer     whatever thread dispatched the event (a backend thread or another module).
// "Any" means any of them, concurrently. The agent may hold its state lock (LLDP_LOCK) while it
// calls a member unless the member says otherwise, so a member never calls back into the agent
// while it holds a lock of its own that an agent thread could be waiting for. Buffers the agent
// passes are its own, valid for the call only; the backend keeps no pointer into them. A return of
// 0 means success; any other value is a platform code that the agent passes on or ignores as the
// calling code says. Ports are logical ports 0 to logic_port_num() - 1.
// ---------------------------------------------------------------------------------------------
class PlatformBackend {
public:
    virtual ~PlatformBackend() = default;

    // ---- switch driver and system services ----

    // The number N of logical ports, 8 to 72: ports N - 8 to N - 1 are the trunk slots. Any
    // caller; must not change while the agent is loaded.
    virtual uint32_t logic_port_num() = 0;
    // Writes the user-facing name of `port` into `buf`, NUL-terminated, at most 31 characters:
    // the agent passes a zeroed buffer of 32 or 33 octets. `type` is 0 in every call. Any caller.
    virtual int32_t port_lport_to_ustr(uint32_t port, uint32_t type, char* buf) = 0;
    // 1 when `port` supplies power over Ethernet, else 0 (also for a port out of range). Any caller.
    virtual int32_t port_is_poe(uint32_t port) = 0;
    // The chip family of `unit` (0 in every call); CHIP_FAMILY_PORT_FRAME_SIZE makes the agent
    // ask port_max_frame_size_get instead of max_frame_size_get. Any caller.
    virtual uint32_t chip_family_id(uint32_t unit) = 0;
    // Registers the receive descriptor `h`: from now on every frame whose destination matches
    // h->dmac under h->dmac_mask goes to h->rx_cbf (see drv_nic_rx_cb_t). Called at load,
    // from the load thread. The descriptor is the agent's static record and lives until
    // nic_handler_unregister; the backend may keep the pointer or a copy.
    virtual int32_t nic_handler_register(rsd_nic_handler_t* h) = 0;
    // Withdraws `h`. At unload, from the unload thread. Once it returns, rx_cbf is not called
    // again from a frame that arrives later (a call already running may finish).
    virtual int32_t nic_handler_unregister(rsd_nic_handler_t* h) = 0;
    // Hands out a packet with at least `length` octets of data room (data == head, tail == data,
    // length 0, end - data >= length), zeroed. The TX thread without the agent's lock (a built
    // LLDPDU about to go out), management threads and the unload thread with it held (an LLDPDU
    // or shutdown LLDPDU). The packet is the caller's until it passes it to nic_pkt_tx or
    // nic_pkt_free.
    // On failure *pkt is set to nullptr or left alone, and a platform code returned.
    virtual int32_t nic_pkt_alloc(uint32_t length, drv_nic_pkt_t** pkt) = 0;
    // Sends pkt->length octets from pkt->data on every port of `port_set` (RSD_PORTMASK_WORDS
    // words; bit p % 32 of word p / 32 is logical port p; bits at N or above are zero). Called
    // from the TX thread without the agent's lock (its pass builds an LLDPDU under the lock and
    // sends it after releasing it), from management threads and the unload thread with the lock
    // held (the agent's LLDPDUs, one port a call), and from the receive callback (the disable
    // action forwards a received packet). A backend that delivers the frame to a receive callback at
    // once (the simulated switch's cables) does so on the calling thread.
    // Takes ownership of `pkt` whatever it returns: the caller never frees or touches it again.
    // 0 = handed to the driver for every port of the set; else a platform code (the agent counts
    // a frame only on 0 and never retries).
    // `a` is RSD_NIC_TX_ARG (6) in every call. `vid` and `flags` say how the frame leaves:
    //   flags RSD_NIC_TX_FLAGS_NO_VID (8), vid 0: the frame goes out untagged on every port of
    //     the set, whatever their VLANs: the agent's own LLDPDUs (untagged, one port) and the
    //     disable action 2 (a received frame sent on to every other port without its tags);
    //   flags RSD_NIC_TX_FLAGS_KEEP_VID (12 = 8 | 4), vid = the received frame's VLAN ID: the
    //     disable action 1, a received frame sent on to every other port; bit 4 asks the driver
    //     to keep it within VLAN vid.
    // The agent never builds the tag itself; a frame that came in tagged still holds its tag
    // (the receive path keeps it in the octets). Without bit 4 the frame leaves untagged: the
    // backend takes off the tags a received frame holds (up to two), so that disable action 2
    // forwards without VLAN. The Linux backend does so and otherwise sends the octets unchanged
    // to each port's interface (with bit 4, tagged frames stay tagged: a host interface has
    // no VLAN to keep them within), padded with zeros to 60 octets, and ignores `a` and `vid`;
    // the simulated switch records `a`, `vid` and `flags` with the frame as built
    // (SimSwitch::Frame).
    virtual int32_t nic_pkt_tx(drv_nic_pkt_t* pkt, const uint32_t* port_set, uint32_t a, uint32_t vid,
                               uint32_t flags) = 0;
    // Releases a packet from nic_pkt_alloc or a received one. Any caller; the receive callback for
    // every received packet it does not pass to nic_pkt_tx.
    virtual int32_t nic_pkt_free(drv_nic_pkt_t* pkt) = 0;
    // Turns the reserved ACL rule `rule` (31: LLDPDUs to the CPU) on or off; the agent turns it
    // on when LLDP is switched on (management threads, load thread) and passes a failure on.
    virtual int32_t acl_rsv_rule_enable_set(uint32_t rule, uint32_t enable) = 0;
    // Writes the switch's MAC address (unit 0) into the 6 octets at `mac`. Load thread, TX thread
    // and management threads (the chassis ID).
    virtual int32_t sys_mac_get(uint32_t unit, uint8_t* mac) = 0;
    // Writes the MAC address of `port` into the 6 octets at `mac`. TX thread, management threads.
    virtual int32_t port_mac_get(uint32_t port, uint8_t* mac) = 0;
    // Fills the zeroed 966-octet record: NUL-terminated name, location and description, each
    // within its field. TX thread, management threads.
    virtual int32_t sys_info_get(rsd_sys_info_t* info) = 0;
    // The IPv4 management address and mask in host order, 0 when there is none. `ifname` is
    // "eth0" in every call and may be ignored; `ip` and `mask` may each be null. TX thread,
    // management threads.
    virtual int32_t sys_ip_get(const char* ifname, uint32_t* ip, uint32_t* mask) = 0;
    // Ticks of a monotonic clock that wraps at 2^32, and the ticks per second (the time of the
    // last neighbor change). Receive and timer thread, with the agent's lock held.
    virtual int32_t jiffies_get(uint32_t* j) = 0;
    virtual int32_t hz_get(uint32_t* hz) = 0;
    // Writes the description of `port` into the 128 octets at `buf128`, NUL-terminated (at most
    // 127 characters). TX thread, management threads.
    virtual int32_t port_descp_get(uint32_t port, char* buf128) = 0;
    // The IEEE 802.3 MAC/PHY data of `port`: the auto-negotiation octet (bit 0 supported, bit 1
    // enabled), the advertised PMD capability bits and the operational MAU type. Every pointer is
    // non-null. TX thread, management threads.
    virtual int32_t port_mac_phy_get(uint32_t port, uint8_t* autoneg, uint16_t* adv, uint16_t* mau) = 0;
    // The switch's, respectively the port's, maximum frame size in octets. TX thread, management.
    virtual int32_t max_frame_size_get(uint32_t* size) = 0;
    virtual int32_t port_max_frame_size_get(uint32_t port, uint32_t* size) = 0;
    // The trunk index (0 to 7) of `port`, or RSD_TRUNK_NONE when it is in no trunk. The agent
    // preloads *trunk with RSD_TRUNK_NONE and ignores the result code. TX thread, management.
    virtual int32_t trunk_port_to_trunk(uint32_t port, uint32_t* trunk) = 0;
    // The record of mirror group `group` (0 to 3); the agent reads only dest_port, which is any
    // value when the group has no destination. Load thread.
    virtual int32_t mirror_group_get(uint32_t group, rsd_mirror_group_t* rec) = 0;
    // The operational port VLAN ID of `port`. TX thread, management threads.
    virtual int32_t vlan_port_pvid_get(uint32_t port, uint32_t* pvid) = 0;
    // The membership code of `port` in VLAN `vid` (1 to 4094): RSD_VLAN_MEMBERSHIP_TAGGED or
    // _UNTAGGED for a member, RSD_VLAN_MEMBERSHIP_NONE otherwise; platform_vlan_is_member() is
    // the only reading of the code. A VLAN the switch does not know gives 0 and result 0.
    // Management threads (the VLAN mask), TX thread, management threads (views), up to 4094 calls
    // in a row, so it must be cheap.
    virtual int32_t vlan_port_membership_get(uint32_t port, uint32_t vid, uint32_t* membership) = 0;
    // Writes the name of VLAN `vid` into the 40 octets at `buf40`, NUL-terminated (IEEE 802.1Q
    // names have at most 32 characters; the agent takes the length modulo 256 and advertises at
    // most 39). TX thread, management threads.
    virtual int32_t vlan_name_get(uint32_t vid, char* buf40) = 0;
    // The default VLAN ID, the voice VLAN ID, the voice VLAN state (1 = on) and its marking.
    // TX thread, management threads.
    virtual int32_t vlan_default_vid_get(uint32_t* vid) = 0;
    virtual int32_t vlan_voice_vid_get(uint32_t* vid) = 0;
    virtual int32_t voice_vlan_state_get(uint32_t* state) = 0;
    virtual int32_t voice_vlan_qos_get(voice_vlan_qos_t* qos) = 0;
    // The board's power record of `port` into the zeroed record. TX thread, management threads.
    virtual int32_t poe_l2data_get(uint32_t port, board_poe_l2data_t* rec) = 0;
    // A power request a neighbor made for `port` (power, 0, priority, source, type, 0). Receive
    // and timer thread, with the agent's lock held; the record is a copy the backend may keep.
    virtual int32_t poe_l2data_set(uint32_t port, const board_poe_l2data_t& rec) = 0;

    // ---- kernel and operating-system services ----

    // A block of `size` octets, or nullptr; released with mem_free. Any caller.
    virtual void* mem_alloc(size_t size) = 0;
    // Releases a block of mem_alloc; nullptr is ignored. Any caller.
    virtual void mem_free(void* p) = 0;
    // A block for short use (the receive path's scratch record), released with scratch_free,
    // perhaps on another thread. A backend may serve it from a per-thread pool
    // (platform/scratch_pool.h); nullptr when no memory is to be had, as for mem_alloc.
    virtual void* scratch_alloc(size_t size) { return mem_alloc(size); }
    virtual void scratch_free(void* p) { mem_free(p); }
    // Starts `fn(arg)` on a thread of its own; `name` (copied), `stack` (32768) and `prio` are
    // hints. Non-zero handle on success, 0 on failure. Load thread.
    virtual osal_thread_t thread_create(const char* name, uint32_t stack, uint32_t prio, osal_thread_fn_t fn,
                                        void* arg) = 0;
    // Called by a thread of thread_create just before its function returns.
    virtual void thread_exit(int32_t code) = 0;
    // Sleeps about `usec` microseconds. The TX and timer threads once a pass, without the
    // agent's lock; the unload thread while it waits for their acknowledgements.
    virtual void usleep(uint32_t usec) = 0;
    // Adds an observer of notifier `type` for the event bits of `mask` (platform_events.h); `prio`
    // is 1 in every call. Load thread. The callback is the agent's and lives until unregistered.
    virtual int32_t observer_register(uint32_t type, uint32_t mask, sys_notifier_cb_t cb, uint32_t prio) = 0;
    // Withdraws the observer; no call starts after it returns. Unload thread.
    virtual int32_t observer_unregister(uint32_t type, sys_notifier_cb_t cb) = 0;
    // Calls every observer of `type` whose mask has a bit of `event`, synchronously on the calling
    // thread, with (event, data); `data` is the dispatcher's and valid for the call only. The
    // agent calls it without its lock (change events, neighbor notices); a backend calls it for
    // its own events without holding its own locks.
    virtual int32_t event_dispatch(uint32_t type, uint32_t event, void* data) = 0;
    // One debug line: `text` is formatted, NUL-terminated, at most 1023 characters, valid for the
    // call only; `func` is a static string. Any caller.
    virtual void debug_line(uint32_t level, int32_t category, const char* func, uint32_t line,
                            const char* text) = 0;
    // Whether a debug line of this level would be kept. sys_dbg asks first, so a backend that
    // drops debug output spares the agent the formatting of every trace line.
    virtual bool debug_enabled(uint32_t /*level*/) { return true; }
    // One system-log entry (at most 1023 characters, valid for the call only). Any caller.
    virtual void syslog_line(uint32_t facility, uint32_t severity, const char* text) = 0;
    // Console text (at most 2047 characters, valid for the call only), written as it comes: a
    // text may hold several lines or part of one. Any caller.
    virtual void console_text(const char* text) = 0;
    // Registers the command handler of `family` (20: the LLDP commands). Load thread. The backend
    // calls the handler from its command channel with a user block that copy_from_user and
    // copy_to_user may reach during that call only.
    virtual int32_t ski_register(uint32_t family, ski_handler_t handler) = 0;
    // Copies `len` octets between the user block of the running command and the agent's buffer.
    // Management threads, inside a command handler; non-zero when the range is not the user's.
    virtual int32_t copy_from_user(void* kbuf, const void* user, uint32_t len) = 0;
    virtual int32_t copy_to_user(void* user, const void* kbuf, uint32_t len) = 0;
    // The board's boot message level (2: report load progress on the console). Load thread.
    virtual uint32_t boot_msg_level() = 0;
};

// Installs a backend for every service; returns the previous one. nullptr is allowed only while
// no agent code runs.
PlatformBackend* platform_install(PlatformBackend* backend);
PlatformBackend* platform_current();

// Installs a backend for one scope and restores the previous one when the scope ends.
class ScopedPlatform {
public:
    explicit ScopedPlatform(PlatformBackend& b) : prev_(platform_install(&b)) {}
    ~ScopedPlatform() { platform_install(prev_); }
    ScopedPlatform(const ScopedPlatform&) = delete;
    ScopedPlatform& operator=(const ScopedPlatform&) = delete;

private:
    PlatformBackend* prev_;
};

// ---------------------------------------------------------------------------------------------
// Switch driver and system services
// ---------------------------------------------------------------------------------------------
uint32_t sys_logic_port_num_ret();
int32_t sys_port_lPort2uStr(uint32_t port, uint32_t type, char* buf);
int32_t sys_port_isLPortPoe_ret(uint32_t port);
uint32_t sys_dev_chipFamilyId_ret(uint32_t unit);
int32_t rsd_nic_handler_register(rsd_nic_handler_t* handler);
int32_t rsd_nic_handler_unregister(rsd_nic_handler_t* handler);
int32_t rsd_nic_pkt_alloc(uint32_t length, drv_nic_pkt_t** pkt);
// Takes the packet whatever the result: the caller never frees or reuses it afterwards.
int32_t rsd_nic_pkt_tx(drv_nic_pkt_t* pkt, const uint32_t* port_set, uint32_t a, uint32_t vid, uint32_t flags);
int32_t rsd_nic_pkt_free(drv_nic_pkt_t* pkt);
int32_t rsd_acl_rsv_ruleEnable_set(uint32_t rule, uint32_t enable);
int32_t rsd_sys_macAddr_get(uint32_t unit, uint8_t* mac);
int32_t rsd_sys_portMacAddr_get(uint32_t port, uint8_t* mac);
int32_t rsd_sys_info_get(rsd_sys_info_t* info);
int32_t rsd_sys_ipAddr_get(const char* ifname, uint32_t* ip, uint32_t* mask);
int32_t rsd_sys_jiffies_get(uint32_t* jiffies);
int32_t rsd_sys_hz_get(uint32_t* hz);
int32_t rsd_port_descp_get(uint32_t port, char* buf128);
int32_t rsd_port_macPhyInfo_get(uint32_t port, uint8_t* autoneg, uint16_t* adv, uint16_t* mau);
int32_t rsd_switch_maxFrameSize_get(uint32_t* size);
int32_t rsd_switch_portMaxFrameSize_get(uint32_t port, uint32_t* size);
int32_t rsd_trunk_port2Trunk_get(uint32_t port, uint32_t* trunk);
int32_t rsd_mirror_group_get(uint32_t group, rsd_mirror_group_t* rec);
int32_t rsd_vlan_portOperPvid_get(uint32_t port, uint32_t* pvid);
int32_t rsd_vlan_portOperVlanMembership_get(uint32_t port, uint32_t vid, uint32_t* membership);
int32_t rsd_vlan_name_get(uint32_t vid, char* buf40);
int32_t rsd_vlan_defaultVid_get(uint32_t* vid);
int32_t rsd_vlan_voiceVid_get(uint32_t* vid);
int32_t voice_vlan_state_get(uint32_t* state);
int32_t voice_vlan_qos_get(voice_vlan_qos_t* qos);
int32_t board_lldp_poePortL2Data_get(uint32_t port, board_poe_l2data_t* rec);
int32_t board_lldp_poePortL2Data_set(uint32_t port, uint32_t power, uint32_t w1, uint32_t priority, uint32_t type,
                                     uint32_t source, uint32_t w5);
// Printable addresses (formatting is done here, not by the backend).
int32_t sys_util_mac2Str(const uint8_t* mac, char* buf);               // "00:11:22:33:44:55", buf >= 18
int32_t sys_util_ip2Str(uint32_t ip, char* buf);                       // "192.168.1.1", buf >= 16
int32_t sys_util_ipv62Str(const uint8_t* addr, char* buf, uint32_t len);  // RFC 5952 text, at most len

// ---------------------------------------------------------------------------------------------
// Kernel and operating-system services
// ---------------------------------------------------------------------------------------------
void* osal_alloc(size_t size);
void osal_free(void* p);
void* osal_scratch_alloc(size_t size);
void osal_scratch_free(void* p);
osal_thread_t osal_thread_create(const char* name, uint32_t stack, uint32_t prio, osal_thread_fn_t fn, void* arg);
// Marks the calling thread's end; the thread function returns right after calling it.
void osal_thread_exit(int32_t code);
void osal_time_usleep(uint32_t usec);
int32_t sys_notifier_observer_register(uint32_t type, uint32_t mask, sys_notifier_cb_t cb, uint32_t prio);
int32_t sys_notifier_observer_unregister(uint32_t type, sys_notifier_cb_t cb);
int32_t sys_notifier_event_dispatcher(uint32_t type, uint32_t event, void* data);
void sys_dbg(uint32_t level, int32_t category, const char* func, uint32_t line, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));
// Whether the installed backend keeps debug lines of any level, read without a call: a caller that
// asks first pays nothing for its trace lines while debug output is off. Taken from the backend's
// debug_enabled when it is installed; a backend whose answer changes later calls
// platform_debug_refresh.
extern std::atomic<bool> platform_debug_gate;
inline bool sys_dbg_wanted() { return platform_debug_gate.load(std::memory_order_relaxed); }
void platform_debug_refresh();
void sys_log(uint32_t facility, uint32_t severity, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void printk(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int32_t ski_handler_register(uint32_t family, ski_handler_t handler);
int32_t osal_copy_from_user(void* kbuf, const void* user, uint32_t len);
int32_t osal_copy_to_user(void* user, const void* kbuf, uint32_t len);
uint32_t sys_board_bootmsgLevel_ret();
