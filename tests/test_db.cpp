// Neighbor table: insertion (VLAN-name hand-over, change detection, power request, LLDP-MED
// flags and voice notices), removal and aging, clearing, the change time and the statistics.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "proto/lldp/proto_lldp.h"
#include "support/frame_builder.h"
#include "support/sim_fixture.h"

using namespace fb;

namespace {

// The layout that user space reads.
static_assert(sizeof(lldp_statistic_t) == 2032);
static_assert(offsetof(lldp_statistic_t, port) == 16);
static_assert(offsetof(lldp_statistic_t, port[3].rx_frames_errors) == 16 + 3 * 28 + 12);

// Notices seen by an observer of notifier type 0, events 1 and 2.
struct Notice {
    uint32_t event;
    uint32_t word0;
    uint32_t word1;
};
std::mutex g_notice_mu;
std::vector<Notice> g_notices;

int32_t notice_observer(uint32_t event, void* data)
{
    const auto* words = static_cast<const uint32_t*>(data);
    std::lock_guard lk(g_notice_mu);
    g_notices.push_back({event, words[0], words[1]});
    return 0;
}

class DbTest : public RxFixture {
protected:
    void SetUp() override
    {
        RxFixture::SetUp();
        {
            std::lock_guard lk(g_notice_mu);
            g_notices.clear();
        }
        sys_notifier_observer_register(0, LLDP_NOTICE_VOICE_APPEAR | LLDP_NOTICE_VOICE_LEAVE, notice_observer, 0);
    }
    void TearDown() override
    {
        sys_notifier_observer_unregister(0, notice_observer);
        RxFixture::TearDown();
    }

    std::vector<Notice> notices()
    {
        std::lock_guard lk(g_notice_mu);
        return g_notices;
    }

    // A record as reception would build it for a neighbor with the given port ID.
    static lldp_remote_entry_t record(uint8_t port = kPort, const char* port_id = "eth0", uint16_t ttl = 120)
    {
        lldp_remote_entry_t s;
        std::memset(static_cast<void*>(&s), 0, sizeof s);
        s.port = port;
        s.chassis_id.type = 1;
        s.chassis_id.len = 7;
        s.chassis_id.subtype = 4;
        std::strcpy(s.chassis_id.str, "00:11:22:33:44:55");
        s.port_id.type = 2;
        s.port_id.len = uint16_t(1 + std::strlen(port_id));
        s.port_id.subtype = 5;
        std::strcpy(s.port_id.str, port_id);
        s.ttl = s.ttl_left = ttl;
        return s;
    }

    static lldp_remote_entry_t voice_record(uint8_t device_type)
    {
        lldp_remote_entry_t s = record();
        s.med_capa.valid = 1;
        s.med_capa.device_type = device_type;
        s.voice_device = 1;
        return s;
    }

