// Event observers: the change observer's send-now flags per kind, the link, trunk, PVID, system,
// voice VLAN and mirror observers, called directly and through the platform notifier.
#include <functional>
#include <string>

#include "support/frame_builder.h"
#include "support/test_config_support.h"

using namespace cfgt;

namespace {

constexpr uint32_t kN = 28;          // ports 0..19 non-trunk, 20..27 trunk
constexpr uint32_t kNonTrunk = 20;

int32_t change(uint8_t all, uint32_t port, uint32_t kind, uint32_t event = LLDP_EVENT_CHANGE)
{
    lldp_change_event_t ev{};
    ev.all_ports = all;
    ev.port = port;
    ev.kind = kind;
    return lldp_changeevent_handler(event, &ev);
}

class EventTest : public SimFixture {};

// ---------------------------------------------------------------------------------------------
// Null data
// ---------------------------------------------------------------------------------------------

struct ObserverRow {
    const char* name;
    sys_notifier_cb_t fn;
    uint32_t event;   // an event the observer acts on
};
const ObserverRow kObservers[] = {
    {"link", lldp_linkevent_handler, LLDP_EVENT_LINK_CHANGE},
    {"trunk", lldp_trunkevent_handler, LLDP_EVENT_TRUNK_JOIN},
    {"change", lldp_changeevent_handler, LLDP_EVENT_CHANGE},
    {"pvid", lldp_pvidevent_handler, LLDP_EVENT_PVID},
    {"sys", lldp_sysevent_handler, LLDP_EVENT_SYS_NAME},
    {"voice_vlan", lldp_voicevlanevent_handler, LLDP_EVENT_VOICE_VLAN_STATE},
    {"mirror", lldp_mirrorevent_handler, LLDP_EVENT_MIRROR},
};

class NullData : public SimFixtureP<ObserverRow> {};

TEST_P(NullData, IsAnsweredWithNullPointerAndChangesNothing)
{
    EventTap tap;
    const StateImage before = state_image();
    EXPECT_EQ(GetParam().fn(GetParam().event, nullptr), int32_t(SYS_ERR_NULL_POINTER));
    EXPECT_TRUE(state_image() == before);
    EXPECT_TRUE(tap.events().empty());
}

INSTANTIATE_TEST_SUITE_P(Event, NullData, ::testing::ValuesIn(kObservers),
                         [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------
// The change observer
// ---------------------------------------------------------------------------------------------

// Fields a kind's condition reads.
enum Field { PortDesc, SysName, SysDesc, MgmtAddr, LinkAgg, MaxFrame, PvidEnable, MedEnable, MedPolicy, MedLocation,
             MedExtPower, MedInventory, PolicyAuto };

void set_field(lldp_port_entry_t& e, Field f, uint8_t v)
{
    switch (f) {
    case PortDesc: e.tlv_sel.port_desc = v; break;
    case SysName: e.tlv_sel.sys_name = v; break;
    case SysDesc: e.tlv_sel.sys_desc = v; break;
    case MgmtAddr: e.tlv_sel.mgmt_addr = v; break;
    case LinkAgg: e.tlv_sel.link_agg = v; break;
    case MaxFrame: e.tlv_sel.max_frame_size = v; break;
    case PvidEnable: e.tlv_pvid_enable = v; break;
    case MedEnable: e.med_enable = v; break;
    case MedPolicy: e.med_tlv_sel.network_policy = v; break;
    case MedLocation: e.med_tlv_sel.location = v; break;
    case MedExtPower: e.med_tlv_sel.ext_power = v; break;
    case MedInventory: e.med_tlv_sel.inventory = v; break;
    case PolicyAuto: lldp_med_policy_auto = v; break;
    }
}

struct KindCase {
    uint32_t kind;
    std::vector<Field> needs;   // all must be exactly 1; empty = always
};
const std::vector<KindCase>& kind_cases()
{
    static const std::vector<KindCase> v = {
        {LLDP_CHANGE_SYS_NAME, {SysName}},
        {LLDP_CHANGE_SYS_DESC, {SysDesc}},
        {LLDP_CHANGE_PORT_DESC, {PortDesc}},
        {LLDP_CHANGE_MGMT_ADDR, {MgmtAddr}},
        {LLDP_CHANGE_LINK_AGG, {LinkAgg}},
        {LLDP_CHANGE_MAX_FRAME_SIZE, {MaxFrame}},
        {LLDP_CHANGE_MED_EXT_POWER, {MedEnable, MedExtPower}},
        {LLDP_CHANGE_PVID, {PvidEnable}},
        {LLDP_CHANGE_ANY, {}},
        {LLDP_CHANGE_MED_POLICY_BIND, {MedEnable, MedPolicy}},
        {LLDP_CHANGE_MED_INVENTORY, {MedEnable, MedInventory}},
        {LLDP_CHANGE_MED_LOCATION, {MedEnable, MedLocation}},
        {LLDP_CHANGE_MED_POLICY_AUTO, {MedEnable, MedPolicy}},
        {LLDP_CHANGE_VOICE_VLAN, {MedEnable, MedPolicy, PolicyAuto}},
        {LLDP_CHANGE_PORT_TLV_SEL, {}},
        {LLDP_CHANGE_PORT_MED, {}},
    };
    return v;
}

class ChangeKind : public SimFixtureP<size_t> {
protected:
    // Port 5 with every field of `needs` at 1 except `odd`, which holds `odd_value`.
    void prepare(const std::vector<Field>& needs, int odd, uint8_t odd_value)
    {
        LLDP_LOCK();
        for (size_t i = 0; i < needs.size(); ++i)
            set_field(lldp_port_entry[5], needs[i], int(i) == odd ? odd_value : 1);
    }
};

TEST_P(ChangeKind, RaisesTheFlagExactlyWhenTheConditionHolds)
{
    const KindCase& c = kind_cases()[GetParam()];
    prepare(c.needs, -1, 0);
    ASSERT_EQ(change(0, 5, c.kind), 0);
    EXPECT_EQ(raised_ports(), std::vector<uint32_t>{5});
}

TEST_P(ChangeKind, EachMissingConditionKeepsTheFlagDown)
{
    const KindCase& c = kind_cases()[GetParam()];
    for (size_t odd = 0; odd < c.needs.size(); ++odd) {
        for (uint8_t v : {uint8_t(0), uint8_t(2)}) {   // a flag holding 2 counts as cleared
            lldp_test_reset_state();
            prepare(c.needs, int(odd), v);
            ASSERT_EQ(change(0, 5, c.kind), 0);
            EXPECT_TRUE(raised_ports().empty()) << "field #" << odd << " = " << int(v);
        }
    }
}

TEST_P(ChangeKind, OtherPortsFieldsDoNotCount)
{
    const KindCase& c = kind_cases()[GetParam()];
    {
        LLDP_LOCK();
        for (Field f : c.needs)
            set_field(lldp_port_entry[6], f, 1);
    }
    ASSERT_EQ(change(0, 5, c.kind), 0);
    // The global voice-policy switch is set too, but port 5 itself has no LLDP-MED.
    const std::vector<uint32_t> want = c.needs.empty() ? std::vector<uint32_t>{5} : std::vector<uint32_t>{};
    EXPECT_EQ(raised_ports(), want);
}

INSTANTIATE_TEST_SUITE_P(Event, ChangeKind, ::testing::Range<size_t>(0, kind_cases().size()),
                         [](const auto& i) { return std::string(lldp_changeKind_name(kind_cases()[i.param].kind)); });

TEST_F(EventTest, AllPortsEventRaisesEveryNonTrunkPortWhateverItsSelections)
{
    for (uint32_t kind : {LLDP_CHANGE_MED_INVENTORY, LLDP_CHANGE_SYS_NAME, 16u, 0xFFFFFFFFu}) {
        clear_send_now();
        ASSERT_EQ(change(1, 0, kind), 0);
        EXPECT_EQ(raised_ports(), port_range(0, kNonTrunk)) << "kind " << kind;
    }
}

TEST_F(EventTest, AllPortsFollowsThePortCountOfTheMoment)
{
    sim_.set_port_num(72);
    ASSERT_EQ(change(1, 0, LLDP_CHANGE_ANY), 0);
    EXPECT_EQ(raised_ports(), port_range(0, 64));
    clear_send_now();
    sim_.set_port_num(8);   // all trunks
    ASSERT_EQ(change(1, 0, LLDP_CHANGE_ANY), 0);
    EXPECT_TRUE(raised_ports().empty());
}

TEST_F(EventTest, AllPortsOtherThanOneIsAOnePortEvent)
{
    ASSERT_EQ(change(2, 3, LLDP_CHANGE_PORT_TLV_SEL), 0);
    EXPECT_EQ(raised_ports(), std::vector<uint32_t>{3});
}

TEST_F(EventTest, KindSixteenAndBeyondChangeNothing)
{
    const StateImage before = state_image();
    for (uint32_t kind : {16u, 17u, 0x80000000u, 0xFFFFFFFFu})
        EXPECT_EQ(change(0, 5, kind), 0);
    EXPECT_TRUE(state_image() == before);
}

TEST_F(EventTest, OnePortEventOutsideThePortsChangesNothing)
{
    const StateImage before = state_image();
    for (uint32_t port : {kN, LLDP_PORT_SLOTS, 1000u, 0xFFFFFFFFu})
        EXPECT_EQ(change(0, port, LLDP_CHANGE_ANY), 0) << port;
    EXPECT_TRUE(state_image() == before);
}

TEST_F(EventTest, TrunkPortTakesOnePortEvents)
{
    ASSERT_EQ(change(0, kN - 1, LLDP_CHANGE_PORT_MED), 0);
    EXPECT_EQ(raised_ports(), std::vector<uint32_t>{kN - 1});
}

TEST_F(EventTest, AFlagAlreadySetStaysSet)
{
    {
        LLDP_LOCK();
        lldp_send_now[5] = 3;
    }
    ASSERT_EQ(change(0, 5, LLDP_CHANGE_SYS_NAME), 0);   // condition false: flag left alone
    EXPECT_EQ(send_now()[5], 3u);
}

// ---------------------------------------------------------------------------------------------
// Platform observers turned into change events
// ---------------------------------------------------------------------------------------------

struct TranslateCase {
    const char* name;
    sys_notifier_cb_t fn;
    uint32_t event;
    std::vector<uint32_t> data;
    std::vector<Ev> want;
};
const std::vector<TranslateCase>& translate_cases()
{
    static const std::vector<TranslateCase> v = {
        {"link_port_desc", lldp_linkevent_handler, 4, {6}, {{0, 6, LLDP_CHANGE_PORT_DESC}}},
        {"link_port_desc_trunk", lldp_linkevent_handler, 4, {kN - 1}, {{0, kN - 1, LLDP_CHANGE_PORT_DESC}}},
        {"link_port_desc_out_of_range", lldp_linkevent_handler, 4, {kN}, {}},
        {"link_other_event", lldp_linkevent_handler, 2, {6, 1}, {}},
        {"trunk_4", lldp_trunkevent_handler, 4, {0}, {{1, 0, LLDP_CHANGE_LINK_AGG}}},
        {"trunk_8", lldp_trunkevent_handler, 8, {0}, {{1, 0, LLDP_CHANGE_LINK_AGG}}},
        {"pvid", lldp_pvidevent_handler, 32, {9}, {{0, 9, LLDP_CHANGE_PVID}}},
        {"pvid_out_of_range", lldp_pvidevent_handler, 32, {0xFFFFFFFFu}, {}},
        {"pvid_other_event", lldp_pvidevent_handler, 16, {9}, {}},
        {"sys_name", lldp_sysevent_handler, 1, {0}, {{1, 0, LLDP_CHANGE_SYS_NAME}}},
        {"sys_desc", lldp_sysevent_handler, 2, {0}, {{1, 0, LLDP_CHANGE_SYS_DESC}}},
        {"sys_mgmt_addr", lldp_sysevent_handler, 4, {0}, {{1, 0, LLDP_CHANGE_MGMT_ADDR}}},
        {"sys_frame_size", lldp_sysevent_handler, 8, {99, 7}, {{0, 7, LLDP_CHANGE_MAX_FRAME_SIZE}}},
        {"sys_frame_size_out_of_range", lldp_sysevent_handler, 8, {7, kN}, {}},
        {"sys_other_event", lldp_sysevent_handler, 16, {0, 7}, {}},
        {"voice_512", lldp_voicevlanevent_handler, 512, {0}, {{1, 0, LLDP_CHANGE_VOICE_VLAN}}},
        {"voice_1024", lldp_voicevlanevent_handler, 1024, {0}, {{1, 0, LLDP_CHANGE_VOICE_VLAN}}},
    };
    return v;
}

class Translate : public SimFixtureP<size_t> {};

TEST_P(Translate, DispatchesTheChangeEventWithTheLockFree)
{
    const TranslateCase& c = translate_cases()[GetParam()];
    EventTap tap;
    std::vector<uint32_t> data = c.data;
    EXPECT_EQ(c.fn(c.event, data.data()), 0);
    EXPECT_EQ(evs(tap), c.want);
    for (const auto& s : tap.events())
        EXPECT_TRUE(s.lock_free);
}

INSTANTIATE_TEST_SUITE_P(Event, Translate, ::testing::Range<size_t>(0, translate_cases().size()),
                         [](const auto& i) { return std::string(translate_cases()[i.param].name); });

TEST_F(EventTest, FrameSizeEventRaisesThePortOnlyWhenItSendsTheTlv)
{
    ASSERT_EQ(sys_notifier_observer_register(0, 4, lldp_changeevent_handler, 1), 0);
    uint32_t data[2] = {0x1234, 7};
    ASSERT_EQ(lldp_sysevent_handler(8, data), 0);
    EXPECT_TRUE(raised_ports().empty());
    with_entry(7, [](lldp_port_entry_t& e) { e.tlv_sel.max_frame_size = 1; });
    ASSERT_EQ(lldp_sysevent_handler(8, data), 0);
    EXPECT_EQ(raised_ports(), std::vector<uint32_t>{7});
}

TEST_F(EventTest, PortDescriptionEventRaisesThePortOnlyWhenItSendsTheTlv)
{
    ASSERT_EQ(sys_notifier_observer_register(0, 4, lldp_changeevent_handler, 1), 0);
    uint32_t data[1] = {4};
    ASSERT_EQ(lldp_linkevent_handler(4, data), 0);
    EXPECT_TRUE(raised_ports().empty());
    with_entry(4, [](lldp_port_entry_t& e) { e.tlv_sel.port_desc = 1; });
    ASSERT_EQ(lldp_linkevent_handler(4, data), 0);
    EXPECT_EQ(raised_ports(), std::vector<uint32_t>{4});
}

// ---------------------------------------------------------------------------------------------
// Link state
// ---------------------------------------------------------------------------------------------

int32_t link(uint32_t port, uint32_t state)
{
    uint32_t data[2] = {port, state};
    return lldp_linkevent_handler(LLDP_EVENT_LINK_CHANGE, data);
}

TEST_F(EventTest, LinkUpArmsFastStartOnlyOnMedPorts)
{
    {
        LLDP_LOCK();
        lldp_med_fast_repeat_count = 4;
        lldp_port_entry[3].med_enable = 1;
        lldp_port_entry[4].med_enable = 2;
        lldp_port_entry[4].fast_start_count = 1;
    }
    ASSERT_EQ(link(3, 1), 0);
    ASSERT_EQ(link(4, 1), 0);
    EXPECT_EQ(entry(3).link_status, 1u);
    EXPECT_EQ(entry(3).fast_start_count, 4u);
    EXPECT_EQ(entry(4).link_status, 1u);
    EXPECT_EQ(entry(4).fast_start_count, 1u);
    EXPECT_EQ(debug_of(sim_, "lldp_linkevent_handler"),
              (std::vector<std::string>{"Port[3]:LINK UP\n", "Port[4]:LINK UP\n"}));
}

TEST_F(EventTest, LinkDownRearmsTheTimersAndFlushesTheNeighbor)
{
    fb::enable_rx(3);
    ASSERT_EQ(fb::rx(3, fb::Frame().mandatory(120).end().build()), 0u);
    ASSERT_NE(fb::neighbor(3).chassis_id.type, 0);
    {
        LLDP_LOCK();
        lldp_reinit_delay = 5;
        lldp_port_entry[3].link_status = 1;
        lldp_port_entry[3].tx_timer = 17;
    }
    ASSERT_EQ(link(3, 0), 0);
    const auto e = entry(3);
    EXPECT_EQ(e.link_status, 0u);
    EXPECT_EQ(e.tx_timer, 0u);
    EXPECT_EQ(e.reinit_timer, 5u);
    EXPECT_EQ(fb::neighbor(3).ttl_left, 0u);
    EXPECT_EQ(fb::neighbor(3).ttl, 0u);
    EXPECT_EQ(debug_of(sim_, "lldp_linkevent_handler"), std::vector<std::string>{"Port[3]:LINK DWON\n"});

    // The next tick removes the neighbor; it was not aged out.
    lldp_timer_tick();
    EXPECT_EQ(fb::neighbor(3).chassis_id.type, 0);
    const lldp_statistic_t s = fb::stats();
    EXPECT_EQ(s.port[3].rx_ageouts, 0u);
    EXPECT_EQ(s.rem_tables_ageouts, 0u);
}

TEST_F(EventTest, LinkDownOnATrunkPortLeavesItsNeighborRecord)
{
    const uint32_t trunk = kN - 3;
    {
        LLDP_LOCK();
        lldp_db[trunk].ttl_left = 50;
        lldp_db[trunk].ttl = 120;
        lldp_port_entry[trunk].tx_timer = 9;
    }
    ASSERT_EQ(link(trunk, 0), 0);
    EXPECT_EQ(entry(trunk).tx_timer, 0u);
    EXPECT_EQ(entry(trunk).reinit_timer, 2u);
    LLDP_LOCK();
    EXPECT_EQ(lldp_db[trunk].ttl_left, 50u);
    EXPECT_EQ(lldp_db[trunk].ttl, 120u);
    lldp_db[trunk].ttl_left = 0;
    lldp_db[trunk].ttl = 0;
}

TEST_F(EventTest, OtherLinkStatesAreStoredWithoutEffects)
{
    with_entry(2, [](lldp_port_entry_t& e) { e.tx_timer = 8; });
    ASSERT_EQ(link(2, 7), 0);
    EXPECT_EQ(entry(2).link_status, 7u);
    EXPECT_EQ(entry(2).tx_timer, 8u);
    EXPECT_EQ(entry(2).reinit_timer, 0u);
    EXPECT_TRUE(debug_of(sim_, "lldp_linkevent_handler").empty());
}

TEST_F(EventTest, LinkEventsOutsideThePortsAreIgnored)
{
    const StateImage before = state_image();
    for (uint32_t port : {kN, LLDP_PORT_SLOTS, 0xFFFFFFFFu}) {
        EXPECT_EQ(link(port, 0), 0);
        EXPECT_EQ(link(port, 1), 0);
    }
    EXPECT_TRUE(state_image() == before);
}

// ---------------------------------------------------------------------------------------------
// Mirror destinations
// ---------------------------------------------------------------------------------------------

TEST_F(EventTest, MirrorEventStoresTheGroupsDestination)
{
    uint32_t data[2] = {2, 9};
    ASSERT_EQ(lldp_mirrorevent_handler(LLDP_EVENT_MIRROR, data), 0);
    // A group losing its destination is kept too: the value is only compared with ports.
    uint32_t none[2] = {0, SimSwitch::kNoMirrorPort};
    ASSERT_EQ(lldp_mirrorevent_handler(LLDP_EVENT_MIRROR, none), 0);
    LLDP_LOCK();
    EXPECT_EQ(lldp_mirror_dest[2], 9u);
    EXPECT_EQ(lldp_mirror_dest[0], SimSwitch::kNoMirrorPort);
}

TEST_F(EventTest, MirrorGroupOutsideZeroToThreeIsIgnored)
{
    const StateImage before = state_image();
    for (uint32_t g : {4u, 5u, 0xFFFFFFFFu}) {
        uint32_t data[2] = {g, 1};
        EXPECT_EQ(lldp_mirrorevent_handler(LLDP_EVENT_MIRROR, data), 0);
    }
    EXPECT_TRUE(state_image() == before);
}

// ---------------------------------------------------------------------------------------------
// Through the platform notifier, with the agent loaded
// ---------------------------------------------------------------------------------------------

TEST_F(EventTest, LoadedAgentHearsPlatformEvents)
{
    ASSERT_EQ(load(), 0);
    with_entry(5, [](lldp_port_entry_t& e) { e.tlv_sel.sys_name = 1; });
    EXPECT_EQ(sim_.link_event(5, true), 0);
    EXPECT_EQ(entry(5).link_status, 1u);
    uint32_t none = 0;
    EXPECT_EQ(sys_notifier_event_dispatcher(LLDP_NOTIFY_TYPE_SYSTEM, LLDP_EVENT_SYS_NAME, &none), 0);
    EXPECT_EQ(raised_ports(), port_range(0, kNonTrunk));
    clear_send_now();
    uint32_t pvid[1] = {5};
    sys_notifier_event_dispatcher(LLDP_NOTIFY_TYPE_VLAN, LLDP_EVENT_PVID, pvid);
    EXPECT_TRUE(raised_ports().empty());   // port 5 does not send the Port VLAN ID TLV
    EXPECT_EQ(lldp_portTlvPvidEnable_set(5, 1), 0u);   // raises port 5 itself (kind 14)
    EXPECT_EQ(raised_ports(), std::vector<uint32_t>{5});
    clear_send_now();
    sys_notifier_event_dispatcher(LLDP_NOTIFY_TYPE_VLAN, LLDP_EVENT_PVID, pvid);
    EXPECT_EQ(raised_ports(), std::vector<uint32_t>{5});
}

TEST_F(EventTest, LinkDownSilencesThePortForTheReinitDelayAfterItReturns)
{
    ASSERT_EQ(load(), 0);
    ASSERT_EQ(lldp_enable_set(1), 0u);
    ASSERT_EQ(lldp_port_set(4, LLDP_PORT_MODE_TXRX), 0u);
    ASSERT_EQ(lldp_reinit_delay_set(3), 0u);
    sim_.link_event(4, true);
    ASSERT_TRUE(sim_.advance_seconds(2));
    ASSERT_FALSE(sim_.sent_on(4).empty());

    sim_.link_event(4, false);
    sim_.link_event(4, true);
    sim_.clear_records();
    ASSERT_TRUE(sim_.advance_seconds(2));
    EXPECT_TRUE(sim_.sent_on(4).empty()) << "sent within the reinit delay";
    ASSERT_TRUE(sim_.advance_seconds(3));
    EXPECT_FALSE(sim_.sent_on(4).empty()) << "still silent after the reinit delay";
}

}  // namespace
