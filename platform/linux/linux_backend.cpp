#include "platform/linux/linux_backend.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <pcap/pcap.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>

#include "platform/linux/linux_ethtool.h"
#include "platform/platform_events.h"

namespace l2g {

namespace {

constexpr uint32_t kErrBadArg = 19;          // SYS_ERR_INPUT
constexpr uint32_t kErrPort = 29;            // SYS_ERR_PORT_ID
constexpr uint32_t kErrFailed = 0xFFFFFFFFu;
constexpr uint32_t kHz = 100;
constexpr size_t kMaxFrame = 9216 + 8;       // jumbo frame and room for two tags put back
constexpr size_t kMinWireFrame = 60;         // what an Ethernet MAC pads short frames to
constexpr uint8_t kLldpMcast[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E};
constexpr uint16_t kEthLldp = 0x88CC;
constexpr int kHostnamePollMs = 2000;
// Receive ring per port: small blocks, handed over when full or after kRingTimeoutMs, so a flood
// costs one wakeup per block rather than one per frame, and a lone LLDPDU waits a few ms at most.
constexpr uint32_t kRingBlockSize = 1u << 12;   // a page: ~25 LLDPDUs; an LLDPDU frame is at most 1522 octets
constexpr uint32_t kRingBlocks = 4;
constexpr uint32_t kRingFrameSize = 1u << 11;
constexpr uint32_t kRingTimeoutMs = 4;

// What the packet service hands out: the record and its data room in one block.
struct PktBlock {
    drv_nic_pkt_t pkt;
    uint32_t magic;
    uint8_t room[1];
};
constexpr uint32_t kPktMagic = 0x504B5431u;

// The command channel's user range: the block that the current command may read and write.
struct UserRange {
    const uint8_t* base = nullptr;
    size_t len = 0;
};
thread_local UserRange t_user;

bool in_user_range(const void* p, uint32_t len)
{
    auto* b = static_cast<const uint8_t*>(p);
    if (t_user.base == nullptr || b == nullptr || b < t_user.base)
        return false;
    size_t off = static_cast<size_t>(b - t_user.base);
    return off <= t_user.len && len <= t_user.len - off;
}

void copy_text(char* dst, size_t cap, const std::string& s)
{
    if (cap == 0)
        return;
    size_t n = std::min(s.size(), cap - 1);
    std::memcpy(dst, s.data(), n);
    dst[n] = '\0';
}

uint16_t rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
bool is_tpid(uint16_t t) { return t == 0x8100 || t == 0x88A8 || t == 0x9100; }

std::string mac_text(const MacAddr& m)
{
    char b[18];
    std::snprintf(b, sizeof b, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
    return b;
}

}  // namespace

LinuxBackend::LinuxBackend(LinuxPlatformConfig config, std::vector<InterfaceArg> interfaces, LinuxBackendOptions opts)
    : cfg_(std::move(config)), ifargs_(std::move(interfaces)), opts_(std::move(opts))
{
    openlog(opts_.ident.c_str(), LOG_PID | LOG_NDELAY | (opts_.log_to_stderr ? LOG_PERROR : 0), LOG_DAEMON);
}

LinuxBackend::~LinuxBackend()
{
    stop();
    join_agent_threads();
    for (auto& p : ports_) {
        if (p.ring)
            munmap(p.ring, p.ring_size);
        if (p.fd >= 0)
            ::close(p.fd);
    }
    if (stop_fd_ >= 0)
        ::close(stop_fd_);
    if (dumper_)
        pcap_dump_close(dumper_);
    if (pcap_)
        pcap_close(pcap_);
}

// ---------------------------------------------------------------------------------------------
// Setup
// ---------------------------------------------------------------------------------------------
bool LinuxBackend::open(std::string& err)
{
    // Subscribe before the dumps so that no change between them is lost.
    if (!rtnl_.open_monitor(err))
        return false;
    std::vector<IfInfo> links;
    std::vector<AddrInfo> addrs;
    if (!Rtnl::dump_links(links, err) || !Rtnl::dump_addrs(addrs, err))
        return false;
    stop_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop_fd_ < 0) {
        err = std::string("eventfd: ") + std::strerror(errno);
        return false;
    }
    if (!resolve_ports(links, err) || !resolve_tables(err))
        return false;
    for (auto& p : ports_)
        if (!p.ifname.empty() && !open_socket(p, err))
            return false;
    std::vector<PendingEvent> ignored;
    {
        std::lock_guard lk(mu_);
        for (const auto& l : links)
            apply_link(l, true, ignored);
        for (const auto& a : addrs)
            apply_addr(a, true, ignored);
        hostname_ = host_name();
        mgmt_addr_ = compute_mgmt_addr(nullptr);
        if (cfg_.system.mac)
            chassis_mac_ = *cfg_.system.mac;
        else if (phys_ > 0)
            chassis_mac_ = ports_[0].cfg.mac ? *ports_[0].cfg.mac : ports_[0].mac;
    }
    if (!opts_.pcap_path.empty()) {
        pcap_ = pcap_open_dead(DLT_EN10MB, 65535);
        dumper_ = pcap_ ? pcap_dump_open(pcap_, opts_.pcap_path.c_str()) : nullptr;
        if (dumper_ == nullptr) {
            err = "cannot write " + opts_.pcap_path + (pcap_ ? std::string(": ") + pcap_geterr(pcap_) : "");
            return false;
        }
    }
    return true;
}

bool LinuxBackend::resolve_ports(const std::vector<IfInfo>& links, std::string& err)
{
    auto link_named = [&](const std::string& n) -> const IfInfo* {
        for (const auto& l : links)
            if (l.name == n)
                return &l;
        return nullptr;
    };
    auto cfg_for = [&](const std::string& ifname) -> PortConfig {
        for (const auto& pc : cfg_.ports)
            if (pc.interface == ifname)
                return pc;
        PortConfig pc;
        pc.interface = ifname;
        return pc;
    };

    std::vector<PortConfig> chosen;
    if (!ifargs_.empty()) {
        for (const auto& a : ifargs_) {
            PortConfig pc = cfg_for(a.interface);
            if (a.name)
                pc.name = a.name;
            chosen.push_back(pc);
        }
    } else if (!cfg_.ports.empty()) {
        chosen = cfg_.ports;
    } else {
        std::vector<IfInfo> eth;
        for (const auto& l : links)
            if (l.is_plain_ethernet())
                eth.push_back(l);
        std::sort(eth.begin(), eth.end(), [](const IfInfo& a, const IfInfo& b) { return a.index < b.index; });
        for (const auto& l : eth)
            chosen.push_back(cfg_for(l.name));
    }
    if (chosen.size() > kMaxPhysicalPorts) {
        err = "too many ports: " + std::to_string(chosen.size()) + " (at most 64)";
        return false;
    }
    for (const auto& pc : chosen) {
        if (pc.interface.empty() || pc.interface.size() >= IFNAMSIZ) {
            err = "bad interface name \"" + pc.interface + "\"";
            return false;
        }
        if (link_named(pc.interface) == nullptr) {
            err = "no interface named " + pc.interface;
            return false;
        }
        Port p;
        p.ifname = pc.interface;
        p.name = pc.name.value_or(pc.interface);
        p.cfg = pc;
        ports_.push_back(p);
    }
    phys_ = static_cast<uint32_t>(ports_.size());

    // Trunk slots: the configured bonds, else the host's bonds in index order.
    std::vector<std::string> slot_if(kTrunkSlots);
    std::vector<std::optional<std::string>> slot_name(kTrunkSlots);
    if (!cfg_.trunks.empty()) {
        for (const auto& t : cfg_.trunks) {
            if (t.trunk < 1 || t.trunk > kTrunkSlots) {
                err = "trunk " + std::to_string(t.trunk) + " out of range (1 to 8)";
                return false;
            }
            if (link_named(t.interface) == nullptr) {
                err = "no interface named " + t.interface + " (trunk " + std::to_string(t.trunk) + ")";
                return false;
            }
            slot_if[t.trunk - 1] = t.interface;
            slot_name[t.trunk - 1] = t.name;
        }
    } else {
        std::vector<IfInfo> bonds;
        for (const auto& l : links)
            if (l.kind == "bond")
                bonds.push_back(l);
        std::sort(bonds.begin(), bonds.end(), [](const IfInfo& a, const IfInfo& b) { return a.index < b.index; });
        for (size_t i = 0; i < bonds.size() && i < kTrunkSlots; ++i)
            slot_if[i] = bonds[i].name;
    }
    for (uint32_t i = 0; i < kTrunkSlots; ++i) {
        Port p;
        p.trunk_slot = true;
        p.ifname = slot_if[i];
        p.name = slot_name[i].value_or(slot_if[i].empty() ? "trunk" + std::to_string(i + 1) : slot_if[i]);
        p.cfg.interface = slot_if[i];
        ports_.push_back(p);
    }
    for (size_t i = 0; i < ports_.size(); ++i) {
        if (ports_[i].name.empty() || ports_[i].name.size() > 31) {
            err = "port name \"" + ports_[i].name + "\" must have 1 to 31 characters";
            return false;
        }
        for (size_t j = 0; j < i; ++j)
            if (ports_[j].name == ports_[i].name) {
                err = "two ports are named \"" + ports_[i].name + "\"";
                return false;
            }
    }
    return true;
}

int LinuxBackend::find_port_by_name(const std::string& name) const
{
    for (size_t i = 0; i < ports_.size(); ++i)
        if (ports_[i].name == name)
            return static_cast<int>(i);
    // An interface name also finds its port.
    for (size_t i = 0; i < ports_.size(); ++i)
        if (!ports_[i].ifname.empty() && ports_[i].ifname == name)
            return static_cast<int>(i);
    return -1;
}

bool LinuxBackend::resolve_tables(std::string& err)
{
    const size_t n = ports_.size();
    if (cfg_.vlans.empty()) {
        // A switch without VLAN configuration: every port an untagged member of the default VLAN.
        VlanEntry v;
        v.name = "default";
        v.membership.assign(n, RSD_VLAN_MEMBERSHIP_UNTAGGED);
        vlans_[cfg_.default_vid] = v;
    }
    for (const auto& vc : cfg_.vlans) {
        char def[16];
        std::snprintf(def, sizeof def, "VLAN%04u", vc.vid);
        VlanEntry v;
        v.name = vc.name.value_or(def);
        v.membership.assign(n, 0);
        for (const auto& m : vc.members) {
            int p = find_port_by_name(m);
            if (p < 0) {
                err = "vlan " + std::to_string(vc.vid) + ": no port named \"" + m + "\" in members";
                return false;
            }
            v.membership[p] = RSD_VLAN_MEMBERSHIP_TAGGED;
        }
        for (const auto& m : vc.untagged) {
            int p = find_port_by_name(m);
            if (p < 0) {
                err = "vlan " + std::to_string(vc.vid) + ": no port named \"" + m + "\" in untagged";
                return false;
            }
            v.membership[p] = RSD_VLAN_MEMBERSHIP_UNTAGGED;
        }
        vlans_[vc.vid] = v;
    }
    for (const auto& mc : cfg_.mirrors) {
        int p = find_port_by_name(mc.destination);
        if (mc.group > 3) {
            err = "mirror group " + std::to_string(mc.group) + " out of range (0 to 3)";
            return false;
        }
        if (p < 0) {
            err = "mirror group " + std::to_string(mc.group) + ": no port named \"" + mc.destination + "\"";
            return false;
        }
        mirror_dest_[mc.group] = static_cast<uint32_t>(p);
    }
    for (const auto& pc : cfg_.ports) {
        if (pc.trunk && (*pc.trunk < 1 || *pc.trunk > kTrunkSlots)) {
            err = "port " + pc.interface + ": trunk " + std::to_string(*pc.trunk) + " out of range (1 to 8)";
            return false;
        }
    }
    return true;
}

bool LinuxBackend::open_socket(Port& p, std::string& err)
{
    // Protocol 0: the socket receives nothing until it is bound to its interface below.
    p.fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (p.fd < 0) {
        err = std::string("packet socket for ") + p.ifname + ": " + std::strerror(errno) +
              (errno == EPERM ? " (needs CAP_NET_RAW)" : "");
        return false;
    }
    int one = 1;
    setsockopt(p.fd, SOL_PACKET, PACKET_AUXDATA, &one, sizeof one);
#ifdef PACKET_IGNORE_OUTGOING
    setsockopt(p.fd, SOL_PACKET, PACKET_IGNORE_OUTGOING, &one, sizeof one);
#endif
    if (p.trunk_slot)
        return true;   // trunk slots only send; their members receive
    // Only LLDPDUs to the nearest-bridge address, with up to two tags still in the frame (the
    // kernel may have taken the outer one off already).
    pcap_t* dead = pcap_open_dead(DLT_EN10MB, 65535);
    bpf_program prog{};
    const char* expr =
        "ether dst 01:80:c2:00:00:0e and (ether proto 0x88cc or (vlan and ether proto 0x88cc) or "
        "(vlan and vlan and ether proto 0x88cc))";
    if (dead == nullptr || pcap_compile(dead, &prog, expr, 1, PCAP_NETMASK_UNKNOWN) != 0) {
        err = "cannot compile the LLDP filter";
        if (dead)
            pcap_close(dead);
        return false;
    }
    sock_fprog fprog{static_cast<unsigned short>(prog.bf_len), reinterpret_cast<sock_filter*>(prog.bf_insns)};
    int r = setsockopt(p.fd, SOL_SOCKET, SO_ATTACH_FILTER, &fprog, sizeof fprog);
    pcap_freecode(&prog);
    pcap_close(dead);
    if (r != 0) {
        err = std::string("attach filter on ") + p.ifname + ": " + std::strerror(errno);
        return false;
    }
    if (!setup_ring(p)) {
        int rcvbuf = 1 << 20;   // without a ring, room for a burst
        setsockopt(p.fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    }
    return true;
}

bool LinuxBackend::setup_ring(Port& p)
{
    int version = TPACKET_V3;
    if (setsockopt(p.fd, SOL_PACKET, PACKET_VERSION, &version, sizeof version) != 0)
        return false;
    tpacket_req3 req{};
    req.tp_block_size = kRingBlockSize;
    req.tp_block_nr = kRingBlocks;
    req.tp_frame_size = kRingFrameSize;
    req.tp_frame_nr = kRingBlockSize / kRingFrameSize * kRingBlocks;
    req.tp_retire_blk_tov = kRingTimeoutMs;
    if (setsockopt(p.fd, SOL_PACKET, PACKET_RX_RING, &req, sizeof req) != 0) {
        version = TPACKET_V1;
        setsockopt(p.fd, SOL_PACKET, PACKET_VERSION, &version, sizeof version);
        return false;
    }
    size_t size = size_t{kRingBlockSize} * kRingBlocks;
    void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, p.fd, 0);
    if (m == MAP_FAILED) {
        tpacket_req3 none{};
        setsockopt(p.fd, SOL_PACKET, PACKET_RX_RING, &none, sizeof none);
        version = TPACKET_V1;
        setsockopt(p.fd, SOL_PACKET, PACKET_VERSION, &version, sizeof version);
        return false;
    }
    p.ring = static_cast<uint8_t*>(m);
    p.ring_size = size;
    p.ring_blocks = kRingBlocks;
    p.ring_block_size = kRingBlockSize;
    return true;
}

void LinuxBackend::bind_socket(Port& p)
{
    if (p.fd < 0 || p.ifindex == 0)
        return;
    sockaddr_ll sll{};
    sll.sll_family = AF_PACKET;
    sll.sll_protocol = p.trunk_slot ? 0 : htons(ETH_P_ALL);
    sll.sll_ifindex = static_cast<int>(p.ifindex);
    if (::bind(p.fd, reinterpret_cast<sockaddr*>(&sll), sizeof sll) != 0) {
        syslog(LOG_WARNING, "cannot bind to %s: %s", p.ifname.c_str(), std::strerror(errno));
        return;
    }
    if (!p.trunk_slot) {
        packet_mreq mr{};
        mr.mr_ifindex = static_cast<int>(p.ifindex);
        mr.mr_type = PACKET_MR_MULTICAST;
        mr.mr_alen = 6;
        std::memcpy(mr.mr_address, kLldpMcast, 6);
        setsockopt(p.fd, SOL_PACKET, PACKET_ADD_MEMBERSHIP, &mr, sizeof mr);
    }
}

// ---------------------------------------------------------------------------------------------
// Host state: links, addresses, host name
// ---------------------------------------------------------------------------------------------
void LinuxBackend::apply_link(const IfInfo& info, bool added, std::vector<PendingEvent>& ev)
{
    if (added)
        ifnames_[info.index] = info.name;
    else
        ifnames_.erase(info.index);
    for (uint32_t i = 0; i < ports_.size(); ++i) {
        Port& p = ports_[i];
        if (p.ifname.empty() || p.ifname != info.name)
            continue;
        bool was_up = p.up;
        if (!added) {
            if (p.ifindex == info.index) {
                p.ifindex = 0;
                p.up = false;
            }
        } else {
            if (p.ifindex != info.index) {
                p.ifindex = info.index;
                bind_socket(p);
            }
            bool now_up = info.link_up();
            if (info.alias != p.alias) {
                p.alias = info.alias;
                if (!p.cfg.description)
                    ev.push_back({LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_PORT_DESC, {i, 0}});
            }
            if (info.mtu != 0 && info.mtu != p.mtu) {
                p.mtu = info.mtu;
                if (!p.cfg.max_frame_size && !cfg_.system.max_frame_size)
                    ev.push_back({LLDP_NOTIFY_TYPE_SYSTEM, LLDP_EVENT_MAX_FRAME_SIZE, {0, i}});
            }
            if (info.has_mac) {
                p.has_mac = true;
                p.mac = info.mac;
            }
            uint32_t old_trunk = trunk_of(i);
            p.master = info.master;
            uint32_t new_trunk = trunk_of(i);
            if (old_trunk != new_trunk)
                ev.push_back({LLDP_NOTIFY_TYPE_TRUNK,
                              new_trunk == RSD_TRUNK_NONE ? LLDP_EVENT_TRUNK_LEAVE : LLDP_EVENT_TRUNK_JOIN,
                              {i, new_trunk}});
            p.up = now_up;
        }
        if (p.up != was_up)
            ev.push_back({LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_LINK_CHANGE, {i, p.up ? 1u : 0u}});
    }
}

void LinuxBackend::apply_addr(const AddrInfo& info, bool added, std::vector<PendingEvent>& ev)
{
    auto same = [&](const AddrInfo& a) { return a.index == info.index && a.addr == info.addr; };
    addrs_.erase(std::remove_if(addrs_.begin(), addrs_.end(), same), addrs_.end());
    if (added)
        addrs_.push_back(info);
    uint32_t now = compute_mgmt_addr(nullptr);
    if (now != mgmt_addr_) {
        mgmt_addr_ = now;
        ev.push_back({LLDP_NOTIFY_TYPE_SYSTEM, LLDP_EVENT_MGMT_ADDR, {0, 0}});
    }
}

uint32_t LinuxBackend::compute_mgmt_addr(uint32_t* mask) const
{
    auto mask_of = [](uint8_t len) { return len == 0 ? 0u : len >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - len)) - 1); };
    if (mask)
        *mask = 0;
    if (cfg_.system.mgmt_ipv4) {
        for (const auto& a : addrs_)
            if (a.addr == *cfg_.system.mgmt_ipv4 && mask)
                *mask = mask_of(a.prefix_len);
        return *cfg_.system.mgmt_ipv4;
    }
    if (cfg_.system.mgmt_interface) {
        for (const auto& a : addrs_) {
            auto it = ifnames_.find(a.index);
            if (it != ifnames_.end() && it->second == *cfg_.system.mgmt_interface) {
                if (mask)
                    *mask = mask_of(a.prefix_len);
                return a.addr;
            }
        }
        return 0;
    }
    // The first address of the host, by interface index; loopback addresses do not reach a
    // neighbor and are passed over.
    const AddrInfo* best = nullptr;
    for (const auto& a : addrs_) {
        if ((a.addr >> 24) == 127)
            continue;
        if (best == nullptr || a.index < best->index)
            best = &a;
    }
    if (best == nullptr)
        return 0;
    if (mask)
        *mask = mask_of(best->prefix_len);
    return best->addr;
}

