// The Linux backend against a fake of its system calls: link, alias, MTU and bond changes turned
// into platform events, the one receive socket with its group memberships, frames received
// through the ring or recvmsg and taken to the port of their interface with the kernel's VLAN tag
// put back, and the transmit arguments. No root, no interfaces, no threads of the backend.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_ether.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/linux/linux_backend.h"
#include "platform/linux/linux_backend_internal.h"
#include "platform/platform_events.h"
#include "tests/support/fake_linux_sys.h"

namespace l2g {

// The steps the backend's threads take, reached one at a time.
struct LinuxBackendTestPeer {
    static bool open_with(LinuxBackend& b, const std::vector<IfInfo>& links, std::string& err)
    {
        return b.open_with(links, {}, err);
    }
    // What the event thread does with one rtnetlink notification.
    static void link_changed(LinuxBackend& b, const IfInfo& info, bool added = true)
    {
        std::vector<LinuxBackend::PendingEvent> ev;
        {
            std::lock_guard lk(b.mu_);
            b.apply_link(info, added, ev);
        }
        b.dispatch_all(ev);
    }
    // What the event thread does when the kernel dropped notifications.
    static void resync(LinuxBackend& b)
    {
        std::vector<LinuxBackend::PendingEvent> ev;
        {
            std::lock_guard lk(b.mu_);
            b.resync(ev);
        }
        b.dispatch_all(ev);
    }
    // What the receive thread does when the receive socket is readable.
    static void readable(LinuxBackend& b)
    {
        if (b.ring_.base) {
            b.drain_ring();
            return;
        }
        std::vector<uint8_t> buf(linux_detail::kMaxFrame);
        b.drain_socket(buf);
    }
    static bool has_ring(LinuxBackend& b) { return b.ring_.base != nullptr; }
    static int rx_fd(LinuxBackend& b) { return b.rx_fd_; }
    static int tx_fd(LinuxBackend& b) { return b.tx_fd_; }
};

}  // namespace l2g

namespace {

using namespace l2g;
using Peer = LinuxBackendTestPeer;

struct Event {
    uint32_t type;
    uint32_t event;
    uint32_t w0, w1;
    bool operator==(const Event&) const = default;
};
std::vector<Event> g_events;

template <uint32_t Type>
int32_t observe(uint32_t event, void* data)
{
    uint32_t w[2];
    std::memcpy(w, data, sizeof w);
    g_events.push_back({Type, event, w[0], w[1]});
    return 0;
}

struct Received {
    std::vector<uint8_t> octets;
    uint32_t port;
    uint8_t outer, inner;
    uint16_t vid;
};
std::vector<Received> g_rx;
LinuxBackend* g_backend = nullptr;

uint32_t on_frame(drv_nic_pkt_t* pkt)
{
    g_rx.push_back({std::vector<uint8_t>(pkt->data, pkt->data + pkt->length), pkt->rx_port, pkt->rx_outer_tag,
                    pkt->rx_inner_tag, pkt->rx_vid});
    g_backend->nic_pkt_free(pkt);
    return 0;
}

std::vector<uint8_t> bytes(std::initializer_list<int> v)
{
    std::vector<uint8_t> out;
    for (int b : v)
        out.push_back(uint8_t(b));
    return out;
}

const std::vector<uint8_t> kDst = bytes({0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E});
const std::vector<uint8_t> kSrc = bytes({0x02, 0x11, 0x22, 0x33, 0x44, 0x55});

std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// An LLDPDU body: chassis ID, port ID, TTL, End.
const std::vector<uint8_t> kBody = bytes({0x02, 0x02, 0x04, 0x01, 0x04, 0x02, 0x07, 0x31, 0x06, 0x02, 0x00, 0x78,
                                          0x00, 0x00});
const std::vector<uint8_t> kLldpType = bytes({0x88, 0xCC});

class LinuxBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_events.clear();
        g_rx.clear();
        sys_.links = {fake_link(2, "eth0"), fake_link(3, "eth1", "", /*up=*/false), fake_link(4, "bond0", "bond")};
        cfg_.vlans = {};
    }

    // The backend on eth0 (ge1) and eth1 (ge2); trunk slot 1 is bond0.
    LinuxBackend& open()
    {
        b_ = std::make_unique<LinuxBackend>(cfg_, std::vector<InterfaceArg>{{"eth0", "ge1"}, {"eth1", "ge2"}},
                                            LinuxBackendOptions{}, &sys_);
        g_backend = b_.get();
        std::string err;
        EXPECT_TRUE(Peer::open_with(*b_, sys_.links, err)) << err;
        return *b_;
    }

    void observe_all()
    {
        ASSERT_EQ(b_->observer_register(LLDP_NOTIFY_TYPE_LINK, LLDP_MASK_LINK, observe<LLDP_NOTIFY_TYPE_LINK>, 1), 0);
        ASSERT_EQ(b_->observer_register(LLDP_NOTIFY_TYPE_TRUNK, LLDP_MASK_TRUNK, observe<LLDP_NOTIFY_TYPE_TRUNK>, 1), 0);
        ASSERT_EQ(b_->observer_register(LLDP_NOTIFY_TYPE_SYSTEM, LLDP_MASK_SYSTEM, observe<LLDP_NOTIFY_TYPE_SYSTEM>, 1),
                  0);
    }

    void listen()
    {
        rsd_nic_handler_t h{};
        std::memcpy(h.dmac, kDst.data(), 6);
        std::memset(h.dmac_mask, 0xFF, 6);
        h.rx_cbf = on_frame;
        ASSERT_EQ(b_->nic_handler_register(&h), 0);
    }

    int32_t send(const std::vector<uint8_t>& frame, std::initializer_list<uint32_t> ports, uint32_t vid = 0,
                 uint32_t flags = RSD_NIC_TX_FLAGS_NO_VID)
    {
        drv_nic_pkt_t* pkt = nullptr;
        EXPECT_EQ(b_->nic_pkt_alloc(uint32_t(frame.size()), &pkt), 0);
        std::memcpy(pkt->data, frame.data(), frame.size());
        pkt->tail = pkt->data + frame.size();
        pkt->length = uint32_t(frame.size());
        uint32_t set[RSD_PORTMASK_WORDS] = {};
        for (uint32_t p : ports)
            rsd_portmask_add(set, p);
        return b_->nic_pkt_tx(pkt, set, RSD_NIC_TX_ARG, vid, flags);
    }

    // An LLDPDU arriving on interface `ifindex`; the ports it reached (none: dropped).
    std::vector<uint32_t> receive_from(uint32_t ifindex, uint8_t pkttype = PACKET_MULTICAST)
    {
        g_rx.clear();
        sys_.queue(Peer::rx_fd(*b_), {cat({kDst, kSrc, kLldpType, kBody}), std::nullopt, pkttype, false, ifindex});
        Peer::readable(*b_);
        std::vector<uint32_t> ports;
        for (const auto& r : g_rx)
            ports.push_back(r.port);
        return ports;
    }
    std::vector<uint32_t> joined_ifindexes() const
    {
        std::vector<uint32_t> out;
        for (const auto& j : sys_.joined())
            out.push_back(j.ifindex);
        return out;
    }

    FakeLinuxSys sys_;
    LinuxPlatformConfig cfg_;
    std::unique_ptr<LinuxBackend> b_;
};
using Ports = std::vector<uint32_t>;

