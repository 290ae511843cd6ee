// The Linux backend against a fake of its system calls: link, alias, MTU and bond changes turned
// into platform events, frames received with the kernel's VLAN tag put back, and the transmit
// arguments. No root, no interfaces, no threads of the backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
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
    // What the receive thread does when the port's socket is readable.
    static void readable(LinuxBackend& b, uint32_t port)
    {
        std::vector<uint8_t> buf(linux_detail::kMaxFrame);
        b.drain_socket(port, buf);
    }
    static int fd(LinuxBackend& b, uint32_t port) { return b.ports_[port].fd; }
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

    FakeLinuxSys sys_;
    LinuxPlatformConfig cfg_;
    std::unique_ptr<LinuxBackend> b_;
};

// ---------------------------------------------------------------------------------------------
// Links
// ---------------------------------------------------------------------------------------------
TEST_F(LinuxBackendTest, OpenBindsEveryPortWithAnInterfaceAndLearnsItsState)
{
    LinuxBackend& b = open();
    EXPECT_EQ(b.logic_port_num(), 2u + kTrunkSlots);
    std::vector<uint32_t> bound;
    for (const auto& x : sys_.bound())
        bound.push_back(x.ifindex);
    EXPECT_EQ(bound, (std::vector<uint32_t>{2, 3, 4})) << "trunk slots without a bond have no socket to bind";
    char name[32] = {};
    ASSERT_EQ(b.port_lport_to_ustr(2, 0, name), 0);
    EXPECT_STREQ(name, "bond0");
    uint32_t trunk = 0;
    ASSERT_EQ(b.trunk_port_to_trunk(0, &trunk), 0);
    EXPECT_EQ(trunk, RSD_TRUNK_NONE);
    ASSERT_EQ(b.trunk_port_to_trunk(2, &trunk), 0);
    EXPECT_EQ(trunk, 0u) << "a trunk slot is its own trunk";
}

