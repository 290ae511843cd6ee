// The switch's own LLDPDU, sent on one port and received on the other end of a simulated cable:
// every family of organizationally specific TLVs it sends decodes into what it was configured
// to say.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "proto/lldp/proto_lldp.h"
#include "support/frame_builder.h"
#include "support/sim_fixture.h"

using namespace fb;

namespace {

class RoundTrip : public SimFixture {
protected:
    static constexpr uint32_t kTx = 0;
    static constexpr uint32_t kRx = 1;

    void SetUp() override
    {
        SimFixture::SetUp();
        sim_.set_mac_phy(kTx, 0x03, 0x6c01, 0x0010);
        sim_.set_port_max_frame(kTx, 1522);
        sim_.set_pvid(kTx, 10);
        sim_.set_vlan_membership(kTx, 10, 3);
        sim_.set_vlan_membership(kTx, 100, 3);
        sim_.set_vlan_name(10, "data");
        sim_.set_vlan_name(100, "voice");
        ASSERT_EQ(load(), 0);
        sim_.connect(kTx, kRx);
        ASSERT_EQ(lldp_enable_set(1), 0u);
        for (uint32_t p : {kTx, kRx}) {
            ASSERT_EQ(lldp_port_set(p, 3), 0u);
            LLDP_LOCK();
            lldp_port_entry[p].link_status = 1;
        }
    }

    // Sends one LLDPDU from kTx and returns what kRx stored.
    lldp_remote_entry_t exchange()
    {
        {
            LLDP_LOCK();
            lldp_send_now[kTx] = 1;
        }
        EXPECT_TRUE(sim_.advance_seconds(2));
        return neighbor(kRx);
    }
};

TEST_F(RoundTrip, Dot1AndDot3)
{
    ASSERT_EQ(lldp_portTlvSel_set(kTx, lldp_tlv_sel_t{1, 1, 1, 1, 1, 1, 1, 1}), 0u);
    ASSERT_EQ(lldp_portTlvPvidEnable_set(kTx, 1), 0u);
    lldp_vlan_mask_t mask{};
    mask.word[100 / 32] |= 1u << (100 % 32);
    ASSERT_EQ(lldp_portTlvVlanmask_set(kTx, mask), 0u);
    const lldp_remote_entry_t e = exchange();
    ASSERT_EQ(e.chassis_id.type, 1);
    EXPECT_EQ(e.pvid_valid, 1);
    EXPECT_EQ(e.pvid, 10);
    ASSERT_EQ(e.vlan_name_num, 1);
    EXPECT_EQ(e.vlan_name.vid, 100);
    EXPECT_STREQ(e.vlan_name.name, "voice");
    EXPECT_EQ(e.mac_phy.valid, 1);
    EXPECT_EQ(e.mac_phy.autoneg, 0x03);
    EXPECT_EQ(e.mac_phy.pmd_autoneg_cap, 0x6c01);
    EXPECT_EQ(e.mac_phy.mau_type, 0x0010);
    EXPECT_EQ(e.max_frame.valid, 1);
    EXPECT_EQ(e.max_frame.size, 1522);
    EXPECT_EQ(e.link_agg.valid, 1);
    const lldp_port_statistic_t s = port_stats(kRx);
    EXPECT_EQ(s.rx_tlvs_discarded, 0u);
    EXPECT_EQ(s.rx_frames_errors, 0u);
}

TEST_F(RoundTrip, LldpMed)
{
    ASSERT_EQ(lldp_portMedEnable_set(kTx, 1), 0u);
    ASSERT_EQ(lldp_portMedTlvSel_set(kTx, lldp_med_tlv_sel_t{1, 1, 1, 1}), 0u);
    ASSERT_EQ(lldp_medNetworkPolicy_set(0, med_policy(1, 100, 1, 5, 46)), 0u);
    ASSERT_EQ(lldp_portMedNetworkPolicyBind_set(kTx, 1), 0u);
    lldp_med_location_t loc{};
    loc.civic_len = 6;
    std::memcpy(loc.civic, "\x05\x02" "DE\x03\x00", 6);
    loc.elin_len = 10;
    std::memcpy(loc.elin, "0000000911", 10);
    ASSERT_EQ(lldp_portMedLocation_set(kTx, loc), 0u);
    // The switch's inventory table is indexed by subtype (5 to 11).
    for (uint32_t i = 0; i < 7; ++i)
        ASSERT_EQ(lldp_medInventory_set(i + 5, ("inv" + std::to_string(i)).c_str()), 0u) << i;

    const lldp_remote_entry_t e = exchange();
    ASSERT_EQ(e.chassis_id.type, 1);
    EXPECT_EQ(e.med_capa.valid, 1);
    EXPECT_EQ(e.med_capa.device_type, 4) << "the switch is a network connectivity device";
    ASSERT_EQ(e.policy[0].valid, 1);
    EXPECT_EQ(e.policy[0].app_type, 1);
    const uint32_t word = uint32_t(e.policy[0].data[0]) << 16 | uint32_t(e.policy[0].data[1]) << 8 | e.policy[0].data[2];
    EXPECT_EQ((word >> 9) & 0xFFF, 100u);
    EXPECT_EQ((word >> 22) & 1, 1u);
    EXPECT_EQ((word >> 6) & 7, 5u);
    EXPECT_EQ(word & 0x3F, 46u);
    EXPECT_EQ(e.location.valid, 1);
    EXPECT_EQ(uint16_t(e.location.civic_len), 6);
    EXPECT_EQ(std::memcmp(e.location.civic, loc.civic, 6), 0);
    EXPECT_EQ(uint16_t(e.location.elin_len), 10);
    EXPECT_EQ(std::memcmp(e.location.elin, "0000000911", 10), 0);
    for (uint32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(e.med_inventory[i].valid, 1) << i;
        EXPECT_EQ(std::string(e.med_inventory[i].value), "inv" + std::to_string(i));
    }
    const lldp_port_statistic_t s = port_stats(kRx);
    EXPECT_EQ(s.rx_tlvs_discarded, 0u);
    EXPECT_EQ(s.rx_tlvs_unrecognized, 0u);
    EXPECT_EQ(s.rx_frames_errors, 0u);
}

}  // namespace
