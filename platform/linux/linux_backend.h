// The platform on a Linux host: logical ports are network interfaces, frames go through
// AF_PACKET sockets, events come from rtnetlink, switch data from the kernel and the platform
// file, and the command channel is served by the daemon through call_command().
//
// Files: linux_ports.cpp (which interfaces are the ports; pure), linux_packet_io.cpp (the two
// packet sockets, the receive ring, frame input and output), linux_host_events.cpp (links, addresses,
// host name, the event thread), linux_backend.cpp (setup, threads, the switch data services and
// the command channel). Every system call goes through LinuxSys (linux_sys.h).
//
// Locking: one internal mutex guards the backend's tables. It is never held while calling into
// the agent (receive callback, observers, command handlers), because the agent holds its state
// lock while it calls the services here, which take this mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/linux_config.h"
#include "platform/linux/linux_drops.h"
#include "platform/linux/linux_netlink.h"
#include "platform/linux/linux_ports.h"
#include "platform/linux/linux_sys.h"
#include "platform/pcap_file.h"
#include "platform/platform.h"


namespace l2g {

struct LinuxBackendOptions {
    bool debug = false;          // sys_dbg lines to standard error
    bool log_to_stderr = false;  // system-log lines also to standard error (foreground runs)
    std::string pcap_path;       // every LLDPDU sent and received, when not empty
    std::string ident = "l2g-lldpd";
};

// A power request handed to the board, kept for management.
struct PoeRecord {
    uint32_t port = 0;
    board_poe_l2data_t rec{};
};

class LinuxBackend : public PlatformBackend {
public:
    // `sys` (default: the C library's calls) must outlive the backend.
    LinuxBackend(LinuxPlatformConfig config, std::vector<InterfaceArg> interfaces, LinuxBackendOptions opts,
                 LinuxSys* sys = nullptr);
    ~LinuxBackend() override;
    LinuxBackend(const LinuxBackend&) = delete;
    LinuxBackend& operator=(const LinuxBackend&) = delete;

    // Finds the interfaces, maps the ports and opens the packet sockets. Nothing is delivered to
    // the agent yet. False with a message when the host does not fit the configuration.
    bool open(std::string& err);
    // Starts the receive thread and the event thread; reports every port's link state once.
    // Call after the agent has registered its receive function and observers.
    bool start(std::string& err);
    // Stops both threads (no more calls into the agent from them). Idempotent.
    void stop();
    // Waits for the threads the agent created; call after the agent has stopped them.
    void join_agent_threads();

    // The command channel: calls the handler registered for `family` with a block that only
    // this call may read and write. `found` is false when no handler is registered.
    int32_t call_command(uint32_t family, uint32_t code, void* block, uint32_t len, bool& found);

    std::vector<PoeRecord> poe_requests() const;
    // Frames the kernel dropped on the receive socket (its ring or buffer full) since it opened.
    // One socket receives for every port and the kernel counts per socket, so this is the
    // total of all ports.
    uint64_t rx_drops();
    // The interface index of a logical port (a trunk slot's bond); 0 for a port without one.
    uint32_t port_ifindex(uint32_t port) const;

    // System information set at run time (configure system ...), in the place of what the host
    // and the platform file give until cleared (std::nullopt); a change is sent at once.
    enum class SysText { kName, kDescription, kLocation };
    void set_sys_override(SysText field, std::optional<std::string> text);
    std::optional<std::string> sys_override(SysText field) const;
    void set_mgmt_override(std::optional<uint32_t> ipv4);   // host order
    std::optional<uint32_t> mgmt_override() const;

    // A short description of the ports and switch data, for --dump and logs.
    std::string describe() const;

    // PlatformBackend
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
    // The receive thread's scratch record comes from its per-thread pool.
    void* scratch_alloc(size_t size) override;
    void scratch_free(void* p) override;
    osal_thread_t thread_create(const char* name, uint32_t stack, uint32_t prio, osal_thread_fn_t fn,
                                void* arg) override;
    void thread_exit(int32_t code) override;
    void usleep(uint32_t usec) override;
    int32_t observer_register(uint32_t type, uint32_t mask, sys_notifier_cb_t cb, uint32_t prio) override;
    int32_t observer_unregister(uint32_t type, sys_notifier_cb_t cb) override;
    int32_t event_dispatch(uint32_t type, uint32_t event, void* data) override;
    void debug_line(uint32_t level, int32_t category, const char* func, uint32_t line, const char* text) override;
    // Without --debug nothing is logged, so the agent need not format its debug lines.
    bool debug_enabled(uint32_t) override { return opts_.debug; }
    void syslog_line(uint32_t facility, uint32_t severity, const char* text) override;
    void console_text(const char* text) override;
    int32_t ski_register(uint32_t family, ski_handler_t handler) override;
    int32_t copy_from_user(void* kbuf, const void* user, uint32_t len) override;
    int32_t copy_to_user(void* user, const void* kbuf, uint32_t len) override;
    uint32_t boot_msg_level() override;

private:
    friend struct LinuxBackendTestPeer;   // the unit tests reach the steps below directly

