#include "platform/linux/linux_backend.h"

#include <pthread.h>
#include <syslog.h>
#include <sys/eventfd.h>
#include <sys/utsname.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/linux/linux_backend_internal.h"
#include "platform/linux/linux_log.h"
#include "platform/platform_events.h"
#include "platform/scratch_pool.h"

namespace l2g {

using namespace linux_detail;

namespace {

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

std::string mac_text(const MacAddr& m)
{
    char b[18];
    std::snprintf(b, sizeof b, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
    return b;
}

}  // namespace

LinuxBackend::LinuxBackend(LinuxPlatformConfig config, std::vector<InterfaceArg> interfaces, LinuxBackendOptions opts,
                           LinuxSys* sys)
    : cfg_(std::move(config)),
      ifargs_(std::move(interfaces)),
      opts_(std::move(opts)),
      sys_(sys ? *sys : linux_sys_real())
{
    log_open(opts_.ident, opts_.log_to_stderr);
}

LinuxBackend::~LinuxBackend()
{
    stop();
    join_agent_threads();
    if (ring_.base)
        sys_.munmap(ring_.base, ring_.size);
    if (rx_fd_ >= 0)
        sys_.close(rx_fd_);
    if (tx_fd_ >= 0)
        sys_.close(tx_fd_);
    if (stop_fd_ >= 0)
        sys_.close(stop_fd_);
    pcap_file_.close();
}

bool LinuxBackend::open(std::string& err)
{
    // Subscribe before the dumps so that no change between them is lost.
    if (!rtnl_.open_monitor(err))
        return false;
    std::vector<IfInfo> links;
    std::vector<AddrInfo> addrs;
    if (!sys_.dump_links(links, err) || !sys_.dump_addrs(addrs, err))
        return false;
    return open_with(links, addrs, err);
}

bool LinuxBackend::open_with(const std::vector<IfInfo>& links, const std::vector<AddrInfo>& addrs, std::string& err)
{
    stop_fd_ = sys_.eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop_fd_ < 0) {
        err = std::string("eventfd: ") + std::strerror(errno);
        return false;
    }
    PortLayout layout;
    SwitchTables tables;
    if (!resolve_ports(cfg_, ifargs_, links, layout, err) || !resolve_tables(cfg_, layout, tables, err))
        return false;
    ports_.clear();
    for (auto& spec : layout.ports) {
        Port p;
        static_cast<PortSpec&>(p) = std::move(spec);
        ports_.push_back(std::move(p));
    }
    phys_ = layout.phys;
    port_count_.store(static_cast<uint32_t>(ports_.size()), std::memory_order_release);
    vlans_ = std::move(tables.vlans);
    std::copy(std::begin(tables.mirror_dest), std::end(tables.mirror_dest), mirror_dest_);
    if (!open_sockets(err))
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
        else
            // The first physical port's address; an interface that is missing at start has none.
            for (uint32_t i = 0; i < phys_; ++i)
                if (ports_[i].cfg.mac || ports_[i].has_mac) {
                    chassis_mac_ = ports_[i].cfg.mac ? *ports_[i].cfg.mac : ports_[i].mac;
                    break;
                }
    }
    if (!opts_.pcap_path.empty()) {
        if (!pcap_file_.open(opts_.pcap_path, err))
            return false;
    }
    return true;
}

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
    if (stop_fd_ >= 0 && sys_.write(stop_fd_, &one, sizeof one) < 0)
        log_printf(LOG_WARNING, "cannot wake the backend threads: %s", std::strerror(errno));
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

uint32_t LinuxBackend::port_ifindex(uint32_t port) const
{
    std::lock_guard lk(mu_);
    return port < ports_.size() ? ports_[port].ifindex : 0;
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
            o << " on " << (p.kname.empty() ? p.ifname : p.kname) << (p.up ? " up" : " down");
        else
            o << " (no interface)";
        o << "\n";
    }
    return o.str();
}

