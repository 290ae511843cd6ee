// TLV overload report: group sizes, flags and room, and its agreement with what a build charges.
#include <cstring>

#include "support/tx_support.h"

using namespace txt;

namespace {

class Overload : public TxFixture {
protected:
    lldp_tlv_overload_t report(uint32_t port = 0)
    {
        lldp_tlv_overload_t o;
        std::memset(&o, 0xEE, sizeof o);   // the report zeroes everything it does not set
        EXPECT_EQ(lldp_portTlvOverload_get(port, &o), 0u);
        return o;
    }
    static std::vector<int> flags(const lldp_tlv_overload_t& o)
    {
        return {o.mandatory_over, o.med_capa_over,  o.med_location_over, o.med_policy_over, o.med_ext_power_over,
                o.dot3_over,      o.basic_over,     o.med_inventory_over, o.dot1_over,      o.over};
    }
    void vlans(uint32_t count, size_t name_len)
    {
        for (uint32_t v = 2; v < 2 + count; ++v) {
            entry(0).tlv_vlan_mask[v / 32] |= 1u << (v % 32);
            sim_.set_vlan_membership(0, v, 3);
            sim_.set_vlan_name(v, std::string(name_len, 'v'));
        }
    }
    using F = std::vector<int>;
};

TEST_F(Overload, NothingSelected)
{
    sim_.set_max_frame(1518);
    auto o = report();
    EXPECT_EQ(o.mandatory_size, 19);
    EXPECT_EQ(o.dot1_size, 8);
    EXPECT_EQ(o.total, 27);
    EXPECT_EQ(o.limit, 1488);
    EXPECT_EQ(o.remain, 1461);
    EXPECT_EQ(flags(o), F(10, 0));
    EXPECT_EQ(o.med_capa_size, 0);
    EXPECT_EQ(o.dot3_size, 0);
    EXPECT_EQ(o.basic_size, 0);
    // Padding octets cross to user space: they are zero too.
    const auto* raw = reinterpret_cast<const uint8_t*>(&o);
    for (size_t off : {5, 6, 7, 13, 69, 70, 71, 73, 74, 75})
        EXPECT_EQ(raw[off], 0) << "offset " << off;
}

struct LimitCase {
    uint32_t chip, port_max, switch_max;
    int32_t limit;
};
class OverloadLimit : public TxFixtureP<LimitCase> {};
TEST_P(OverloadLimit, LimitFromTheMaximumFrameSize)
{
    const LimitCase& c = GetParam();
    sim_.set_chip_family(c.chip);
    sim_.set_port_max_frame(0, c.port_max);
    sim_.set_max_frame(c.switch_max);
    lldp_tlv_overload_t o{};
    ASSERT_EQ(lldp_portTlvOverload_get(0, &o), 0u);
    EXPECT_EQ(o.limit, c.limit);
    EXPECT_EQ(o.remain, c.limit - 27);
}
INSTANTIATE_TEST_SUITE_P(Limits, OverloadLimit,
                         ::testing::Values(LimitCase{0x8380, 9216, 1600, 1488}, LimitCase{0x8380, 9216, 1500, 1470},
                                           LimitCase{CHIP_FAMILY_PORT_FRAME_SIZE, 1500, 9216, 1470},
                                           LimitCase{CHIP_FAMILY_PORT_FRAME_SIZE, 1600, 1500, 1488}));

TEST_F(Overload, MedWithOnlyACivicLocation)
{
    entry(0).med_enable = 1;
    entry(0).med_tlv_sel.location = 1;
    entry(0).med_location.civic_len = 20;
    auto o = report();
    EXPECT_EQ(o.med_capa_size, 9);
    EXPECT_EQ(o.med_location_size, 27);
    EXPECT_EQ(o.med_policy_size, 0);
    EXPECT_EQ(o.med_ext_power_size, 0);
    EXPECT_EQ(o.med_inventory_size, 0);
    EXPECT_EQ(o.total, 19 + 9 + 27 + 8);
}

TEST_F(Overload, LocationSizesUseTheLengthsSentAndCutToTheirFields)
{
    entry(0).med_enable = 1;
    entry(0).med_tlv_sel.location = 1;
    entry(0).med_location.coord_len = 200;   // cut to 16
    entry(0).med_location.elin_len = 25;
    auto o = report();
    EXPECT_EQ(o.med_location_size, (16 + 7) + (25 + 7));
}

TEST_F(Overload, AutomaticPolicyCountsTenWhateverTheBindings)
{
    entry(0).med_enable = 1;
    entry(0).med_tlv_sel.network_policy = 1;
    for (uint32_t i : {0u, 1u, 2u})
        lldp_med_policy[i].valid = 1;
    lldp_med_policy[3].valid = 2;   // only 1 counts
    entry(0).med_policy_bind = 0xF;
    EXPECT_EQ(report().med_policy_size, 30);
    lldp_med_policy_auto = 1;
    EXPECT_EQ(report().med_policy_size, 10);
}

TEST_F(Overload, GroupSizesOfEverySelection)
{
    entry(0).med_enable = 1;
    entry(0).med_tlv_sel = lldp_med_tlv_sel_t{0, 0, 1, 1};
    entry(0).tlv_sel = lldp_tlv_sel_t{1, 1, 1, 1, 1, 1, 1, 1};
    sim_.set_port_descr(0, "uplink");   // 8
    sim_.set_sys_name("core-1");        // 8
    sim_.set_sys_desc("L2 switch");     // 11
    std::snprintf(lldp_med_inventory[5], LLDP_STR_LEN, "HW1");
    std::snprintf(lldp_med_inventory[9], LLDP_STR_LEN, "maker");
    auto o = report();
    EXPECT_EQ(o.med_ext_power_size, 9);
    EXPECT_EQ(o.dot3_size, 11 + 11 + 8);
    EXPECT_EQ(o.basic_size, 8 + 8 + 11 + 6 + 14);
    EXPECT_EQ(o.med_inventory_size, 7 * 6 + 3 + 5);
    EXPECT_EQ(o.total, 19 + 9 + 9 + 30 + 47 + 50 + 8);
}

TEST_F(Overload, LongSystemDescriptionIsCountedAsSent)
{
    entry(0).tlv_sel.sys_desc = 1;
    sim_.set_sys_desc(std::string(640, 'x'));
    EXPECT_EQ(report().basic_size, 511 + 2);
}

TEST_F(Overload, TwoHundredLongVlanNamesOverflowTheIeee8021Group)
{
    vlans(200, 32);
    entry(0).tlv_sel.sys_name = 1;
    auto o = report();
    EXPECT_EQ(o.dot1_size, 8 + 200 * 41);
    EXPECT_EQ(o.dot1_over, 1);
    EXPECT_EQ(o.over, 1);
    EXPECT_EQ(o.mandatory_over + o.med_capa_over + o.dot3_over + o.basic_over + o.med_inventory_over, 0);
    EXPECT_LT(o.remain, 0);
    EXPECT_EQ(o.remain, o.limit - o.total);
}

// A total that fills the budget exactly is sent whole: not over. The limit is the maximum
// frame size less 30; mandatory 19, basic 6 (a system name of four), 802.1 8 (PVID).
struct FillCase {
    const char* name;
    uint32_t max_frame;
    std::vector<int> flags;
    friend void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }
};
class OverloadFill : public TxFixtureP<FillCase> {};
TEST_P(OverloadFill, TotalEqualToTheLimitIsNotOver)
{
    entry(0).tlv_sel.sys_name = 1;
    sim_.set_sys_name("abcd");
    sim_.set_max_frame(GetParam().max_frame);
    lldp_tlv_overload_t o{};
    ASSERT_EQ(lldp_portTlvOverload_get(0, &o), 0u);
    EXPECT_EQ(o.total, 33);
    EXPECT_EQ(o.remain, o.limit - 33);
    EXPECT_EQ((std::vector<int>{o.mandatory_over, o.dot3_over, o.basic_over, o.dot1_over, o.over}),
              GetParam().flags);
}
INSTANTIATE_TEST_SUITE_P(Cases, OverloadFill,
                         ::testing::Values(FillCase{"whole_frame_exactly", 63, {0, 0, 0, 0, 0}},
                                           FillCase{"one_octet_short", 62, {0, 0, 0, 1, 1}},
                                           FillCase{"basic_group_exactly", 55, {0, 0, 0, 1, 1}},
                                           FillCase{"basic_group_one_short", 54, {0, 0, 1, 1, 1}},
                                           FillCase{"mandatory_exactly", 49, {0, 0, 1, 1, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Overload, OnceOverEveryLaterGroupIsFlaggedEvenEmpty)
{
    entry(0).med_enable = 1;   // inventory not selected
    entry(0).tlv_sel.port_desc = 1;
    sim_.set_port_descr(0, std::string(100, 'd'));
    sim_.set_max_frame(100);   // limit 70: the basic group (102) passes it
    auto o = report();
    EXPECT_EQ(o.limit, 70);
    EXPECT_EQ(flags(o), (F{0, 0, 0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(o.med_inventory_size, 0);
}

TEST_F(Overload, GroupsWhoseStepDoesNotRunStayUnflagged)
{
    sim_.set_max_frame(40);   // limit 10: already the mandatory group is over
    auto o = report();
    EXPECT_EQ(o.mandatory_over, 1);
    EXPECT_EQ(o.med_capa_over, 0) << "LLDP-MED is off";
    EXPECT_EQ(o.med_inventory_over, 0);
    EXPECT_EQ(o.dot3_over, 1);
    EXPECT_EQ(o.basic_over, 1);
    EXPECT_EQ(o.dot1_over, 1);
}

TEST_F(Overload, RefusesAMissingRecordAndAPortOutOfRange)
{
    EXPECT_EQ(lldp_portTlvOverload_get(0, nullptr), SYS_ERR_NULL_POINTER);
    lldp_tlv_overload_t o{};
    EXPECT_EQ(lldp_portTlvOverload_get(sim_.port_num(), &o), SYS_ERR_PORT_ID);
    EXPECT_EQ(lldp_portTlvOverload_get(1000, &o), SYS_ERR_PORT_ID);
}

// Where the report and transmission count the same TLVs, the report's total is what a build
// charges, less the proprietary TLVs that the report leaves out.
TEST_F(Overload, AgreesWithWhatABuildCharges)
{
    transmitting(0);
    entry(0).med_enable = 1;
    entry(0).med_tlv_sel = lldp_med_tlv_sel_t{1, 1, 1, 1};
    entry(0).med_location.coord_len = 16;
    entry(0).med_location.civic_len = 33;
    entry(0).med_location.elin_len = 300;   // cut
    for (uint32_t i = 0; i < 5; ++i) {
        lldp_med_policy[i].valid = 1;
        lldp_med_policy[i].app_type = i + 1;
    }
    entry(0).med_policy_bind = 0x17;
    entry(0).tlv_sel = lldp_tlv_sel_t{1, 1, 1, 1, 1, 1, 1, 1};
    entry(0).tlv_pvid_enable = 1;
    sim_.set_sys_ip(0x0A000001, 0xFF000000);
    sim_.set_sys_desc(std::string(600, 'y'));
    std::snprintf(lldp_med_inventory[7], LLDP_STR_LEN, "7.1.2");
    vlans(20, 17);
    int32_t used = 0;
    auto f = build(0, &used);
    int32_t proprietary = 0;
    for (const Tlv& t : find_all(tlvs(f), 127, kNalvo))
        proprietary += int32_t(t.value.size()) + 2;
    auto o = report();
    EXPECT_EQ(o.over, 0);
    EXPECT_EQ(o.total + proprietary, used);
    EXPECT_EQ(used, int32_t(f.size()) - 14);
}

}  // namespace