    void insert(lldp_remote_entry_t s)
    {
        LLDP_LOCK();
        _lldp_remoteEntry_insert(s.port, 0, &s);
    }
    void remove(uint8_t port = kPort)
    {
        LLDP_LOCK();
        _lldp_remoteEntry_remove(port, 0);
    }
    static lldp_port_entry_t port_entry(uint32_t p)
    {
        LLDP_LOCK();
        return lldp_port_entry[p];
    }
    // Appends an allocated VLAN-name node to the list of s.
    static void add_vlan(lldp_remote_entry_t& s, uint16_t vid)
    {
        if (s.vlan_name.valid != 1) {
            s.vlan_name.valid = 1;
            s.vlan_name.vid = vid;
            return;
        }
        auto* n = static_cast<lldp_vlan_name_t*>(osal_alloc(sizeof(lldp_vlan_name_t)));
        std::memset(n, 0, sizeof *n);
        n->valid = 1;
        n->vid = vid;
        lldp_vlan_name_t* last = &s.vlan_name;
        while (last->next)
            last = last->next;
        last->next = n;
    }
};

// ---------------------------------------------------------------------------------------------
// Change time
// ---------------------------------------------------------------------------------------------

struct TimeCase {
    uint32_t hz, jiffies, want;
};

class DbChangeTime : public RxFixtureP<TimeCase> {};

TEST_P(DbChangeTime, IsTicksInHundredthsOfASecond)
{
    sim_.set_hz(GetParam().hz);
    sim_.set_jiffies(GetParam().jiffies);
    EXPECT_EQ(lldp_remoteTableChangeTime_refresh(), 0u);
    uint32_t t = 1;
    EXPECT_EQ(lldp_remoteTableChangeTime_get(&t), 0u);
    EXPECT_EQ(t, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Db, DbChangeTime,
                         ::testing::Values(TimeCase{100, 500, 500}, TimeCase{100, 50000000, 50000000},
                                           TimeCase{1000, 123456, 12345}, TimeCase{250, 0xFFFFFFFFu, 1717986918u}));

TEST_F(DbTest, ChangeTimeKeepsItsValueWhenTheClockFails)
{
    sim_.set_jiffies(700);
    lldp_remoteTableChangeTime_refresh();
    sim_.set_jiffies(900);
    sim_.fail_next(SimSwitch::Svc::Jiffies, 1);
    EXPECT_EQ(lldp_remoteTableChangeTime_refresh(), uint32_t(SimSwitch::fault_code(SimSwitch::Svc::Jiffies)));
    sim_.fail_next(SimSwitch::Svc::Hz, 1);
    EXPECT_EQ(lldp_remoteTableChangeTime_refresh(), uint32_t(SimSwitch::fault_code(SimSwitch::Svc::Hz)));
    sim_.set_hz(0);   // a rate of 0 cannot be divided by
    EXPECT_NE(lldp_remoteTableChangeTime_refresh(), 0u);
    uint32_t t = 0;
    lldp_remoteTableChangeTime_get(&t);
    EXPECT_EQ(t, 700u);
    EXPECT_EQ(lldp_remoteTableChangeTime_get(nullptr), SYS_ERR_NULL_POINTER);
}

TEST_F(DbTest, ChangeTimeMovesOnlyWhenTheRecordChanges)
{
    sim_.set_jiffies(100);
    insert(record());
    uint32_t t = 0;
    lldp_remoteTableChangeTime_get(&t);
    EXPECT_EQ(t, 100u);
    sim_.set_jiffies(200);
    insert(record());   // identical
    lldp_remoteTableChangeTime_get(&t);
    EXPECT_EQ(t, 100u);
    // The same contents after a tick of the countdown differ in ttl_left.
    lldp_timer_tick();
    sim_.set_jiffies(300);
    insert(record());
    lldp_remoteTableChangeTime_get(&t);
    EXPECT_EQ(t, 300u);
}

TEST_F(DbTest, RepeatedRecordKeepsTheTableInStepWithTheLastFrame)
{
    insert(record());
    lldp_timer_tick();
    lldp_timer_tick();
    EXPECT_EQ(neighbor(kPort).ttl_left, 118);
    insert(record());   // the same contents: the countdown starts again
    EXPECT_EQ(neighbor(kPort).ttl_left, 120);
    lldp_remote_entry_t s = record();
    std::strcpy(s.sys_name, "b");
    insert(s);   // one field differs: the record is taken whole
    EXPECT_STREQ(neighbor(kPort).sys_name, "b");
    EXPECT_EQ(neighbor(kPort).ttl_left, 120);
    insert(record());
    EXPECT_STREQ(neighbor(kPort).sys_name, "");
    lldp_remote_entry_t want = record();
    lldp_remote_entry_t got = neighbor(kPort);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
}

TEST_F(DbTest, VlanNamesTakeNoPartInChangeDetection)
{
    sim_.set_jiffies(100);
    lldp_remote_entry_t s = record();
    add_vlan(s, 10);
    insert(s);
    sim_.set_jiffies(200);
    lldp_remote_entry_t s2 = record();
    add_vlan(s2, 10);
    add_vlan(s2, 20);   // a longer list, the same first node
    insert(s2);
    uint32_t t = 0;
    lldp_remoteTableChangeTime_get(&t);
    EXPECT_EQ(t, 100u);
}

// ---------------------------------------------------------------------------------------------
// VLAN-name hand-over and release
// ---------------------------------------------------------------------------------------------

TEST_F(DbTest, StoredRecordOwnsTheScratchList)
{
    lldp_remote_entry_t s = record();
    add_vlan(s, 10);
    add_vlan(s, 20);
    add_vlan(s, 30);
    insert(s);
    EXPECT_EQ(sim_.outstanding_allocs(), 2u);
    lldp_remote_entry_t e = neighbor(kPort);
    ASSERT_NE(e.vlan_name.next, nullptr);
    EXPECT_EQ(e.vlan_name.vid, 10);
    EXPECT_EQ(e.vlan_name.next->vid, 20);
    EXPECT_EQ(e.vlan_name.next->next->vid, 30);

    lldp_remote_entry_t s2 = record();
    add_vlan(s2, 40);
    insert(s2);   // the old chain goes, the new single node stays
    EXPECT_EQ(sim_.outstanding_allocs(), 0u);
    EXPECT_EQ(neighbor(kPort).vlan_name.vid, 40);
    EXPECT_EQ(neighbor(kPort).vlan_name.next, nullptr);

    lldp_remote_entry_t s3 = record();
    add_vlan(s3, 1);
    add_vlan(s3, 2);
    insert(s3);
    remove();
    EXPECT_EQ(sim_.outstanding_allocs(), 0u);
    EXPECT_EQ(neighbor(kPort).vlan_name.valid, 0);
}

TEST_F(DbTest, VlanNameFreeKeepsTheFirstNode)
{
    lldp_remote_entry_t s = record();
    add_vlan(s, 1);
    add_vlan(s, 2);
    EXPECT_EQ(lldp_vlanNameTlv_free(&s.vlan_name), 0u);
    EXPECT_EQ(s.vlan_name.valid, 0);
    EXPECT_EQ(s.vlan_name.vid, 1);
    EXPECT_EQ(sim_.outstanding_allocs(), 0u);
    EXPECT_EQ(lldp_vlanNameTlv_free(nullptr), SYS_ERR_NULL_POINTER);

    // The freed head can take names again without following the released nodes.
    EXPECT_EQ(s.vlan_name.next, nullptr);
    add_vlan(s, 3);
    add_vlan(s, 4);
    EXPECT_EQ(s.vlan_name.vid, 3);
    ASSERT_NE(s.vlan_name.next, nullptr);
    EXPECT_EQ(s.vlan_name.next->vid, 4);
    EXPECT_EQ(lldp_vlanNameTlv_free(&s.vlan_name), 0u);
    EXPECT_EQ(sim_.outstanding_allocs(), 0u);
}

// ---------------------------------------------------------------------------------------------
// LLDP-MED flags and voice notices
// ---------------------------------------------------------------------------------------------

TEST_F(DbTest, MedCapabilitiesSetTheMedFlag)
{
    lldp_remote_entry_t s = record();
    s.med_capa.valid = 1;
    s.med_capa.device_type = 4;
    insert(s);
    EXPECT_EQ(port_entry(kPort).med_neighbor, 1);
    EXPECT_EQ(port_entry(kPort).voice_neighbor, 0);
    insert(record());
    EXPECT_EQ(port_entry(kPort).med_neighbor, 0);
}

TEST_F(DbTest, VoiceEndpointComesAndGoesWithOneNoticeEach)
{
    insert(voice_record(3));
    EXPECT_EQ(port_entry(kPort).voice_neighbor, 1);
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].event, 1u);
    EXPECT_EQ(notices()[0].word0, 1u);
    EXPECT_EQ(notices()[0].word1, kPort);

