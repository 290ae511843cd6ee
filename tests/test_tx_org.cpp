// LLDPDU assembly of the organizationally specific TLVs: exact octets of each, their places in
// the build order, and the size budget running out in the middle of them.
#include "support/tx_support.h"

using namespace txt;

namespace {

class Org : public TxFixture {
protected:
    void SetUp() override
    {
        TxFixture::SetUp();
        transmitting(0);
    }
    void med(uint8_t policy, uint8_t location, uint8_t ext_power, uint8_t inventory)
    {
        entry(0).med_enable = 1;
        entry(0).med_tlv_sel = lldp_med_tlv_sel_t{policy, location, ext_power, inventory};
    }
    // The org-specific TLVs of port 0's LLDPDU with one OUI (and subtype), as hex bodies.
    std::vector<std::string> bodies(uint32_t oui, int subtype = -1)
    {
        std::vector<std::string> out;
        for (const Tlv& t : find_all(tlvs(build(0)), 127, oui, subtype))
            out.push_back(to_hex(t.org_body()));
        return out;
    }
    lldp_med_policy_t& policy(uint32_t slot, uint32_t app, uint32_t vid, uint8_t tagged, uint8_t prio, uint8_t dscp)
    {
        lldp_med_policy_t& p = lldp_med_policy[slot];
        p = lldp_med_policy_t{};
        p.valid = 1;
        p.app_type = app;
        p.vlan_id = vid;
        p.tagged = tagged;
        p.priority = prio;
        p.dscp = dscp;
        return p;
    }
    using V = std::vector<std::string>;
};

// ---- LLDP-MED ----
struct CapaCase {
    const char* name;
    lldp_med_tlv_sel_t sel;
    const char* capa;
};
const CapaCase kCapa[] = {
    {"none", {0, 0, 0, 0}, "0001"},
    {"all_four", {1, 1, 1, 1}, "002f"},
    {"policy", {1, 0, 0, 0}, "0003"},
    {"location", {0, 1, 0, 0}, "0005"},
    {"ext_power", {0, 0, 1, 0}, "0009"},
    {"inventory", {0, 0, 0, 1}, "0021"},
    {"flags_of_2_count_as_clear", {2, 2, 2, 2}, "0001"},
};
class MedCapa : public TxFixtureP<CapaCase> {};

TEST_P(MedCapa, CapabilitiesFollowTheSelections)
{
    transmitting(0);
    entry(0).med_enable = 1;
    entry(0).med_tlv_sel = GetParam().sel;
    auto t = find_all(tlvs(build(0)), 127, kMed, 1);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(to_hex(t[0].org_body()), std::string(GetParam().capa) + "04");
    EXPECT_EQ(t[0].value.size(), 7u);
}
INSTANTIATE_TEST_SUITE_P(Med, MedCapa, ::testing::ValuesIn(kCapa),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Org, MedWithNoSelectionSendsOnlyCapabilities)
{
    med(0, 0, 0, 0);
    lldp_med_policy_auto = 1;
    entry(0).med_location.civic_len = 3;
    auto t = find_all(tlvs(build(0)), 127, kMed);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].subtype(), 1);
}

TEST_F(Org, MedDisabledSendsNoMedTlv)
{
    entry(0).med_enable = 2;   // only 1 counts
    entry(0).med_tlv_sel = lldp_med_tlv_sel_t{1, 1, 1, 1};
    EXPECT_TRUE(find_all(tlvs(build(0)), 127, kMed).empty());
}

TEST_F(Org, CivicOnlyLocationIsOneTlvOfLength25)
{
    med(0, 1, 0, 0);
    lldp_med_location_t& loc = entry(0).med_location;
    loc.civic_len = 20;
    for (int i = 0; i < 20; ++i)
        loc.civic[i] = uint8_t(0xA0 + i);
    auto t = find_all(tlvs(build(0)), 127, kMed, 3);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].value.size(), 25u);
    EXPECT_EQ(to_hex(t[0].org_body()), "02a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3");
}

