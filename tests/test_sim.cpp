// The simulated switch itself: what other tests rely on when they use it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/platform.h"
#include "platform/sim/sim_switch.h"

namespace {

std::vector<uint8_t> lldp_frame(size_t len = 64)
{
    std::vector<uint8_t> f(len, 0);
    const uint8_t head[] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E, 0x02, 0, 0, 0, 0, 9, 0x88, 0xCC};
    std::copy(std::begin(head), std::end(head), f.begin());
    return f;
}

std::atomic<int> g_rx_count{0};
uint32_t g_rx_port = 0;
uint32_t rx_free(drv_nic_pkt_t* pkt)
{
    ++g_rx_count;
    g_rx_port = pkt->rx_port;
    return uint32_t(rsd_nic_pkt_free(pkt));
}

rsd_nic_handler_t make_handler(drv_nic_rx_cb_t cb)
{
    rsd_nic_handler_t h{};
    const uint8_t d[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E};
    for (int i = 0; i < 6; ++i) {
        h.dmac[i] = d[i];
        h.dmac_mask[i] = 0xFF;
    }
    h.rx_cbf = cb;
    h.name = "test rx";
    return h;
}

TEST(SimSwitch, DefaultsOfA28PortSwitch)
{
    SimSwitch sim;
    ScopedPlatform use(sim);
    EXPECT_EQ(sys_logic_port_num_ret(), 28u);
    char name[33] = {};
    ASSERT_EQ(sys_port_lPort2uStr(0, 0, name), 0);
    EXPECT_STREQ(name, "1");
    ASSERT_EQ(sys_port_lPort2uStr(27, 0, name), 0);
    EXPECT_STREQ(name, "28");
    EXPECT_NE(sys_port_lPort2uStr(28, 0, name), 0) << "port N is out of range";
    uint32_t trunk = 0;
    ASSERT_EQ(rsd_trunk_port2Trunk_get(3, &trunk), 0);
    EXPECT_EQ(trunk, RSD_TRUNK_NONE);
    rsd_mirror_group_t g{};
    ASSERT_EQ(rsd_mirror_group_get(0, &g), 0);
    EXPECT_GE(g.dest_port, 72u) << "a group without destination names no port";
    uint32_t m = 0;
    ASSERT_EQ(rsd_vlan_portOperVlanMembership_get(5, 1, &m), 0);
    EXPECT_EQ(m, 2u);
    ASSERT_EQ(rsd_vlan_portOperVlanMembership_get(5, 2, &m), 0);
    EXPECT_EQ(m, 0u);
    uint32_t hz = 0;
    ASSERT_EQ(rsd_sys_hz_get(&hz), 0);
    EXPECT_EQ(hz, 100u);
}

TEST(SimSwitch, TextFieldsAreBoundedAndTerminated)
{
    SimSwitch sim;
    ScopedPlatform use(sim);
    sim.set_port_name(0, std::string(100, 'n'));
    sim.set_sys_name(std::string(500, 's'));
    char name[33];
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(sys_port_lPort2uStr(0, 0, name), 0);
    EXPECT_EQ(std::strlen(name), 31u);
    EXPECT_EQ(name[32], 'x') << "wrote past the 32 octets of the port name";
    rsd_sys_info_t info{};
    ASSERT_EQ(rsd_sys_info_get(&info), 0);
    EXPECT_EQ(std::strlen(info.sys_name), sizeof info.sys_name - 1);
}

