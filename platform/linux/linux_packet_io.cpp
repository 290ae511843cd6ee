// Frame input and output of the Linux backend: one AF_PACKET socket per port (a receive ring
// where the kernel offers one), the receive thread, and the packet service.
#include "platform/linux/linux_backend.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <pthread.h>
#include <sys/mman.h>
#include <syslog.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/linux/linux_backend_internal.h"
#include "platform/linux/linux_log.h"

namespace l2g {

using namespace linux_detail;

const std::array<sock_filter, 18>& linux_detail::lldp_socket_filter()
{
    constexpr uint16_t kLdH = BPF_LD | BPF_H | BPF_ABS, kLdW = BPF_LD | BPF_W | BPF_ABS;
    constexpr uint16_t kJeq = BPF_JMP | BPF_JEQ | BPF_K, kRet = BPF_RET | BPF_K;
    // Jumps count the instructions skipped; 16 accepts, 17 drops.
    static const std::array<sock_filter, 18> prog = {{
        {kLdW, 0, 0, 2},               // 0: destination octets 2..5
        {kJeq, 0, 15, 0xC200000Eu},    // 1
        {kLdH, 0, 0, 0},               // 2: destination octets 0..1
        {kJeq, 0, 13, 0x0180},         // 3
        {kLdH, 0, 0, 12},              // 4: the EtherType or the outer TPID
        {kJeq, 10, 0, 0x88CC},         // 5
        {kJeq, 2, 0, 0x8100},          // 6
        {kJeq, 1, 0, 0x88A8},          // 7
        {kJeq, 0, 8, 0x9100},          // 8
        {kLdH, 0, 0, 16},              // 9: behind one tag
        {kJeq, 5, 0, 0x88CC},          // 10
        {kJeq, 2, 0, 0x8100},          // 11
        {kJeq, 1, 0, 0x88A8},          // 12
        {kJeq, 0, 3, 0x9100},          // 13
        {kLdH, 0, 0, 20},              // 14: behind two tags
        {kJeq, 0, 1, 0x88CC},          // 15
        {kRet, 0, 0, 0xFFFF},          // 16: the whole frame
        {kRet, 0, 0, 0},               // 17: nothing
    }};
    return prog;
}

bool LinuxBackend::open_socket(Port& p, std::string& err)
{
    // Protocol 0: the socket receives nothing until it is bound to its interface below.
    p.fd = sys_.socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (p.fd < 0) {
        err = std::string("packet socket for ") + p.ifname + ": " + std::strerror(errno) +
              (errno == EPERM ? " (needs CAP_NET_RAW)" : "");
        return false;
    }
    int one = 1;
    sys_.setsockopt(p.fd, SOL_PACKET, PACKET_AUXDATA, &one, sizeof one);
#ifdef PACKET_IGNORE_OUTGOING
    sys_.setsockopt(p.fd, SOL_PACKET, PACKET_IGNORE_OUTGOING, &one, sizeof one);
#endif
    if (p.trunk_slot)
        return true;   // trunk slots only send; their members receive
    const auto& filter = lldp_socket_filter();
    sock_fprog fprog{static_cast<unsigned short>(filter.size()), const_cast<sock_filter*>(filter.data())};
    int r = sys_.setsockopt(p.fd, SOL_SOCKET, SO_ATTACH_FILTER, &fprog, sizeof fprog);
    if (r != 0) {
        err = std::string("attach filter on ") + p.ifname + ": " + std::strerror(errno);
        return false;
    }
    if (!setup_ring(p)) {
        int rcvbuf = 1 << 20;   // without a ring, room for a burst
        sys_.setsockopt(p.fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    }
    return true;
}

bool LinuxBackend::setup_ring(Port& p)
{
    int version = TPACKET_V3;
    if (sys_.setsockopt(p.fd, SOL_PACKET, PACKET_VERSION, &version, sizeof version) != 0)
        return false;
    tpacket_req3 req{};
    req.tp_block_size = kRingBlockSize;
    req.tp_block_nr = kRingBlocks;
    req.tp_frame_size = kRingFrameSize;
    req.tp_frame_nr = kRingBlockSize / kRingFrameSize * kRingBlocks;
    req.tp_retire_blk_tov = kRingTimeoutMs;
    if (sys_.setsockopt(p.fd, SOL_PACKET, PACKET_RX_RING, &req, sizeof req) != 0) {
        version = TPACKET_V1;
        sys_.setsockopt(p.fd, SOL_PACKET, PACKET_VERSION, &version, sizeof version);
        return false;
    }
    size_t size = size_t{kRingBlockSize} * kRingBlocks;
    void* m = sys_.mmap(size, PROT_READ | PROT_WRITE, MAP_SHARED, p.fd);
    if (m == MAP_FAILED) {
        tpacket_req3 none{};
        sys_.setsockopt(p.fd, SOL_PACKET, PACKET_RX_RING, &none, sizeof none);
        version = TPACKET_V1;
        sys_.setsockopt(p.fd, SOL_PACKET, PACKET_VERSION, &version, sizeof version);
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
    if (sys_.bind(p.fd, reinterpret_cast<sockaddr*>(&sll), sizeof sll) != 0) {
        log_printf(LOG_WARNING, "cannot bind to %s: %s", p.ifname.c_str(), std::strerror(errno));
        return;
    }
    if (!p.trunk_slot) {
        packet_mreq mr{};
        mr.mr_ifindex = static_cast<int>(p.ifindex);
        mr.mr_type = PACKET_MR_MULTICAST;
        mr.mr_alen = 6;
        std::memcpy(mr.mr_address, kLldpMcast, 6);
        sys_.setsockopt(p.fd, SOL_PACKET, PACKET_ADD_MEMBERSHIP, &mr, sizeof mr);
    }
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
        int r = sys_.poll(fds.data(), fds.size(), -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            log_printf(LOG_ERR, "receive poll: %s", std::strerror(errno));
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
                sys_.getsockopt(fds[k].fd, SOL_SOCKET, SO_ERROR, &e, &el);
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
        ssize_t n = sys_.recvmsg(ports_[port].fd, &msg, MSG_DONTWAIT);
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

void LinuxBackend::pcap_write(const uint8_t* data, size_t len)
{
    std::lock_guard lk(pcap_mu_);
    if (!pcap_file_.is_open())
        return;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    pcap_file_.write(data, len, static_cast<uint64_t>(ts.tv_sec), static_cast<uint32_t>(ts.tv_nsec / 1000));
}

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

namespace {

// Takes the VLAN tags (at most two) off the frame in place and returns its new length.
size_t strip_vlan_tags(uint8_t* data, size_t len)
{
    for (int n = 0; n < 2 && len >= 18 && is_tpid(rd16(data + 12)); ++n) {
        std::memmove(data + 12, data + 16, len - 16);
        len -= 4;
    }
    return len;
}

}  // namespace

int32_t LinuxBackend::nic_pkt_tx(drv_nic_pkt_t* pkt, const uint32_t* port_set, uint32_t, uint32_t, uint32_t flags)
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
    // Without the keep-VLAN bit the frame leaves untagged (the disable action that floods
    // without VLAN); with it, as it came: a host interface has no VLAN to keep it within.
    constexpr uint32_t kKeepVidBit = RSD_NIC_TX_FLAGS_KEEP_VID & ~RSD_NIC_TX_FLAGS_NO_VID;
    if (!(flags & kKeepVidBit) && len >= 14)
        len = strip_vlan_tags(pkt->data, len);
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
            if (sys_.send(fd, pkt->data, wire, MSG_DONTWAIT) == static_cast<ssize_t>(wire)) {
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

std::vector<std::pair<uint32_t, uint64_t>> LinuxBackend::rx_drops()
{
    std::lock_guard lk(mu_);
    std::vector<std::pair<uint32_t, uint64_t>> out;
    for (uint32_t i = 0; i < ports_.size(); ++i) {
        Port& p = ports_[i];
        if (p.fd < 0)
            continue;
        // The version 3 record starts with the older one; the kernel fills what its version has.
        tpacket_stats_v3 st{};
        socklen_t len = sizeof st;
        if (sys_.getsockopt(p.fd, SOL_PACKET, PACKET_STATISTICS, &st, &len) == 0)
            p.rx_drops += st.tp_drops;
        out.emplace_back(i, p.rx_drops);
    }
    return out;
}

}  // namespace l2g