    struct Port : PortSpec {
        // live state, under mu_
        uint32_t ifindex = 0;
        std::string kname;        // the interface's name now: `ifname` until it is renamed
        bool up = false;
        uint32_t mtu = 1500;
        uint32_t master = 0;
        bool has_mac = false;
        MacAddr mac{};
        std::string alias;
        // The interface whose LLDP group address the receive socket joined for this port (0:
        // none); the kernel drops the membership with its interface.
        uint32_t joined = 0;
        // The driver's MAC/PHY answer, read once and again after the next link message of the
        // interface; `link_gen` counts those messages, so an answer read across one is not kept.
        bool mac_phy_cached = false;
        MacPhyInfo mac_phy{};
        uint64_t link_gen = 0;
    };
    struct Observer {
        uint32_t type;
        uint32_t mask;
        sys_notifier_cb_t cb;
    };
    struct PendingEvent {
        uint32_t type;
        uint32_t event;
        uint32_t words[2];
    };

    // open() after the dumps: resolves the ports and tables, opens the sockets, applies the
    // links and addresses.
    bool open_with(const std::vector<IfInfo>& links, const std::vector<AddrInfo>& addrs, std::string& err);
    bool open_sockets(std::string& err);
    bool setup_ring();
    void join_group(Port& p);                         // under mu_
    void publish_rx_map();                            // under mu_
    void apply_link(const IfInfo& info, bool added, std::vector<PendingEvent>& ev);   // under mu_
    void apply_addr(const AddrInfo& info, bool added, std::vector<PendingEvent>& ev);  // under mu_
    uint32_t compute_mgmt_addr(uint32_t* mask) const;   // under mu_
    void resync(std::vector<PendingEvent>& ev);          // under mu_
    uint32_t trunk_of(uint32_t port) const;             // under mu_
    void dispatch_all(std::vector<PendingEvent>& ev);   // without mu_
    void rx_loop();
    void event_loop();
    // Logs each port that started dropping received frames (on the event thread, without mu_).
    void log_new_drops();
    void drain_ring();
    void drain_socket(std::vector<uint8_t>& buf);
    // The physical port of a received frame's interface; false for an interface that is no
    // port's (a trunk slot's bond, a bridge, a VLAN device, anything else on the host).
    bool rx_port_of(uint32_t ifindex, uint32_t& port);
    // One received frame: the kernel's VLAN tag (if it took one off) goes back in.
    void handle_frame(uint32_t port, const uint8_t* data, size_t len, bool tag_valid, uint16_t tpid, uint16_t tci);
    void pcap_write(const uint8_t* data, size_t len);
    std::string host_name() const;

    LinuxPlatformConfig cfg_;
    std::vector<InterfaceArg> ifargs_;
    LinuxBackendOptions opts_;
    LinuxSys& sys_;

    mutable std::mutex mu_;
    std::vector<Port> ports_;        // physical ports, then the eight trunk slots
    std::atomic<uint32_t> port_count_{0};   // ports_.size(), for readers without the lock
    uint32_t phys_ = 0;
    MacAddr chassis_mac_{};
    std::map<uint32_t, VlanEntry> vlans_;
    uint32_t mirror_dest_[4] = {kNoMirrorDest, kNoMirrorDest, kNoMirrorDest, kNoMirrorDest};
    std::vector<AddrInfo> addrs_;
    std::map<uint32_t, std::string> ifnames_;   // every interface of the host, for the mgmt interface
    std::set<std::string> unserved_;            // Ethernet interfaces that appeared later, logged once
    std::optional<std::string> sys_over_[3];    // SysText order
    std::optional<uint32_t> mgmt_over_;
    DropWatch drop_watch_;                      // the event thread's
    uint32_t mgmt_addr_ = 0;
    std::string hostname_;
    // The kernel's name, release, version and machine from uname: fixed while the host runs.
    std::string uname_desc_;
    std::vector<rsd_nic_handler_t> handlers_;
    std::vector<Observer> observers_;
    std::map<uint32_t, ski_handler_t> ski_;
    std::map<uint32_t, board_poe_l2data_t> poe_requests_;
    std::vector<std::thread> agent_threads_;

    // The packet sockets: one receives for every physical port (bound to all interfaces, the
    // LLDP filter attached, read through its ring where the kernel offers one), one sends on
    // every port (protocol 0: it receives nothing). -1 until open.
    int rx_fd_ = -1;
    int tx_fd_ = -1;
    struct Ring {                 // TPACKET_V3, mapped from rx_fd_; only the receive thread walks it
        uint8_t* base = nullptr;  // null: rx_fd_ is read with recvmsg
        size_t size = 0;
        uint32_t blocks = 0;
        uint32_t block_size = 0;
        uint32_t next = 0;        // the block to look at next
    } ring_;
    uint64_t rx_drops_ = 0;       // under mu_: the kernel's drop counts, summed (reading resets them)
    // Interface index -> physical port, sorted by index, under mu_; rx_gen_ moves with every
    // change of it or of the receive handlers, and the receive thread copies both then.
    std::vector<std::pair<uint32_t, uint32_t>> rx_map_;
    std::atomic<uint64_t> rx_gen_{1};
    struct RxView {               // the receive thread's copy
        uint64_t gen = 0;
        std::vector<std::pair<uint32_t, uint32_t>> map;
        drv_nic_rx_cb_t cb = nullptr;
        uint32_t last_ifindex = 0, last_port = 0;
    } rx_view_;

    Rtnl rtnl_;
    int stop_fd_ = -1;               // eventfd that wakes both loops
    std::atomic<bool> running_{false};
    std::thread rx_thread_;
    std::thread ev_thread_;

    std::mutex pcap_mu_;
    PcapFile pcap_file_;
};

}  // namespace l2g