TEST_F(Org, LocationsGoCoordinateCivicElinInOrder)
{
    med(0, 1, 0, 0);
    lldp_med_location_t& loc = entry(0).med_location;
    loc.elin_len = 3;
    std::memcpy(loc.elin, "911", 3);
    loc.coord_len = 2;
    loc.coord[0] = 0x11;
    loc.coord[1] = 0x22;
    loc.civic_len = 1;
    loc.civic[0] = 0x33;
    EXPECT_EQ(bodies(kMed, 3), (V{"011122", "0233", "03393131"}));
}

TEST_F(Org, LocationLengthsBeyondTheirFieldsAreCut)
{
    med(0, 1, 0, 0);
    lldp_med_location_t& loc = entry(0).med_location;
    loc.coord_len = 200;    // field of 16
    loc.civic_len = 400;    // 160 usable
    loc.elin_len = 60000;   // 25 usable
    std::memset(loc.coord, 0xC1, sizeof loc.coord);
    std::memset(loc.civic, 0xC2, sizeof loc.civic);
    std::memset(loc.elin, 0xC3, sizeof loc.elin);
    auto t = find_all(tlvs(build(0)), 127, kMed, 3);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].value.size(), 16u + 5);
    EXPECT_EQ(t[1].value.size(), 160u + 5);
    EXPECT_EQ(t[2].value.size(), 25u + 5);
    for (const Tlv& x : t) {
        auto body = x.org_body();
        for (size_t i = 1; i < body.size(); ++i)
            ASSERT_EQ(body[i], 0xC0 + body[0]) << "octets of another field leaked in";
    }
}

TEST_F(Org, AutomaticVoicePolicyOctets)
{
    med(1, 0, 0, 0);
    lldp_med_policy_auto = 1;
    sim_.set_voice_vlan(1, 100, voice_vlan_qos_t{5, 46});
    sim_.set_default_vid(1);
    EXPECT_EQ(bodies(kMed, 2), V{"0140c96e"});
}

struct VoiceCase {
    const char* name;
    uint32_t state, vid, def;
};
const VoiceCase kVoiceSilent[] = {
    {"voice_vid_is_default", 1, 1, 1},
    {"voice_vlan_off", 0, 100, 1},
    {"voice_state_2", 2, 100, 1},
};
class VoiceSilent : public TxFixtureP<VoiceCase> {};

TEST_P(VoiceSilent, NoTlvButTenOctetsCharged)
{
    const VoiceCase& c = GetParam();
    transmitting(0);
    entry(0).med_enable = 1;
    entry(0).med_tlv_sel = lldp_med_tlv_sel_t{1, 0, 0, 0};
    lldp_med_policy_auto = 1;
    sim_.set_voice_vlan(c.state, c.vid, voice_vlan_qos_t{5, 46});
    sim_.set_default_vid(c.def);
    int32_t used = 0;
    auto f = build(0, &used);
    EXPECT_TRUE(find_all(tlvs(f), 127, kMed, 2).empty());
    EXPECT_EQ(used, int32_t(f.size() - 14) + 10);
}
INSTANTIATE_TEST_SUITE_P(Med, VoiceSilent, ::testing::ValuesIn(kVoiceSilent),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Org, BoundPoliciesFollowTheVoicePolicyInSlotOrder)
{
    med(1, 0, 0, 0);
    lldp_med_policy_auto = 1;
    sim_.set_voice_vlan(1, 100, voice_vlan_qos_t{5, 46});
    policy(7, 2, 200, 0, 3, 24);     // untagged: T = 0
    policy(2, 0x105, 4095, 1, 7, 63);   // application type: its low octet
    policy(9, 3, 300, 1, 1, 1).valid = 0;   // bound but invalid
    entry(0).med_policy_bind = (1u << 7) | (1u << 2) | (1u << 9);
    // slot 2: T=1, VLAN 4095, prio 7, DSCP 63: 0 1 0 111111111111 111 111111
    // slot 7: T=0, VLAN 200, prio 3, DSCP 24: 0 0 0 000011001000 011 011000
    EXPECT_EQ(bodies(kMed, 2), (V{"0140c96e", "055fffff", "020190d8"}));
}

TEST_F(Org, PolicyValuesAreCutToTheirWidths)
{
    med(1, 0, 0, 0);
    policy(0, 1, 0x1064, 1, 13, 0x6E);   // VLAN 100, priority 5, DSCP 46 after the cut
    entry(0).med_policy_bind = 1;
    EXPECT_EQ(bodies(kMed, 2), V{"0140c96e"});
}