void LinuxBackend::resync(std::vector<PendingEvent>& ev)
{
    std::vector<IfInfo> links;
    std::vector<AddrInfo> addrs;
    std::string err;
    if (!Rtnl::dump_links(links, err) || !Rtnl::dump_addrs(addrs, err)) {
        syslog(LOG_WARNING, "cannot read the interfaces again: %s", err.c_str());
        return;
    }
    // Interfaces that went away while notifications were lost.
    for (auto& p : ports_) {
        if (p.ifname.empty())
            continue;
        bool found = std::any_of(links.begin(), links.end(), [&](const IfInfo& l) { return l.name == p.ifname; });
        if (!found) {
            IfInfo gone;
            gone.name = p.ifname;
            gone.index = p.ifindex;
            apply_link(gone, false, ev);
        }
    }
    for (const auto& l : links)
        apply_link(l, true, ev);
    addrs_.clear();
    for (const auto& a : addrs)
        apply_addr(a, true, ev);
}

std::string LinuxBackend::host_name() const
{
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0)
        return "";
    return buf;
}

uint32_t LinuxBackend::trunk_of(uint32_t port) const
{
    const Port& p = ports_[port];
    if (p.trunk_slot)
        return port - phys_;
    if (p.cfg.trunk)
        return *p.cfg.trunk - 1;
    if (p.master == 0)
        return RSD_TRUNK_NONE;
    for (uint32_t i = phys_; i < ports_.size(); ++i)
        if (ports_[i].ifindex != 0 && ports_[i].ifindex == p.master)
            return i - phys_;
    return RSD_TRUNK_NONE;
}