    insert(voice_record(3));   // the same neighbor again
    EXPECT_EQ(notices().size(), 1u);

    remove();
    ASSERT_EQ(notices().size(), 2u);
    EXPECT_EQ(notices()[1].event, 2u);
    EXPECT_EQ(notices()[1].word0, 2u);
    EXPECT_EQ(notices()[1].word1, kPort);
    EXPECT_EQ(port_entry(kPort).voice_neighbor, 0);
    EXPECT_EQ(port_entry(kPort).med_neighbor, 0);
}

TEST_F(DbTest, VoiceEndpointReplacedByAPlainNeighborLeaves)
{
    insert(voice_record(1));
    insert(record());
    ASSERT_EQ(notices().size(), 2u);
    EXPECT_EQ(notices()[1].event, 2u);
}

TEST_F(DbTest, OnlyEndpointClassesAreVoiceEndpoints)
{
    for (uint8_t type : {0, 4, 5}) {
        insert(voice_record(type));
        EXPECT_EQ(port_entry(kPort).voice_neighbor, 0) << int(type);
    }
    lldp_remote_entry_t s = voice_record(2);
    s.voice_device = 0;
    insert(s);
    EXPECT_EQ(port_entry(kPort).voice_neighbor, 0);
    EXPECT_TRUE(notices().empty());
}