// The T flag is the low bit of `tagged`, like every other policy value cut to its width; the
// local LLDP-MED view reads the same bit, so what it shows is what goes out.
struct TaggedCase {
    const char* name;
    uint8_t tagged;
    const char* body;   // application type, then the three policy octets
};
const TaggedCase kTagged[] = {
    {"untagged_0", 0, "02" "0190d8"},
    {"tagged_1", 1, "02" "4190d8"},
    {"low_bit_clear_2", 2, "02" "0190d8"},
    {"low_bit_set_3", 3, "02" "4190d8"},
    {"low_bit_set_255", 255, "02" "4190d8"},
};
class PolicyTagged : public TxFixtureP<TaggedCase> {};

TEST_P(PolicyTagged, TFlagIsBitZeroOfTagged)
{
    const TaggedCase& c = GetParam();
    transmitting(0);
    entry(0).med_enable = 1;
    entry(0).med_tlv_sel = lldp_med_tlv_sel_t{1, 0, 0, 0};
    lldp_med_policy_t& p = lldp_med_policy[4];
    p = lldp_med_policy_t{};
    p.valid = 1;
    p.app_type = 2;
    p.vlan_id = 200;
    p.tagged = c.tagged;
    p.priority = 3;
    p.dscp = 24;
    entry(0).med_policy_bind = 1u << 4;
    auto t = find_all(tlvs(build(0)), 127, kMed, 2);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(to_hex(t[0].org_body()), c.body);
}
INSTANTIATE_TEST_SUITE_P(Med, PolicyTagged, ::testing::ValuesIn(kTagged),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Org, ExtendedPowerOctets)
{
    med(0, 0, 1, 0);
    // power 15.4 W, class 4, priority 2, source 1, type 1, pair 0
    sim_.set_poe_record(0, board_poe_l2data_t{154, 4, 2, 1, 1, 0});
    EXPECT_EQ(bodies(kMed, 4), V{"52009a"});
}

TEST_F(Org, ExtendedPowerWithFailedReadIsZero)
{
    med(0, 0, 1, 0);
    sim_.set_poe_record(0, board_poe_l2data_t{154, 4, 2, 1, 1, 0});
    sim_.fail(SimSwitch::Svc::PoeGet);
    EXPECT_EQ(bodies(kMed, 4), V{"000000"});
}

TEST_F(Org, InventoryIsSevenTlvsEvenWhenEmpty)
{
    med(0, 0, 0, 1);
    std::snprintf(lldp_med_inventory[5], LLDP_STR_LEN, "HW1");
    std::snprintf(lldp_med_inventory[11], LLDP_STR_LEN, "asset");
    auto t = find_all(tlvs(build(0)), 127, kMed);
    ASSERT_EQ(shape(t), "0012bb/1 0012bb/5 0012bb/6 0012bb/7 0012bb/8 0012bb/9 0012bb/10 0012bb/11");
    EXPECT_EQ(t[1].value.size(), 7u);
    EXPECT_EQ(to_hex(t[1].org_body()), to_hex({'H', 'W', '1'}));
    EXPECT_EQ(t[2].value.size(), 4u);
    EXPECT_EQ(to_hex(t[7].org_body()), to_hex({'a', 's', 's', 'e', 't'}));
}

// ---- IEEE 802.3 ----
TEST_F(Org, PoePortSendsPowerViaMdiWithNothingSelected)
{
    sim_.set_port_poe(0, 1);
    sim_.set_poe_record(0, board_poe_l2data_t{154, 4, 2, 1, 1, 0});
    EXPECT_EQ(bodies(kDot3), V{"07010452" "0000" "009a"});
    sim_.set_poe_record(0, board_poe_l2data_t{300, 5, 1, 2, 1, 1});   // pair word 1: pair 2
    EXPECT_EQ(bodies(kDot3), V{"07020561" "0000" "012c"});
}

TEST_F(Org, NonPoePortSendsNoPowerViaMdi)
{
    sim_.set_port_poe(0, 2);   // only 1 means a power port
    EXPECT_TRUE(bodies(kDot3).empty());
}