// ---------------------------------------------------------------------------------------------
// Links
// ---------------------------------------------------------------------------------------------
// Two packet sockets for all ports, whatever their number: one receives on every interface with
// the LLDP filter, one sends. The receiving one joins the LLDP group address on each physical
// port's interface; a trunk slot only sends, its bond's members receive.
TEST_F(LinuxBackendTest, OpenMakesOneReceivingSocketThatJoinsTheGroupOnEveryPortInterface)
{
    LinuxBackend& b = open();
    EXPECT_EQ(b.logic_port_num(), 2u + kTrunkSlots);
    const int rx = Peer::rx_fd(b), tx = Peer::tx_fd(b);
    ASSERT_EQ(sys_.opened().size(), 2u);
    for (const auto& o : sys_.opened())
        EXPECT_EQ(o.protocol, 0) << "socket " << o.fd << " receives nothing until it is bound";
    ASSERT_EQ(sys_.bound().size(), 1u) << "the sending socket stays unbound";
    EXPECT_EQ(sys_.bound()[0].fd, rx);
    EXPECT_EQ(sys_.bound()[0].ifindex, 0u) << "every interface";
    EXPECT_EQ(sys_.bound()[0].protocol, htons(ETH_P_ALL));
    EXPECT_TRUE(sys_.option(rx, SOL_SOCKET, SO_ATTACH_FILTER));
    EXPECT_FALSE(sys_.option(tx, SOL_SOCKET, SO_ATTACH_FILTER));
#ifdef PACKET_IGNORE_OUTGOING
    EXPECT_TRUE(sys_.option(rx, SOL_PACKET, PACKET_IGNORE_OUTGOING));
#endif
    const std::array<uint8_t, 6> group = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E};
    EXPECT_EQ(sys_.joined(), (std::vector<FakeLinuxSys::Joined>{{rx, 2, PACKET_MR_MULTICAST, group},
                                                               {rx, 3, PACKET_MR_MULTICAST, group}}))
        << "bond0 (trunk slot 1) joins nothing";
    char name[32] = {};
    ASSERT_EQ(b.port_lport_to_ustr(2, 0, name), 0);
    EXPECT_STREQ(name, "bond0");
    uint32_t trunk = 0;
    ASSERT_EQ(b.trunk_port_to_trunk(0, &trunk), 0);
    EXPECT_EQ(trunk, RSD_TRUNK_NONE);
    ASSERT_EQ(b.trunk_port_to_trunk(2, &trunk), 0);
    EXPECT_EQ(trunk, 0u) << "a trunk slot is its own trunk";
}

// The kernel resets its drop count on every read; the backend keeps the sum of the receiving
// socket, the count of all ports.
TEST_F(LinuxBackendTest, ReceiveDropsAreSummedOverTheReceivingSocket)
{
    LinuxBackend& b = open();
    EXPECT_EQ(b.rx_drops(), 0u);
    sys_.drops[Peer::rx_fd(b)] = 5;
    EXPECT_EQ(b.rx_drops(), 5u);
    sys_.drops[Peer::rx_fd(b)] = 3;
    EXPECT_EQ(b.rx_drops(), 8u);
    EXPECT_EQ(b.rx_drops(), 8u);
}

TEST_F(LinuxBackendTest, LinkUpAndDownAreLinkEventsOfThePort)
{
    LinuxBackend& b = open();
    observe_all();
    Peer::link_changed(b, fake_link(3, "eth1", "", true));
    Peer::link_changed(b, fake_link(3, "eth1", "", true));   // no change, no event
    Peer::link_changed(b, fake_link(2, "eth0", "", false));
    EXPECT_EQ(g_events, (std::vector<Event>{{LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_LINK_CHANGE, 1, 1},
                                            {LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_LINK_CHANGE, 0, 0}}));
}

TEST_F(LinuxBackendTest, AnInterfaceThatGoesAndComesBackIsJoinedAgain)
{
    LinuxBackend& b = open();
    observe_all();
    listen();
    sys_.clear();
    Peer::link_changed(b, fake_link(2, "eth0"), /*added=*/false);
    EXPECT_EQ(g_events, (std::vector<Event>{{LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_LINK_CHANGE, 0, 0}}));
    g_events.clear();
    // A frame for a port whose interface is gone cannot go out.
    EXPECT_NE(send(cat({kDst, kSrc, kLldpType, kBody}), {0}), 0);
    EXPECT_EQ(receive_from(2), Ports{}) << "still in the ring from the interface that is gone";
    Peer::link_changed(b, fake_link(17, "eth0"));   // a new interface under the old name
    EXPECT_EQ(g_events, (std::vector<Event>{{LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_LINK_CHANGE, 0, 1}}));
    EXPECT_EQ(joined_ifindexes(), Ports{17});
    EXPECT_EQ(sys_.joined()[0].fd, Peer::rx_fd(b));
    EXPECT_EQ(receive_from(17), Ports{0});
    EXPECT_EQ(receive_from(2), Ports{});
    Peer::link_changed(b, fake_link(17, "eth0"));
    EXPECT_EQ(joined_ifindexes(), Ports{17}) << "joined once an interface";
}

// A port follows its interface by index: a rename (here while the link is down) keeps the port,
// its socket and its name, and the link coming up under the new name serves it again. Another
// interface taking the old name is not the port's while its own interface exists.
TEST_F(LinuxBackendTest, ARenamedInterfaceKeepsItsPortAndComesUpUnderItsNewName)
{
    LinuxBackend& b = open();
    observe_all();
    listen();
    sys_.clear();
    Peer::link_changed(b, fake_link(3, "wan1", "", false));   // eth1, still down, renamed
    Peer::link_changed(b, fake_link(3, "wan1", "", true));
    EXPECT_EQ(g_events, (std::vector<Event>{{LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_LINK_CHANGE, 1, 1}}));
    EXPECT_TRUE(sys_.joined().empty()) << "the membership stays with the same interface";
    EXPECT_EQ(receive_from(3), Ports{1});
    char name[32] = {};
    ASSERT_EQ(b.port_lport_to_ustr(1, 0, name), 0);
    EXPECT_STREQ(name, "ge2");
    uint8_t autoneg = 0;
    uint16_t adv = 0, mau = 0;
    ASSERT_EQ(b.port_mac_phy_get(1, &autoneg, &adv, &mau), 0);
    EXPECT_EQ(sys_.mac_phy_ifname(), "wan1") << "the driver is asked under the name it has now";

    g_events.clear();
    Peer::link_changed(b, fake_link(20, "eth1", "", true));   // a newcomer under the old name
    EXPECT_TRUE(sys_.joined().empty());
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(receive_from(20), Ports{});
    EXPECT_EQ(receive_from(3), Ports{1});
    Peer::link_changed(b, fake_link(3, "wan1", "", false));
    EXPECT_EQ(g_events, (std::vector<Event>{{LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_LINK_CHANGE, 1, 0}}));

    // Deleted under its new name: the interface of the configured name is taken next.
    g_events.clear();
    Peer::link_changed(b, fake_link(3, "wan1", "", false), /*added=*/false);
    Peer::link_changed(b, fake_link(20, "eth1", "", true));
    EXPECT_EQ(g_events, (std::vector<Event>{{LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_LINK_CHANGE, 1, 1}}));
    EXPECT_EQ(joined_ifindexes(), Ports{20});
    EXPECT_EQ(receive_from(20), Ports{1});
    EXPECT_EQ(receive_from(3), Ports{});
}

