// Platform services the agent calls: the switch driver and system services, and the kernel and
// operating-system services. Each service forwards to the backend installed at run time
// (platform/sim for tests and demos, platform/linux for the daemon), so one binary can pick its
// switch. The service names and arguments are the ones the agent is written against; the
// backend interface below and the record layouts marked "ours" are this project's choice.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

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

using drv_nic_rx_cb_t = uint32_t (*)(drv_nic_pkt_t* pkt);

// Port set of rsd_nic_pkt_tx: logical port p is bit (p % 32) of word p / 32.
constexpr uint32_t RSD_PORTMASK_WORDS = 3;
inline void rsd_portmask_add(uint32_t* words, uint32_t port) { words[port / 32] |= 1u << (port % 32); }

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
// ---------------------------------------------------------------------------------------------
class PlatformBackend {
public:
    virtual ~PlatformBackend() = default;

    // switch driver and system services
    virtual uint32_t logic_port_num() = 0;
    virtual int32_t port_lport_to_ustr(uint32_t port, uint32_t type, char* buf) = 0;
    virtual int32_t port_is_poe(uint32_t port) = 0;
    virtual uint32_t chip_family_id(uint32_t unit) = 0;
    virtual int32_t nic_handler_register(rsd_nic_handler_t* h) = 0;
    virtual int32_t nic_handler_unregister(rsd_nic_handler_t* h) = 0;
    virtual int32_t nic_pkt_alloc(uint32_t length, drv_nic_pkt_t** pkt) = 0;
    virtual int32_t nic_pkt_tx(drv_nic_pkt_t* pkt, const uint32_t* port_set, uint32_t a, uint32_t vid,
                               uint32_t flags) = 0;
    virtual int32_t nic_pkt_free(drv_nic_pkt_t* pkt) = 0;
    virtual int32_t acl_rsv_rule_enable_set(uint32_t rule, uint32_t enable) = 0;
    virtual int32_t sys_mac_get(uint32_t unit, uint8_t* mac) = 0;
    virtual int32_t port_mac_get(uint32_t port, uint8_t* mac) = 0;
    virtual int32_t sys_info_get(rsd_sys_info_t* info) = 0;
    virtual int32_t sys_ip_get(const char* ifname, uint32_t* ip, uint32_t* mask) = 0;
    virtual int32_t jiffies_get(uint32_t* j) = 0;
    virtual int32_t hz_get(uint32_t* hz) = 0;
    virtual int32_t port_descp_get(uint32_t port, char* buf128) = 0;
    virtual int32_t port_mac_phy_get(uint32_t port, uint8_t* autoneg, uint16_t* adv, uint16_t* mau) = 0;
    virtual int32_t max_frame_size_get(uint32_t* size) = 0;
    virtual int32_t port_max_frame_size_get(uint32_t port, uint32_t* size) = 0;
    virtual int32_t trunk_port_to_trunk(uint32_t port, uint32_t* trunk) = 0;
    virtual int32_t mirror_group_get(uint32_t group, rsd_mirror_group_t* rec) = 0;
    virtual int32_t vlan_port_pvid_get(uint32_t port, uint32_t* pvid) = 0;
    virtual int32_t vlan_port_membership_get(uint32_t port, uint32_t vid, uint32_t* membership) = 0;
    virtual int32_t vlan_name_get(uint32_t vid, char* buf40) = 0;
    virtual int32_t vlan_default_vid_get(uint32_t* vid) = 0;
    virtual int32_t vlan_voice_vid_get(uint32_t* vid) = 0;
    virtual int32_t voice_vlan_state_get(uint32_t* state) = 0;
    virtual int32_t voice_vlan_qos_get(voice_vlan_qos_t* qos) = 0;
    virtual int32_t poe_l2data_get(uint32_t port, board_poe_l2data_t* rec) = 0;
    virtual int32_t poe_l2data_set(uint32_t port, const board_poe_l2data_t& rec) = 0;

    // kernel and operating-system services
    virtual void* mem_alloc(size_t size) = 0;
    virtual void mem_free(void* p) = 0;
    virtual osal_thread_t thread_create(const char* name, uint32_t stack, uint32_t prio, osal_thread_fn_t fn,
                                        void* arg) = 0;
    virtual void thread_exit(int32_t code) = 0;
    virtual void usleep(uint32_t usec) = 0;
    virtual int32_t observer_register(uint32_t type, uint32_t mask, sys_notifier_cb_t cb, uint32_t prio) = 0;
    virtual int32_t observer_unregister(uint32_t type, sys_notifier_cb_t cb) = 0;
    virtual int32_t event_dispatch(uint32_t type, uint32_t event, void* data) = 0;
    virtual void debug_line(uint32_t level, int32_t category, const char* func, uint32_t line,
                            const char* text) = 0;
    // Whether a debug line of this level would be kept. sys_dbg asks first, so a backend that
    // drops debug output spares the agent the formatting of every trace line.
    virtual bool debug_enabled(uint32_t /*level*/) { return true; }
    virtual void syslog_line(uint32_t facility, uint32_t severity, const char* text) = 0;
    virtual void console_text(const char* text) = 0;
    virtual int32_t ski_register(uint32_t family, ski_handler_t handler) = 0;
    virtual int32_t copy_from_user(void* kbuf, const void* user, uint32_t len) = 0;
    virtual int32_t copy_to_user(void* user, const void* kbuf, uint32_t len) = 0;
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
osal_thread_t osal_thread_create(const char* name, uint32_t stack, uint32_t prio, osal_thread_fn_t fn, void* arg);
// Marks the calling thread's end; the thread function returns right after calling it.
void osal_thread_exit(int32_t code);
void osal_time_usleep(uint32_t usec);
int32_t sys_notifier_observer_register(uint32_t type, uint32_t mask, sys_notifier_cb_t cb, uint32_t prio);
int32_t sys_notifier_observer_unregister(uint32_t type, sys_notifier_cb_t cb);
int32_t sys_notifier_event_dispatcher(uint32_t type, uint32_t event, void* data);
void sys_dbg(uint32_t level, int32_t category, const char* func, uint32_t line, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));
void sys_log(uint32_t facility, uint32_t severity, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void printk(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int32_t ski_handler_register(uint32_t family, ski_handler_t handler);
int32_t osal_copy_from_user(void* kbuf, const void* user, uint32_t len);
int32_t osal_copy_to_user(void* user, const void* kbuf, uint32_t len);
uint32_t sys_board_bootmsgLevel_ret();