TEST(SimSwitch, InjectReachesTheHandlerAndTracksTheFree)
{
    SimSwitch sim;
    ScopedPlatform use(sim);
    rsd_nic_handler_t h = make_handler(rx_free);
    ASSERT_EQ(rsd_nic_handler_register(&h), 0);
    g_rx_count = 0;
    EXPECT_EQ(sim.inject(4, lldp_frame()), 0u);
    EXPECT_EQ(g_rx_count, 1);
    EXPECT_EQ(g_rx_port, 4u);
    EXPECT_EQ(sim.outstanding_packets(), 0u);
    EXPECT_TRUE(sim.packet_errors().empty());

    auto other = lldp_frame();
    other[5] = 0x0F;   // not the handler's destination
    EXPECT_EQ(sim.inject(4, other), uint32_t(SimSwitch::kErrNoReceiver));
    EXPECT_EQ(g_rx_count, 1);
    EXPECT_EQ(sim.outstanding_packets(), 0u);

    ASSERT_EQ(rsd_nic_handler_unregister(&h), 0);
    EXPECT_EQ(rsd_nic_handler_unregister(&h), SimSwitch::kErrNotFound);
}

TEST(SimSwitch, PacketMisuseIsReported)
{
    SimSwitch sim;
    ScopedPlatform use(sim);
    drv_nic_pkt_t* p = nullptr;
    ASSERT_EQ(rsd_nic_pkt_alloc(128, &p), 0);
    EXPECT_EQ(sim.outstanding_packets(), 1u);
    EXPECT_EQ(rsd_nic_pkt_free(p), 0);
    EXPECT_NE(rsd_nic_pkt_free(p), 0);
    drv_nic_pkt_t bogus{};
    EXPECT_NE(rsd_nic_pkt_free(&bogus), 0);
    ASSERT_EQ(rsd_nic_pkt_alloc(16, &p), 0);
    p->length = 17;   // beyond its data room
    uint32_t set[RSD_PORTMASK_WORDS] = {1};
    rsd_nic_pkt_tx(p, set, 6, 0, 0);
    auto errors = sim.packet_errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("already released"), std::string::npos);
    EXPECT_NE(errors[1].find("never handed out"), std::string::npos);
    EXPECT_NE(errors[2].find("longer than its data room"), std::string::npos);
    EXPECT_EQ(sim.sent().at(0).octets.size(), 16u) << "recording stays within the room";
    EXPECT_EQ(sim.outstanding_packets(), 0u);
}

TEST(SimSwitch, TransmitRecordsAndTakesThePacket)
{
    SimSwitch sim;
    ScopedPlatform use(sim);
    drv_nic_pkt_t* p = nullptr;
    ASSERT_EQ(rsd_nic_pkt_alloc(64, &p), 0);
    auto f = lldp_frame(60);
    std::memcpy(p->data, f.data(), f.size());
    p->length = 60;
    p->tail = p->data + 60;
    uint32_t set[RSD_PORTMASK_WORDS] = {};
    rsd_portmask_add(set, 3);
    rsd_portmask_add(set, 40);
    ASSERT_EQ(rsd_nic_pkt_tx(p, set, 6, 0, 0), 0);
    auto sent = sim.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].ports, (std::vector<uint32_t>{3, 40}));
    EXPECT_EQ(sent[0].port_set[1], 1u << 8);
    EXPECT_EQ(sent[0].arg, 6u);
    EXPECT_EQ(sent[0].octets, f);
    EXPECT_EQ(sim.sent_on(40).size(), 1u);
    EXPECT_EQ(sim.sent_on(4).size(), 0u);
    EXPECT_EQ(sim.outstanding_packets(), 0u);
}

TEST(SimSwitch, CableCarriesFramesOnlyWhileBothLinksAreUp)
{
    SimSwitch sim;
    ScopedPlatform use(sim);
    rsd_nic_handler_t h = make_handler(rx_free);
    ASSERT_EQ(rsd_nic_handler_register(&h), 0);
    sim.connect(1, 2);
    auto send_on = [&](uint32_t port) {
        drv_nic_pkt_t* p = nullptr;
        ASSERT_EQ(rsd_nic_pkt_alloc(64, &p), 0);
        auto f = lldp_frame();
        std::memcpy(p->data, f.data(), f.size());
        p->length = uint32_t(f.size());
        uint32_t set[RSD_PORTMASK_WORDS] = {};
        rsd_portmask_add(set, port);
        ASSERT_EQ(rsd_nic_pkt_tx(p, set, 6, 0, 0), 0);
    };
    g_rx_count = 0;
    send_on(1);
    EXPECT_EQ(g_rx_count, 1);
    EXPECT_EQ(g_rx_port, 2u);
    sim.set_link(2, false);
    send_on(1);
    EXPECT_EQ(g_rx_count, 1);
    send_on(5);   // no cable
    EXPECT_EQ(g_rx_count, 1);
    EXPECT_EQ(sim.outstanding_packets(), 0u);
}