// The kernel resets its drop count on every read; the backend keeps the sum per port.
TEST_F(LinuxBackendTest, ReceiveDropsAreSummedPerPortSocket)
{
    LinuxBackend& b = open();
    std::map<uint32_t, int> fd_of;   // ifindex -> socket
    for (const auto& x : sys_.bound())
        fd_of[x.ifindex] = x.fd;
    sys_.drops[fd_of[2]] = 5;
    sys_.drops[fd_of[4]] = 1;
    using Drops = std::vector<std::pair<uint32_t, uint64_t>>;
    const uint32_t bond_slot = 2;   // the first trunk slot follows ge1 and ge2
    EXPECT_EQ(b.rx_drops(), (Drops{{0, 5}, {1, 0}, {bond_slot, 1}}));
    sys_.drops[fd_of[2]] = 3;
    EXPECT_EQ(b.rx_drops(), (Drops{{0, 8}, {1, 0}, {bond_slot, 1}}));
    EXPECT_EQ(b.rx_drops(), (Drops{{0, 8}, {1, 0}, {bond_slot, 1}}));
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

TEST_F(LinuxBackendTest, AnInterfaceThatGoesAndComesBackIsBoundAgain)
{
    LinuxBackend& b = open();
    observe_all();
    sys_.clear();
    Peer::link_changed(b, fake_link(2, "eth0"), /*added=*/false);
    EXPECT_EQ(g_events, (std::vector<Event>{{LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_LINK_CHANGE, 0, 0}}));
    g_events.clear();
    // A frame for a port whose interface is gone cannot go out.
    EXPECT_NE(send(cat({kDst, kSrc, kLldpType, kBody}), {0}), 0);
    Peer::link_changed(b, fake_link(17, "eth0"));   // a new interface under the old name
    EXPECT_EQ(g_events, (std::vector<Event>{{LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_LINK_CHANGE, 0, 1}}));
    ASSERT_EQ(sys_.bound().size(), 1u);
    EXPECT_EQ(sys_.bound()[0].ifindex, 17u);
    EXPECT_EQ(sys_.bound()[0].fd, Peer::fd(b, 0));
}

// A port follows its interface by index: a rename (here while the link is down) keeps the port,
// its socket and its name, and the link coming up under the new name serves it again. Another
// interface taking the old name is not the port's while its own interface exists.
TEST_F(LinuxBackendTest, ARenamedInterfaceKeepsItsPortAndComesUpUnderItsNewName)
{
    LinuxBackend& b = open();
    observe_all();
    sys_.clear();
    Peer::link_changed(b, fake_link(3, "wan1", "", false));   // eth1, still down, renamed
    Peer::link_changed(b, fake_link(3, "wan1", "", true));
    EXPECT_EQ(g_events, (std::vector<Event>{{LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_LINK_CHANGE, 1, 1}}));
    EXPECT_TRUE(sys_.bound().empty()) << "the socket stays bound to the same interface";
    char name[32] = {};
    ASSERT_EQ(b.port_lport_to_ustr(1, 0, name), 0);
    EXPECT_STREQ(name, "ge2");
    uint8_t autoneg = 0;
    uint16_t adv = 0, mau = 0;
    ASSERT_EQ(b.port_mac_phy_get(1, &autoneg, &adv, &mau), 0);
    EXPECT_EQ(sys_.mac_phy_ifname(), "wan1") << "the driver is asked under the name it has now";

    g_events.clear();
    Peer::link_changed(b, fake_link(20, "eth1", "", true));   // a newcomer under the old name
    EXPECT_TRUE(sys_.bound().empty());
    EXPECT_TRUE(g_events.empty());
    Peer::link_changed(b, fake_link(3, "wan1", "", false));
    EXPECT_EQ(g_events, (std::vector<Event>{{LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_LINK_CHANGE, 1, 0}}));

    // Deleted under its new name: the interface of the configured name is taken next.
    g_events.clear();
    Peer::link_changed(b, fake_link(3, "wan1", "", false), /*added=*/false);
    Peer::link_changed(b, fake_link(20, "eth1", "", true));
    EXPECT_EQ(g_events, (std::vector<Event>{{LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_LINK_CHANGE, 1, 1}}));
    ASSERT_EQ(sys_.bound().size(), 1u);
    EXPECT_EQ(sys_.bound()[0].ifindex, 20u);
    EXPECT_EQ(sys_.bound()[0].fd, Peer::fd(b, 1));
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
    ASSERT_EQ(sys_.bound().size(), 1u) << "eth0 is the same interface under another name";
    EXPECT_EQ(sys_.bound()[0].ifindex, 33u);
    EXPECT_EQ(sys_.bound()[0].fd, Peer::fd(b, 1));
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
    std::string err;
    ASSERT_TRUE(Peer::open_with(b, sys_.links, err)) << err;
    EXPECT_EQ(b.logic_port_num(), 2u + kTrunkSlots);
    char name[32] = {};
    ASSERT_EQ(b.port_lport_to_ustr(1, 0, name), 0);
    EXPECT_STREQ(name, "ge9");
    observe_all();
    EXPECT_NE(send(cat({kDst, kSrc, kLldpType, kBody}), {1}), 0) << "nothing to send on yet";
    sys_.clear();
    Peer::link_changed(b, fake_link(20, "swp9"));
    EXPECT_EQ(g_events, (std::vector<Event>{{LLDP_NOTIFY_TYPE_LINK, LLDP_EVENT_LINK_CHANGE, 1, 1}}));
    ASSERT_EQ(sys_.bound().size(), 1u);
    EXPECT_EQ(sys_.bound()[0].ifindex, 20u);
    EXPECT_EQ(send(cat({kDst, kSrc, kLldpType, kBody}), {1}), 0);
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
        sys_.queue(Peer::fd(b, 1), {c.wire, c.aux, c.pkttype, c.truncated});
        Peer::readable(b, 1);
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
    for (int i = 0; i < 3; ++i)
        sys_.queue(Peer::fd(b, 0), {plain, std::nullopt, PACKET_MULTICAST, false});
    Peer::readable(b, 0);
    EXPECT_EQ(g_rx.size(), 3u);
}

TEST_F(LinuxBackendTest, WithoutAReceiveHandlerFramesAreDropped)
{
    LinuxBackend& b = open();
    sys_.queue(Peer::fd(b, 0), {cat({kDst, kSrc, kLldpType, kBody}), std::nullopt, PACKET_MULTICAST, false});
    Peer::readable(b, 0);   // nothing to deliver to; the packet is released (ASan tree)
    EXPECT_TRUE(g_rx.empty());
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
    EXPECT_EQ(sent[0].fd, Peer::fd(b, 0));
    EXPECT_EQ(sent[1].fd, Peer::fd(b, 1));
    EXPECT_EQ(sent[0].octets, padded);
    EXPECT_EQ(sent[1].octets, padded);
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
    LinuxBackend& b = open();
    const auto frame = cat({kDst, kSrc, kLldpType, kBody});
    // Trunk slot 2 (port 3) has no bond: no socket. Port 0 still gets the frame.
    EXPECT_EQ(send(frame, {0, 3}), int32_t(linux_detail::kErrFailed));
    EXPECT_EQ(sys_.sent().size(), 1u);
    EXPECT_EQ(send(frame, {}), int32_t(linux_detail::kErrFailed)) << "an empty set sends nothing";
    sys_.fail_send_on(Peer::fd(b, 1));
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

// One log line per run of drops: when a port starts dropping, and again only after a quiet minute.
TEST(DropWatch, LogsWhenAPortStartsDroppingAndAgainOnlyAfterAQuietMinute)
{
    struct Step {
        uint32_t port;
        uint64_t total;
        int at_s;
        bool logged;
    };
    const Step steps[] = {
        {0, 0, 0, false},     // nothing dropped
        {0, 5, 2, true},      // starts dropping
        {0, 9, 4, false},     // still dropping
        {1, 3, 4, true},      // another port, its own run
        {0, 9, 63, false},    // 59 s without a drop: not yet quiet
        {0, 12, 64, false},   // so this is the same run
        {0, 12, 124, false},  // a quiet minute ends the run
        {0, 13, 126, true},   // a new run
        {1, 3, 200, false},
        {1, 4, 202, true},
    };
    DropWatch w;
    const auto t0 = DropWatch::Clock::time_point{} + std::chrono::hours(1);
    for (const auto& s : steps)
        EXPECT_EQ(w.note(s.port, s.total, t0 + std::chrono::seconds(s.at_s)), s.logged)
            << "port " << s.port << " total " << s.total << " at " << s.at_s << " s";
}

}  // namespace