// Two ports never follow one interface: a port whose interface is gone does not take another
// port's interface that was renamed to its name, and takes the next interface of that name.
TEST_F(LinuxBackendTest, AnInterfaceAnotherPortFollowsIsNotTakenByItsName)
{
    LinuxBackend& b = open();
    listen();
    Peer::link_changed(b, fake_link(2, "eth0"), /*added=*/false);   // ge1 has no interface now
    Peer::link_changed(b, fake_link(3, "eth0", "", true));          // ge2's eth1 renamed to eth0
    EXPECT_EQ(b.port_ifindex(0), 0u);
    EXPECT_EQ(b.port_ifindex(1), 3u);
    EXPECT_EQ(receive_from(3), Ports{1});
    sys_.clear();
    Peer::link_changed(b, fake_link(3, "eth0"), /*added=*/false);
    Peer::link_changed(b, fake_link(30, "eth0"));
    EXPECT_EQ(b.port_ifindex(0), 30u);
    EXPECT_EQ(b.port_ifindex(1), 0u);
    EXPECT_EQ(joined_ifindexes(), Ports{30});
}

// A port named by its interface (no --interface, no platform file) keeps that name through a
// rename: the name is the agent's key for the port's configuration and tables.
TEST_F(LinuxBackendTest, APortNamedByItsInterfaceKeepsTheNameThroughARename)
{
    b_ = std::make_unique<LinuxBackend>(cfg_, std::vector<InterfaceArg>{}, LinuxBackendOptions{}, &sys_);
    g_backend = b_.get();
    std::string err;
    ASSERT_TRUE(Peer::open_with(*b_, sys_.links, err)) << err;
    observe_all();
    Peer::link_changed(*b_, fake_link(2, "lan9", "", false));
    Peer::link_changed(*b_, fake_link(2, "lan9", "", true));
    EXPECT_EQ(g_events, (std::vector<Event>{{LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_LINK_CHANGE, 0, 0},
                                            {LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_LINK_CHANGE, 0, 1}}));
    char name[32] = {};
    ASSERT_EQ(b_->port_lport_to_ustr(0, 0, name), 0);
    EXPECT_STREQ(name, "eth0");
}

// After lost notifications the interfaces are read again: a renamed interface is still the
// port's, a deleted and recreated one (new index, same name) is bound again.
TEST_F(LinuxBackendTest, ReadingTheInterfacesAgainFollowsRenamesAndRecreatedInterfaces)
{
    LinuxBackend& b = open();
    observe_all();
    sys_.clear();
    sys_.links = {fake_link(2, "uplink", "", false), fake_link(33, "eth1", "", true), fake_link(4, "bond0", "bond")};
    Peer::resync(b);
    EXPECT_EQ(g_events, (std::vector<Event>{{LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_LINK_CHANGE, 0, 0},
                                            {LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_LINK_CHANGE, 1, 1}}));
    EXPECT_EQ(joined_ifindexes(), Ports{33}) << "eth0 is the same interface under another name";
    EXPECT_EQ(sys_.joined()[0].fd, Peer::rx_fd(b));
    g_events.clear();
    Peer::link_changed(b, fake_link(2, "uplink", "", true));
    EXPECT_EQ(g_events, (std::vector<Event>{{LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_LINK_CHANGE, 0, 1}}));
}

// An LLDPDU reads the MAC/PHY data and the system description: the driver and the kernel are
// asked once, and the driver again after a link message of that interface only.
TEST_F(LinuxBackendTest, MacPhyIsReadAgainOnlyAfterALinkMessageOfItsInterface)
{
    sys_.mac_phy_known = true;
    sys_.mac_phy = {3, 0x6C00, 16};
    LinuxBackend& b = open();
    auto read = [&](uint32_t port) {
        uint8_t autoneg = 0;
        uint16_t adv = 0;
        uint16_t mau = 0;
        EXPECT_EQ(b.port_mac_phy_get(port, &autoneg, &adv, &mau), 0);
        return std::vector<uint32_t>{autoneg, adv, mau};
    };
    const int before = sys_.mac_phy_queries();
    EXPECT_EQ(read(0), (std::vector<uint32_t>{3, 0x6C00, 16}));
    EXPECT_EQ(read(0), (std::vector<uint32_t>{3, 0x6C00, 16}));
    EXPECT_EQ(sys_.mac_phy_queries(), before + 1);
    sys_.mac_phy = {3, 0x6C00, 30};   // renegotiated: the kernel sends a link message
    Peer::link_changed(b, fake_link(3, "eth1", "", true));
    EXPECT_EQ(read(0), (std::vector<uint32_t>{3, 0x6C00, 16})) << "another interface's message";
    Peer::link_changed(b, fake_link(2, "eth0", "", false));
    Peer::link_changed(b, fake_link(2, "eth0", "", true));
    EXPECT_EQ(read(0), (std::vector<uint32_t>{3, 0x6C00, 30}));
    EXPECT_EQ(sys_.mac_phy_queries(), before + 2);

    rsd_sys_info_t info{};
    ASSERT_EQ(b.sys_info_get(&info), 0);
    ASSERT_EQ(b.sys_info_get(&info), 0);
    EXPECT_STREQ(info.sys_desc, "Linux 6.1.0 #1 x86_64");
    EXPECT_EQ(sys_.uname_calls(), 1);
}

TEST_F(LinuxBackendTest, AnInterfaceMissingAtStartIsAPortWhoseLinkComesUpWhenItAppears)
{
    b_ = std::make_unique<LinuxBackend>(cfg_, std::vector<InterfaceArg>{{"eth0", "ge1"}, {"swp9", "ge9"}},
                                        LinuxBackendOptions{}, &sys_);
    LinuxBackend& b = *b_;
    g_backend = b_.get();
    std::string err;
    ASSERT_TRUE(Peer::open_with(b, sys_.links, err)) << err;
    EXPECT_EQ(b.logic_port_num(), 2u + kTrunkSlots);
    char name[32] = {};
    ASSERT_EQ(b.port_lport_to_ustr(1, 0, name), 0);
    EXPECT_STREQ(name, "ge9");
    observe_all();
    EXPECT_NE(send(cat({kDst, kSrc, kLldpType, kBody}), {1}), 0) << "nothing to send on yet";
    listen();
    EXPECT_EQ(receive_from(20), Ports{}) << "not yet a port's";
    sys_.clear();
    Peer::link_changed(b, fake_link(20, "swp9"));
    EXPECT_EQ(g_events, (std::vector<Event>{{LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_LINK_CHANGE, 1, 1}}));
    EXPECT_EQ(joined_ifindexes(), Ports{20});
    EXPECT_EQ(send(cat({kDst, kSrc, kLldpType, kBody}), {1}), 0);
    ASSERT_EQ(sys_.sent().size(), 1u);
    EXPECT_EQ(sys_.sent()[0].ifindex, 20u);
    EXPECT_EQ(receive_from(20), Ports{1});
}