struct FaultCase {
    const char* name;
    int mode;   // 0 always, 1 next k, 2 at k
    uint32_t k;
    std::vector<bool> fails;   // outcome of the next calls
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class SimFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SimFaults, FailuresFollowTheMode)
{
    const FaultCase& c = GetParam();
    SimSwitch sim;
    ScopedPlatform use(sim);
    uint32_t hz = 0;
    rsd_sys_hz_get(&hz);   // calls made before arming do not count for fail_at
    if (c.mode == 0)
        sim.fail(SimSwitch::Svc::Hz);
    else if (c.mode == 1)
        sim.fail_next(SimSwitch::Svc::Hz, c.k);
    else
        sim.fail_at(SimSwitch::Svc::Hz, c.k);
    for (size_t i = 0; i < c.fails.size(); ++i) {
        int32_t rc = rsd_sys_hz_get(&hz);
        EXPECT_EQ(rc, c.fails[i] ? SimSwitch::fault_code(SimSwitch::Svc::Hz) : 0) << "call " << i + 1;
    }
    EXPECT_EQ(sim.calls(SimSwitch::Svc::Hz), c.fails.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, SimFaults,
                         ::testing::Values(FaultCase{"always", 0, 0, {true, true, true}},
                                           FaultCase{"next2", 1, 2, {true, true, false}},
                                           FaultCase{"at2", 2, 2, {false, true, false}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimSwitch, FaultCodesAreDistinctAndOverridable)
{
    EXPECT_NE(SimSwitch::fault_code(SimSwitch::Svc::Alloc), SimSwitch::fault_code(SimSwitch::Svc::PktAlloc));
    SimSwitch sim;
    ScopedPlatform use(sim);
    sim.fail(SimSwitch::Svc::Mirror, 77);
    rsd_mirror_group_t g{};
    EXPECT_EQ(rsd_mirror_group_get(0, &g), 77);
    sim.fail(SimSwitch::Svc::Alloc);
    EXPECT_EQ(osal_alloc(10), nullptr);
    sim.clear_faults();
    void* b = osal_alloc(10);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(sim.allocs(), 1u);
    EXPECT_EQ(sim.outstanding_allocs(), 1u);
    osal_free(b);
    EXPECT_EQ(sim.outstanding_allocs(), 0u);
    osal_free(b);
    EXPECT_EQ(sim.memory_errors().size(), 1u);
}

// Observers re-enter the sim from inside a dispatch; the sim must not hold its own lock then.
std::vector<std::pair<uint32_t, uint32_t>> g_seen;
int32_t nested_observer(uint32_t event, void* data)
{
    g_seen.emplace_back(event, *static_cast<uint32_t*>(data));
    if (event == 1) {
        uint32_t inner = 99;
        sys_notifier_event_dispatcher(2, 4, &inner);
    }
    return 0;
}
int32_t other_observer(uint32_t event, void*)
{
    g_seen.emplace_back(event, 1000);
    return 0;
}

TEST(SimSwitch, NotifierMatchesTypeAndMaskAndAllowsNesting)
{
    SimSwitch sim;
    ScopedPlatform use(sim);
    g_seen.clear();
    ASSERT_EQ(sys_notifier_observer_register(2, 5, nested_observer, 1), 0);
    ASSERT_EQ(sys_notifier_observer_register(3, 1, other_observer, 1), 0);
    uint32_t data = 7;
    sys_notifier_event_dispatcher(2, 1, &data);   // nested_observer, which dispatches (2, 4)
    sys_notifier_event_dispatcher(2, 2, &data);   // bit 2 not in mask 5
    sys_notifier_event_dispatcher(3, 1, &data);
    EXPECT_EQ(g_seen, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 7}, {4, 99}, {1, 1000}}));
    auto d = sim.dispatches();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[1].type, 2u);
    EXPECT_EQ(d[1].event, 4u);
    EXPECT_EQ(d[2].observers_called, 0u);
    ASSERT_EQ(sys_notifier_observer_unregister(2, nested_observer), 0);
    sys_notifier_event_dispatcher(2, 1, &data);
    EXPECT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(sys_notifier_observer_unregister(2, nested_observer), SimSwitch::kErrNotFound);
}