// ---------------------------------------------------------------------------------------------
// Threads of the backend
// ---------------------------------------------------------------------------------------------
bool LinuxBackend::start(std::string& err)
{
    if (running_.exchange(true))
        return true;
    std::vector<PendingEvent> ev;
    {
        std::lock_guard lk(mu_);
        for (uint32_t i = 0; i < ports_.size(); ++i)
            ev.push_back({LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_LINK_CHANGE, {i, ports_[i].up ? 1u : 0u}});
    }
    dispatch_all(ev);
    try {
        rx_thread_ = std::thread([this] { rx_loop(); });
        ev_thread_ = std::thread([this] { event_loop(); });
    } catch (const std::system_error& e) {
        err = std::string("cannot start the backend threads: ") + e.what();
        stop();
        return false;
    }
    return true;
}

void LinuxBackend::stop()
{
    if (!running_.exchange(false))
        return;
    uint64_t one = 1;
    if (stop_fd_ >= 0 && ::write(stop_fd_, &one, sizeof one) < 0)
        syslog(LOG_WARNING, "cannot wake the backend threads: %s", std::strerror(errno));
    if (rx_thread_.joinable())
        rx_thread_.join();
    if (ev_thread_.joinable())
        ev_thread_.join();
}

void LinuxBackend::join_agent_threads()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard lk(mu_);
        threads.swap(agent_threads_);
    }
    for (auto& t : threads)
        if (t.joinable())
            t.join();
}