TEST_F(LinuxBackendTest, AliasMtuAndBondChangesAreEventsUnlessConfigured)
{
    LinuxBackend& b = open();
    observe_all();
    IfInfo l = fake_link(2, "eth0");
    l.alias = "to core";
    Peer::link_changed(b, l);
    char descr[128] = {};
    ASSERT_EQ(b.port_descp_get(0, descr), 0);
    EXPECT_STREQ(descr, "to core");
    l.mtu = 9000;
    Peer::link_changed(b, l);
    uint32_t size = 0;
    ASSERT_EQ(b.port_max_frame_size_get(0, &size), 0);
    EXPECT_EQ(size, 9018u);
    l.master = 4;   // enslaved to bond0, trunk slot 1
    Peer::link_changed(b, l);
    uint32_t trunk = 0;
    ASSERT_EQ(b.trunk_port_to_trunk(0, &trunk), 0);
    EXPECT_EQ(trunk, 0u);
    l.master = 0;
    Peer::link_changed(b, l);
    ASSERT_EQ(b.trunk_port_to_trunk(0, &trunk), 0);
    EXPECT_EQ(trunk, RSD_TRUNK_NONE);
    EXPECT_EQ(g_events, (std::vector<Event>{{LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_PORT_DESC, 0, 0},
                                            {LLDP_NOTIFY_TYPE_SYSTEM, LLDP_EVENT_MAX_FRAME_SIZE, 0, 0},
                                            {LLDP_NOTIFY_TYPE_TRUNK, LLDP_EVENT_TRUNK_JOIN, 0, 0},
                                            {LLDP_NOTIFY_TYPE_TRUNK, LLDP_EVENT_TRUNK_LEAVE, 0, RSD_TRUNK_NONE}}));
}

TEST_F(LinuxBackendTest, ConfiguredDescriptionAndFrameSizeSilenceTheirEvents)
{
    PortConfig pc;
    pc.interface = "eth0";
    pc.description = "fixed";
    pc.max_frame_size = 1600;
    cfg_.ports = {pc};
    LinuxBackend& b = open();
    observe_all();
    IfInfo l = fake_link(2, "eth0");
    l.alias = "ignored";
    l.mtu = 9000;
    Peer::link_changed(b, l);
    EXPECT_TRUE(g_events.empty());
    char descr[128] = {};
    ASSERT_EQ(b.port_descp_get(0, descr), 0);
    EXPECT_STREQ(descr, "fixed");
    uint32_t size = 0;
    ASSERT_EQ(b.port_max_frame_size_get(0, &size), 0);
    EXPECT_EQ(size, 1600u);
}

// ---------------------------------------------------------------------------------------------
// Receive
// ---------------------------------------------------------------------------------------------
struct RxCase {
    const char* name;
    std::vector<uint8_t> wire;                 // what recvmsg gives
    std::optional<tpacket_auxdata> aux;
    uint8_t pkttype;
    bool truncated;
    bool delivered;
    std::vector<uint8_t> frame;                // what the agent sees
    uint8_t outer, inner;
    uint16_t vid;
};

std::vector<RxCase> rx_cases()
{
    const auto plain = cat({kDst, kSrc, kLldpType, kBody});
    const auto tag100 = bytes({0x81, 0x00, 0x20, 0x64});      // priority 1, VLAN 100
    const auto qinq = bytes({0x88, 0xA8, 0x00, 0x0A});        // S-tag VLAN 10
    const auto inner200 = bytes({0x81, 0x00, 0x00, 0xC8});    // C-tag VLAN 200
    std::vector<RxCase> v;
    v.push_back({"untagged", plain, std::nullopt, PACKET_MULTICAST, false, true, plain, 0, 0, 0});
    v.push_back({"aux_without_vlan", plain, tpacket_auxdata{}, PACKET_MULTICAST, false, true, plain, 0, 0, 0});
    // The kernel took the tag off: it goes back in, with 0x8100 when the TPID is not reported.
    v.push_back({"tag_from_aux", plain, FakeLinuxSys::vlan_aux(0x2064), PACKET_MULTICAST, false, true,
                 cat({kDst, kSrc, tag100, kLldpType, kBody}), 1, 0, 100});
    v.push_back({"s_tag_from_aux_inner_in_frame", cat({kDst, kSrc, inner200, kLldpType, kBody}),
                 FakeLinuxSys::vlan_aux(0x000A, 0x88A8), PACKET_MULTICAST, false, true,
                 cat({kDst, kSrc, qinq, inner200, kLldpType, kBody}), 1, 1, 10});
    v.push_back({"tag_left_in_frame", cat({kDst, kSrc, tag100, kLldpType, kBody}), std::nullopt, PACKET_MULTICAST,
                 false, true, cat({kDst, kSrc, tag100, kLldpType, kBody}), 1, 0, 100});
    v.push_back({"other_destination", cat({kSrc, kSrc, kLldpType, kBody}), std::nullopt, PACKET_MULTICAST, false,
                 false, {}, 0, 0, 0});
    v.push_back({"other_ethertype", cat({kDst, kSrc, bytes({0x08, 0x00}), kBody}), std::nullopt, PACKET_MULTICAST,
                 false, false, {}, 0, 0, 0});
    v.push_back({"tagged_other_ethertype", cat({kDst, kSrc, bytes({0x08, 0x00}), kBody}),
                 FakeLinuxSys::vlan_aux(0x0064), PACKET_MULTICAST, false, false, {}, 0, 0, 0});
    v.push_back({"shorter_than_a_header", cat({kDst, kSrc}), std::nullopt, PACKET_MULTICAST, false, false, {}, 0, 0,
                 0});
    v.push_back({"own_frame_looped_back", plain, std::nullopt, PACKET_OUTGOING, false, false, {}, 0, 0, 0});
    v.push_back({"truncated", plain, std::nullopt, PACKET_MULTICAST, true, false, {}, 0, 0, 0});
    return v;
}

