// The transmit scheduler and the timer tick, driven by the agent's real threads on the
// simulated switch's virtual clock. Each virtual second runs one transmit pass, then one tick.
#include <atomic>
#include <map>
#include <thread>

#include "module/l2g_module.h"
#include "support/tx_support.h"

using namespace txt;

namespace {

class Sched : public TxFixture {
protected:
    void SetUp() override
    {
        TxFixture::SetUp();
        ASSERT_EQ(load(), 0);
        ASSERT_EQ(lldp_enable_set(1), 0u);
    }

    // Runs `seconds` virtual seconds and returns, for each second that sent frames on `port`,
    // how many it sent; seconds count from the start of this call's first second as 1.
    std::map<uint32_t, size_t> run(uint32_t port, uint32_t seconds, uint32_t first = 1)
    {
        std::map<uint32_t, size_t> at;
        size_t before = sim_.sent_on(port).size();
        for (uint32_t s = 0; s < seconds; ++s) {
            EXPECT_TRUE(sim_.advance_seconds(1));
            size_t now = sim_.sent_on(port).size();
            if (now != before)
                at[first + s] = now - before;
            before = now;
        }
        return at;
    }
    static std::vector<uint32_t> keys(const std::map<uint32_t, size_t>& m)
    {
        std::vector<uint32_t> k;
        for (auto& [s, n] : m)
            k.push_back(s);
        return k;
    }
    uint8_t send_now(uint32_t p)
    {
        LLDP_LOCK();
        return lldp_send_now[p];
    }
    template <class F>
    void locked(F f)
    {
        LLDP_LOCK();
        f();
    }
};

TEST_F(Sched, PeriodicEveryTransmitInterval)
{
    transmitting(0);
    auto at = run(0, 61);
    EXPECT_EQ(keys(at), (std::vector<uint32_t>{1, 31, 61}));
    EXPECT_TRUE(run(1, 1).empty()) << "a port that does not transmit stays silent";
}

TEST_F(Sched, ShorterIntervalKeepsItsPace)
{
    locked([] { lldp_tx_interval = 5; });
    transmitting(0);
    EXPECT_EQ(keys(run(0, 11)), (std::vector<uint32_t>{1, 6, 11}));
}

TEST_F(Sched, ChangeWaitsForTheTransmitDelayAndRestartsTheInterval)
{
    transmitting(0);
    EXPECT_EQ(keys(run(0, 1)), std::vector<uint32_t>{1});
    // One second after the LLDPDU the delay (2) still runs: the change goes out a second later.
    locked([] { lldp_send_now[0] = 1; });
    auto at = run(0, 32, 2);
    EXPECT_EQ(keys(at), (std::vector<uint32_t>{3, 33}));
    EXPECT_EQ(send_now(0), 0);
}

TEST_F(Sched, MedFastStartAfterTheReinitDelay)
{
    transmitting(0);
    locked([&] {
        // What a link up of an LLDP-MED port leaves after a link down.
        lldp_med_fast_repeat_count = 4;
        entry(0).med_enable = 1;
        entry(0).fast_start_count = 4;
        entry(0).reinit_timer = 2;
    });
    auto at = run(0, 40);
    EXPECT_EQ(keys(at), (std::vector<uint32_t>{3, 4, 5, 6, 36}));
    for (auto& [s, n] : at)
        EXPECT_EQ(n, 1u) << "second " << s;
    auto f = sim_.sent_on(0);
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(find_all(tlvs(f[0].octets), 127, kMed, 1).size(), 1u) << "LLDP-MED capabilities sent";
}

TEST_F(Sched, FastStartFromTheLinkEvents)
{
    transmitting(0);
    locked([&] {
        lldp_med_fast_repeat_count = 4;
        entry(0).med_enable = 1;
    });
    ASSERT_EQ(sim_.link_event(0, false), 0);
    ASSERT_EQ(sim_.link_event(0, true), 0);
    EXPECT_EQ(keys(run(0, 40)), (std::vector<uint32_t>{3, 4, 5, 6, 36}));
}

TEST_F(Sched, DueMirrorDestinationSendsNothingButIsRearmed)
{
    transmitting(0);
    locked([&] {
        lldp_mirror_dest[3] = 0;
        lldp_send_now[0] = 1;
    });
    EXPECT_TRUE(run(0, 1).empty());
    locked([&] {
        EXPECT_EQ(lldp_send_now[0], 0);
        EXPECT_EQ(entry(0).tx_timer, 29u) << "rearmed to 30, then one tick";
        EXPECT_EQ(entry(0).tx_delay_timer, 0u);
    });
    EXPECT_TRUE(run(0, 40).empty());
}

TEST_F(Sched, LinkDownPortKeepsItsPendingFlag)
{
    transmitting(0);
    locked([&] {
        entry(0).link_status = 0;
        lldp_send_now[0] = 1;
    });
    EXPECT_TRUE(run(0, 5).empty());
    EXPECT_EQ(send_now(0), 1);
    // Once the link is back the pending change goes out at the next pass.
    locked([&] { entry(0).link_status = 1; });
    EXPECT_EQ(keys(run(0, 1)), std::vector<uint32_t>{1});
    EXPECT_EQ(send_now(0), 0);
}

TEST_F(Sched, AgentOffSendsNothingPeriodic)
{
    transmitting(0);
    locked([] { lldp_enable = 0; });
    EXPECT_TRUE(run(0, 3).empty());
}

TEST_F(Sched, NeighborWithTtl120DisappearsAtThe121stTick)
{
    plant_neighbor(3, 120);
    ASSERT_TRUE(sim_.advance_seconds(120));
    EXPECT_TRUE(neighbor_in_use(3));
    locked([] { EXPECT_EQ(lldp_db[3].ttl_left, 0u); });
    ASSERT_TRUE(sim_.advance_seconds(1));
    EXPECT_FALSE(neighbor_in_use(3));
    locked([] { EXPECT_EQ(lldp_statistic.port[3].rx_ageouts, 1u); });
}

TEST_F(Sched, TrunkNeighborsNeverAge)
{
    plant_neighbor(20, 3);   // the first trunk port of the 28-port switch
    plant_neighbor(27, 3);
    plant_neighbor(19, 3);   // the last non-trunk port
    ASSERT_TRUE(sim_.advance_seconds(10));
    EXPECT_TRUE(neighbor_in_use(20));
    EXPECT_TRUE(neighbor_in_use(27));
    locked([] { EXPECT_EQ(lldp_db[20].ttl_left, 3u); });
    EXPECT_FALSE(neighbor_in_use(19));
}

TEST_F(Sched, TimersCountDownToZeroOnEveryPort)
{
    locked([&] {
        entry(27).tx_timer = 2;
        entry(27).reinit_timer = 1;
        entry(27).tx_delay_timer = 3;
    });
    ASSERT_TRUE(sim_.advance_seconds(2));
    locked([&] {
        EXPECT_EQ(entry(27).tx_timer, 0u);
        EXPECT_EQ(entry(27).reinit_timer, 0u);
        EXPECT_EQ(entry(27).tx_delay_timer, 1u);
    });
}

TEST_F(Sched, SwitchingOffShutsDownNonTrunkPortsAndFlushesWithoutAgeOuts)
{
    for (uint32_t p = 0; p < sim_.port_num(); ++p)
        transmitting(p);
    ASSERT_TRUE(sim_.advance_seconds(1));   // every port sends its first LLDPDU
    ASSERT_EQ(sim_.sent().size(), 28u);
    plant_neighbor(2, 120);
    plant_neighbor(22, 120);
    sim_.clear_records();

    ASSERT_EQ(lldp_enable_set(0), 0u);
    auto sent = sim_.sent();
    ASSERT_EQ(sent.size(), 20u);
    for (const auto& f : sent) {
        auto t = tlvs(f.octets);
        ASSERT_EQ(shape(t), "1 2 3 0");
        EXPECT_EQ(to_hex(t[2].value), "0000");
        EXPECT_LT(f.ports.at(0), 20u);
    }
    ASSERT_TRUE(sim_.advance_seconds(1));
    EXPECT_FALSE(neighbor_in_use(2));
    EXPECT_TRUE(neighbor_in_use(22)) << "trunk neighbors are not flushed";
    locked([] { EXPECT_EQ(lldp_statistic.port[2].rx_ageouts, 0u); });
    EXPECT_TRUE(run(0, 5).empty()) << "nothing periodic while off";
}

TEST_F(Sched, SwitchingBackOnWaitsForTheReinitDelay)
{
    transmitting(0);
    ASSERT_TRUE(sim_.advance_seconds(1));
    locked([] { lldp_reinit_delay = 3; });
    ASSERT_EQ(lldp_enable_set(0), 0u);   // the shutdown LLDPDU
    ASSERT_EQ(lldp_enable_set(1), 0u);
    locked([] { lldp_send_now[0] = 1; });
    // The reinitialisation delay of 3 outlasts the transmit delay the shutdown LLDPDU set.
    auto at = run(0, 4, 2);
    EXPECT_EQ(keys(at), std::vector<uint32_t>{5});
}

TEST_F(Sched, ManagementCallsRaceTheThreadsSafely)
{
    for (uint32_t p = 0; p < 8; ++p) {
        transmitting(p);
        locked([&] { entry(p).tlv_sel = lldp_tlv_sel_t{1, 1, 1, 1, 1, 1, 1, 1}; });
    }
    sim_.connect(0, 1);
    std::atomic<bool> done{false};
    std::thread mgmt([&] {
        uint32_t i = 0;
        while (!done.load()) {
            lldp_port_set(i % 8, uint8_t(1 + i % 4));
            lldp_tlv_overload_t o{};
            lldp_portTlvOverload_get(i % 8, &o);
            if (i % 16 == 0) {
                lldp_enable_set(0);
                lldp_enable_set(1);
            }
            locked([&] { lldp_send_now[i % 8] = 1; });
            ++i;
            std::this_thread::yield();
        }
    });
    EXPECT_TRUE(sim_.advance_seconds(40));
    done = true;
    mgmt.join();
    EXPECT_FALSE(sim_.sent().empty());
}

// ---- one port decision of a transmit pass, without the threads ----
struct DecisionCase {
    const char* name;
    uint32_t tx_enable, agent, link;
    uint8_t reinit, fast;
    uint16_t delay;
    uint32_t timer;
    uint8_t send_now;
    bool mirror;
    // expected afterwards
    size_t frames;
    uint8_t send_now_after;
    uint32_t timer_after;
    uint16_t delay_after;
    uint8_t fast_after;
};
// Interval 30, delay 2. A selected port is rearmed to the interval (and its fast start counted
// down) whether it sends or is a mirror destination; only a sent LLDPDU restarts the delay.
const DecisionCase kDecisions[] = {
    {"periodic_due", 1, 1, 1, 0, 0, 0, 0, 0, false, 1, 0, 30, 2, 0},
    {"not_due", 1, 1, 1, 0, 0, 0, 5, 0, false, 0, 0, 5, 0, 0},
    {"send_now", 1, 1, 1, 0, 0, 0, 5, 1, false, 1, 0, 30, 2, 0},
    {"send_now_waits_for_the_delay", 1, 1, 1, 0, 0, 1, 5, 1, false, 0, 1, 5, 1, 0},
    {"periodic_waits_for_the_delay", 1, 1, 1, 0, 0, 1, 0, 0, false, 0, 0, 0, 1, 0},
    {"send_now_2_is_no_flag", 1, 1, 1, 0, 0, 0, 5, 2, false, 0, 2, 5, 0, 0},
    {"fast_start_ignores_delay_and_interval", 1, 1, 1, 0, 3, 2, 10, 0, false, 1, 0, 30, 2, 2},
    {"fast_start_clears_send_now", 1, 1, 1, 0, 1, 2, 10, 1, false, 1, 0, 30, 2, 0},
    {"reinit_delay_holds_fast_start", 1, 1, 1, 1, 3, 0, 0, 1, false, 0, 1, 0, 0, 3},
    {"tx_disabled", 0, 1, 1, 0, 3, 0, 0, 1, false, 0, 1, 0, 0, 3},
    {"tx_enable_2", 2, 1, 1, 0, 0, 0, 0, 1, false, 0, 1, 0, 0, 0},
    {"agent_off", 1, 0, 1, 0, 3, 0, 0, 1, false, 0, 1, 0, 0, 3},
    {"agent_2", 1, 2, 1, 0, 0, 0, 0, 1, false, 0, 1, 0, 0, 0},
    {"link_down", 1, 1, 0, 0, 3, 0, 0, 1, false, 0, 1, 0, 0, 3},
    {"mirror_destination_due", 1, 1, 1, 0, 0, 0, 0, 1, true, 0, 0, 30, 0, 0},
    {"mirror_destination_fast_start_keeps_its_delay", 1, 1, 1, 0, 4, 1, 3, 0, true, 0, 0, 30, 1, 3},
};
class Decision : public TxFixtureP<DecisionCase> {};

TEST_P(Decision, OnePassSelectsSendsAndRearms)
{
    const DecisionCase& c = GetParam();
    constexpr uint32_t kPort = 3;
    sim_.set_link(kPort, c.link == 1);
    {
        LLDP_LOCK();
        lldp_enable = c.agent;
        lldp_tx_interval = 30;
        lldp_tx_delay = 2;
        for (uint32_t g = 0; g < LLDP_MIRROR_GROUPS; ++g)
            lldp_mirror_dest[g] = 0xFFFF;
        if (c.mirror)
            lldp_mirror_dest[2] = kPort;
        lldp_port_entry_t& e = lldp_port_entry[kPort];
        e.tx_enable = c.tx_enable;
        e.rx_enable = 1;
        e.link_status = c.link;
        e.reinit_timer = c.reinit;
        e.fast_start_count = c.fast;
        e.tx_delay_timer = c.delay;
        e.tx_timer = c.timer;
        lldp_send_now[kPort] = c.send_now;
    }
    lldp_tx_pass();
    EXPECT_EQ(sim_.sent_on(kPort).size(), c.frames);
    EXPECT_EQ(sim_.sent().size(), c.frames) << "no other port is eligible";
    LLDP_LOCK();
    const lldp_port_entry_t& e = lldp_port_entry[kPort];
    EXPECT_EQ(lldp_send_now[kPort], c.send_now_after);
    EXPECT_EQ(e.tx_timer, c.timer_after);
    EXPECT_EQ(e.tx_delay_timer, c.delay_after);
    EXPECT_EQ(e.fast_start_count, c.fast_after);
    EXPECT_EQ(e.reinit_timer, c.reinit) << "a pass never touches the reinitialisation delay";
}
INSTANTIATE_TEST_SUITE_P(Pass, Decision, ::testing::ValuesIn(kDecisions),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- two ports joined by a cable ----
class Cable : public Sched {
protected:
    void SetUp() override
    {
        Sched::SetUp();
        sim_.connect(0, 1);
        for (uint32_t p : {0u, 1u}) {
            ASSERT_EQ(lldp_port_set(p, 3), 0u);
            locked([&] { entry(p).link_status = 1; });
        }
    }
};

TEST_F(Cable, EachPortLearnsTheSwitchItselfAsNeighbor)
{
    ASSERT_TRUE(sim_.advance_seconds(1));
    char mac[18];
    sys_util_mac2Str(lldp_sys_mac, mac);
    locked([&] {
        for (uint32_t p : {0u, 1u}) {
            const lldp_remote_entry_t& r = lldp_db[p];
            ASSERT_NE(r.chassis_id.type, 0) << "port " << p;
            EXPECT_EQ(r.chassis_id.subtype, 4);
            EXPECT_EQ(0, std::memcmp(r.chassis_id.mac, lldp_sys_mac, 6));
            EXPECT_EQ(r.port_id.subtype, 7);
            // The neighbor of port 0 is port 1, named "2", and the other way round.
            EXPECT_STREQ(r.port_id.str, p == 0 ? "2" : "1");
            EXPECT_EQ(r.ttl, 120u);
        }
        EXPECT_EQ(lldp_statistic.port[0].rx_frames_total, 1u);
        EXPECT_EQ(lldp_statistic.port[1].tx_frames_total, 1u);
    });
}

TEST_F(Cable, ModeChangeToDisabledRemovesTheNeighborAtTheOtherEndOneTickLater)
{
    ASSERT_TRUE(sim_.advance_seconds(1));
    ASSERT_TRUE(neighbor_in_use(1));
    ASSERT_EQ(lldp_port_set(0, 4), 0u);   // shutdown LLDPDU from port 0, received by port 1
    auto f = sim_.sent_on(0);
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(to_hex(tlvs(f.back().octets)[2].value), "0000");
    EXPECT_TRUE(neighbor_in_use(1)) << "removed by the tick, not by reception";
    ASSERT_TRUE(sim_.advance_seconds(1));
    EXPECT_FALSE(neighbor_in_use(1));
    EXPECT_TRUE(neighbor_in_use(0)) << "port 1 still transmits to port 0";
    locked([] { EXPECT_EQ(lldp_statistic.port[1].rx_ageouts, 0u); });
    // Port 0 now neither sends nor receives.
    const size_t sent = sim_.sent_on(0).size();
    ASSERT_TRUE(sim_.advance_seconds(35));
    EXPECT_EQ(sim_.sent_on(0).size(), sent);
    locked([] { EXPECT_EQ(lldp_statistic.port[0].rx_frames_total, 1u) << "port 1's periodic LLDPDU is not received"; });
}

// ---- the lock around a pass ----
// A switch whose transmit service asks another thread whether the agent's lock is free: a frame
// that goes out while the pass holds the lock keeps reception and management waiting.
class LockProbeSwitch : public SimSwitch {
public:
    int32_t nic_pkt_tx(drv_nic_pkt_t* pkt, const uint32_t* port_set, uint32_t a, uint32_t vid,
                       uint32_t flags) override
    {
        bool free = false;
        std::thread([&free] {
            if (lldp_state_mutex().try_lock()) {
                free = true;
                lldp_state_mutex().unlock();
            }
        }).join();
        (free ? sent_free : sent_held)++;
        return SimSwitch::nic_pkt_tx(pkt, port_set, a, vid, flags);
    }
    int sent_free = 0;
    int sent_held = 0;
};

struct PassEntry {
    const char* name;
    void (*run)();
};
const PassEntry kPassEntries[] = {
    {"pass", [] { lldp_tx_pass(); }},
    // The transmit thread's loop, stopped after its first pass.
    {"thread",
     [] {
         lldp_tx_thread_stop.store(1);
         lldp_pkt_tx_thread(nullptr);
         lldp_tx_thread_stop.store(0);
     }},
};
class PassLock : public ::testing::TestWithParam<PassEntry> {
protected:
    void SetUp() override
    {
        lldp_test_reset_state();
        sim_fixture_run_resets();
        txt::reset_neighbors();
        lldp_statistics_clear();
    }
    void TearDown() override
    {
        sim_fixture_run_resets();
        txt::reset_neighbors();
    }
    LockProbeSwitch sim_;
    ScopedPlatform use_{sim_};
};

TEST_P(PassLock, FramesGoOutWithTheLockReleased)
{
    for (uint32_t p : {0u, 5u, 9u}) {
        sim_.set_link(p, true);
        LLDP_LOCK();
        lldp_enable = 1;
        lldp_port_entry[p].tx_enable = 1;
        lldp_port_entry[p].link_status = 1;
    }
    GetParam().run();
    EXPECT_EQ(sim_.sent().size(), 3u);
    EXPECT_EQ(sim_.sent_free, 3);
    EXPECT_EQ(sim_.sent_held, 0);
    LLDP_LOCK();
    for (uint32_t p : {0u, 5u, 9u})
        EXPECT_EQ(lldp_statistic.port[p].tx_frames_total, 1u) << "port " << p;
}
INSTANTIATE_TEST_SUITE_P(Sched, PassLock, ::testing::ValuesIn(kPassEntries),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
