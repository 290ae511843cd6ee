// Host events of the Linux backend: links, IPv4 addresses and the host name, applied to the
// ports under the backend's lock and turned into platform events; the event thread.
#include "platform/linux/linux_backend.h"

#include <pthread.h>
#include <syslog.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/linux/linux_backend_internal.h"
#include "platform/linux/linux_log.h"
#include "platform/platform_events.h"

namespace l2g {

using namespace linux_detail;

void LinuxBackend::apply_link(const IfInfo& info, bool added, std::vector<PendingEvent>& ev)
{
    if (added)
        ifnames_[info.index] = info.name;
    else
        ifnames_.erase(info.index);
    // Without a port list the ports are the Ethernet interfaces present at start; one that
    // appears later is said once not to be served.
    if (added && ifargs_.empty() && cfg_.ports.empty() && info.is_plain_ethernet() &&
        std::none_of(ports_.begin(), ports_.end(), [&](const Port& p) { return p.ifname == info.name; }) &&
        unserved_.insert(info.name).second)
        log_printf(LOG_NOTICE, "interface %s appeared after the start and is not served (the ports are the "
                               "Ethernet interfaces present at start, or those named by --interface or the "
                               "platform file)",
                   info.name.c_str());
    // A port follows its interface by index, through renames; only a port without an interface
    // takes one by its configured name (a deleted interface created again), and not one that
    // another port follows (renamed to that name).
    const bool owned = std::any_of(ports_.begin(), ports_.end(), [&](const Port& p) { return p.ifindex == info.index; });
    bool moved = false;
    for (uint32_t i = 0; i < ports_.size(); ++i) {
        Port& p = ports_[i];
        if (p.ifname.empty())
            continue;
        if (p.ifindex != 0 ? p.ifindex != info.index : (!added || owned || p.ifname != info.name))
            continue;
        // Speed, duplex and negotiation change only with a link message: the next LLDPDU reads
        // them afresh.
        p.mac_phy_cached = false;
        ++p.link_gen;
        bool was_up = p.up;
        if (!added) {
            p.ifindex = 0;
            p.joined = 0;   // gone with the interface
            p.kname = p.ifname;
            p.up = false;
            moved = true;
        } else {
            p.kname = info.name;
            if (p.ifindex != info.index) {
                p.ifindex = info.index;
                moved = true;
            }
            join_group(p);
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
    if (moved)
        publish_rx_map();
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
    if (const std::optional<uint32_t>& fixed = mgmt_over_ ? mgmt_over_ : cfg_.system.mgmt_ipv4) {
        for (const auto& a : addrs_)
            if (a.addr == *fixed && mask)
                *mask = mask_of(a.prefix_len);
        return *fixed;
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
    if (!sys_.dump_links(links, err) || !sys_.dump_addrs(addrs, err)) {
        log_printf(LOG_WARNING, "cannot read the interfaces again: %s", err.c_str());
        return;
    }
    // Interfaces that went away while notifications were lost.
    for (auto& p : ports_) {
        if (p.ifname.empty() || p.ifindex == 0)
            continue;
        bool found = std::any_of(links.begin(), links.end(), [&](const IfInfo& l) { return l.index == p.ifindex; });
        if (!found) {
            IfInfo gone;
            gone.name = p.kname;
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

void LinuxBackend::set_sys_override(SysText field, std::optional<std::string> text)
{
    std::vector<PendingEvent> ev;
    {
        std::lock_guard lk(mu_);
        sys_over_[static_cast<int>(field)] = std::move(text);
        // The location is no TLV of the system information; name and description are.
        if (field == SysText::kName)
            ev.push_back({LLDP_NOTIFY_TYPE_SYSTEM, LLDP_EVENT_SYS_NAME, {0, 0}});
        else if (field == SysText::kDescription)
            ev.push_back({LLDP_NOTIFY_TYPE_SYSTEM, LLDP_EVENT_SYS_DESC, {0, 0}});
    }
    dispatch_all(ev);
}

std::optional<std::string> LinuxBackend::sys_override(SysText field) const
{
    std::lock_guard lk(mu_);
    return sys_over_[static_cast<int>(field)];
}

void LinuxBackend::set_mgmt_override(std::optional<uint32_t> ipv4)
{
    std::vector<PendingEvent> ev;
    {
        std::lock_guard lk(mu_);
        mgmt_over_ = ipv4;
        uint32_t now = compute_mgmt_addr(nullptr);
        if (now != mgmt_addr_) {
            mgmt_addr_ = now;
            ev.push_back({LLDP_NOTIFY_TYPE_SYSTEM, LLDP_EVENT_MGMT_ADDR, {0, 0}});
        }
    }
    dispatch_all(ev);
}

std::optional<uint32_t> LinuxBackend::mgmt_override() const
{
    std::lock_guard lk(mu_);
    return mgmt_over_;
}

std::string LinuxBackend::host_name() const
{
    char buf[256] = {};
    if (sys_.gethostname(buf, sizeof buf - 1) != 0)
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

void LinuxBackend::log_new_drops()
{
    const uint64_t total = rx_drops();
    if (drop_watch_.note(total, DropWatch::Clock::now()))
        log_printf(LOG_WARNING, "the kernel dropped %llu received frames the agent did not read in time",
                   static_cast<unsigned long long>(total));
}

void LinuxBackend::event_loop()
{
    pthread_setname_np(pthread_self(), "l2g-events");
    pollfd fds[2] = {{rtnl_.monitor_fd(), POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    auto next_hostname = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHostnamePollMs);
    while (running_.load()) {
        int r = sys_.poll(fds, 2, kHostnamePollMs);
        if (r < 0 && errno != EINTR) {
            log_printf(LOG_ERR, "event poll: %s", std::strerror(errno));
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
            log_new_drops();
            std::string h = host_name();
            std::lock_guard lk(mu_);
            if (h != hostname_) {
                hostname_ = h;
                if (!cfg_.system.name && !sys_over_[static_cast<int>(SysText::kName)])
                    ev.push_back({LLDP_NOTIFY_TYPE_SYSTEM, LLDP_EVENT_SYS_NAME, {0, 0}});
            }
        }
        dispatch_all(ev);
    }
}

}  // namespace l2g