TEST_F(LinuxBackendTest, FramesReachTheAgentAsTheyWereOnTheWire)
{
    for (const RxCase& c : rx_cases()) {
        SCOPED_TRACE(c.name);
        g_rx.clear();
        LinuxBackend& b = open();
        listen();
        sys_.queue(Peer::rx_fd(b), {c.wire, c.aux, c.pkttype, c.truncated, /*eth1*/ 3});
        Peer::readable(b);
        if (!c.delivered) {
            EXPECT_TRUE(g_rx.empty());
            continue;
        }
        ASSERT_EQ(g_rx.size(), 1u);
        EXPECT_EQ(g_rx[0].octets, c.frame);
        EXPECT_EQ(g_rx[0].port, 1u);
        EXPECT_EQ(g_rx[0].outer, c.outer);
        EXPECT_EQ(g_rx[0].inner, c.inner);
        EXPECT_EQ(g_rx[0].vid, c.vid);
    }
}

TEST_F(LinuxBackendTest, EveryQueuedFrameIsReadInOnePass)
{
    LinuxBackend& b = open();
    listen();
    const auto plain = cat({kDst, kSrc, kLldpType, kBody});
    for (uint32_t ifindex : {2, 3, 2})
        sys_.queue(Peer::rx_fd(b), {plain, std::nullopt, PACKET_MULTICAST, false, ifindex});
    Peer::readable(b);
    ASSERT_EQ(g_rx.size(), 3u);
    EXPECT_EQ((Ports{g_rx[0].port, g_rx[1].port, g_rx[2].port}), (Ports{0, 1, 0}));
}

TEST_F(LinuxBackendTest, WithoutAReceiveHandlerFramesAreDropped)
{
    LinuxBackend& b = open();
    sys_.queue(Peer::rx_fd(b), {cat({kDst, kSrc, kLldpType, kBody}), std::nullopt, PACKET_MULTICAST, false, 2});
    Peer::readable(b);   // nothing to deliver to; the packet is released (ASan tree)
    EXPECT_TRUE(g_rx.empty());
}

// ---------------------------------------------------------------------------------------------
// Receive ring
// ---------------------------------------------------------------------------------------------
// A frame as the kernel writes it into a block of the ring.
struct RingFrame {
    uint32_t ifindex;
    std::vector<uint8_t> octets;
    uint8_t pkttype = PACKET_MULTICAST;
    std::optional<tpacket_auxdata> vlan = std::nullopt;   // the tag the kernel took off
};

// What the kernel writes in front of a frame: its header, the link-layer address behind it, the
// frame 16-octet aligned behind both as for an Ethernet header.
constexpr size_t kRingMac = TPACKET_ALIGN(TPACKET3_HDRLEN + 16) - 14;

class LinuxBackendRingTest : public LinuxBackendTest {
protected:
    LinuxBackend& open_ring()
    {
        sys_.offer_ring = true;
        LinuxBackend& b = open();
        EXPECT_TRUE(Peer::has_ring(b));
        return b;
    }
    uint8_t* block(uint32_t n) { return sys_.ring() + size_t{n} * sys_.ring_req().tp_block_size; }
    uint32_t status(uint32_t n) { return reinterpret_cast<tpacket_block_desc*>(block(n))->hdr.bh1.block_status; }

    // Writes the frames into block n and hands it to user space; returns each frame's header offset.
    std::vector<size_t> put_block(uint32_t n, const std::vector<RingFrame>& frames)
    {
        const size_t bsize = sys_.ring_req().tp_block_size;
        uint8_t* base = block(n);
        std::memset(base, 0, bsize);
        auto* bd = reinterpret_cast<tpacket_block_desc*>(base);
        bd->version = TPACKET_V3;
        size_t off = TPACKET_ALIGN(sizeof(tpacket_block_desc));
        bd->hdr.bh1.offset_to_first_pkt = uint32_t(off);
        std::vector<size_t> at;
        for (size_t i = 0; i < frames.size(); ++i) {
            const RingFrame& f = frames[i];
            auto* h = reinterpret_cast<tpacket3_hdr*>(base + off);
            h->tp_mac = uint16_t(kRingMac);
            h->tp_net = uint16_t(kRingMac + 14);
            h->tp_snaplen = h->tp_len = uint32_t(f.octets.size());
            h->tp_status = TP_STATUS_USER | (f.vlan ? f.vlan->tp_status : 0);
            if (f.vlan) {
                h->hv1.tp_vlan_tci = f.vlan->tp_vlan_tci;
                h->hv1.tp_vlan_tpid = f.vlan->tp_vlan_tpid;
            }
            auto* sll = reinterpret_cast<sockaddr_ll*>(base + off + TPACKET_ALIGN(sizeof(tpacket3_hdr)));
            sll->sll_family = AF_PACKET;
            sll->sll_ifindex = int(f.ifindex);
            sll->sll_pkttype = f.pkttype;
            sll->sll_halen = 6;
            std::memcpy(base + off + kRingMac, f.octets.data(), f.octets.size());
            const size_t next = (kRingMac + f.octets.size() + 7) & ~size_t{7};
            h->tp_next_offset = i + 1 < frames.size() ? uint32_t(next) : 0;
            at.push_back(off);
            off += next;
        }
        EXPECT_LE(off, bsize);
        bd->hdr.bh1.num_pkts = uint32_t(frames.size());
        bd->hdr.bh1.blk_len = uint32_t(off);
        __atomic_store_n(&bd->hdr.bh1.block_status, TP_STATUS_USER, __ATOMIC_RELEASE);
        return at;
    }
    tpacket3_hdr& header(uint32_t n, size_t off) { return *reinterpret_cast<tpacket3_hdr*>(block(n) + off); }

    // The frames the agent got since the last call, as (port, first octet of the body).
    std::vector<std::pair<uint32_t, uint8_t>> taken()
    {
        std::vector<std::pair<uint32_t, uint8_t>> out;
        for (const auto& r : g_rx)
            out.emplace_back(r.port, r.octets.back());
        g_rx.clear();
        return out;
    }
};

// An LLDPDU whose last octet tells it apart.
std::vector<uint8_t> marked(uint8_t mark)
{
    auto f = cat({kDst, kSrc, kLldpType, kBody});
    f.push_back(mark);
    return f;
}

// One ring for every port: 1 to 2 MiB of TPACKET_V3 blocks, a block timeout in the tens of
// milliseconds; no ring for the sending socket.
TEST_F(LinuxBackendRingTest, OneRingOfAFewMegabytesWithATimeoutOfTensOfMilliseconds)
{
    LinuxBackend& b = open_ring();
    const tpacket_req3 req = sys_.ring_req();
    const size_t size = size_t{req.tp_block_size} * req.tp_block_nr;
    EXPECT_GE(size, size_t{1} << 20);
    EXPECT_LE(size, size_t{2} << 20);
    EXPECT_EQ(sys_.ring_len(), size);
    EXPECT_GE(req.tp_retire_blk_tov, 10u);
    EXPECT_LT(req.tp_retire_blk_tov, 100u);
    EXPECT_GE(req.tp_block_size, linux_detail::kMaxFrame + 256) << "a jumbo frame fits a block";
    auto version = sys_.option(Peer::rx_fd(b), SOL_PACKET, PACKET_VERSION);
    ASSERT_TRUE(version);
    int v = 0;
    std::memcpy(&v, version->data(), sizeof v);
    EXPECT_EQ(v, TPACKET_V3);
    EXPECT_FALSE(sys_.option(Peer::tx_fd(b), SOL_PACKET, PACKET_RX_RING));
    EXPECT_FALSE(sys_.option(Peer::rx_fd(b), SOL_SOCKET, SO_RCVBUF)) << "the ring is the room";
    b_.reset();
    EXPECT_EQ(sys_.unmapped(), 1);
}