int32_t echo_cmd(uint32_t cmd, void* user)
{
    uint32_t k = 0;
    if (int32_t rc = osal_copy_from_user(&k, user, sizeof k))
        return rc;
    k += cmd;
    return osal_copy_to_user(user, &k, sizeof k);
}

TEST(SimSwitch, CommandChannelCopiesUnlessMadeToFail)
{
    SimSwitch sim;
    ScopedPlatform use(sim);
    uint32_t block = 5;
    EXPECT_EQ(sim.command(0x5201, &block), SimSwitch::kErrNoHandler);
    ASSERT_EQ(ski_handler_register(20, echo_cmd), 0);
    EXPECT_EQ(sim.command(0x10, &block), 0);
    EXPECT_EQ(block, 0x15u);
    sim.fail_next(SimSwitch::Svc::CopyToUser, 1);
    EXPECT_EQ(sim.command(0x10, &block), SimSwitch::fault_code(SimSwitch::Svc::CopyToUser));
    EXPECT_EQ(block, 0x15u);
}

// ---- virtual clock ----
std::atomic<int> g_order_seq{0};
std::atomic<int> g_a_runs{0}, g_b_runs{0};
std::atomic<int> g_last_a{0}, g_last_b{0};
std::atomic<bool> g_stop{false};

void loop_a(void*)
{
    while (!g_stop) {
        g_last_a = ++g_order_seq;
        ++g_a_runs;
        osal_time_usleep(1000000);
    }
    osal_thread_exit(0);
}
void loop_b(void*)
{
    while (!g_stop) {
        g_last_b = ++g_order_seq;
        ++g_b_runs;
        osal_time_usleep(1000000);
    }
    osal_thread_exit(0);
}

TEST(SimClock, ThreadsRunOneSecondAtATimeInCreationOrder)
{
    SimSwitch sim;
    ScopedPlatform use(sim);
    g_stop = false;
    g_order_seq = g_a_runs = g_b_runs = 0;
    ASSERT_NE(osal_thread_create("A", 32768, 100, loop_a, nullptr), 0u);
    ASSERT_NE(osal_thread_create("B", 32768, 35, loop_b, nullptr), 0u);
    ASSERT_TRUE(sim.wait_threads_asleep());
    EXPECT_EQ(g_a_runs, 1);
    EXPECT_EQ(g_b_runs, 1);
    uint32_t j0 = 0;
    rsd_sys_jiffies_get(&j0);
    for (int s = 0; s < 5; ++s) {
        ASSERT_TRUE(sim.advance_seconds(1));
        EXPECT_LT(g_last_a, g_last_b) << "A before B within a second";
    }
    EXPECT_EQ(g_a_runs, 6);
    EXPECT_EQ(g_b_runs, 6);
    uint32_t j1 = 0;
    rsd_sys_jiffies_get(&j1);
    EXPECT_EQ(j1 - j0, 500u);
    EXPECT_EQ(sim.now_seconds(), 5u);
    g_stop = true;
    ASSERT_TRUE(sim.advance_seconds(1));
    EXPECT_EQ(sim.live_threads(), 0u);
    auto t = sim.threads();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].name, "A");
    EXPECT_EQ(t[1].prio, 35u);
    EXPECT_TRUE(t[0].exit_called);
    EXPECT_EQ(t[0].last_usec, 1000000u);
}

