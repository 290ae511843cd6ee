// A LinuxSys that touches nothing: packet sockets are numbers, frames sent are recorded, frames
// to receive are queued per socket with the auxiliary data the kernel would add, and the host's
// interfaces, addresses and name are what the test says. No root, no interfaces.
#pragma once

#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/linux_sys.h"

namespace l2g {

class FakeLinuxSys : public LinuxSys {
public:
    struct Sent {
        int fd;
        std::vector<uint8_t> octets;
    };
    struct Bound {
        int fd;
        uint32_t ifindex;
        uint16_t protocol;   // network order, as passed
    };
    // A frame waiting on a socket, with what the kernel says about it.
    struct Incoming {
        std::vector<uint8_t> octets;
        std::optional<tpacket_auxdata> aux;    // none: no auxiliary data at all
        uint8_t pkttype = PACKET_MULTICAST;
        bool truncated = false;                // MSG_TRUNC
    };
    static tpacket_auxdata vlan_aux(uint16_t tci, std::optional<uint16_t> tpid = std::nullopt)
    {
        tpacket_auxdata a{};
        a.tp_status = TP_STATUS_VLAN_VALID | (tpid ? TP_STATUS_VLAN_TPID_VALID : 0);
        a.tp_vlan_tci = tci;
        a.tp_vlan_tpid = tpid.value_or(0);
        return a;
    }

    // The host as the dumps report it.
    std::vector<IfInfo> links;
    std::vector<AddrInfo> addrs;
    std::string hostname = "host-1";
    MacPhyInfo mac_phy{};
    bool mac_phy_known = false;

    int socket(int, int, int) override
    {
        std::lock_guard lk(mu_);
        return next_fd_++;
    }
    int setsockopt(int fd, int level, int name, const void*, socklen_t) override
    {
        std::lock_guard lk(mu_);
        options_.push_back({fd, level, name});
        // No receive ring: the backend reads the sockets with recvmsg.
        if (level == SOL_PACKET && (name == PACKET_VERSION || name == PACKET_RX_RING)) {
            errno = EINVAL;
            return -1;
        }
        return 0;
    }
    int getsockopt(int fd, int level, int name, void* value, socklen_t* len) override
    {
        if (value && len)
            std::memset(value, 0, *len);
        // The kernel's statistics: given once, then back to zero.
        if (level == SOL_PACKET && name == PACKET_STATISTICS && value && len && *len >= sizeof(tpacket_stats)) {
            std::lock_guard lk(mu_);
            static_cast<tpacket_stats*>(value)->tp_drops = drops[fd];
            drops[fd] = 0;
        }
        return 0;
    }
    // Frames the kernel dropped on a socket since its statistics were last read.
    std::map<int, uint32_t> drops;
    int bind(int fd, const sockaddr* addr, socklen_t) override
    {
        auto* sll = reinterpret_cast<const sockaddr_ll*>(addr);
        std::lock_guard lk(mu_);
        bound_.push_back({fd, uint32_t(sll->sll_ifindex), sll->sll_protocol});
        return 0;
    }
    ssize_t send(int fd, const void* data, size_t len, int) override
    {
        std::lock_guard lk(mu_);
        if (failing_fds_.count(fd)) {
            errno = ENOBUFS;
            return -1;
        }
        auto* b = static_cast<const uint8_t*>(data);
        sent_.push_back({fd, std::vector<uint8_t>(b, b + len)});
        return ssize_t(len);
    }
    ssize_t recvmsg(int fd, msghdr* msg, int) override
    {
        std::lock_guard lk(mu_);
        auto& q = incoming_[fd];
        if (q.empty()) {
            errno = EAGAIN;
            return -1;
        }
        Incoming in = std::move(q.front());
        q.pop_front();
        size_t room = msg->msg_iov[0].iov_len;
        size_t n = std::min(room, in.octets.size());
        std::memcpy(msg->msg_iov[0].iov_base, in.octets.data(), n);
        msg->msg_flags = in.truncated || in.octets.size() > room ? MSG_TRUNC : 0;
        if (msg->msg_name) {
            auto* from = static_cast<sockaddr_ll*>(msg->msg_name);
            *from = sockaddr_ll{};
            from->sll_family = AF_PACKET;
            from->sll_pkttype = in.pkttype;
        }
        if (in.aux && msg->msg_controllen >= CMSG_SPACE(sizeof(tpacket_auxdata))) {
            cmsghdr* c = CMSG_FIRSTHDR(msg);
            c->cmsg_level = SOL_PACKET;
            c->cmsg_type = PACKET_AUXDATA;
            c->cmsg_len = CMSG_LEN(sizeof(tpacket_auxdata));
            std::memcpy(CMSG_DATA(c), &*in.aux, sizeof(tpacket_auxdata));
            msg->msg_controllen = CMSG_SPACE(sizeof(tpacket_auxdata));
        } else {
            msg->msg_controllen = 0;
        }
        return ssize_t(n);
    }
    int poll(pollfd* fds, nfds_t n, int) override
    {
        for (nfds_t i = 0; i < n; ++i)
            fds[i].revents = 0;
        return 0;
    }
    void* mmap(size_t, int, int, int) override { return MAP_FAILED; }
    int munmap(void*, size_t) override { return 0; }
    int close(int) override { return 0; }
    int eventfd(unsigned int, int) override { return 9999; }
    ssize_t write(int, const void*, size_t len) override { return ssize_t(len); }
    int gethostname(char* buf, size_t len) override
    {
        std::lock_guard lk(mu_);
        if (len == 0)
            return -1;
        std::strncpy(buf, hostname.c_str(), len - 1);
        buf[len - 1] = '\0';
        return 0;
    }
    int uname(utsname* u) override
    {
        {
            std::lock_guard lk(mu_);
            ++uname_calls_;
        }
        *u = utsname{};
        std::strcpy(u->sysname, "Linux");
        std::strcpy(u->release, "6.1.0");
        std::strcpy(u->version, "#1");
        std::strcpy(u->machine, "x86_64");
        return 0;
    }
    bool query_mac_phy(const std::string& ifname, MacPhyInfo& out) override
    {
        std::lock_guard lk(mu_);
        ++mac_phy_queries_;
        mac_phy_ifname_ = ifname;
        out = mac_phy_known ? mac_phy : MacPhyInfo{};
        return mac_phy_known;
    }
    bool dump_links(std::vector<IfInfo>& out, std::string&) override
    {
        out = links;
        return true;
    }
    bool dump_addrs(std::vector<AddrInfo>& out, std::string&) override
    {
        out = addrs;
        return true;
    }