// The frames of a block go to the ports of their interfaces, in order, with the kernel's tag put
// back; frames of interfaces that are no port's (the bond of a trunk slot, anything else) and the
// host's own are passed over; every block read goes back to the kernel, and the walk goes on
// from the next block, round the ring.
TEST_F(LinuxBackendRingTest, BlockFramesReachThePortsOfTheirInterfaces)
{
    LinuxBackend& b = open_ring();
    listen();
    const auto tagged = cat({kDst, kSrc, bytes({0x81, 0x00, 0x20, 0x64}), kLldpType, kBody, bytes({7})});
    put_block(0, {{2, marked(1)},
                  {99, marked(2)},
                  {3, marked(3)},
                  {4, marked(4)},   // bond0: trunk slot 1 only sends
                  {2, marked(5), PACKET_OUTGOING},
                  {3, marked(7), PACKET_MULTICAST, FakeLinuxSys::vlan_aux(0x2064)},
                  {2, marked(8)}});
    put_block(1, {{3, marked(9)}});
    Peer::readable(b);
    EXPECT_EQ(taken(), (std::vector<std::pair<uint32_t, uint8_t>>{{0, 1}, {1, 3}, {1, 7}, {0, 8}, {1, 9}}));
    EXPECT_EQ(status(0), uint32_t(TP_STATUS_KERNEL));
    EXPECT_EQ(status(1), uint32_t(TP_STATUS_KERNEL));
    put_block(2, {{2, marked(10)}});
    Peer::readable(b);
    EXPECT_EQ(taken(), (std::vector<std::pair<uint32_t, uint8_t>>{{0, 10}}));

    // The tag is back in the frame as it was on the wire.
    put_block(3, {{3, cat({kDst, kSrc, kLldpType, kBody, bytes({7})}), PACKET_MULTICAST,
                   FakeLinuxSys::vlan_aux(0x2064)}});
    Peer::readable(b);
    ASSERT_EQ(g_rx.size(), 1u);
    EXPECT_EQ(g_rx[0].octets, tagged);
    EXPECT_EQ(g_rx[0].vid, 100u);
    g_rx.clear();

    // Round the ring: after the last block comes the first.
    const uint32_t blocks = sys_.ring_req().tp_block_nr;
    for (uint32_t n = 4; n < blocks; ++n)
        put_block(n, {{2, marked(uint8_t(n))}});
    put_block(0, {{3, marked(200)}});
    Peer::readable(b);
    const auto got = taken();
    ASSERT_EQ(got.size(), blocks - 4 + 1);
    EXPECT_EQ(got.back(), (std::pair<uint32_t, uint8_t>{1, 200}));
    Peer::readable(b);
    EXPECT_TRUE(taken().empty()) << "a block the kernel holds is not read";
}

// Every offset read from the ring is checked against the block before it is followed: a bad one
// ends the walk of its block (or skips its frame when the next offset is still sound), the block
// goes back to the kernel and the next block is read. The bad block is the ring's last, so a read
// beyond it leaves the mapping (the sanitizer tree catches it).
TEST_F(LinuxBackendRingTest, EveryOffsetIsCheckedAgainstTheBlock)
{
    struct Case {
        const char* what;
        std::function<void(tpacket_block_desc&, std::vector<tpacket3_hdr*>&, size_t bsize,
                           const std::vector<size_t>& at)>
            spoil;
        std::vector<uint8_t> taken;   // the marks of the bad block's frames that reach the agent
    };
    const Case cases[] = {
        {"sound", [](auto&, auto&, size_t, const auto&) {}, {1, 2, 3}},
        {"first frame inside the block header",
         [](tpacket_block_desc& bd, auto&, size_t, const auto&) { bd.hdr.bh1.offset_to_first_pkt = 8; }, {}},
        {"first frame beyond the block",
         [](tpacket_block_desc& bd, auto&, size_t bsize, const auto&) {
             bd.hdr.bh1.offset_to_first_pkt = uint32_t(bsize - 16);
         },
         {}},
        {"next frame beyond the block",
         [](auto&, std::vector<tpacket3_hdr*>& h, size_t bsize, const auto&) { h[0]->tp_next_offset = uint32_t(bsize); },
         {1}},
        {"next offset near the top of its range",
         [](auto&, std::vector<tpacket3_hdr*>& h, size_t, const auto&) { h[0]->tp_next_offset = 0xFFFFFFF8u; }, {1}},
        {"next header cut by the block's end",
         [](auto&, std::vector<tpacket3_hdr*>& h, size_t bsize, const std::vector<size_t>& at) {
             h[1]->tp_next_offset = uint32_t(bsize - at[1] - sizeof(tpacket3_hdr) / 2);
         },
         {1, 2}},
        {"next address cut by the block's end",
         [](auto&, std::vector<tpacket3_hdr*>& h, size_t bsize, const std::vector<size_t>& at) {
             h[1]->tp_next_offset = uint32_t(bsize - at[1] - TPACKET_ALIGN(sizeof(tpacket3_hdr)) - 4);
         },
         {1, 2}},
        {"frame start beyond the block",
         [](auto&, std::vector<tpacket3_hdr*>& h, size_t, const auto&) { h[1]->tp_mac = 0xFFF0; }, {1, 3}},
        {"frame length beyond the block",
         [](auto&, std::vector<tpacket3_hdr*>& h, size_t bsize, const auto&) {
             h[1]->tp_snaplen = h[1]->tp_len = uint32_t(bsize);
         },
         {1, 3}},
        {"frame longer than the kernel kept",
         [](auto&, std::vector<tpacket3_hdr*>& h, size_t, const auto&) { h[1]->tp_len += 10; }, {1, 3}},
        {"more frames counted than written",
         [](tpacket_block_desc& bd, auto&, size_t, const auto&) { bd.hdr.bh1.num_pkts = 1000; }, {1, 2, 3}},
        {"fewer frames counted than written",
         [](tpacket_block_desc& bd, auto&, size_t, const auto&) { bd.hdr.bh1.num_pkts = 2; }, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinuxBackend& b = open_ring();
        listen();
        const uint32_t last = sys_.ring_req().tp_block_nr - 1;
        const size_t bsize = sys_.ring_req().tp_block_size;
        for (uint32_t n = 0; n < last; ++n)   // on to the last block
            put_block(n, {{2, marked(0)}});
        Peer::readable(b);
        ASSERT_EQ(taken().size(), last);
        const auto at = put_block(last, {{2, marked(1)}, {3, marked(2)}, {2, marked(3)}});
        std::vector<tpacket3_hdr*> h;
        for (size_t off : at)
            h.push_back(&header(last, off));
        c.spoil(*reinterpret_cast<tpacket_block_desc*>(block(last)), h, bsize, at);
        put_block(0, {{3, marked(9)}});
        Peer::readable(b);
        std::vector<uint8_t> marks;
        const auto got = taken();
        for (const auto& [port, mark] : got)
            marks.push_back(mark);
        ASSERT_FALSE(marks.empty());
        EXPECT_EQ(marks.back(), 9) << "the next block is read";
        marks.pop_back();
        EXPECT_EQ(marks, c.taken);
        EXPECT_EQ(status(last), uint32_t(TP_STATUS_KERNEL));
        g_rx.clear();
    }
}

// Where the kernel maps no ring, the request is taken back and the socket is read with recvmsg,
// a buffer of room for a burst.
TEST_F(LinuxBackendRingTest, WithoutAMappingTheSocketIsReadWithRecvmsg)
{
    sys_.offer_ring = true;
    sys_.mmap_fails = true;
    LinuxBackend& b = open();
    EXPECT_FALSE(Peer::has_ring(b));
    const int rx = Peer::rx_fd(b);
    auto last = sys_.option(rx, SOL_PACKET, PACKET_RX_RING);
    ASSERT_TRUE(last);
    EXPECT_EQ(*last, std::vector<uint8_t>(sizeof(tpacket_req3), 0)) << "the ring is given back";
    auto version = sys_.option(rx, SOL_PACKET, PACKET_VERSION);
    ASSERT_TRUE(version);
    int v = -1;
    std::memcpy(&v, version->data(), sizeof v);
    EXPECT_EQ(v, TPACKET_V1);
    EXPECT_TRUE(sys_.option(rx, SOL_SOCKET, SO_RCVBUF));
    listen();
    EXPECT_EQ(receive_from(3), Ports{1});
    EXPECT_EQ(receive_from(4), Ports{});
}

// ---------------------------------------------------------------------------------------------
// Transmit
// ---------------------------------------------------------------------------------------------
TEST_F(LinuxBackendTest, TransmitSendsTheOctetsOnEveryPortOfTheSetPaddedTo60)
{
    LinuxBackend& b = open();
    const auto frame = cat({kDst, kSrc, kLldpType, kBody});   // 28 octets
    ASSERT_EQ(send(frame, {0, 1}), 0);
    auto padded = frame;
    padded.resize(60, 0);
    const auto sent = sys_.sent();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& s : sent) {
        EXPECT_EQ(s.fd, Peer::tx_fd(b)) << "one socket sends on every port";
        EXPECT_EQ(s.protocol, htons(0x88CC));
        EXPECT_EQ(s.octets, padded);
    }
    EXPECT_EQ(sent[0].ifindex, 2u);
    EXPECT_EQ(sent[1].ifindex, 3u);
}

