// A LinuxSys that touches nothing: packet sockets are numbers, frames sent are recorded with the
// interface they were sent to, frames to receive are queued per socket with the interface and
// the auxiliary data the kernel would add, or written by the test into a receive ring that the
// fake maps (offer_ring), and the host's interfaces, addresses and name are what the test says.
// No root, no interfaces.
#pragma once

#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/mman.h>

#include <array>
#include <cerrno>
#include <cstdlib>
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
        uint32_t ifindex;    // sll_ifindex of the address sent to
        uint16_t protocol;   // sll_protocol, network order
        std::vector<uint8_t> octets;
    };
    struct Opened {
        int fd;
        int type;            // SOCK_RAW and the flags
        int protocol;
    };
    struct Bound {
        int fd;
        uint32_t ifindex;
        uint16_t protocol;   // network order, as passed
    };
    // A PACKET_ADD_MEMBERSHIP.
    struct Joined {
        int fd;
        uint32_t ifindex;
        int type;
        std::array<uint8_t, 6> address;
        bool operator==(const Joined&) const = default;
    };
    // A frame waiting on a socket, with what the kernel says about it.
    struct Incoming {
        std::vector<uint8_t> octets;
        std::optional<tpacket_auxdata> aux;    // none: no auxiliary data at all
        uint8_t pkttype = PACKET_MULTICAST;
        bool truncated = false;                // MSG_TRUNC
        uint32_t ifindex = 0;                  // the interface it came in on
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

    // A receive ring on request (TPACKET_V3 and PACKET_RX_RING succeed, mmap gives memory of the
    // fake's); otherwise the kernel offers none and the backend reads with recvmsg.
    bool offer_ring = false;
    bool mmap_fails = false;   // with offer_ring: the request succeeds, the mapping does not

    ~FakeLinuxSys() override { std::free(ring_); }

    int socket(int, int type, int protocol) override
    {
        std::lock_guard lk(mu_);
        opened_.push_back({next_fd_, type, protocol});
        return next_fd_++;
    }
    int setsockopt(int fd, int level, int name, const void* value, socklen_t len) override
    {
        std::lock_guard lk(mu_);
        auto* v = static_cast<const uint8_t*>(value);
        options_.push_back({fd, level, name, std::vector<uint8_t>(v, v + len)});
        if (level == SOL_PACKET && name == PACKET_ADD_MEMBERSHIP && len >= sizeof(packet_mreq)) {
            packet_mreq mr{};
            std::memcpy(&mr, value, sizeof mr);
            Joined j{fd, uint32_t(mr.mr_ifindex), mr.mr_type, {}};
            std::memcpy(j.address.data(), mr.mr_address, 6);
            joined_.push_back(j);
        }
        if (level == SOL_PACKET && (name == PACKET_VERSION || name == PACKET_RX_RING)) {
            if (!offer_ring) {
                errno = EINVAL;
                return -1;
            }
            if (name == PACKET_RX_RING && len >= sizeof(tpacket_req3))
                std::memcpy(&ring_req_, value, sizeof ring_req_);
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
    ssize_t sendto(int fd, const void* data, size_t len, int, const sockaddr* to, socklen_t tolen) override
    {
        std::lock_guard lk(mu_);
        sockaddr_ll sll{};
        if (to && tolen >= sizeof sll)
            std::memcpy(&sll, to, sizeof sll);
        if (failing_ifindexes_.count(uint32_t(sll.sll_ifindex))) {
            errno = ENOBUFS;
            return -1;
        }
        auto* b = static_cast<const uint8_t*>(data);
        sent_.push_back({fd, uint32_t(sll.sll_ifindex), sll.sll_protocol, std::vector<uint8_t>(b, b + len)});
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
            from->sll_ifindex = int(in.ifindex);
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
    void* mmap(size_t len, int, int, int) override
    {
        std::lock_guard lk(mu_);
        if (!offer_ring || mmap_fails || (ring_ && mapped_ > unmapped_) || len == 0)
            return MAP_FAILED;
        std::free(ring_);   // a backend before this one gave it back
        ring_ = static_cast<uint8_t*>(std::aligned_alloc(4096, (len + 4095) / 4096 * 4096));
        ++mapped_;
        std::memset(ring_, 0, len);   // every block the kernel's
        ring_len_ = len;
        return ring_;
    }
    int munmap(void* addr, size_t) override
    {
        std::lock_guard lk(mu_);
        if (addr != ring_)
            return -1;
        ++unmapped_;
        return 0;   // freed with the fake or the next mapping, so that a test can still look at it
    }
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
    void fail_send_to(uint32_t ifindex)
    {
        std::lock_guard lk(mu_);
        failing_ifindexes_[ifindex] = true;
    }
    std::vector<Opened> opened() const
    {
        std::lock_guard lk(mu_);
        return opened_;
    }
    std::vector<Joined> joined() const
    {
        std::lock_guard lk(mu_);
        return joined_;
    }
    // The value of the last setsockopt of this option on the socket; none when never set.
    std::optional<std::vector<uint8_t>> option(int fd, int level, int name) const
    {
        std::lock_guard lk(mu_);
        for (auto it = options_.rbegin(); it != options_.rend(); ++it)
            if (it->fd == fd && it->level == level && it->name == name)
                return it->value;
        return std::nullopt;
    }
    // The mapped ring (null when none) and what the backend asked for.
    uint8_t* ring() const
    {
        std::lock_guard lk(mu_);
        return ring_;
    }
    size_t ring_len() const
    {
        std::lock_guard lk(mu_);
        return ring_len_;
    }
    tpacket_req3 ring_req() const
    {
        std::lock_guard lk(mu_);
        return ring_req_;
    }
    int unmapped() const
    {
        std::lock_guard lk(mu_);
        return unmapped_;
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
        joined_.clear();
    }

private:
    struct Option {
        int fd, level, name;
        std::vector<uint8_t> value;
    };
    mutable std::mutex mu_;
    int next_fd_ = 100;
    std::vector<Opened> opened_;
    std::vector<Option> options_;
    std::vector<Sent> sent_;
    std::vector<Bound> bound_;
    std::vector<Joined> joined_;
    std::map<int, std::deque<Incoming>> incoming_;
    std::map<uint32_t, bool> failing_ifindexes_;
    uint8_t* ring_ = nullptr;
    size_t ring_len_ = 0;
    tpacket_req3 ring_req_{};
    int mapped_ = 0;
    int unmapped_ = 0;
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