    // ---- test side ----
    void queue(int fd, Incoming in)
    {
        std::lock_guard lk(mu_);
        incoming_[fd].push_back(std::move(in));
    }
    void fail_send_on(int fd)
    {
        std::lock_guard lk(mu_);
        failing_fds_[fd] = true;
    }
    std::vector<Sent> sent() const
    {
        std::lock_guard lk(mu_);
        return sent_;
    }
    std::vector<Bound> bound() const
    {
        std::lock_guard lk(mu_);
        return bound_;
    }
    // The interface name of the last MAC/PHY query.
    std::string mac_phy_ifname() const
    {
        std::lock_guard lk(mu_);
        return mac_phy_ifname_;
    }
    int mac_phy_queries() const
    {
        std::lock_guard lk(mu_);
        return mac_phy_queries_;
    }
    int uname_calls() const
    {
        std::lock_guard lk(mu_);
        return uname_calls_;
    }
    void clear()
    {
        std::lock_guard lk(mu_);
        sent_.clear();
        bound_.clear();
    }

private:
    struct Option {
        int fd, level, name;
    };
    mutable std::mutex mu_;
    int next_fd_ = 100;
    std::vector<Option> options_;
    std::vector<Sent> sent_;
    std::vector<Bound> bound_;
    std::map<int, std::deque<Incoming>> incoming_;
    std::map<int, bool> failing_fds_;
    int mac_phy_queries_ = 0;
    std::string mac_phy_ifname_;
    int uname_calls_ = 0;
};

// An interface as the rtnetlink dump gives it.
inline IfInfo fake_link(uint32_t index, const std::string& name, const std::string& kind = "", bool up = true)
{
    IfInfo i;
    i.index = index;
    i.type = 1;   // ARPHRD_ETHER
    i.flags = up ? (IFF_UP | IFF_RUNNING) : IFF_UP;
    i.mtu = 1500;
    i.name = name;
    i.kind = kind;
    i.has_mac = true;
    i.mac = {0x02, 0x00, 0x00, 0x00, 0x00, uint8_t(index)};
    return i;
}

}  // namespace l2g