// The set's words are read bit by bit across their boundary: ports 31 and 32 lie in different
// words, and a bit beyond the last port names nothing.
TEST_F(LinuxBackendTest, TransmitReachesThePortsOfEveryWordOfTheSet)
{
    constexpr uint32_t kPorts = 40;
    std::vector<InterfaceArg> args;
    sys_.links.clear();
    for (uint32_t i = 0; i < kPorts; ++i) {
        sys_.links.push_back(fake_link(100 + i, "eth" + std::to_string(i)));
        args.push_back({"eth" + std::to_string(i), "ge" + std::to_string(i + 1)});
    }
    b_ = std::make_unique<LinuxBackend>(cfg_, args, LinuxBackendOptions{}, &sys_);
    g_backend = b_.get();
    std::string err;
    ASSERT_TRUE(Peer::open_with(*b_, sys_.links, err)) << err;
    const auto frame = cat({kDst, kSrc, kLldpType, kBody, std::vector<uint8_t>(40, 0)});
    struct Case {
        std::initializer_list<uint32_t> ports;
        std::vector<uint32_t> ifindexes;
    };
    const Case cases[] = {
        {{0}, {100}},
        {{31}, {131}},
        {{32}, {132}},
        {{0, 31, 32, 39}, {100, 131, 132, 139}},
        {{39, 60, 90}, {139}},   // 60 and 90: beyond the ports and the trunk slots (48)
    };
    for (const Case& c : cases) {
        const size_t before = sys_.sent().size();
        EXPECT_EQ(send(frame, c.ports), 0);
        std::vector<uint32_t> got;
        const auto sent = sys_.sent();
        for (size_t k = before; k < sent.size(); ++k)
            got.push_back(sent[k].ifindex);
        EXPECT_EQ(got, c.ifindexes) << "first port of the set " << *c.ports.begin();
    }
}

// A trunk slot sends on its bond; its members receive (the bond's own copy of a member's frame
// reaches no port), and a member still sends on its own interface.
TEST_F(LinuxBackendTest, TheTrunkSlotSendsOnItsBondWhileItsMembersReceive)
{
    LinuxBackend& b = open();
    listen();
    IfInfo member = fake_link(2, "eth0");
    member.master = 4;
    Peer::link_changed(b, member);
    const uint32_t slot = 2;   // trunk slot 1 follows ge1 and ge2
    ASSERT_EQ(send(cat({kDst, kSrc, kLldpType, kBody}), {slot, 0}), 0);
    const auto sent = sys_.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].ifindex, 2u);
    EXPECT_EQ(sent[1].ifindex, 4u);
    struct Case {
        uint32_t ifindex;
        Ports ports;
    };
    const Case cases[] = {{2, {0}}, {3, {1}}, {4, {}}, {99, {}}, {0, {}}};
    for (const auto& c : cases)
        EXPECT_EQ(receive_from(c.ifindex), c.ports) << "from interface " << c.ifindex;
}

TEST_F(LinuxBackendTest, TransmitAddsNoTagForAVlanId)
{
    open();
    auto frame = cat({kDst, kSrc, kLldpType, kBody});
    frame.resize(80, 0x5A);   // longer than the minimum: sent as it is
    ASSERT_EQ(send(frame, {0}, 0, RSD_NIC_TX_FLAGS_NO_VID), 0);
    ASSERT_EQ(send(frame, {0}, 100, RSD_NIC_TX_FLAGS_KEEP_VID), 0);
    const auto sent = sys_.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].octets, frame);
    EXPECT_EQ(sent[1].octets, frame) << "no tag is added for a VLAN ID";
}