void LinuxBackend::dispatch_all(std::vector<PendingEvent>& ev)
{
    for (auto& e : ev)
        event_dispatch(e.type, e.event, e.words);
    ev.clear();
}

void LinuxBackend::rx_loop()
{
    pthread_setname_np(pthread_self(), "l2g-rx");
    std::vector<pollfd> fds;
    std::vector<uint32_t> port_of;
    for (uint32_t i = 0; i < phys_; ++i) {
        fds.push_back({ports_[i].fd, POLLIN, 0});
        port_of.push_back(i);
    }
    fds.push_back({stop_fd_, POLLIN, 0});
    std::vector<uint8_t> buf(kMaxFrame);
    while (running_.load()) {
        int r = ::poll(fds.data(), fds.size(), -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            syslog(LOG_ERR, "receive poll: %s", std::strerror(errno));
            return;
        }
        if (fds.back().revents)
            return;
        for (size_t k = 0; k + 1 < fds.size(); ++k) {
            if (fds[k].revents & POLLERR) {
                // The interface went away under the socket; reading the error clears it, and
                // the event thread binds the socket again when the interface comes back.
                int e = 0;
                socklen_t el = sizeof e;
                getsockopt(fds[k].fd, SOL_SOCKET, SO_ERROR, &e, &el);
            }
            if (!(fds[k].revents & POLLIN))
                continue;
            if (ports_[port_of[k]].ring)
                drain_ring(port_of[k]);
            else
                drain_socket(port_of[k], buf);
        }
    }
}