// ---------------------------------------------------------------------------------------------
// Power request to the board
// ---------------------------------------------------------------------------------------------

lldp_remote_entry_t dot3_power(uint8_t tsp, uint16_t requested)
{
    lldp_remote_entry_t s;
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.power.valid = 1;
    s.power.ext_valid = 1;
    s.power.type_src_prio = tsp;
    s.power.pd_requested = requested;
    s.power_src = LLDP_POWER_SRC_DOT3;
    return s;
}

TEST_F(DbTest, PoweredDeviceRequestGoesToTheBoardOnce)
{
    sim_.set_port_poe(kPort, 1);
    lldp_remote_entry_t s = record();
    lldp_remote_entry_t p = dot3_power(0x40 | 0x20 | 0x03, 130);   // type 01, source 10, priority 3
    s.power = p.power;
    s.power_src = p.power_src;
    insert(s);
    std::vector<SimSwitch::PoeSet> sets = sim_.poe_sets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].port, kPort);
    EXPECT_EQ(sets[0].rec.power, 130u);
    EXPECT_EQ(sets[0].rec.pclass, 0u);
    EXPECT_EQ(sets[0].rec.priority, 3u);
    EXPECT_EQ(sets[0].rec.type, 1u);
    EXPECT_EQ(sets[0].rec.source, 2u);
    EXPECT_EQ(sets[0].rec.pair, 0u);
    insert(s);
    EXPECT_EQ(sim_.poe_sets().size(), 1u) << "an unchanged request is not repeated";
    s.power.pd_requested = 150;
    insert(s);
    EXPECT_EQ(sim_.poe_sets().size(), 2u);
}

struct PowerCase {
    const char* name;
    bool poe_port;
    uint8_t src;
    uint8_t ext_valid;
    uint8_t type_bits;   // bits 7-6 of the type/source/priority octet
    bool called;
};

class DbPower : public RxFixtureP<PowerCase> {};

TEST_P(DbPower, BoardIsCalledOnlyForPoweredDevicesOnPowerPorts)
{
    const PowerCase& c = GetParam();
    sim_.set_port_poe(kPort, c.poe_port ? 1 : 0);
    lldp_remote_entry_t s;
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.port = kPort;
    s.chassis_id.type = 1;
    s.port_id.type = 2;
    s.power_src = c.src;
    s.power.valid = 1;
    s.power.ext_valid = c.ext_valid;
    s.power.type_src_prio = uint8_t(c.type_bits << 6);
    s.power.pd_requested = 90;
    s.ext_power.valid = 1;
    s.ext_power.info = uint8_t(c.type_bits << 6 | 0x02);
    s.ext_power.value = 55;
    {
        LLDP_LOCK();
        _lldp_remoteEntry_insert(kPort, 0, &s);
    }
    std::vector<SimSwitch::PoeSet> sets = sim_.poe_sets();
    ASSERT_EQ(sets.size(), c.called ? 1u : 0u);
    if (c.called) {
        EXPECT_EQ(sets[0].rec.power, c.src == LLDP_POWER_SRC_DOT3 ? 90u : 55u);
    }
}