struct EchoCase {
    const char* name;
    bool chassis_text;
    uint16_t ttl_left;
    uint8_t power_src;
    uint16_t ext_value, pd_requested;
    const char* echoed;
};
const EchoCase kEcho[] = {
    {"dot3_request", true, 100, LLDP_POWER_SRC_DOT3, 0, 130, "0082"},
    {"med_value_wins", true, 100, LLDP_POWER_SRC_MED, 200, 130, "00c8"},
    {"ext_value_wins_whatever_the_source", true, 100, LLDP_POWER_SRC_DOT3, 200, 130, "00c8"},
    {"no_power_source", true, 100, LLDP_POWER_SRC_NONE, 200, 130, "0000"},
    {"expiring_neighbor", true, 0, LLDP_POWER_SRC_DOT3, 0, 130, "0000"},
    {"no_chassis_text", false, 100, LLDP_POWER_SRC_DOT3, 0, 130, "0000"},
};
class PowerEcho : public TxFixtureP<EchoCase> {};

TEST_P(PowerEcho, RequestedPowerOfTheNeighborIsEchoed)
{
    const EchoCase& c = GetParam();
    transmitting(0);
    sim_.set_port_poe(0, 1);
    sim_.set_poe_record(0, board_poe_l2data_t{154, 4, 2, 1, 1, 0});
    plant_neighbor(0, 120);
    {
        LLDP_LOCK();
        lldp_remote_entry_t& r = lldp_db[0];
        if (!c.chassis_text)
            r.chassis_id.str[0] = '\0';
        r.ttl_left = c.ttl_left;
        r.power_src = c.power_src;
        r.ext_power.value = c.ext_value;
        r.power.pd_requested = c.pd_requested;
    }
    auto t = find_all(tlvs(build(0)), 127, kDot3, 2);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(to_hex(t[0].org_body()), std::string("07010452") + c.echoed + "009a");
}
INSTANTIATE_TEST_SUITE_P(Dot3, PowerEcho, ::testing::ValuesIn(kEcho),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Org, MacPhyLinkAggregationAndMaximumFrameSize)
{
    entry(0).tlv_sel.mac_phy = entry(0).tlv_sel.link_agg = entry(0).tlv_sel.max_frame_size = 1;
    sim_.set_mac_phy(0, 3, 0x6C01, 30);
    sim_.set_max_frame(1522);
    EXPECT_EQ(bodies(kDot3), (V{"036c01001e", "0100000000", "05f2"}));
    sim_.set_trunk(0, 0);
    EXPECT_EQ(bodies(kDot3, 3), V{"0300000001"});
    sim_.set_trunk(0, 6);
    EXPECT_EQ(bodies(kDot3, 3), V{"0300000007"});
}

TEST_F(Org, MaximumFrameSizeIsThePortsOnPerPortChips)
{
    entry(0).tlv_sel.max_frame_size = 1;
    sim_.set_chip_family(CHIP_FAMILY_PORT_FRAME_SIZE);
    sim_.set_port_max_frame(0, 9216);
    sim_.set_max_frame(1522);
    EXPECT_EQ(bodies(kDot3, 4), V{"2400"});
}

// ---- IEEE 802.1 ----
TEST_F(Org, PortVlanId)
{
    entry(0).tlv_pvid_enable = 1;
    sim_.set_pvid(0, 0x10000 + 42);   // low 16 bits
    EXPECT_EQ(bodies(kDot1, 1), V{"002a"});
    entry(0).tlv_pvid_enable = 0;
    EXPECT_TRUE(bodies(kDot1, 1).empty());
}

TEST_F(Org, VlanNamesOnlyForMemberVlansOfTheSet)
{
    auto& mask = entry(0).tlv_vlan_mask;
    for (uint32_t v : {10u, 11u, 12u, 13u, 4094u, 4095u, 0u})
        mask[v / 32] |= 1u << (v % 32);
    sim_.set_vlan_name(10, "voice");
    sim_.set_vlan_name(12, "");
    sim_.set_vlan_name(4094, "last");
    sim_.set_vlan_name(4095, "never");
    sim_.set_vlan_membership(0, 10, 2);
    sim_.set_vlan_membership(0, 11, 1);   // not a member
    sim_.set_vlan_membership(0, 12, 3);
    sim_.set_vlan_membership(0, 13, 0);
    sim_.set_vlan_membership(0, 4094, 3);
    sim_.set_vlan_membership(0, 4095, 3);
    const auto calls = sim_.calls(SimSwitch::Svc::VlanMember);
    EXPECT_EQ(bodies(kDot1, 3), (V{"000a05766f696365", "000c00", "0ffe046c617374"}));
    EXPECT_EQ(sim_.calls(SimSwitch::Svc::VlanMember) - calls, 5u) << "asked only for VLANs 1-4094 in the set";
}