void LinuxBackend::drain_ring(uint32_t port)
{
    // Only the receive thread touches the ring; the kernel hands blocks over through their status.
    Port& p = ports_[port];
    for (uint32_t n = 0; n < p.ring_blocks; ++n) {
        uint8_t* base = p.ring + size_t{p.ring_next} * p.ring_block_size;
        auto* block = reinterpret_cast<tpacket_block_desc*>(base);
        if (!(__atomic_load_n(&block->hdr.bh1.block_status, __ATOMIC_ACQUIRE) & TP_STATUS_USER))
            return;
        const tpacket_hdr_v1& bh = block->hdr.bh1;
        uint32_t off = bh.offset_to_first_pkt;
        for (uint32_t i = 0; i < bh.num_pkts; ++i) {
            // Every offset is checked against the block before it is followed.
            if (off < sizeof(tpacket_block_desc) || off + sizeof(tpacket3_hdr) > p.ring_block_size)
                break;
            auto* h = reinterpret_cast<const tpacket3_hdr*>(base + off);
            size_t sll_off = off + TPACKET_ALIGN(sizeof(tpacket3_hdr));
            bool fits = h->tp_mac + size_t{h->tp_snaplen} <= p.ring_block_size - off;
            bool outgoing = sll_off + sizeof(sockaddr_ll) <= p.ring_block_size &&
                            reinterpret_cast<const sockaddr_ll*>(base + sll_off)->sll_pkttype == PACKET_OUTGOING;
            if (fits && !outgoing && h->tp_snaplen == h->tp_len && h->tp_len <= kMaxFrame - 8)
                handle_frame(port, base + off + h->tp_mac, h->tp_snaplen, (h->tp_status & TP_STATUS_VLAN_VALID) != 0,
                             (h->tp_status & TP_STATUS_VLAN_TPID_VALID) ? h->hv1.tp_vlan_tpid : 0x8100,
                             static_cast<uint16_t>(h->hv1.tp_vlan_tci));
            if (h->tp_next_offset == 0)
                break;
            off += h->tp_next_offset;
        }
        __atomic_store_n(&block->hdr.bh1.block_status, TP_STATUS_KERNEL, __ATOMIC_RELEASE);
        p.ring_next = (p.ring_next + 1) % p.ring_blocks;
    }
}

void LinuxBackend::drain_socket(uint32_t port, std::vector<uint8_t>& buf)
{
    alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(tpacket_auxdata))];
    // A bounded batch per socket, so that one flooded port does not starve the others.
    for (int batch = 0; batch < 64; ++batch) {
        sockaddr_ll from{};
        iovec iov{buf.data(), buf.size() - 8};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        ssize_t n = ::recvmsg(ports_[port].fd, &msg, MSG_DONTWAIT);
        if (n < 0)
            return;
        if ((msg.msg_flags & MSG_TRUNC) || from.sll_pkttype == PACKET_OUTGOING)
            continue;
        const tpacket_auxdata* aux = nullptr;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
            if (c->cmsg_level == SOL_PACKET && c->cmsg_type == PACKET_AUXDATA &&
                c->cmsg_len >= CMSG_LEN(sizeof(tpacket_auxdata)))
                aux = reinterpret_cast<const tpacket_auxdata*>(CMSG_DATA(c));
        bool valid = aux && (aux->tp_status & TP_STATUS_VLAN_VALID);
        uint16_t tpid = aux && (aux->tp_status & TP_STATUS_VLAN_TPID_VALID) ? aux->tp_vlan_tpid : 0x8100;
        handle_frame(port, buf.data(), static_cast<size_t>(n), valid, tpid, aux ? aux->tp_vlan_tci : 0);
    }
}

void LinuxBackend::handle_frame(uint32_t port, const uint8_t* data, size_t len, bool tag_valid, uint16_t tpid,
                                uint16_t tci)
{
    const size_t total = len + (tag_valid ? 4 : 0);
    if (len < 14 || total > kMaxFrame || std::memcmp(data, kLldpMcast, 6) != 0)
        return;
    drv_nic_rx_cb_t cb = nullptr;
    {
        std::lock_guard lk(mu_);
        if (!handlers_.empty())
            cb = handlers_.front().rx_cbf;
    }
    drv_nic_pkt_t* pkt = nullptr;
    if (nic_pkt_alloc(static_cast<uint32_t>(total), &pkt) != 0)
        return;
    uint8_t* buf = pkt->data;
    std::memcpy(buf, data, 12);
    size_t at = 12;
    // The kernel may have taken the outer tag off into the auxiliary data; put it back so the
    // agent sees the frame as it was on the wire.
    if (tag_valid) {
        buf[12] = static_cast<uint8_t>(tpid >> 8);
        buf[13] = static_cast<uint8_t>(tpid);
        buf[14] = static_cast<uint8_t>(tci >> 8);
        buf[15] = static_cast<uint8_t>(tci);
        at = 16;
    }
    std::memcpy(buf + at, data + 12, len - 12);
    uint8_t outer = 0, inner = 0;
    uint16_t vid = 0;
    if (total >= 18 && is_tpid(rd16(buf + 12))) {
        outer = 1;
        vid = rd16(buf + 14) & 0x0FFF;
        if (total >= 22 && is_tpid(rd16(buf + 16)))
            inner = 1;
    }
    size_t head = 14 + 4u * (outer + inner);
    if (total < head + 2 || rd16(buf + head - 2) != kEthLldp) {
        nic_pkt_free(pkt);
        return;
    }
    pcap_write(buf, total);
    if (cb == nullptr) {
        nic_pkt_free(pkt);
        return;
    }
    pkt->tail = pkt->data + total;
    pkt->length = static_cast<uint32_t>(total);
    pkt->rx_port = port;
    pkt->rx_outer_tag = outer;
    pkt->rx_inner_tag = inner;
    pkt->rx_vid = vid;
    cb(pkt);   // the callee owns the packet now
}

void LinuxBackend::event_loop()
{
    pthread_setname_np(pthread_self(), "l2g-events");
    pollfd fds[2] = {{rtnl_.monitor_fd(), POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    auto next_hostname = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHostnamePollMs);
    while (running_.load()) {
        int r = ::poll(fds, 2, kHostnamePollMs);
        if (r < 0 && errno != EINTR) {
            syslog(LOG_ERR, "event poll: %s", std::strerror(errno));
            return;
        }
        if (fds[1].revents)
            return;
        std::vector<PendingEvent> ev;
        if (r > 0 && (fds[0].revents & POLLIN)) {
            bool overrun = false;
            std::vector<std::pair<bool, IfInfo>> links;
            std::vector<std::pair<bool, AddrInfo>> addrs;
            rtnl_.read_monitor([&](bool added, const IfInfo& i) { links.emplace_back(added, i); },
                               [&](bool added, const AddrInfo& a) { addrs.emplace_back(added, a); }, overrun);
            std::lock_guard lk(mu_);
            if (overrun) {
                resync(ev);
            } else {
                for (const auto& [added, i] : links)
                    apply_link(i, added, ev);
                for (const auto& [added, a] : addrs)
                    apply_addr(a, added, ev);
            }
        }
        if (std::chrono::steady_clock::now() >= next_hostname) {
            next_hostname = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHostnamePollMs);
            std::string h = host_name();
            std::lock_guard lk(mu_);
            if (h != hostname_) {
                hostname_ = h;
                if (!cfg_.system.name)
                    ev.push_back({LLDP_NOTIFY_TYPE_SYSTEM, LLDP_EVENT_SYS_NAME, {0, 0}});
            }
        }
        dispatch_all(ev);
    }
}

