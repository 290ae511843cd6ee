// Configuration setters and getters, called directly on the simulated switch (28 ports, 20 of
// them non-trunk), with a tap on the change events they dispatch.
#include <algorithm>
#include <functional>
#include <string>

#include "support/test_config_support.h"

using namespace cfgt;

namespace {

constexpr uint32_t kN = 28;

class ConfigTest : public SimFixture {};

// ---------------------------------------------------------------------------------------------
// Global timers: the TTL clamp, stored widths, timer effects
// ---------------------------------------------------------------------------------------------

struct TtlCase {
    const char* name;
    uint32_t holdtime;
    uint32_t interval;
    uint32_t ttl;
};
const TtlCase kTtl[] = {
    {"default_120", 4, 30, 120},
    {"largest_exact", 4, 16383, 65532},
    {"first_clamped", 4, 16384, 65535},
    {"clamped_20000", 4, 20000, 65535},
    {"clamped_30000", 4, 30000, 65535},
    // 2^30 x 4 wraps to 0 in 32 bits; the time to live must still clamp.
    {"product_beyond_32_bits", 4, 0x40000000u, 65535},
    {"product_wraps_to_small", 255, 0x01010102u, 65535},
    {"interval_zero", 4, 0, 0},
    {"holdtime_zero", 0, 30, 0},
};

class TtlClamp : public SimFixtureP<TtlCase> {};

TEST_P(TtlClamp, IntervalSetterClampsAndRearmsEveryPort)
{
    const TtlCase& c = GetParam();
    {
        LLDP_LOCK();
        lldp_holdtime = uint8_t(c.holdtime);
        for (auto& e : lldp_port_entry)
            e.tx_timer = 7;
    }
    ASSERT_EQ(lldp_tx_interval_set(c.interval), 0u);
    LLDP_LOCK();
    EXPECT_EQ(lldp_ttl, c.ttl);
    EXPECT_EQ(lldp_tx_interval, c.interval);
    for (uint32_t p = 0; p < kN; ++p)
        EXPECT_EQ(lldp_port_entry[p].tx_timer, 0u) << "port " << p;
    // Slots beyond N are no ports of this switch.
    EXPECT_EQ(lldp_port_entry[kN].tx_timer, 7u);
}

TEST_P(TtlClamp, HoldtimeSetterClampsTheSameWay)
{
    const TtlCase& c = GetParam();
    {
        LLDP_LOCK();
        lldp_tx_interval = c.interval;
        for (auto& e : lldp_port_entry)
            e.tx_timer = 9;
    }
    ASSERT_EQ(lldp_holdtime_set(c.holdtime), 0u);
    LLDP_LOCK();
    EXPECT_EQ(lldp_ttl, c.ttl);
    EXPECT_EQ(lldp_holdtime, c.holdtime);
    EXPECT_EQ(lldp_port_entry[0].tx_timer, 0u);
    EXPECT_EQ(lldp_port_entry[kN - 1].tx_timer, 0u);
    EXPECT_EQ(lldp_port_entry[kN].tx_timer, 9u);
}

INSTANTIATE_TEST_SUITE_P(Config, TtlClamp, ::testing::ValuesIn(kTtl),
                         [](const auto& i) { return std::string(i.param.name); });

// Setters that keep only the low bits of their argument.
struct WidthCase {
    const char* name;
    uint32_t (*set)(uint32_t);
    uint32_t arg;
    uint32_t (*stored)();
    uint32_t want;
};
const WidthCase kWidths[] = {
    {"holdtime_0x104", lldp_holdtime_set, 0x104, [] { return uint32_t(lldp_holdtime); }, 4},
    {"reinit_delay_0x1ff", lldp_reinit_delay_set, 0x1FF, [] { return uint32_t(lldp_reinit_delay); }, 0xFF},
    {"reinit_delay_0x100", lldp_reinit_delay_set, 0x100, [] { return uint32_t(lldp_reinit_delay); }, 0},
    {"tx_delay_0x10001", lldp_tx_delay_set, 0x10001, [] { return uint32_t(lldp_tx_delay); }, 1},
    {"tx_delay_65535", lldp_tx_delay_set, 65535, [] { return uint32_t(lldp_tx_delay); }, 65535},
    {"fast_repeat_0x203", lldp_medFastRepeatCount_set, 0x203, [] { return uint32_t(lldp_med_fast_repeat_count); }, 3},
    {"tx_interval_full", lldp_tx_interval_set, 0xFFFFFFFF, [] { return lldp_tx_interval; }, 0xFFFFFFFF},
    {"disable_action_full", lldp_disableAction_set, 0x12345678, [] { return lldp_disable_action; }, 0x12345678},
    {"policy_auto_any", lldp_medNetworkPolicyAuto_set, 7, [] { return lldp_med_policy_auto; }, 7},
};

class StoredWidth : public SimFixtureP<WidthCase> {};

TEST_P(StoredWidth, KeepsTheDocumentedBits)
{
    const WidthCase& c = GetParam();
    EXPECT_EQ(c.set(c.arg), 0u);
    LLDP_LOCK();
    EXPECT_EQ(c.stored(), c.want);
}

INSTANTIATE_TEST_SUITE_P(Config, StoredWidth, ::testing::ValuesIn(kWidths),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ConfigTest, HoldtimeOfLowBitsRecomputesTtlFromThem)
{
    ASSERT_EQ(lldp_holdtime_set(0x104), 0u);
    LLDP_LOCK();
    EXPECT_EQ(lldp_ttl, 120u);
}

TEST_F(ConfigTest, TimerSettersWriteTheirDebugLines)
{
    lldp_tx_interval_set(30);
    lldp_holdtime_set(0x105);
    lldp_reinit_delay_set(0x103);
    EXPECT_EQ(debug_of(sim_, "lldp_tx_interval_set"), std::vector<std::string>{"my_tx_interval =30 \n"});
    EXPECT_EQ(debug_of(sim_, "lldp_holdtime_set"), std::vector<std::string>{"my_holdtime =5\n"});
    EXPECT_EQ(debug_of(sim_, "lldp_reinit_delay_set"), std::vector<std::string>{"my_reinit_delay =3\n"});
    for (const auto& d : sim_.debug_lines())
        EXPECT_EQ(d.level, 5u) << d.text;
}

TEST_F(ConfigTest, ReinitDelayLeavesRunningTimers)
{
    with_entry(4, [](lldp_port_entry_t& e) { e.reinit_timer = 2; });
    ASSERT_EQ(lldp_reinit_delay_set(9), 0u);
    EXPECT_EQ(entry(4).reinit_timer, 2u);
}

TEST_F(ConfigTest, TxDelayShortensRunningDelaysOnly)
{
    const uint16_t before[] = {2, 0, 1, 65535};
    for (uint32_t p = 0; p < 4; ++p)
        with_entry(p, [&](lldp_port_entry_t& e) { e.tx_delay_timer = before[p]; });
    with_entry(kN, [](lldp_port_entry_t& e) { e.tx_delay_timer = 50; });
    ASSERT_EQ(lldp_tx_delay_set(1), 0u);
    EXPECT_EQ(entry(0).tx_delay_timer, 1u);
    EXPECT_EQ(entry(1).tx_delay_timer, 0u);
    EXPECT_EQ(entry(2).tx_delay_timer, 1u);
    EXPECT_EQ(entry(3).tx_delay_timer, 1u);
    EXPECT_EQ(entry(kN).tx_delay_timer, 50u);
    // Lengthening the delay leaves running timers as they are.
    ASSERT_EQ(lldp_tx_delay_set(30), 0u);
    EXPECT_EQ(entry(0).tx_delay_timer, 1u);
}

TEST_F(ConfigTest, GlobalGettersReturnTheStoredValues)
{
    {
        LLDP_LOCK();
        lldp_enable = 1;
        lldp_disable_action = 2;
        lldp_tx_delay = 0x1234;
        lldp_med_fast_repeat_count = 6;
        lldp_med_policy_auto = 1;
    }
    uint32_t u = 0;
    uint16_t w = 0;
    uint8_t b = 0;
    EXPECT_EQ(lldp_enable_get(&u), 0u);
    EXPECT_EQ(u, 1u);
    EXPECT_EQ(lldp_disableAction_get(&u), 0u);
    EXPECT_EQ(u, 2u);
    EXPECT_EQ(lldp_tx_delay_get(&w), 0u);
    EXPECT_EQ(w, 0x1234u);
    EXPECT_EQ(lldp_medFastRepeatCount_get(&b), 0u);
    EXPECT_EQ(b, 6u);
    EXPECT_EQ(lldp_medNetworkPolicyAuto_get(&u), 0u);
    EXPECT_EQ(u, 1u);

    EXPECT_EQ(lldp_enable_get(nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(lldp_disableAction_get(nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(lldp_tx_delay_get(nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(lldp_medFastRepeatCount_get(nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(lldp_medNetworkPolicyAuto_get(nullptr), SYS_ERR_NULL_POINTER);
}

// ---------------------------------------------------------------------------------------------
// Port mode and port record
// ---------------------------------------------------------------------------------------------

struct ModeCase {
    uint32_t tx, rx;
    uint8_t mode;
};
const ModeCase kModes[] = {
    {1, 1, 3}, {1, 0, 2}, {0, 1, 1}, {0, 0, 4}, {1, 2, 2}, {2, 1, 1}, {2, 2, 4}, {0xFFFFFFFF, 1, 1},
};

class PortMode : public SimFixtureP<ModeCase> {};

TEST_P(PortMode, OnlyExactOnesCount)
{
    const ModeCase& c = GetParam();
    with_entry(6, [&](lldp_port_entry_t& e) {
        e.tx_enable = c.tx;
        e.rx_enable = c.rx;
    });
    uint8_t mode = 0;
    ASSERT_EQ(lldp_port_get(6, &mode), 0u);
    EXPECT_EQ(mode, c.mode);
}

INSTANTIATE_TEST_SUITE_P(Config, PortMode, ::testing::ValuesIn(kModes), [](const auto& i) {
    return "tx" + std::to_string(i.param.tx & 0xFF) + "_rx" + std::to_string(i.param.rx);
});

TEST_F(ConfigTest, PortGetChecksThePortBeforeThePointer)
{
    EXPECT_EQ(lldp_port_get(kN, nullptr), SYS_ERR_PORT_ID);
    EXPECT_EQ(lldp_port_get(0, nullptr), SYS_ERR_NULL_POINTER);
    uint8_t mode = 0xAA;
    EXPECT_EQ(lldp_port_get(kN, &mode), SYS_ERR_PORT_ID);
    EXPECT_EQ(mode, 0xAA);
    EXPECT_EQ(lldp_port_get(kN - 1, &mode), 0u);
    EXPECT_EQ(mode, 4u);
}

TEST_F(ConfigTest, PortEntryIsCopiedWholeOctetForOctet)
{
    with_entry(5, [](lldp_port_entry_t& e) {
        auto* b = reinterpret_cast<uint8_t*>(&e);
        for (size_t i = 0; i < sizeof e; ++i)
            b[i] = uint8_t(i * 7 + 1);
    });
    const lldp_port_entry_t want = entry(5);
    lldp_port_entry_t got;
    std::memset(&got, 0, sizeof got);
    ASSERT_EQ(lldp_portEntry_get(5, &got), 0u);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);

    std::memset(&got, 0x5A, sizeof got);
    EXPECT_EQ(lldp_portEntry_get(kN, &got), SYS_ERR_PORT_ID);
    EXPECT_EQ(lldp_portEntry_get(kN, nullptr), SYS_ERR_PORT_ID);
    EXPECT_EQ(lldp_portEntry_get(0, nullptr), SYS_ERR_NULL_POINTER);
    for (size_t i = 0; i < sizeof got; ++i)
        ASSERT_EQ(reinterpret_cast<uint8_t*>(&got)[i], 0x5A) << "octet " << i << " written";
}

TEST_F(ConfigTest, PortNumberFollowsThePlatformAtEveryCall)
{
    sim_.set_port_num(10);
    uint8_t mode = 0;
    EXPECT_EQ(lldp_port_get(10, &mode), SYS_ERR_PORT_ID);
    EXPECT_EQ(lldp_portTlvPvidEnable_set(10, 1), SYS_ERR_PORT_ID);
    sim_.set_port_num(72);
    EXPECT_EQ(lldp_port_get(71, &mode), 0u);
    EXPECT_EQ(lldp_portTlvPvidEnable_set(71, 1), 0u);
    EXPECT_EQ(entry(71).tlv_pvid_enable, 1u);
}

// ---------------------------------------------------------------------------------------------
// Per-port setters: store, read back, dispatch after the store
// ---------------------------------------------------------------------------------------------

TEST_F(ConfigTest, PortSettersStoreAnyValueAndReadBack)
{
    const lldp_tlv_sel_t sel{1, 0, 2, 1, 0, 1, 3, 1};
    const lldp_med_tlv_sel_t med{1, 2, 0, 1};
    ASSERT_EQ(lldp_portTlvSel_set(3, sel), 0u);
    ASSERT_EQ(lldp_portTlvPvidEnable_set(3, 5), 0u);
    ASSERT_EQ(lldp_portMedEnable_set(3, 2), 0u);
    ASSERT_EQ(lldp_portMedTlvSel_set(3, med), 0u);

    lldp_tlv_sel_t s{};
    lldp_med_tlv_sel_t m{};
    uint32_t v = 0;
    ASSERT_EQ(lldp_portTlvSel_get(3, &s), 0u);
    EXPECT_EQ(std::memcmp(&s, &sel, sizeof s), 0);
    ASSERT_EQ(lldp_portTlvPvidEnable_get(3, &v), 0u);
    EXPECT_EQ(v, 5u);
    ASSERT_EQ(lldp_portMedEnable_get(3, &v), 0u);
    EXPECT_EQ(v, 2u);
    ASSERT_EQ(lldp_portMedTlvSel_get(3, &m), 0u);
    EXPECT_EQ(std::memcmp(&m, &med, sizeof m), 0);
    // Only port 3 changed.
    EXPECT_EQ(entry(2).tlv_pvid_enable, 0u);
    EXPECT_EQ(entry(4).med_enable, 0u);
}

struct EventCase {
    const char* name;
    std::function<uint32_t()> call;
    std::vector<Ev> want;
    // What the observer must already see when the event arrives.
    std::function<bool(const EventTap::Seen&)> stored;
};

lldp_vlan_mask_t mask_of(std::initializer_list<uint32_t> vids)
{
    lldp_vlan_mask_t m{};
    for (uint32_t v : vids)
        m.word[v / 32] |= 1u << (v % 32);
    return m;
}

lldp_med_location_t location_of(uint8_t coord, uint16_t civic, uint16_t elin)
{
    lldp_med_location_t l{};
    l.coord_len = coord;
    l.civic_len = civic;
    l.elin_len = elin;
    l.coord[0] = 0x11;
    l.civic[0] = 0x22;
    l.elin[0] = '9';
    return l;
}

const std::vector<EventCase>& event_cases()
{
    static const std::vector<EventCase> v = {
        {"policy_auto", [] { return lldp_medNetworkPolicyAuto_set(1); }, {{1, 0, LLDP_CHANGE_MED_POLICY_AUTO}},
         [](const auto& s) { return s.policy_auto == 1; }},
        {"inventory", [] { return lldp_medInventory_set(6, "fw-2.1"); }, {{1, 0, LLDP_CHANGE_MED_INVENTORY}},
         [](const auto& s) { return std::string(s.inventory[6]) == "fw-2.1"; }},
        {"inventory_empty", [] { return lldp_medInventory_set(5, ""); }, {{1, 0, LLDP_CHANGE_MED_INVENTORY}},
         [](const auto& s) { return s.inventory[5][0] == '\0'; }},
        {"nalvo", [] { return lldp_nalvo_set(2, "model-x"); }, {{1, 0, LLDP_CHANGE_MED_INVENTORY}},
         [](const auto& s) { return std::string(s.nalvo[2]) == "model-x"; }},
        {"tlv_sel", [] { return lldp_portTlvSel_set(7, lldp_tlv_sel_t{1, 1, 1, 1, 1, 1, 1, 1}); },
         {{0, 7, LLDP_CHANGE_PORT_TLV_SEL}}, [](const auto& s) { return s.entry.tlv_sel.mgmt_addr == 1; }},
        {"pvid_enable", [] { return lldp_portTlvPvidEnable_set(7, 1); }, {{0, 7, LLDP_CHANGE_PORT_TLV_SEL}},
         [](const auto& s) { return s.entry.tlv_pvid_enable == 1; }},
        {"vlan_mask", [] { return lldp_portTlvVlanmask_set(7, mask_of({1})); }, {{0, 7, LLDP_CHANGE_PORT_TLV_SEL}},
         [](const auto& s) { return s.entry.tlv_vlan_mask[0] == 2u; }},
        {"med_enable", [] { return lldp_portMedEnable_set(7, 1); }, {{0, 7, LLDP_CHANGE_PORT_MED}},
         [](const auto& s) { return s.entry.med_enable == 1; }},
        {"med_tlv_sel", [] { return lldp_portMedTlvSel_set(7, lldp_med_tlv_sel_t{1, 1, 1, 1}); },
         {{0, 7, LLDP_CHANGE_PORT_MED}}, [](const auto& s) { return s.entry.med_tlv_sel.inventory == 1; }},
        {"policy_bind_empty", [] { return lldp_portMedNetworkPolicyBind_set(7, 0); },
         {{0, 7, LLDP_CHANGE_MED_POLICY_BIND}}, [](const auto& s) { return s.entry.med_policy_bind == 0; }},
        {"location", [] { return lldp_portMedLocation_set(7, location_of(16, 160, 25)); },
         {{0, 7, LLDP_CHANGE_MED_LOCATION}}, [](const auto& s) { return s.entry.med_location.civic_len == 160; }},
        // Setters without an event.
        {"tx_interval", [] { return lldp_tx_interval_set(10); }, {}, nullptr},
        {"holdtime", [] { return lldp_holdtime_set(3); }, {}, nullptr},
        {"reinit_delay", [] { return lldp_reinit_delay_set(3); }, {}, nullptr},
        {"tx_delay", [] { return lldp_tx_delay_set(3); }, {}, nullptr},
        {"disable_action", [] { return lldp_disableAction_set(1); }, {}, nullptr},
        {"fast_repeat", [] { return lldp_medFastRepeatCount_set(3); }, {}, nullptr},
        {"network_policy", [] { return lldp_medNetworkPolicy_set(0, lldp_med_policy_t{1, {}, 1, {}, 100, 1, 5, 46, 0}); },
         {}, nullptr},
    };
    return v;
}

class SetterEvents : public SimFixtureP<size_t> {};

TEST_P(SetterEvents, DispatchedOnceAfterTheStoreWithTheLockFree)
{
    const EventCase& c = event_cases()[GetParam()];
    EventTap tap;
    ASSERT_EQ(c.call(), 0u);
    EXPECT_EQ(evs(tap), c.want);
    for (const auto& s : tap.events()) {
        EXPECT_TRUE(s.lock_free) << "dispatched while holding the state lock";
        EXPECT_EQ(s.ev.pad0[0] | s.ev.pad0[1] | s.ev.pad0[2], 0) << "event not zeroed";
        if (c.stored) {
            EXPECT_TRUE(c.stored(s)) << "the observer did not see the new value";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Config, SetterEvents, ::testing::Range<size_t>(0, event_cases().size()),
                         [](const auto& i) { return std::string(event_cases()[i.param].name); });

// ---------------------------------------------------------------------------------------------
// Refused calls: out-of-range ports and indices change nothing and dispatch nothing
// ---------------------------------------------------------------------------------------------

struct RefusedCase {
    const char* name;
    std::function<uint32_t(uint32_t bad)> call;
    uint32_t code;
    std::vector<uint32_t> bad;   // values passed as the port or index
};

const std::vector<RefusedCase>& refused_cases()
{
    const std::vector<uint32_t> ports = {kN, LLDP_PORT_SLOTS, 0x80000000u, 0xFFFFFFFFu};
    static const std::vector<RefusedCase> v = {
        {"tlv_sel_set", [](uint32_t p) { return lldp_portTlvSel_set(p, lldp_tlv_sel_t{1, 1, 1, 1, 1, 1, 1, 1}); },
         SYS_ERR_PORT_ID, ports},
        {"pvid_set", [](uint32_t p) { return lldp_portTlvPvidEnable_set(p, 1); }, SYS_ERR_PORT_ID, ports},
        {"vlanmask_set", [](uint32_t p) { return lldp_portTlvVlanmask_set(p, mask_of({1})); }, SYS_ERR_PORT_ID, ports},
        {"med_enable_set", [](uint32_t p) { return lldp_portMedEnable_set(p, 1); }, SYS_ERR_PORT_ID, ports},
        {"med_tlv_sel_set", [](uint32_t p) { return lldp_portMedTlvSel_set(p, lldp_med_tlv_sel_t{1, 1, 1, 1}); },
         SYS_ERR_PORT_ID, ports},
        {"bind_set", [](uint32_t p) { return lldp_portMedNetworkPolicyBind_set(p, 0); }, SYS_ERR_PORT_ID, ports},
        {"location_set", [](uint32_t p) { return lldp_portMedLocation_set(p, location_of(1, 1, 1)); },
         SYS_ERR_PORT_ID, ports},
        {"tlv_sel_get", [](uint32_t p) { lldp_tlv_sel_t s; return lldp_portTlvSel_get(p, &s); }, SYS_ERR_PORT_ID,
         ports},
        {"pvid_get", [](uint32_t p) { uint32_t v; return lldp_portTlvPvidEnable_get(p, &v); }, SYS_ERR_PORT_ID, ports},
        {"vlanmask_get", [](uint32_t p) { lldp_vlan_mask_t m; return lldp_portTlvVlanmask_get(p, &m); },
         SYS_ERR_PORT_ID, ports},
        {"med_enable_get", [](uint32_t p) { uint32_t v; return lldp_portMedEnable_get(p, &v); }, SYS_ERR_PORT_ID,
         ports},
        {"med_tlv_sel_get", [](uint32_t p) { lldp_med_tlv_sel_t s; return lldp_portMedTlvSel_get(p, &s); },
         SYS_ERR_PORT_ID, ports},
        {"bind_get", [](uint32_t p) { uint32_t v; return lldp_portMedNetworkPolicyBind_get(p, &v); },
         SYS_ERR_PORT_ID, ports},
        {"location_get", [](uint32_t p) { lldp_med_location_t l; return lldp_portMedLocation_get(p, &l); },
         SYS_ERR_PORT_ID, ports},
        {"policy_set", [](uint32_t i) { return lldp_medNetworkPolicy_set(i, lldp_med_policy_t{1, {}, 1, {}, 5, 0, 0, 0, 0}); },
         SYS_ERR_INPUT, {32, 33, 0xFFFFFFFFu}},
        {"policy_get", [](uint32_t i) { lldp_med_policy_t p; return lldp_medNetworkPolicy_get(i, &p); }, SYS_ERR_INPUT,
         {32, 0xFFFFFFFFu}},
        {"inventory_set", [](uint32_t i) { return lldp_medInventory_set(i, "x"); }, SYS_ERR_INPUT,
         {12, 64, 0xFFFFFFFFu}},
        {"inventory_get", [](uint32_t i) { char s[LLDP_STR_LEN]; return lldp_medInventory_get(i, s); }, SYS_ERR_INPUT,
         {12, 0xFFFFFFFFu}},
        {"nalvo_set", [](uint32_t i) { return lldp_nalvo_set(i, "x"); }, SYS_ERR_INPUT, {8, 12, 0xFFFFFFFFu}},
        {"nalvo_get", [](uint32_t i) { char s[LLDP_STR_LEN]; return lldp_nalvo_get(i, s); }, SYS_ERR_INPUT,
         {8, 0xFFFFFFFFu}},
    };
    return v;
}

class Refused : public SimFixtureP<size_t> {};

TEST_P(Refused, OutOfRangeChangesNothing)
{
    const RefusedCase& c = refused_cases()[GetParam()];
    EventTap tap;
    const StateImage before = state_image();
    for (uint32_t bad : c.bad) {
        EXPECT_EQ(c.call(bad), c.code) << "value " << bad;
        EXPECT_TRUE(state_image() == before) << "value " << bad << " changed the tables";
    }
    EXPECT_TRUE(tap.events().empty());
}

INSTANTIATE_TEST_SUITE_P(Config, Refused, ::testing::Range<size_t>(0, refused_cases().size()),
                         [](const auto& i) { return std::string(refused_cases()[i.param].name); });

TEST_F(ConfigTest, LastValidPortAndIndicesAreAccepted)
{
    EXPECT_EQ(lldp_portTlvPvidEnable_set(kN - 1, 1), 0u);
    EXPECT_EQ(lldp_medNetworkPolicy_set(31, lldp_med_policy_t{1, {}, 2, {}, 5, 0, 0, 0, 0}), 0u);
    EXPECT_EQ(lldp_medInventory_set(11, "asset"), 0u);
    EXPECT_EQ(lldp_nalvo_set(7, "seven"), 0u);
    char s[LLDP_STR_LEN];
    EXPECT_EQ(lldp_medInventory_get(11, s), 0u);
    EXPECT_STREQ(s, "asset");
    EXPECT_EQ(lldp_nalvo_get(7, s), 0u);
    EXPECT_STREQ(s, "seven");
}

TEST_F(ConfigTest, GettersRefuseANullOutput)
{
    EXPECT_EQ(lldp_portTlvSel_get(0, nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(lldp_portTlvVlanmask_get(0, nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(lldp_portMedLocation_get(0, nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(lldp_medNetworkPolicy_get(0, nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(lldp_medInventory_get(5, nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(lldp_nalvo_get(2, nullptr), SYS_ERR_NULL_POINTER);
    EventTap tap;
    EXPECT_EQ(lldp_medInventory_set(5, nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(lldp_nalvo_set(2, nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_TRUE(tap.events().empty());
}

// ---------------------------------------------------------------------------------------------
// Strings
// ---------------------------------------------------------------------------------------------

TEST_F(ConfigTest, StringsAreCutTo63Characters)
{
    const std::string long_text(200, 'q');
    ASSERT_EQ(lldp_medInventory_set(8, long_text.c_str()), 0u);
    ASSERT_EQ(lldp_nalvo_set(5, long_text.c_str()), 0u);
    char out[LLDP_STR_LEN + 8];
    std::memset(out, 'Z', sizeof out);
    ASSERT_EQ(lldp_medInventory_get(8, out), 0u);
    EXPECT_EQ(std::string(out), std::string(63, 'q'));
    EXPECT_EQ(out[LLDP_STR_LEN], 'Z') << "getter wrote past 64 octets";
    ASSERT_EQ(lldp_nalvo_get(5, out), 0u);
    EXPECT_EQ(std::string(out), std::string(63, 'q'));
    // The neighbours of the slots are untouched.
    LLDP_LOCK();
    EXPECT_EQ(lldp_med_inventory[9][0], '\0');
    EXPECT_EQ(lldp_nalvo_info[6][0], '\0');
}

TEST_F(ConfigTest, ShorterStringReplacesTheWholeSlot)
{
    ASSERT_EQ(lldp_medInventory_set(9, "a-long-manufacturer-name"), 0u);
    ASSERT_EQ(lldp_medInventory_set(9, "ab"), 0u);
    char out[LLDP_STR_LEN];
    ASSERT_EQ(lldp_medInventory_get(9, out), 0u);
    EXPECT_STREQ(out, "ab");
    LLDP_LOCK();
    for (size_t i = 2; i < LLDP_STR_LEN; ++i)
        EXPECT_EQ(lldp_med_inventory[9][i], '\0') << "old octet left at " << i;
}

// ---------------------------------------------------------------------------------------------
// Network policies and their binding
// ---------------------------------------------------------------------------------------------

lldp_med_policy_t policy(uint8_t valid, uint32_t app)
{
    lldp_med_policy_t p{};
    p.valid = valid;
    p.app_type = app;
    p.vlan_id = 100;
    p.priority = 5;
    p.dscp = 46;
    return p;
}

TEST_F(ConfigTest, PolicySlotIsStoredAndReturnedWhole)
{
    lldp_med_policy_t p = policy(1, 2);
    for (size_t i = 0; i < sizeof p.opaque; ++i)
        p.opaque[i] = uint8_t(0xA0 + i);
    p.pad0[1] = 0x77;
    EventTap tap;
    ASSERT_EQ(lldp_medNetworkPolicy_set(12, p), 0u);
    EXPECT_TRUE(tap.events().empty());
    lldp_med_policy_t got{};
    ASSERT_EQ(lldp_medNetworkPolicy_get(12, &got), 0u);
    EXPECT_EQ(std::memcmp(&got, &p, sizeof p), 0);
}

struct BindCase {
    const char* name;
    std::vector<std::pair<uint32_t, lldp_med_policy_t>> slots;
    uint32_t bits;
    uint32_t code;
};
const std::vector<BindCase>& bind_cases()
{
    static const std::vector<BindCase> v = {
        {"same_app_type", {{0, policy(1, 1)}, {1, policy(1, 1)}}, 0x3, SYS_ERR_MED_POLICY_APP_DUPLICATE},
        {"second_invalid", {{0, policy(1, 1)}, {1, policy(0, 2)}}, 0x3, SYS_ERR_MED_POLICY_INVALID},
        {"first_invalid_before_duplicate", {{0, policy(0, 1)}, {1, policy(1, 1)}, {2, policy(1, 1)}}, 0x7,
         SYS_ERR_MED_POLICY_INVALID},
        {"duplicate_before_invalid", {{0, policy(1, 1)}, {1, policy(1, 1)}}, 0x7, SYS_ERR_MED_POLICY_APP_DUPLICATE},
        {"low_five_bits_equal", {{3, policy(1, 1)}, {9, policy(1, 33)}}, (1u << 3) | (1u << 9),
         SYS_ERR_MED_POLICY_APP_DUPLICATE},
        {"slot_31_unset", {}, 1u << 31, SYS_ERR_MED_POLICY_INVALID},
        {"valid_distinct", {{0, policy(1, 1)}, {1, policy(1, 2)}, {31, policy(2, 8)}}, 0x80000003u, 0},
        {"unselected_duplicate_ignored", {{0, policy(1, 1)}, {1, policy(1, 1)}}, 0x1, 0},
        {"empty_unbinds", {}, 0, 0},
    };
    return v;
}

class PolicyBind : public SimFixtureP<size_t> {};

TEST_P(PolicyBind, ValidatesSelectedSlots)
{
    const BindCase& c = bind_cases()[GetParam()];
    for (const auto& [i, p] : c.slots)
        ASSERT_EQ(lldp_medNetworkPolicy_set(i, p), 0u);
    with_entry(4, [](lldp_port_entry_t& e) { e.med_policy_bind = 0x10; });
    EventTap tap;
    EXPECT_EQ(lldp_portMedNetworkPolicyBind_set(4, c.bits), c.code);
    uint32_t bits = 0;
    ASSERT_EQ(lldp_portMedNetworkPolicyBind_get(4, &bits), 0u);
    if (c.code == 0) {
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(evs(tap), (std::vector<Ev>{{0, 4, LLDP_CHANGE_MED_POLICY_BIND}}));
    } else {
        EXPECT_EQ(bits, 0x10u) << "a refused binding was stored";
        EXPECT_TRUE(tap.events().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Config, PolicyBind, ::testing::Range<size_t>(0, bind_cases().size()),
                         [](const auto& i) { return std::string(bind_cases()[i.param].name); });

// ---------------------------------------------------------------------------------------------
// VLAN mask
// ---------------------------------------------------------------------------------------------

TEST_F(ConfigTest, VlanMaskWithOnlyUnusedIdsNeedsNoMembership)
{
    EventTap tap;
    const auto mask = mask_of({0, 4095});
    ASSERT_EQ(lldp_portTlvVlanmask_set(2, mask), 0u);
    EXPECT_EQ(sim_.calls(SimSwitch::Svc::VlanMember), 0u);
    lldp_vlan_mask_t got{};
    ASSERT_EQ(lldp_portTlvVlanmask_get(2, &got), 0u);
    EXPECT_EQ(std::memcmp(&got, &mask, sizeof got), 0);
    EXPECT_EQ(evs(tap), (std::vector<Ev>{{0, 2, LLDP_CHANGE_PORT_TLV_SEL}}));
}

TEST_F(ConfigTest, VlanMaskRefusedForANonMemberKeepsThePreviousMask)
{
    sim_.set_vlan_membership(2, 10, 2);
    sim_.set_vlan_membership(2, 20, 1);   // 1: known to the port, but no member
    const auto old_mask = mask_of({1});
    ASSERT_EQ(lldp_portTlvVlanmask_set(2, old_mask), 0u);
    EventTap tap;
    EXPECT_EQ(lldp_portTlvVlanmask_set(2, mask_of({10, 20})), SYS_ERR_VLAN_NOT_MEMBER);
    lldp_vlan_mask_t got{};
    ASSERT_EQ(lldp_portTlvVlanmask_get(2, &got), 0u);
    EXPECT_EQ(std::memcmp(&got, &old_mask, sizeof got), 0);
    EXPECT_TRUE(tap.events().empty());
}

TEST_F(ConfigTest, VlanMaskMembersOfEverySelectedVlanAreStored)
{
    for (uint32_t v : {10u, 20u, 4094u})
        sim_.set_vlan_membership(2, v, 3);
    const auto mask = mask_of({10, 20, 4094});
    ASSERT_EQ(lldp_portTlvVlanmask_set(2, mask), 0u);
    EXPECT_EQ(sim_.calls(SimSwitch::Svc::VlanMember), 3u);
    EXPECT_EQ(std::memcmp(entry(2).tlv_vlan_mask, mask.word, sizeof mask.word), 0);
}

TEST_F(ConfigTest, VlanMaskStopsAtTheFirstNonMemberInAscendingOrder)
{
    sim_.set_vlan_membership(2, 30, 2);
    EXPECT_EQ(lldp_portTlvVlanmask_set(2, mask_of({30, 7, 4000})), SYS_ERR_VLAN_NOT_MEMBER);
    // 7 is asked first and refused; 30 and 4000 are never asked.
    EXPECT_EQ(sim_.calls(SimSwitch::Svc::VlanMember), 1u);
}

TEST_F(ConfigTest, VlanMaskPassesThePlatformFailureOn)
{
    sim_.fail(SimSwitch::Svc::VlanMember);
    EventTap tap;
    EXPECT_EQ(lldp_portTlvVlanmask_set(2, mask_of({1})),
              uint32_t(SimSwitch::fault_code(SimSwitch::Svc::VlanMember)));
    EXPECT_EQ(entry(2).tlv_vlan_mask[0], 0u);
    EXPECT_TRUE(tap.events().empty());
}

// ---------------------------------------------------------------------------------------------
// Location
// ---------------------------------------------------------------------------------------------

struct LocationCase {
    const char* name;
    uint8_t coord;
    uint16_t civic;
    uint16_t elin;
    uint32_t code;
};
const LocationCase kLocations[] = {
    {"all_at_limit", 16, 160, 25, 0},
    {"none_configured", 0, 0, 0, 0},
    {"coord_17", 17, 0, 0, SYS_ERR_INPUT},
    {"coord_255", 255, 0, 0, SYS_ERR_INPUT},
    {"civic_161", 0, 161, 0, SYS_ERR_INPUT},
    {"civic_65535", 0, 65535, 0, SYS_ERR_INPUT},
    {"elin_26", 0, 0, 26, SYS_ERR_INPUT},
    {"elin_300", 16, 160, 300, SYS_ERR_INPUT},
};

class Location : public SimFixtureP<LocationCase> {};

TEST_P(Location, LengthsBeyondTheirFieldAreRefused)
{
    const LocationCase& c = GetParam();
    const lldp_med_location_t loc = location_of(c.coord, c.civic, c.elin);
    EventTap tap;
    EXPECT_EQ(lldp_portMedLocation_set(9, loc), c.code);
    lldp_med_location_t got;
    std::memset(&got, 0xEE, sizeof got);
    ASSERT_EQ(lldp_portMedLocation_get(9, &got), 0u);
    if (c.code == 0) {
        EXPECT_EQ(std::memcmp(&got, &loc, sizeof got), 0);
        EXPECT_EQ(evs(tap), (std::vector<Ev>{{0, 9, LLDP_CHANGE_MED_LOCATION}}));
    } else {
        const lldp_med_location_t zero{};
        EXPECT_EQ(std::memcmp(&got, &zero, sizeof got), 0);
        EXPECT_TRUE(tap.events().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Config, Location, ::testing::ValuesIn(kLocations),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// With the agent running: a setter with a change event makes the port send at the next pass; a
// setter without one leaves the change to the next periodic LLDPDU.
class ConfigLoaded : public SimFixture {};

TEST_F(ConfigLoaded, OnlySettersWithAnEventMakeThePortSendAtOnce)
{
    ASSERT_EQ(load(), 0);
    ASSERT_EQ(lldp_enable_set(1), 0u);
    ASSERT_EQ(lldp_port_set(4, LLDP_PORT_MODE_TX), 0u);
    ASSERT_EQ(lldp_portMedEnable_set(4, 1), 0u);
    ASSERT_EQ(lldp_portMedTlvSel_set(4, lldp_med_tlv_sel_t{1, 0, 0, 0}), 0u);
    sim_.link_event(4, true);
    ASSERT_TRUE(sim_.advance_seconds(5));
    ASSERT_FALSE(sim_.sent_on(4).empty());

    sim_.clear_records();
    lldp_med_policy_t p{};
    p.valid = 1;
    p.app_type = 1;
    p.vlan_id = 20;
    ASSERT_EQ(lldp_medNetworkPolicy_set(0, p), 0u);
    ASSERT_TRUE(sim_.advance_seconds(3));
    EXPECT_TRUE(sim_.sent_on(4).empty()) << "a policy change alone triggered an LLDPDU";

    ASSERT_EQ(lldp_portMedNetworkPolicyBind_set(4, 0x1), 0u);
    ASSERT_TRUE(sim_.advance_seconds(1));
    EXPECT_EQ(sim_.sent_on(4).size(), 1u) << "binding the policy did not send at once";
    EXPECT_TRUE(sim_.sent_on(5).empty());
}

}  // namespace