// The walk to the next VLAN of the set passes over empty mask words in groups: VLANs at the
// edges of words and of groups of words, and sets ending early or at the last VLAN.
TEST_F(Org, VlanNamesFollowTheSetAcrossEveryWordOfTheMask)
{
    const std::vector<std::vector<uint32_t>> sets = {
        {1},
        {1, 2, 3},
        {31, 32},
        {1, 33},
        {2, 100},           // word 3, inside the first group of words after word 0
        {63, 64, 160},      // words 1, 2 and 5
        {130, 161, 4063},
        {4064, 4094},       // word 127 only
        {5, 4093},
        {1, 4094},
    };
    for (const auto& vlans : sets) {
        auto& mask = entry(0).tlv_vlan_mask;
        std::fill(std::begin(mask), std::end(mask), 0u);
        V want;
        for (uint32_t v : vlans) {
            mask[v / 32] |= 1u << (v % 32);
            sim_.set_vlan_membership(0, v, 3);
            sim_.set_vlan_name(v, "");
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04x00", v);
            want.push_back(hex);
        }
        EXPECT_EQ(bodies(kDot1, 3), want) << "first VLAN " << vlans.front() << ", last " << vlans.back();
    }
}

TEST_F(Org, VlanNameOfFortyOctetsIsSentWhole)
{
    entry(0).tlv_vlan_mask[0] |= 1u << 5;
    sim_.set_vlan_membership(0, 5, 2);
    sim_.set_vlan_name(5, std::string(60, 'n'));   // the platform fills at most 39 and a NUL
    auto b = bodies(kDot1, 3);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].substr(0, 6), "000527");
    EXPECT_EQ(b[0].size(), (3 + 39) * 2u);
}

// ---- proprietary ----
TEST_F(Org, ProprietaryStringsAndTheManagementUrl)
{
    std::snprintf(lldp_nalvo_info[2], LLDP_STR_LEN, "M-1");
    std::snprintf(lldp_nalvo_info[4], LLDP_STR_LEN, "AB");
    std::snprintf(lldp_nalvo_info[6], LLDP_STR_LEN, "never");
    sim_.set_sys_ip(0x0A000002, 0xFF000000);
    sim_.set_sys_location("lab");
    auto t = find_all(tlvs(build(0)), 127, kNalvo);
    ASSERT_EQ(shape(t), "024b9d/2 024b9d/3 024b9d/4 024b9d/5 024b9d/7");
    EXPECT_EQ(to_hex(t[0].org_body()), "03" + to_hex({'M', '-', '1'}));
    EXPECT_EQ(to_hex(t[1].org_body()), "00");
    EXPECT_EQ(t[1].value.size(), 5u);
    EXPECT_EQ(to_hex(t[2].org_body()), "024142");
    EXPECT_EQ(t[3].value.size(), 14u);
    EXPECT_EQ(to_hex(t[3].org_body()), "09" + to_hex({'1', '0', '.', '0', '.', '0', '.', '2', '/'}));
    EXPECT_EQ(to_hex(t[4].org_body()), "03" + to_hex({'l', 'a', 'b'}));
}

TEST_F(Org, ManagementUrlWithoutAddressOrPrefix)
{
    sim_.set_sys_ip(0, 0);
    auto t = find_all(tlvs(build(0)), 127, kNalvo, 5);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(to_hex(t[0].org_body()), "08" + to_hex({'0', '.', '0', '.', '0', '.', '0', '/'}));
    EXPECT_EQ(t[0].value.size(), 13u);
}