void LinuxBackend::pcap_write(const uint8_t* data, size_t len)
{
    if (dumper_ == nullptr)
        return;
    pcap_pkthdr h{};
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    h.ts.tv_sec = ts.tv_sec;
    h.ts.tv_usec = ts.tv_nsec / 1000;
    h.caplen = h.len = static_cast<bpf_u_int32>(len);
    std::lock_guard lk(pcap_mu_);
    pcap_dump(reinterpret_cast<u_char*>(dumper_), &h, data);
    pcap_dump_flush(dumper_);
}

// ---------------------------------------------------------------------------------------------
// Command channel
// ---------------------------------------------------------------------------------------------
int32_t LinuxBackend::call_command(uint32_t family, uint32_t code, void* block, uint32_t len, bool& found)
{
    ski_handler_t h = nullptr;
    {
        std::lock_guard lk(mu_);
        auto it = ski_.find(family);
        if (it != ski_.end())
            h = it->second;
    }
    found = h != nullptr;
    if (!found)
        return -1;
    UserRange saved = t_user;
    t_user = {static_cast<const uint8_t*>(block), len};
    int32_t r = h(code, block);
    t_user = saved;
    return r;
}

int32_t LinuxBackend::copy_from_user(void* kbuf, const void* user, uint32_t len)
{
    if (kbuf == nullptr || !in_user_range(user, len))
        return -14;   // EFAULT
    std::memcpy(kbuf, user, len);
    return 0;
}

int32_t LinuxBackend::copy_to_user(void* user, const void* kbuf, uint32_t len)
{
    if (kbuf == nullptr || !in_user_range(user, len))
        return -14;
    std::memcpy(user, kbuf, len);
    return 0;
}

