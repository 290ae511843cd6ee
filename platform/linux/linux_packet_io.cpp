// Frame input and output of the Linux backend: one AF_PACKET socket receiving for every port
// (through a ring where the kernel offers one), one sending on every port, the receive thread,
// and the packet service.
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
#include <array>
#include <bit>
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

bool LinuxBackend::open_sockets(std::string& err)
{
    // Protocol 0: neither socket receives anything yet; the sending one never does.
    tx_fd_ = sys_.socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (tx_fd_ >= 0)
        rx_fd_ = sys_.socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (tx_fd_ < 0 || rx_fd_ < 0) {
        err = std::string("packet socket: ") + std::strerror(errno) + (errno == EPERM ? " (needs CAP_NET_RAW)" : "");
        return false;
    }
    int one = 1;
    sys_.setsockopt(rx_fd_, SOL_PACKET, PACKET_AUXDATA, &one, sizeof one);
#ifdef PACKET_IGNORE_OUTGOING
    // Our own frames are not looked at (older kernels give them as PACKET_OUTGOING, passed over
    // below).
    sys_.setsockopt(rx_fd_, SOL_PACKET, PACKET_IGNORE_OUTGOING, &one, sizeof one);
#endif
    const auto& filter = lldp_socket_filter();
    sock_fprog fprog{static_cast<unsigned short>(filter.size()), const_cast<sock_filter*>(filter.data())};
    if (sys_.setsockopt(rx_fd_, SOL_SOCKET, SO_ATTACH_FILTER, &fprog, sizeof fprog) != 0) {
        err = std::string("attach the receive filter: ") + std::strerror(errno);
        return false;
    }
    if (!setup_ring()) {
        int rcvbuf = 1 << 20;   // without a ring, room for a burst
        sys_.setsockopt(rx_fd_, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    }
    // Every interface: the port is told by the frame's interface index, and an interface that
    // appears later needs nothing but its group membership.
    sockaddr_ll sll{};
    sll.sll_family = AF_PACKET;
    sll.sll_protocol = htons(ETH_P_ALL);
    sll.sll_ifindex = 0;
    if (sys_.bind(rx_fd_, reinterpret_cast<sockaddr*>(&sll), sizeof sll) != 0) {
        err = std::string("bind the receive socket: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool LinuxBackend::setup_ring()
{
    int version = TPACKET_V3;
    if (sys_.setsockopt(rx_fd_, SOL_PACKET, PACKET_VERSION, &version, sizeof version) != 0)
        return false;
    tpacket_req3 req{};
    req.tp_block_size = kRingBlockSize;
    req.tp_block_nr = kRingBlocks;
    req.tp_frame_size = kRingFrameSize;
    req.tp_frame_nr = kRingBlockSize / kRingFrameSize * kRingBlocks;
    req.tp_retire_blk_tov = kRingTimeoutMs;
    if (sys_.setsockopt(rx_fd_, SOL_PACKET, PACKET_RX_RING, &req, sizeof req) != 0) {
        version = TPACKET_V1;
        sys_.setsockopt(rx_fd_, SOL_PACKET, PACKET_VERSION, &version, sizeof version);
        return false;
    }
    size_t size = size_t{kRingBlockSize} * kRingBlocks;
    void* m = sys_.mmap(size, PROT_READ | PROT_WRITE, MAP_SHARED, rx_fd_);
    if (m == MAP_FAILED) {
        tpacket_req3 none{};
        sys_.setsockopt(rx_fd_, SOL_PACKET, PACKET_RX_RING, &none, sizeof none);
        version = TPACKET_V1;
        sys_.setsockopt(rx_fd_, SOL_PACKET, PACKET_VERSION, &version, sizeof version);
        return false;
    }
    ring_.base = static_cast<uint8_t*>(m);
    ring_.size = size;
    ring_.blocks = kRingBlocks;
    ring_.block_size = kRingBlockSize;
    ring_.next = 0;
    return true;
}

void LinuxBackend::join_group(Port& p)
{
    if (p.trunk_slot || rx_fd_ < 0 || p.ifindex == 0 || p.joined == p.ifindex)
        return;
    // The group address on the port's interface: a NIC that filters multicast passes it up.
    packet_mreq mr{};
    mr.mr_ifindex = static_cast<int>(p.ifindex);
    mr.mr_type = PACKET_MR_MULTICAST;
    mr.mr_alen = 6;
    std::memcpy(mr.mr_address, kLldpMcast, 6);
    if (sys_.setsockopt(rx_fd_, SOL_PACKET, PACKET_ADD_MEMBERSHIP, &mr, sizeof mr) != 0) {
        log_printf(LOG_WARNING, "cannot join the LLDP group address on %s: %s", p.kname.c_str(), std::strerror(errno));
        return;
    }
    p.joined = p.ifindex;
}

void LinuxBackend::publish_rx_map()
{
    rx_map_.clear();
    for (uint32_t i = 0; i < phys_; ++i)
        if (ports_[i].ifindex != 0)
            rx_map_.emplace_back(ports_[i].ifindex, i);
    std::sort(rx_map_.begin(), rx_map_.end());
    rx_gen_.fetch_add(1, std::memory_order_release);
}

bool LinuxBackend::rx_port_of(uint32_t ifindex, uint32_t& port)
{
    RxView& v = rx_view_;
    if (rx_gen_.load(std::memory_order_acquire) != v.gen) {
        std::lock_guard lk(mu_);
        v.gen = rx_gen_.load(std::memory_order_relaxed);
        v.map = rx_map_;
        v.cb = handlers_.empty() ? nullptr : handlers_.front().rx_cbf;
        v.last_ifindex = 0;
    }
    // A flood comes from one interface: its frames follow each other.
    if (ifindex != 0 && ifindex == v.last_ifindex) {
        port = v.last_port;
        return true;
    }
    auto it = std::lower_bound(v.map.begin(), v.map.end(), std::pair<uint32_t, uint32_t>{ifindex, 0});
    if (it == v.map.end() || it->first != ifindex)
        return false;
    v.last_ifindex = ifindex;
    v.last_port = it->second;
    port = it->second;
    return true;
}

void LinuxBackend::rx_loop()
{
    pthread_setname_np(pthread_self(), "l2g-rx");
    pollfd fds[2] = {{rx_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    std::vector<uint8_t> buf;
    if (ring_.base == nullptr)
        buf.resize(kMaxFrame);
    while (running_.load()) {
        int r = sys_.poll(fds, 2, -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            log_printf(LOG_ERR, "receive poll: %s", std::strerror(errno));
            return;
        }
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLERR) {
            // Reading the error clears it.
            int e = 0;
            socklen_t el = sizeof e;
            sys_.getsockopt(rx_fd_, SOL_SOCKET, SO_ERROR, &e, &el);
        }
        if (!(fds[0].revents & POLLIN))
            continue;
        if (ring_.base)
            drain_ring();
        else
            drain_socket(buf);
    }
}

void LinuxBackend::drain_ring()
{
    // Only the receive thread touches the ring; the kernel hands blocks over through their status.
    const size_t bsize = ring_.block_size;
    for (uint32_t n = 0; n < ring_.blocks; ++n) {
        uint8_t* base = ring_.base + size_t{ring_.next} * bsize;
        auto* block = reinterpret_cast<tpacket_block_desc*>(base);
        if (!(__atomic_load_n(&block->hdr.bh1.block_status, __ATOMIC_ACQUIRE) & TP_STATUS_USER))
            return;
        const tpacket_hdr_v1& bh = block->hdr.bh1;
        size_t off = bh.offset_to_first_pkt;
        for (uint32_t i = 0; i < bh.num_pkts; ++i) {
            // Every offset is checked against the block before it is followed.
            if (off < sizeof(tpacket_block_desc) || off + sizeof(tpacket3_hdr) > bsize)
                break;
            auto* h = reinterpret_cast<const tpacket3_hdr*>(base + off);
            const size_t sll_off = off + TPACKET_ALIGN(sizeof(tpacket3_hdr));
            if (sll_off + sizeof(sockaddr_ll) <= bsize) {
                const auto* sll = reinterpret_cast<const sockaddr_ll*>(base + sll_off);
                const bool fits = size_t{h->tp_mac} + h->tp_snaplen <= bsize - off;
                uint32_t port = 0;
                if (fits && sll->sll_pkttype != PACKET_OUTGOING && h->tp_snaplen == h->tp_len &&
                    h->tp_len <= kMaxFrame - 8 && rx_port_of(static_cast<uint32_t>(sll->sll_ifindex), port))
                    handle_frame(port, base + off + h->tp_mac, h->tp_snaplen,
                                 (h->tp_status & TP_STATUS_VLAN_VALID) != 0,
                                 (h->tp_status & TP_STATUS_VLAN_TPID_VALID) ? h->hv1.tp_vlan_tpid : 0x8100,
                                 static_cast<uint16_t>(h->hv1.tp_vlan_tci));
            }
            if (h->tp_next_offset == 0)
                break;
            off += h->tp_next_offset;
        }
        __atomic_store_n(&block->hdr.bh1.block_status, TP_STATUS_KERNEL, __ATOMIC_RELEASE);
        ring_.next = (ring_.next + 1) % ring_.blocks;
    }
}

void LinuxBackend::drain_socket(std::vector<uint8_t>& buf)
{
    alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(tpacket_auxdata))];
    // A bounded batch, so that the stop request is seen during a flood.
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
        ssize_t n = sys_.recvmsg(rx_fd_, &msg, MSG_DONTWAIT);
        if (n < 0)
            return;
        uint32_t port = 0;
        if ((msg.msg_flags & MSG_TRUNC) || from.sll_pkttype == PACKET_OUTGOING ||
            !rx_port_of(static_cast<uint32_t>(from.sll_ifindex), port))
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
    const drv_nic_rx_cb_t cb = rx_view_.cb;   // as of the port lookup just before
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
    if (opts_.pcap_path.empty())
        return;   // no capture asked for: no file is ever opened, so no lock is taken per frame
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
    rx_gen_.fetch_add(1, std::memory_order_release);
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
    rx_gen_.fetch_add(1, std::memory_order_release);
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
        // The interfaces of the set (0: the port has none now), read under the lock, sent on
        // after it.
        std::array<uint32_t, kMaxPhysicalPorts + kTrunkSlots> targets{};
        size_t count = 0;
        int fd = -1;
        {
            std::lock_guard lk(mu_);
            fd = tx_fd_;
            // Only the set's bits are visited: an LLDPDU names one port of some seventy.
            const size_t n = std::min(ports_.size(), targets.size());
            for (size_t w = 0; w * 32 < n; ++w)
                for (uint32_t bits = port_set[w]; bits != 0; bits &= bits - 1) {
                    const size_t p = w * 32 + static_cast<size_t>(std::countr_zero(bits));
                    if (p < n)
                        targets[count++] = ports_[p].ifindex;
                }
        }
        sockaddr_ll to{};
        to.sll_family = AF_PACKET;
        std::memcpy(&to.sll_protocol, pkt->data + 12, 2);   // the frame's own type, network order
        to.sll_halen = 6;
        std::memcpy(to.sll_addr, pkt->data, 6);
        for (size_t k = 0; k < count; ++k) {
            if (fd < 0 || targets[k] == 0) {
                result = static_cast<int32_t>(kErrFailed);
                continue;
            }
            to.sll_ifindex = static_cast<int>(targets[k]);
            if (sys_.sendto(fd, pkt->data, wire, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
                static_cast<ssize_t>(wire))
                pcap_write(pkt->data, wire);
            else
                result = static_cast<int32_t>(kErrFailed);
        }
        if (count == 0)
            result = static_cast<int32_t>(kErrFailed);
    }
    nic_pkt_free(pkt);   // taken in every case
    return result;
}

uint64_t LinuxBackend::rx_drops()
{
    std::lock_guard lk(mu_);
    if (rx_fd_ < 0)
        return rx_drops_;
    // The version 3 record starts with the older one; the kernel fills what its version has.
    tpacket_stats_v3 st{};
    socklen_t len = sizeof st;
    if (sys_.getsockopt(rx_fd_, SOL_PACKET, PACKET_STATISTICS, &st, &len) == 0)
        rx_drops_ += st.tp_drops;
    return rx_drops_;
}

}  // namespace l2g