TEST_F(Org, ManagementUrlAppendsTheAddressToSlot5)
{
    std::snprintf(lldp_nalvo_info[5], LLDP_STR_LEN, "http://");
    sim_.set_sys_ip(0xC0A8FE0B, 0xFFFFFF00);
    auto t = find_all(tlvs(build(0)), 127, kNalvo, 5);
    ASSERT_EQ(t.size(), 1u);
    auto body = t[0].org_body();
    EXPECT_EQ(std::string(body.begin() + 1, body.end()), "http://192.168.254.11/");
    EXPECT_EQ(body[0], 22);
    sim_.set_sys_ip(0, 0);
    t = find_all(tlvs(build(0)), 127, kNalvo, 5);
    body = t.at(0).org_body();
    EXPECT_EQ(std::string(body.begin() + 1, body.end()), "http://0.0.0.0/");
}

// ---- the whole order and the budget ----
TEST_F(Org, EveryRowInItsPlace)
{
    med(1, 1, 1, 1);
    lldp_med_policy_auto = 1;
    sim_.set_voice_vlan(1, 100, voice_vlan_qos_t{5, 46});
    policy(0, 2, 200, 1, 3, 24);
    entry(0).med_policy_bind = 1;
    entry(0).med_location.coord_len = 1;
    entry(0).med_location.civic_len = 1;
    entry(0).med_location.elin_len = 1;
    sim_.set_port_poe(0, 1);
    entry(0).tlv_sel = lldp_tlv_sel_t{1, 1, 1, 1, 1, 1, 1, 1};
    entry(0).tlv_pvid_enable = 1;
    entry(0).tlv_vlan_mask[0] = 1u << 1;   // VLAN 1, "default", a member in the sim
    EXPECT_EQ(shape(tlvs(build(0))),
              "1 2 3 "
              "0012bb/1 0012bb/3 0012bb/3 0012bb/3 0012bb/2 0012bb/2 0012bb/4 "
              "00120f/2 00120f/1 00120f/3 00120f/4 "
              "4 5 6 7 8 "
              "0012bb/5 0012bb/6 0012bb/7 0012bb/8 0012bb/9 0012bb/10 0012bb/11 "
              "0080c2/1 0080c2/3 "
              "024b9d/2 024b9d/3 024b9d/4 024b9d/5 024b9d/7 0");
}

TEST_F(Org, BudgetRunsOutInTheMiddleOfThePolicies)
{
    med(1, 1, 1, 1);
    for (uint32_t i = 0; i < 6; ++i)
        policy(i, i + 2, 10 + i, 1, 1, 1);
    entry(0).med_policy_bind = 0x3F;
    entry(0).med_location.civic_len = 10;
    entry(0).tlv_sel = lldp_tlv_sel_t{1, 1, 1, 1, 1, 1, 1, 1};
    // head 19, capabilities 9, civic 17, three policies 30: 75; the fourth would make 85.
    sim_.set_max_frame(30 + 80);
    int32_t used = 0, limit = 0;
    auto f = build(0, &used, &limit);
    EXPECT_EQ(limit, 80);
    EXPECT_EQ(shape(tlvs(f)), "1 2 3 0012bb/1 0012bb/3 0012bb/2 0012bb/2 0012bb/2 0");
    EXPECT_EQ(f.size(), 14u + 75 - 2 + 2);
}

TEST_F(Org, BudgetRunsOutAtTheVlanNames)
{
    auto& mask = entry(0).tlv_vlan_mask;
    for (uint32_t v = 2; v < 202; ++v) {
        mask[v / 32] |= 1u << (v % 32);
        sim_.set_vlan_membership(0, v, 2);
        sim_.set_vlan_name(v, std::string(32, 'a' + v % 26));   // 41 octets each
    }
    int32_t used = 0, limit = 0;
    auto f = build(0, &used, &limit);
    auto t = tlvs(f);
    const size_t names = find_all(t, 127, kDot1, 3).size();
    // 1488 - 19 = 1469 octets of room: 35 names (1435) fit, the 36th does not.
    EXPECT_EQ(names, 35u);
    EXPECT_TRUE(find_all(t, 127, kNalvo).empty()) << "nothing after the first TLV that does not fit";
    EXPECT_EQ(t.back().type, 0);
    EXPECT_LE(f.size(), 1518u);
}

}  // namespace