int32_t LinuxBackend::ski_register(uint32_t family, ski_handler_t handler)
{
    if (handler == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    std::lock_guard lk(mu_);
    ski_[family] = handler;
    return 0;
}

std::vector<PoeRecord> LinuxBackend::poe_requests() const
{
    std::lock_guard lk(mu_);
    std::vector<PoeRecord> out;
    for (const auto& [port, rec] : poe_requests_)
        out.push_back({port, rec});
    return out;
}

std::string LinuxBackend::describe() const
{
    std::lock_guard lk(mu_);
    std::ostringstream o;
    o << "chassis " << mac_text(chassis_mac_) << ", " << phys_ << " ports and " << kTrunkSlots
      << " trunk slots\n";
    for (uint32_t i = 0; i < ports_.size(); ++i) {
        const Port& p = ports_[i];
        o << "  port " << i << " \"" << p.name << "\"";
        if (!p.ifname.empty())
            o << " on " << p.ifname << (p.up ? " up" : " down");
        else
            o << " (no interface)";
        o << "\n";
    }
    return o.str();
}

// ---------------------------------------------------------------------------------------------
// Switch driver and system services
// ---------------------------------------------------------------------------------------------
uint32_t LinuxBackend::logic_port_num()
{
    std::lock_guard lk(mu_);
    return static_cast<uint32_t>(ports_.size());
}

int32_t LinuxBackend::port_lport_to_ustr(uint32_t port, uint32_t, char* buf)
{
    if (buf == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    std::lock_guard lk(mu_);
    if (port >= ports_.size()) {
        buf[0] = '\0';
        return static_cast<int32_t>(kErrPort);
    }
    copy_text(buf, 32, ports_[port].name);
    return 0;
}

int32_t LinuxBackend::port_is_poe(uint32_t port)
{
    std::lock_guard lk(mu_);
    return port < ports_.size() && ports_[port].cfg.poe ? 1 : 0;
}

uint32_t LinuxBackend::chip_family_id(uint32_t) { return CHIP_FAMILY_PORT_FRAME_SIZE; }

int32_t LinuxBackend::nic_handler_register(rsd_nic_handler_t* h)
{
    if (h == nullptr || h->rx_cbf == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    std::lock_guard lk(mu_);
    handlers_.push_back(*h);
    return 0;
}

int32_t LinuxBackend::nic_handler_unregister(rsd_nic_handler_t* h)
{
    if (h == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    std::lock_guard lk(mu_);
    auto it = std::find_if(handlers_.begin(), handlers_.end(), [&](const rsd_nic_handler_t& x) {
        return x.rx_cbf == h->rx_cbf && std::memcmp(x.dmac, h->dmac, 6) == 0;
    });
    if (it == handlers_.end())
        return static_cast<int32_t>(kErrBadArg);
    handlers_.erase(it);
    return 0;
}

int32_t LinuxBackend::nic_pkt_alloc(uint32_t length, drv_nic_pkt_t** pkt)
{
    if (pkt == nullptr || length == 0 || length > kMaxFrame)
        return static_cast<int32_t>(kErrBadArg);
    // Short frames are padded on transmit, so the room is never below the Ethernet minimum.
    size_t room = std::max<size_t>(length, kMinWireFrame);
    void* mem = std::malloc(offsetof(PktBlock, room) + room);
    if (mem == nullptr)
        return static_cast<int32_t>(kErrFailed);
    auto* b = static_cast<PktBlock*>(mem);
    b->magic = kPktMagic;
    drv_nic_pkt_t& p = b->pkt;
    p = drv_nic_pkt_t{};
    p.head = b->room;
    p.data = b->room;
    p.tail = b->room;
    p.end = b->room + room;
    p.backend_priv = this;
    std::memset(b->room, 0, room);
    *pkt = &p;
    return 0;
}

int32_t LinuxBackend::nic_pkt_free(drv_nic_pkt_t* pkt)
{
    if (pkt == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    auto* b = reinterpret_cast<PktBlock*>(pkt);
    if (b->magic != kPktMagic || pkt->backend_priv != this)
        return static_cast<int32_t>(kErrBadArg);   // not ours: leave it alone
    b->magic = 0;
    std::free(b);
    return 0;
}

int32_t LinuxBackend::nic_pkt_tx(drv_nic_pkt_t* pkt, const uint32_t* port_set, uint32_t, uint32_t, uint32_t)
{
    if (pkt == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    auto* b = reinterpret_cast<PktBlock*>(pkt);
    if (b->magic != kPktMagic || pkt->backend_priv != this)
        return static_cast<int32_t>(kErrBadArg);
    int32_t result = 0;
    // The frame as the agent left it, bounded by the data room.
    size_t len = 0;
    if (pkt->data >= pkt->head && pkt->data <= pkt->end)
        len = std::min<size_t>(pkt->length, static_cast<size_t>(pkt->end - pkt->data));
    if (port_set == nullptr || len < 14) {
        result = static_cast<int32_t>(kErrBadArg);
    } else {
        // Pad as an Ethernet MAC does; the padding reads as End of LLDPDU.
        size_t wire = len;
        if (wire < kMinWireFrame && static_cast<size_t>(pkt->end - pkt->data) >= kMinWireFrame) {
            std::memset(pkt->data + len, 0, kMinWireFrame - len);
            wire = kMinWireFrame;
        }
        std::vector<std::pair<int, uint32_t>> targets;
        {
            std::lock_guard lk(mu_);
            uint32_t n = static_cast<uint32_t>(ports_.size());
            for (uint32_t p = 0; p < n; ++p)
                if (port_set[p / 32] & (1u << (p % 32)))
                    targets.emplace_back(ports_[p].fd, ports_[p].ifindex);
        }
        uint32_t sent = 0;
        for (const auto& [fd, ifindex] : targets) {
            if (fd < 0 || ifindex == 0) {
                result = static_cast<int32_t>(kErrFailed);
                continue;
            }
            if (::send(fd, pkt->data, wire, MSG_DONTWAIT) == static_cast<ssize_t>(wire)) {
                ++sent;
                pcap_write(pkt->data, wire);
            } else {
                result = static_cast<int32_t>(kErrFailed);
            }
        }
        if (targets.empty())
            result = static_cast<int32_t>(kErrFailed);
    }
    nic_pkt_free(pkt);   // taken in every case
    return result;
}

int32_t LinuxBackend::acl_rsv_rule_enable_set(uint32_t, uint32_t) { return 0; }   // the socket filter does it

int32_t LinuxBackend::sys_mac_get(uint32_t, uint8_t* mac)
{
    if (mac == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    std::lock_guard lk(mu_);
    std::memcpy(mac, chassis_mac_.data(), 6);
    return 0;
}

int32_t LinuxBackend::port_mac_get(uint32_t port, uint8_t* mac)
{
    if (mac == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    std::lock_guard lk(mu_);
    if (port >= ports_.size())
        return static_cast<int32_t>(kErrPort);
    const Port& p = ports_[port];
    const MacAddr& m = p.cfg.mac ? *p.cfg.mac : p.has_mac ? p.mac : chassis_mac_;
    std::memcpy(mac, m.data(), 6);
    return 0;
}

int32_t LinuxBackend::sys_info_get(rsd_sys_info_t* info)
{
    if (info == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    std::string desc;
    if (cfg_.system.description) {
        desc = *cfg_.system.description;
    } else {
        utsname u{};
        if (uname(&u) == 0)
            desc = std::string(u.sysname) + " " + u.release + " " + u.version + " " + u.machine;
    }
    std::lock_guard lk(mu_);
    copy_text(info->sys_name, sizeof info->sys_name, cfg_.system.name.value_or(hostname_));
    copy_text(info->sys_location, sizeof info->sys_location, cfg_.system.location.value_or(""));
    copy_text(info->sys_desc, sizeof info->sys_desc, desc);
    return 0;
}

int32_t LinuxBackend::sys_ip_get(const char*, uint32_t* ip, uint32_t* mask)
{
    std::lock_guard lk(mu_);
    uint32_t m = 0;
    uint32_t a = compute_mgmt_addr(&m);
    if (ip)
        *ip = a;
    if (mask)
        *mask = m;
    return 0;
}

int32_t LinuxBackend::jiffies_get(uint32_t* j)
{
    if (j == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    *j = static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * kHz + static_cast<uint64_t>(ts.tv_nsec) / (1000000000 / kHz));
    return 0;
}

int32_t LinuxBackend::hz_get(uint32_t* hz)
{
    if (hz == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    *hz = kHz;
    return 0;
}

int32_t LinuxBackend::port_descp_get(uint32_t port, char* buf128)
{
    if (buf128 == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    std::lock_guard lk(mu_);
    if (port >= ports_.size()) {
        buf128[0] = '\0';
        return static_cast<int32_t>(kErrPort);
    }
    const Port& p = ports_[port];
    copy_text(buf128, 128, p.cfg.description.value_or(p.alias));
    return 0;
}

int32_t LinuxBackend::port_mac_phy_get(uint32_t port, uint8_t* autoneg, uint16_t* adv, uint16_t* mau)
{
    if (autoneg == nullptr || adv == nullptr || mau == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    std::string ifname;
    MacPhyConfig over;
    {
        std::lock_guard lk(mu_);
        if (port >= ports_.size())
            return static_cast<int32_t>(kErrPort);
        ifname = ports_[port].ifname;
        over = ports_[port].cfg.mac_phy;
    }
    MacPhyInfo info;
    if (!(over.autoneg && over.advertised && over.mau_type))
        query_mac_phy(ifname, info);   // outside the lock: an ioctl into the driver
    *autoneg = over.autoneg.value_or(info.autoneg);
    *adv = over.advertised.value_or(info.advertised);
    *mau = over.mau_type.value_or(info.mau_type);
    return 0;
}

int32_t LinuxBackend::max_frame_size_get(uint32_t* size)
{
    if (size == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    *size = cfg_.system.max_frame_size.value_or(1518);
    return 0;
}

int32_t LinuxBackend::port_max_frame_size_get(uint32_t port, uint32_t* size)
{
    if (size == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    std::lock_guard lk(mu_);
    if (port >= ports_.size())
        return static_cast<int32_t>(kErrPort);
    const Port& p = ports_[port];
    // 18: Ethernet header and frame check sequence around the MTU.
    *size = p.cfg.max_frame_size.value_or(cfg_.system.max_frame_size.value_or(p.mtu + 18));
    return 0;
}

int32_t LinuxBackend::trunk_port_to_trunk(uint32_t port, uint32_t* trunk)
{
    if (trunk == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    std::lock_guard lk(mu_);
    if (port >= ports_.size())
        return static_cast<int32_t>(kErrPort);
    *trunk = trunk_of(port);
    return 0;
}

int32_t LinuxBackend::mirror_group_get(uint32_t group, rsd_mirror_group_t* rec)
{
    if (rec == nullptr || group > 3)
        return static_cast<int32_t>(kErrBadArg);
    *rec = rsd_mirror_group_t{};
    rec->dest_port = mirror_dest_[group];
    return 0;
}

int32_t LinuxBackend::vlan_port_pvid_get(uint32_t port, uint32_t* pvid)
{
    if (pvid == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    std::lock_guard lk(mu_);
    if (port >= ports_.size())
        return static_cast<int32_t>(kErrPort);
    *pvid = ports_[port].cfg.pvid.value_or(cfg_.default_vid);
    return 0;
}

int32_t LinuxBackend::vlan_port_membership_get(uint32_t port, uint32_t vid, uint32_t* membership)
{
    if (membership == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    *membership = 0;
    auto it = vlans_.find(vid);
    if (port >= ports_.size())
        return static_cast<int32_t>(kErrPort);
    if (it != vlans_.end())
        *membership = it->second.membership[port];
    return 0;
}

int32_t LinuxBackend::vlan_name_get(uint32_t vid, char* buf40)
{
    if (buf40 == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    auto it = vlans_.find(vid);
    if (it == vlans_.end()) {
        buf40[0] = '\0';
        return static_cast<int32_t>(kErrBadArg);
    }
    // IEEE 802.1Q names have at most 32 characters.
    copy_text(buf40, 33, it->second.name);
    return 0;
}

int32_t LinuxBackend::vlan_default_vid_get(uint32_t* vid)
{
    if (vid == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    *vid = cfg_.default_vid;
    return 0;
}

int32_t LinuxBackend::vlan_voice_vid_get(uint32_t* vid)
{
    if (vid == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    *vid = cfg_.voice_vlan.vid;
    return 0;
}

int32_t LinuxBackend::voice_vlan_state_get(uint32_t* state)
{
    if (state == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    *state = cfg_.voice_vlan.enabled ? 1 : 0;
    return 0;
}

int32_t LinuxBackend::voice_vlan_qos_get(voice_vlan_qos_t* qos)
{
    if (qos == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    qos->priority = cfg_.voice_vlan.priority;
    qos->dscp = cfg_.voice_vlan.dscp;
    return 0;
}

int32_t LinuxBackend::poe_l2data_get(uint32_t port, board_poe_l2data_t* rec)
{
    if (rec == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    std::lock_guard lk(mu_);
    if (port >= ports_.size())
        return static_cast<int32_t>(kErrPort);
    *rec = ports_[port].cfg.poe_data;
    return 0;
}

int32_t LinuxBackend::poe_l2data_set(uint32_t port, const board_poe_l2data_t& rec)
{
    std::string name;
    {
        std::lock_guard lk(mu_);
        if (port >= ports_.size())
            return static_cast<int32_t>(kErrPort);
        poe_requests_[port] = rec;
        name = ports_[port].name;
    }
    syslog(LOG_NOTICE, "power request on port %s: power %u (0.1 W), priority %u, type %u, source %u", name.c_str(),
           rec.power, rec.priority, rec.type, rec.source);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Kernel and operating-system services
// ---------------------------------------------------------------------------------------------
void* LinuxBackend::mem_alloc(size_t size) { return std::malloc(size == 0 ? 1 : size); }
void LinuxBackend::mem_free(void* p) { std::free(p); }

osal_thread_t LinuxBackend::thread_create(const char* name, uint32_t, uint32_t, osal_thread_fn_t fn, void* arg)
{
    if (fn == nullptr)
        return 0;
    std::string tname = name ? name : "agent";
    std::lock_guard lk(mu_);
    try {
        agent_threads_.emplace_back([fn, arg, tname] {
            // Thread names are at most 15 characters on Linux.
            pthread_setname_np(pthread_self(), tname.substr(0, 15).c_str());
            fn(arg);
        });
    } catch (const std::system_error&) {
        return 0;
    }
    return static_cast<osal_thread_t>(agent_threads_.size());
}

void LinuxBackend::thread_exit(int32_t) {}   // the thread function returns right after

void LinuxBackend::usleep(uint32_t usec) { std::this_thread::sleep_for(std::chrono::microseconds(usec)); }

int32_t LinuxBackend::observer_register(uint32_t type, uint32_t mask, sys_notifier_cb_t cb, uint32_t)
{
    if (cb == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    std::lock_guard lk(mu_);
    observers_.push_back({type, mask, cb});
    return 0;
}

int32_t LinuxBackend::observer_unregister(uint32_t type, sys_notifier_cb_t cb)
{
    std::lock_guard lk(mu_);
    auto it = std::find_if(observers_.begin(), observers_.end(),
                           [&](const Observer& o) { return o.type == type && o.cb == cb; });
    if (it == observers_.end())
        return static_cast<int32_t>(kErrBadArg);
    observers_.erase(it);
    return 0;
}

int32_t LinuxBackend::event_dispatch(uint32_t type, uint32_t event, void* data)
{
    std::vector<sys_notifier_cb_t> targets;
    {
        std::lock_guard lk(mu_);
        for (const auto& o : observers_)
            if (o.type == type && (o.mask & event))
                targets.push_back(o.cb);
    }
    for (auto cb : targets)
        cb(event, data);
    return 0;
}

void LinuxBackend::debug_line(uint32_t level, int32_t, const char* func, uint32_t line, const char* text)
{
    if (!opts_.debug)
        return;
    std::string t = text ? text : "";
    while (!t.empty() && t.back() == '\n')
        t.pop_back();
    std::fprintf(stderr, "debug %u %s(%u): %s\n", level, func ? func : "?", line, t.c_str());
}

void LinuxBackend::syslog_line(uint32_t, uint32_t severity, const char* text)
{
    std::string t = text ? text : "";
    while (!t.empty() && t.back() == '\n')
        t.pop_back();
    syslog(LOG_DAEMON | static_cast<int>(severity & 7), "%s", t.c_str());
}

void LinuxBackend::console_text(const char* text)
{
    if (text == nullptr)
        return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

uint32_t LinuxBackend::boot_msg_level() { return cfg_.system.boot_message_level; }

}  // namespace l2g