TEST(SimClock, SecondThreadCreationCanBeMadeToFail)
{
    SimSwitch sim;
    ScopedPlatform use(sim);
    g_stop = false;
    sim.fail_at(SimSwitch::Svc::ThreadCreate, 2);
    EXPECT_NE(osal_thread_create("A", 32768, 100, loop_a, nullptr), 0u);
    EXPECT_EQ(osal_thread_create("B", 32768, 35, loop_b, nullptr), 0u);
    EXPECT_EQ(sim.live_threads(), 1u);
    g_stop = true;
    ASSERT_TRUE(sim.wait_threads_asleep());
    ASSERT_TRUE(sim.advance_seconds(1));
    EXPECT_EQ(sim.live_threads(), 0u);
}

TEST(SimClock, SleepOnATestThreadDoesNotBlock)
{
    SimSwitch sim;
    ScopedPlatform use(sim);
    osal_time_usleep(1000000);
    EXPECT_EQ(sim.now_seconds(), 0u);
}

}  // namespace

namespace {

std::vector<drv_nic_pkt_t> g_rx_seen;
uint32_t rx_record(drv_nic_pkt_t* pkt)
{
    g_rx_seen.push_back(*pkt);
    return uint32_t(rsd_nic_pkt_free(pkt));
}

// A receive handler that sends every frame straight back on the port it came from.
uint32_t rx_bounce(drv_nic_pkt_t* pkt)
{
    ++g_rx_count;
    uint32_t set[RSD_PORTMASK_WORDS] = {};
    rsd_portmask_add(set, pkt->rx_port);
    return uint32_t(rsd_nic_pkt_tx(pkt, set, 6, 0, 0));
}

void send_frame(const std::vector<uint8_t>& f, uint32_t port)
{
    drv_nic_pkt_t* p = nullptr;
    ASSERT_EQ(rsd_nic_pkt_alloc(uint32_t(f.size()), &p), 0);
    std::memcpy(p->data, f.data(), f.size());
    p->length = uint32_t(f.size());
    uint32_t set[RSD_PORTMASK_WORDS] = {};
    rsd_portmask_add(set, port);
    ASSERT_EQ(rsd_nic_pkt_tx(p, set, 6, 0, 0), 0);
}

TEST(SimSwitch, CableDerivesTagFlagsFromTheFrame)
{
    SimSwitch sim;
    ScopedPlatform use(sim);
    rsd_nic_handler_t h = make_handler(rx_record);
    ASSERT_EQ(rsd_nic_handler_register(&h), 0);
    sim.connect(6, 9);
    g_rx_seen.clear();
    auto f = lldp_frame();
    const uint8_t tags[] = {0x81, 0x00, 0x20, 0x64, 0x81, 0x00, 0x00, 0x07, 0x88, 0xCC};
    std::vector<uint8_t> tagged(f.begin(), f.begin() + 12);
    tagged.insert(tagged.end(), std::begin(tags), std::end(tags));
    tagged.resize(64);
    send_frame(f, 6);
    send_frame(tagged, 9);
    ASSERT_EQ(g_rx_seen.size(), 2u);
    EXPECT_EQ(g_rx_seen[0].rx_port, 9u);
    EXPECT_EQ(g_rx_seen[0].rx_outer_tag, 0);
    EXPECT_EQ(g_rx_seen[1].rx_port, 6u);
    EXPECT_EQ(g_rx_seen[1].rx_outer_tag, 1);
    EXPECT_EQ(g_rx_seen[1].rx_inner_tag, 1);
    EXPECT_EQ(g_rx_seen[1].rx_vid, 100);
    EXPECT_EQ(g_rx_seen[1].length, 64u);
}

TEST(SimSwitch, CableLoopIsCutAndReported)
{
    SimSwitch sim;
    ScopedPlatform use(sim);
    rsd_nic_handler_t h = make_handler(rx_bounce);
    ASSERT_EQ(rsd_nic_handler_register(&h), 0);
    sim.connect(0, 1);
    g_rx_count = 0;
    send_frame(lldp_frame(), 0);
    EXPECT_EQ(g_rx_count, 8);
    auto errors = sim.packet_errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cable loop"), std::string::npos);
    EXPECT_EQ(sim.outstanding_packets(), 0u);
}

TEST(SimSwitch, FailedTransmitStillTakesThePacket)
{
    SimSwitch sim;
    ScopedPlatform use(sim);
    sim.fail_next(SimSwitch::Svc::PktTx, 1);
    drv_nic_pkt_t* p = nullptr;
    ASSERT_EQ(rsd_nic_pkt_alloc(64, &p), 0);
    p->length = 64;
    uint32_t set[RSD_PORTMASK_WORDS] = {1};
    EXPECT_EQ(rsd_nic_pkt_tx(p, set, 6, 0, 0), SimSwitch::fault_code(SimSwitch::Svc::PktTx));
    EXPECT_EQ(sim.outstanding_packets(), 0u);
    ASSERT_EQ(sim.sent().size(), 1u);
    EXPECT_EQ(sim.sent()[0].result, SimSwitch::fault_code(SimSwitch::Svc::PktTx));
    sim.fail_next(SimSwitch::Svc::PktAlloc, 1);
    EXPECT_EQ(rsd_nic_pkt_alloc(64, &p), SimSwitch::fault_code(SimSwitch::Svc::PktAlloc));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(sim.packets_allocated(), 1u);
}

TEST(SimSwitch, PoeSetKeepsTheBoardsWordOrder)
{
    SimSwitch sim;
    ScopedPlatform use(sim);
    // Arguments: requested power, 0, priority, type, source, 0.
    ASSERT_EQ(board_lldp_poePortL2Data_set(3, 155, 0, 2, 1, 3, 0), 0);
    auto sets = sim.poe_sets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].port, 3u);
    EXPECT_EQ(sets[0].rec.power, 155u);
    EXPECT_EQ(sets[0].rec.priority, 2u);
    EXPECT_EQ(sets[0].rec.type, 1u);
    EXPECT_EQ(sets[0].rec.source, 3u);
    sim.fail(SimSwitch::Svc::PoeSet);
    EXPECT_EQ(board_lldp_poePortL2Data_set(3, 1, 0, 0, 0, 0, 0), SimSwitch::fault_code(SimSwitch::Svc::PoeSet));
    EXPECT_EQ(sim.poe_sets().size(), 2u) << "failed calls are recorded too";
}

std::atomic<int> g_word{0};
void acking_thread(void*)
{
    for (;;) {
        if (g_word.load() != 0) {
            g_word.store(-1);
            osal_thread_exit(0);
            return;
        }
        osal_time_usleep(1000000);
    }
}

TEST(SimClock, RunWithClockDrivesAWaitForAnAcknowledgement)
{
    SimSwitch sim;
    ScopedPlatform use(sim);
    g_word = 0;
    ASSERT_NE(osal_thread_create("acker", 32768, 1, acking_thread, nullptr), 0u);
    ASSERT_TRUE(sim.wait_threads_asleep());
    int r = sim.run_with_clock([] {
        g_word.store(1);
        while (g_word.load() >= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 42;
    });
    EXPECT_EQ(r, 42);
    EXPECT_EQ(sim.live_threads(), 0u);
    EXPECT_GE(sim.now_seconds(), 1u);
    EXPECT_TRUE(sim.clock_errors().empty());
}

}  // namespace