// The disable actions' frames: flooding without VLAN (no keep bit) takes the tags off, flooding
// in the VLAN sends the frame as it came.
TEST_F(LinuxBackendTest, TransmitWithoutVlanTakesTheTagsOff)
{
    open();
    const auto dot1q = bytes({0x81, 0x00, 0x00, 0x05});
    const auto dot1ad = bytes({0x88, 0xA8, 0x00, 0x64});
    const auto untagged = cat({kDst, kSrc, kLldpType, kBody, std::vector<uint8_t>(40, 0)});
    struct Case {
        const char* name;
        std::vector<uint8_t> frame;
    };
    const Case cases[] = {
        {"untagged", untagged},
        {"dot1q", cat({kDst, kSrc, dot1q, kLldpType, kBody, std::vector<uint8_t>(40, 0)})},
        {"double", cat({kDst, kSrc, dot1ad, dot1q, kLldpType, kBody, std::vector<uint8_t>(40, 0)})},
    };
    for (const auto& c : cases) {
        sys_.clear();
        ASSERT_EQ(send(c.frame, {0, 1}, 0, RSD_NIC_TX_FLAGS_NO_VID), 0) << c.name;
        ASSERT_EQ(send(c.frame, {0}, 5, RSD_NIC_TX_FLAGS_KEEP_VID), 0) << c.name;
        const auto sent = sys_.sent();
        ASSERT_EQ(sent.size(), 3u) << c.name;
        EXPECT_EQ(sent[0].octets, untagged) << c.name;
        EXPECT_EQ(sent[1].octets, untagged) << c.name << ": every port of the set";
        EXPECT_EQ(sent[2].octets, c.frame) << c.name << ": kept in its VLAN, as it came";
    }
}

TEST_F(LinuxBackendTest, TransmitFailuresAreReportedAndThePacketIsTakenAlways)
{
    open();
    const auto frame = cat({kDst, kSrc, kLldpType, kBody});
    // Trunk slot 2 (port 3) has no bond: no interface. Port 0 still gets the frame.
    EXPECT_EQ(send(frame, {0, 3}), int32_t(linux_detail::kErrFailed));
    EXPECT_EQ(sys_.sent().size(), 1u);
    EXPECT_EQ(send(frame, {}), int32_t(linux_detail::kErrFailed)) << "an empty set sends nothing";
    sys_.fail_send_to(3);
    EXPECT_EQ(send(frame, {1}), int32_t(linux_detail::kErrFailed));
    EXPECT_EQ(send(bytes({1, 2, 3}), {0}), int32_t(linux_detail::kErrBadArg)) << "shorter than a header";
    EXPECT_EQ(sys_.sent().size(), 1u);
}

}  // namespace

namespace l2g {
namespace {

// Runs a classic socket filter of the kinds the receive filter uses (absolute loads, equality
// jumps, returns) over a frame as the kernel does: a load beyond the frame drops it.
uint32_t run_filter(const std::array<sock_filter, 18>& prog, const std::vector<uint8_t>& f)
{
    uint32_t a = 0;
    for (size_t pc = 0; pc < prog.size(); ++pc) {
        const sock_filter& i = prog[pc];
        switch (i.code) {
        case BPF_LD | BPF_H | BPF_ABS:
            if (i.k + 2 > f.size())
                return 0;
            a = uint32_t(f[i.k]) << 8 | f[i.k + 1];
            break;
        case BPF_LD | BPF_W | BPF_ABS:
            if (i.k + 4 > f.size())
                return 0;
            a = uint32_t(f[i.k]) << 24 | uint32_t(f[i.k + 1]) << 16 | uint32_t(f[i.k + 2]) << 8 | f[i.k + 3];
            break;
        case BPF_JMP | BPF_JEQ | BPF_K:
            pc += a == i.k ? i.jt : i.jf;
            break;
        case BPF_RET | BPF_K:
            return i.k;
        default:
            ADD_FAILURE() << "instruction " << pc << " has an unexpected code " << i.code;
            return 0;
        }
    }
    ADD_FAILURE() << "the filter runs off its end";
    return 0;
}

TEST(LldpSocketFilter, TakesLldpduToTheNearestBridgeWithUpToTwoTags)
{
    const std::vector<uint8_t> dst = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E};
    auto frame = [&](std::vector<uint8_t> d, std::vector<uint16_t> types) {
        std::vector<uint8_t> f = d;
        f.insert(f.end(), {0x02, 0, 0, 0, 0, 1});
        for (size_t i = 0; i < types.size(); ++i) {
            f.push_back(uint8_t(types[i] >> 8));
            f.push_back(uint8_t(types[i]));
            if (i + 1 < types.size())
                f.insert(f.end(), {0x00, 0x14});   // the tag's VLAN ID
        }
        f.resize(std::max<size_t>(f.size(), 60), 0);
        return f;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> f;
        bool taken;
    };
    const Case cases[] = {
        {"untagged", frame(dst, {0x88CC}), true},
        {"one 802.1Q tag", frame(dst, {0x8100, 0x88CC}), true},
        {"one 802.1ad tag", frame(dst, {0x88A8, 0x88CC}), true},
        {"one 0x9100 tag", frame(dst, {0x9100, 0x88CC}), true},
        {"two tags", frame(dst, {0x88A8, 0x8100, 0x88CC}), true},
        {"two 802.1Q tags", frame(dst, {0x8100, 0x8100, 0x88CC}), true},
        {"three tags", frame(dst, {0x88A8, 0x8100, 0x8100, 0x88CC}), false},
        {"IPv4", frame(dst, {0x0800}), false},
        {"IPv4 behind a tag", frame(dst, {0x8100, 0x0800}), false},
        {"another group address", frame({0x01, 0x80, 0xC2, 0x00, 0x00, 0x03}, {0x88CC}), false},
        {"another first octet", frame({0x03, 0x80, 0xC2, 0x00, 0x00, 0x0E}, {0x88CC}), false},
        {"unicast", frame({0x02, 0x00, 0x00, 0x00, 0x00, 0x0E}, {0x88CC}), false},
        {"cut before the EtherType", std::vector<uint8_t>(dst.begin(), dst.end()), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run_filter(linux_detail::lldp_socket_filter(), c.f) != 0, c.taken) << c.what;
    // A cut frame: the tag's EtherType lies beyond the end.
    auto cut = frame(dst, {0x8100, 0x88CC});
    cut.resize(16);
    EXPECT_EQ(run_filter(linux_detail::lldp_socket_filter(), cut), 0u);
    // What is taken, is taken whole.
    EXPECT_EQ(run_filter(linux_detail::lldp_socket_filter(), frame(dst, {0x88CC})), 0xFFFFu);
}

}  // namespace
}  // namespace l2g
namespace {

using l2g::DropWatch;

// One log line per run of drops: when the ring starts dropping, and again only after a quiet
// minute.
TEST(DropWatch, LogsWhenTheRingStartsDroppingAndAgainOnlyAfterAQuietMinute)
{
    struct Step {
        uint64_t total;
        int at_s;
        bool logged;
    };
    const Step steps[] = {
        {0, 0, false},     // nothing dropped
        {5, 2, true},      // starts dropping
        {9, 4, false},     // still dropping
        {9, 63, false},    // 59 s without a drop: not yet quiet
        {12, 64, false},   // so this is the same run
        {12, 124, false},  // a quiet minute ends the run
        {13, 126, true},   // a new run
        {13, 200, false},  // quiet again
        {14, 202, true},
    };
    DropWatch w;
    const auto t0 = DropWatch::Clock::time_point{} + std::chrono::hours(1);
    for (const auto& s : steps)
        EXPECT_EQ(w.note(s.total, t0 + std::chrono::seconds(s.at_s)), s.logged)
            << "total " << s.total << " at " << s.at_s << " s";
}

}  // namespace