INSTANTIATE_TEST_SUITE_P(Db, DbPower,
                         ::testing::Values(PowerCase{"dot3_type01", true, 1, 1, 1, true},
                                           PowerCase{"dot3_type11", true, 1, 1, 3, true},
                                           PowerCase{"dot3_type00_source", true, 1, 1, 0, false},
                                           PowerCase{"dot3_type10", true, 1, 1, 2, false},
                                           PowerCase{"dot3_no_extension", true, 1, 0, 1, false},
                                           PowerCase{"dot3_not_power_port", false, 1, 1, 1, false},
                                           PowerCase{"med_type01", true, 2, 1, 1, true},
                                           PowerCase{"med_type00_source", true, 2, 1, 0, false},
                                           PowerCase{"med_type11", true, 2, 1, 3, false},
                                           PowerCase{"med_not_power_port", false, 2, 1, 1, false},
                                           PowerCase{"no_source", true, 0, 1, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Removal, aging and clearing
// ---------------------------------------------------------------------------------------------

TEST_F(DbTest, RemovalLogsCountsAndEmptiesTheSlot)
{
    insert(record(kPort, "eth0", 120));
    sim_.set_jiffies(4200);
    sim_.clear_records();
    remove();
    EXPECT_EQ(debug_texts(sim_, "_lldp_remoteEntry_remove"), std::vector<std::string>{"clear lldp db entry 0\n"});
    std::vector<SimSwitch::SyslogLine> log = sim_.syslog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].facility, 7u);
    EXPECT_EQ(log[0].severity, 6u);
    EXPECT_EQ(log[0].text, "LLDP TTL expire and clear neighbor entry port 3 idx 0");
    lldp_statistic_t s = stats();
    EXPECT_EQ(s.rem_tables_deletes, 1u);
    EXPECT_EQ(s.rem_tables_ageouts, 1u);
    EXPECT_EQ(s.port[kPort].rx_ageouts, 1u);
    lldp_remote_entry_t e = neighbor(kPort);
    lldp_remote_entry_t zero;
    std::memset(static_cast<void*>(&zero), 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&e, &zero, sizeof e), 0);
    uint32_t t = 0;
    lldp_remoteTableChangeTime_get(&t);
    EXPECT_EQ(t, 4200u);
}

TEST_F(DbTest, NeighborAgesOutAfterItsTimeToLive)
{
    rx(Frame().mandatory(3).end().build());
    for (int i = 0; i < 3; ++i)
        lldp_timer_tick();
    EXPECT_EQ(neighbor(kPort).chassis_id.type, 1) << "still there with ttl_left 0";
    EXPECT_EQ(neighbor(kPort).ttl_left, 0);
    lldp_timer_tick();   // the (T + 1)-th tick removes it
    EXPECT_EQ(neighbor(kPort).chassis_id.type, 0);
    lldp_statistic_t s = stats();
    EXPECT_EQ(s.rem_tables_ageouts, 1u);
    EXPECT_EQ(s.port[kPort].rx_ageouts, 1u);
    EXPECT_EQ(s.rem_tables_deletes, 1u);
    EXPECT_EQ(sim_.syslog().size(), 1u);
}