uint32_t LinuxBackend::logic_port_num()
{
    // Read on every pass and by every counter: the count is set with the ports, without the lock.
    return port_count_.load(std::memory_order_acquire);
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
    // Every LLDPDU reads this: the texts are copied from where they are kept, no string is made,
    // and the lock is taken once (twice only while the host's description is still unknown).
    std::unique_lock lk(mu_);
    if (!cfg_.system.description && uname_desc_.empty()) {
        lk.unlock();
        utsname u{};
        if (sys_.uname(&u) == 0) {
            std::string desc = std::string(u.sysname) + " " + u.release + " " + u.version + " " + u.machine;
            lk.lock();
            uname_desc_ = std::move(desc);
        } else {
            lk.lock();
        }
    }
    static const std::string kNone;
    auto first = [](const std::optional<std::string>& o, const std::string& otherwise) -> const std::string& {
        return o ? *o : otherwise;
    };
    // What `configure system` set at run time, else the platform file's, else the host's.
    const auto& over = sys_over_;
    copy_text(info->sys_name, sizeof info->sys_name, first(over[int(SysText::kName)], first(cfg_.system.name, hostname_)));
    copy_text(info->sys_location, sizeof info->sys_location,
              first(over[int(SysText::kLocation)], first(cfg_.system.location, kNone)));
    copy_text(info->sys_desc, sizeof info->sys_desc,
              first(over[int(SysText::kDescription)], first(cfg_.system.description, uname_desc_)));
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
    copy_text(buf128, 128, p.cfg.description ? *p.cfg.description : p.alias);
    return 0;
}

int32_t LinuxBackend::port_mac_phy_get(uint32_t port, uint8_t* autoneg, uint16_t* adv, uint16_t* mau)
{
    if (autoneg == nullptr || adv == nullptr || mau == nullptr)
        return static_cast<int32_t>(kErrBadArg);
    std::string ifname;
    MacPhyConfig over;
    MacPhyInfo info;
    bool cached = false;
    uint64_t gen = 0;
    {
        std::lock_guard lk(mu_);
        if (port >= ports_.size())
            return static_cast<int32_t>(kErrPort);
        const Port& p = ports_[port];
        over = p.cfg.mac_phy;
        cached = p.mac_phy_cached;
        info = p.mac_phy;
        gen = p.link_gen;
        // The interface name is copied only for the driver query (after a link message).
        if (!cached && !(over.autoneg && over.advertised && over.mau_type))
            ifname = p.kname.empty() ? p.ifname : p.kname;
    }
    if (!cached && !(over.autoneg && over.advertised && over.mau_type)) {
        sys_.query_mac_phy(ifname, info);   // outside the lock: an ioctl into the driver
        std::lock_guard lk(mu_);
        Port& p = ports_[port];
        if (p.link_gen == gen) {
            p.mac_phy = info;
            p.mac_phy_cached = true;
        }
    }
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
    // 18: Ethernet header and frame check sequence around the MTU; the field on the wire has 16
    // bits, so the largest MTUs give the largest size it holds.
    *size = p.cfg.max_frame_size.value_or(cfg_.system.max_frame_size.value_or(std::min(p.mtu + 18, 65535u)));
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
    log_printf(LOG_NOTICE, "power request on port %s: power %u (0.1 W), priority %u, type %u, source %u",
               name.c_str(), rec.power, rec.priority, rec.type, rec.source);
    return 0;
}

void* LinuxBackend::mem_alloc(size_t size) { return std::malloc(size == 0 ? 1 : size); }

void LinuxBackend::mem_free(void* p) { std::free(p); }

void* LinuxBackend::scratch_alloc(size_t size) { return ScratchPool::take(size); }

void LinuxBackend::scratch_free(void* p) { ScratchPool::give(p); }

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
    log_stderr_line("debug " + std::to_string(level) + " " + (func ? func : "?") + "(" + std::to_string(line) +
                    "): " + t);
}

void LinuxBackend::syslog_line(uint32_t, uint32_t severity, const char* text)
{
    std::string t = text ? text : "";
    while (!t.empty() && t.back() == '\n')
        t.pop_back();
    log_printf(LOG_DAEMON | static_cast<int>(severity & 7), "%s", t.c_str());
}

void LinuxBackend::console_text(const char* text)
{
    log_console(text);
}

uint32_t LinuxBackend::boot_msg_level() { return cfg_.system.boot_message_level; }

}  // namespace l2g