TEST_F(DbTest, RunningAgentAgesANeighborOnItsTimerThread)
{
    ASSERT_EQ(load(), 0);
    enable_rx(kPort);
    sim_.inject(kPort, Frame().mandatory(5).end().build());
    ASSERT_TRUE(sim_.advance_seconds(5));
    EXPECT_EQ(neighbor(kPort).chassis_id.type, 1);
    ASSERT_TRUE(sim_.advance_seconds(1));
    EXPECT_EQ(neighbor(kPort).chassis_id.type, 0);
    EXPECT_EQ(stats().rem_tables_ageouts, 1u);
    ASSERT_EQ(sim_.syslog().size(), 1u);
    EXPECT_EQ(sim_.syslog()[0].text, "LLDP TTL expire and clear neighbor entry port 3 idx 0");
}

TEST_F(DbTest, ClearedNeighborGoesAtTheNextTickWithoutAnAgeOut)
{
    rx(Frame().mandatory(120).end().build());
    EXPECT_EQ(lldp_portRemoteEntry_clear(kPort, 0), 0u);
    EXPECT_EQ(neighbor(kPort).ttl, 0);
    EXPECT_EQ(neighbor(kPort).ttl_left, 0);
    EXPECT_EQ(neighbor(kPort).chassis_id.type, 1);
    lldp_timer_tick();
    EXPECT_EQ(neighbor(kPort).chassis_id.type, 0);
    lldp_statistic_t s = stats();
    EXPECT_EQ(s.rem_tables_deletes, 1u);
    EXPECT_EQ(s.rem_tables_ageouts, 0u);
}

TEST_F(DbTest, ClearRefusesSlotsOutsideThePort)
{
    rx(Frame().mandatory(120).end().build());
    const uint32_t n = sys_logic_port_num_ret();
    EXPECT_EQ(lldp_portRemoteEntry_clear(n, 0), SYS_ERR_PORT_ID);
    EXPECT_EQ(lldp_portRemoteEntry_clear(1000, 0), SYS_ERR_PORT_ID);
    // idx 1 would address the next port's slot (port 4): refused, nothing changes.
    {
        LLDP_LOCK();
        lldp_db[kPort + 1].ttl = lldp_db[kPort + 1].ttl_left = 7;
    }
    EXPECT_EQ(lldp_portRemoteEntry_clear(kPort, 1), SYS_ERR_INPUT);
    EXPECT_EQ(neighbor(kPort + 1).ttl, 7);
    EXPECT_EQ(neighbor(kPort).ttl, 120);
}

TEST_F(DbTest, ClearOfAFreeSlotChangesNothing)
{
    EXPECT_EQ(lldp_portRemoteEntry_clear(kPort, 0), 0u);
    lldp_timer_tick();
    EXPECT_EQ(stats().rem_tables_deletes, 0u);
}

// ---------------------------------------------------------------------------------------------
// Statistics block
// ---------------------------------------------------------------------------------------------

TEST_F(DbTest, StatisticsAreCopiedOutAndClearedWhole)
{
    rx(Frame().mandatory(120).end().build());
    lldp_port_statistic_inc(5, LLDP_STAT_TX_FRAMES_TOTAL);
    lldp_statistic_t s = stats();
    EXPECT_EQ(s.rem_tables_inserts, 1u);
    EXPECT_EQ(s.port[5].tx_frames_total, 1u);
    EXPECT_EQ(s.port[kPort].rx_frames_total, 1u);
    EXPECT_EQ(lldp_statistics_clear(), 0u);
    lldp_statistic_t z = stats();
    lldp_statistic_t zero{};
    EXPECT_EQ(std::memcmp(&z, &zero, sizeof z), 0);
    EXPECT_EQ(lldp_statistic_get(nullptr), SYS_ERR_NULL_POINTER);
}

TEST_F(DbTest, CountersWrapAtTwoToTheThirtyTwo)
{
    {
        LLDP_LOCK();
        lldp_statistic.port[kPort].rx_tlvs_discarded = 0xFFFFFFFFu;
    }
    lldp_port_statistic_inc(kPort, LLDP_STAT_RX_TLVS_DISCARDED);
    EXPECT_EQ(port_stats(kPort).rx_tlvs_discarded, 0u);
}

}  // namespace
