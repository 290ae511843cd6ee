// The switch as its own neighbor: port 1 is cabled to port 2, so what port 2 learns is exactly
// what port 1 announces. The neighbor view of port 2 must then say what the local view of port 1
// says, field for field, where both show the same thing; the same holds for the LLDP-MED views.
// This runs the transmit assembly, the receive codecs and the views together.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "proto/lldp/proto_lldp.h"
#include "support/frame_builder.h"
#include "support/test_view_support.h"

namespace {

constexpr uint32_t kTx = 1;   // announces
constexpr uint32_t kRx = 2;   // learns

class ViewLoop : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        sim_.set_sys_name("loop-switch");
        sim_.set_sys_desc("switch cabled to itself");
        sim_.set_port_descr(kTx, "port one");
        sim_.set_sys_ip(0xC0A80A02, 0xFFFFFF00);
        sim_.set_mac_phy(kTx, 0x03, 0x6C01, 30);
        sim_.set_trunk(kTx, 2);
        sim_.set_pvid(kTx, 20);
        sim_.set_vlan_membership(kTx, 20, 3);
        sim_.set_vlan_name(20, "voice");
        board_poe_l2data_t poe{};
        poe.power = 154;
        poe.priority = 1;
        poe.source = 1;
        poe.type = 0;
        sim_.set_poe_record(kTx, poe);

        ASSERT_EQ(load(), 0);
        ASSERT_EQ(lldp_enable_set(1), 0u);
        sim_.connect(kTx, kRx);
        for (uint32_t p : {kTx, kRx}) {
            ASSERT_EQ(lldp_port_set(p, LLDP_PORT_MODE_TXRX), 0u);
            LLDP_LOCK();
            lldp_port_entry[p].link_status = 1;
        }
    }

    void announce_everything()
    {
        ASSERT_EQ(lldp_portTlvSel_set(kTx, lldp_tlv_sel_t{1, 1, 1, 1, 1, 1, 1, 1}), 0u);
        ASSERT_EQ(lldp_portTlvPvidEnable_set(kTx, 1), 0u);
        lldp_vlan_mask_t mask{};
        mask.word[0] = (1u << 1) | (1u << 20);
        ASSERT_EQ(lldp_portTlvVlanmask_set(kTx, mask), 0u);

        // Voice in slot 3, video in slot 7: application, VLAN ID, tagged, priority, DSCP.
        ASSERT_EQ(lldp_medNetworkPolicy_set(3, fb::med_policy(1, 20, 1, 5, 46)), 0u);
        ASSERT_EQ(lldp_medNetworkPolicy_set(7, fb::med_policy(6, 4000, 0, 3, 34)), 0u);
        ASSERT_EQ(lldp_portMedNetworkPolicyBind_set(kTx, (1u << 3) | (1u << 7)), 0u);

        lldp_med_location_t loc{};
        loc.coord_len = 16;
        for (uint8_t i = 0; i < 16; ++i)
            loc.coord[i] = uint8_t(0x10 + i);
        const uint8_t civic[] = {0x0A, 0x02, 'U', 'S', 0x01, 0x02, 'C', 'A'};
        loc.civic_len = sizeof civic;
        std::memcpy(loc.civic, civic, sizeof civic);
        const char elin[] = "4085551234";
        loc.elin_len = sizeof elin - 1;
        std::memcpy(loc.elin, elin, loc.elin_len);
        ASSERT_EQ(lldp_portMedLocation_set(kTx, loc), 0u);

        const char* inv[] = {"HW-A", "FW-1.2", "SW-3.4.5", "SN0001", "maker", "model-24", "asset-7"};
        for (uint32_t s = 5; s <= 11; ++s)
            ASSERT_EQ(lldp_medInventory_set(s, inv[s - 5]), 0u);

        ASSERT_EQ(lldp_portMedEnable_set(kTx, 1), 0u);
        ASSERT_EQ(lldp_portMedTlvSel_set(kTx, lldp_med_tlv_sel_t{1, 1, 1, 1}), 0u);
    }

    // Runs the clock until port kRx holds a neighbor with LLDP-MED data.
    bool learnt()
    {
        for (int s = 0; s < 5; ++s) {
            if (!sim_.advance_seconds(1))
                return false;
            LLDP_LOCK();
            if (lldp_db[kRx].chassis_id.type != 0 && lldp_db[kRx].med_capa.valid == 1)
                return true;
        }
        return false;
    }
};

#define EXPECT_SAME_TEXT(field) EXPECT_EQ(field_text(remote->field), field_text(local->field)) << #field
#define EXPECT_SAME(field) EXPECT_EQ(remote->field, local->field) << #field

TEST_F(ViewLoop, NeighborViewOfTheOtherEndIsTheLocalView)
{
    announce_everything();
    ASSERT_TRUE(learnt());

    auto local = std::make_unique<display_entry_t>();
    auto remote = std::make_unique<display_entry_t>();
    ASSERT_EQ(lldp_portLocalEntryInfo_get(kTx, local.get()), 0u);
    ASSERT_EQ(lldp_portRemoteEntryInfo_get(kRx, 0, remote.get()), 0u);

    EXPECT_EQ(remote->port, kRx);
    EXPECT_SAME(chassis_subtype);
    EXPECT_SAME_TEXT(chassis_subtype_str);
    EXPECT_EQ(std::memcmp(remote->chassis_mac, local->chassis_mac, 6), 0);
    EXPECT_SAME_TEXT(chassis_id_str);
    EXPECT_SAME(port_subtype);
    EXPECT_EQ(field_text(remote->port_subtype_str), "Locally assigned");
    EXPECT_EQ(field_text(local->port_subtype_str), "");
    EXPECT_SAME_TEXT(port_id_str);
    EXPECT_EQ(field_text(remote->port_id_str), "2");
    EXPECT_SAME_TEXT(port_desc);
    EXPECT_SAME_TEXT(sys_name);
    EXPECT_SAME_TEXT(sys_desc);
    EXPECT_SAME(sys_capa);
    EXPECT_SAME_TEXT(sys_capa_str);
    EXPECT_SAME(enabled_capa);
    EXPECT_SAME_TEXT(enabled_capa_str);
    EXPECT_SAME(mgmt_addr_subtype);
    EXPECT_SAME_TEXT(mgmt_addr_str);
    EXPECT_EQ(field_text(remote->mgmt_addr_str), "192.168.10.2");
    EXPECT_EQ(remote->mgmt_addr_len, 4) << "the address length; the local view shows the string length";
    EXPECT_EQ(local->mgmt_addr_len, 5);
    EXPECT_SAME(max_frame_valid);
    EXPECT_SAME(max_frame_size);
    EXPECT_SAME(mac_phy_valid);
    EXPECT_SAME(autoneg_support);
    EXPECT_SAME(autoneg_enabled);
    EXPECT_SAME_TEXT(autoneg_cap_str);
    EXPECT_SAME_TEXT(mau_type_str);
    EXPECT_SAME(link_agg_valid);
    EXPECT_SAME_TEXT(link_agg_capability_str);
    EXPECT_SAME_TEXT(link_agg_status_str);
    EXPECT_SAME(link_agg_port_id);
    EXPECT_EQ(remote->link_agg_port_id, 3u);
    EXPECT_SAME(pvid_valid);
    EXPECT_SAME(pvid);
    EXPECT_SAME_TEXT(vlan_names);
    EXPECT_EQ(field_text(remote->vlan_names), "1(default),20(voice)");
    EXPECT_GT(remote->ttl, 0);
    EXPECT_LE(remote->ttl, local->ttl);
}

TEST_F(ViewLoop, MedNeighborViewOfTheOtherEndIsTheMedLocalView)
{
    announce_everything();
    ASSERT_TRUE(learnt());

    auto local = std::make_unique<display_med_entry_t>();
    auto remote = std::make_unique<display_med_entry_t>();
    ASSERT_EQ(lldp_portMedLocalEntryInfo_get(kTx, local.get()), 0u);
    ASSERT_EQ(lldp_portMedRemoteEntryInfo_get(kRx, 0, remote.get()), 0u);

    EXPECT_EQ(remote->port, kRx);
    EXPECT_EQ(local->port, kTx);
    EXPECT_SAME(capa_valid);
    EXPECT_SAME(capa);
    EXPECT_EQ(remote->capa, 0x2F);
    EXPECT_SAME_TEXT(capa_str);
    EXPECT_SAME(device_type);
    EXPECT_SAME_TEXT(device_type_str);
    // Only the neighbor view marks received inventory strings.
    EXPECT_EQ(remote->tlv_present, local->tlv_present | 0x20);
    EXPECT_EQ(local->tlv_present, 0x01 | 0x02 | 0x04 | 0x08);

    EXPECT_SAME(ext_power_valid);
    EXPECT_SAME(power_type);
    EXPECT_SAME_TEXT(power_type_str);
    EXPECT_SAME(power_source);
    EXPECT_SAME_TEXT(power_source_str);
    EXPECT_SAME(power_priority);
    EXPECT_SAME_TEXT(power_priority_str);
    EXPECT_SAME(power_value);
    EXPECT_EQ(remote->power_value, 154u);

    for (uint32_t i = 0; i < LLDP_MED_VIEW_POLICY_NUM; ++i) {
        SCOPED_TRACE("policy row " + std::to_string(i));
        EXPECT_SAME(policy[i].valid);
        EXPECT_SAME(policy[i].app_type);
        EXPECT_SAME_TEXT(policy[i].app_type_str);
        EXPECT_SAME_TEXT(policy[i].policy_str);
        EXPECT_SAME_TEXT(policy[i].tag_str);
        EXPECT_SAME(policy[i].vlan_id);
        EXPECT_SAME(policy[i].priority);
        EXPECT_SAME(policy[i].dscp);
    }
    EXPECT_EQ(remote->policy[0].vlan_id, 20u);
    EXPECT_EQ(remote->policy[1].vlan_id, 4000u);
    EXPECT_EQ(field_text(remote->policy[1].tag_str), "Untagged VLAN");

    for (uint32_t i = 0; i < LLDP_MED_INVENTORY_NUM; ++i) {
        SCOPED_TRACE("inventory row " + std::to_string(i));
        EXPECT_SAME(inventory[i].valid);
        EXPECT_SAME_TEXT(inventory[i].value);
    }
    EXPECT_EQ(field_text(remote->inventory[2].value), "SW-3.4.5");

    EXPECT_SAME(coord_valid);
    EXPECT_SAME_TEXT(coord_str);
    EXPECT_SAME(civic_valid);
    EXPECT_SAME_TEXT(civic_str);
    EXPECT_SAME(elin_valid);
    EXPECT_SAME_TEXT(elin_str);
    EXPECT_EQ(field_text(remote->civic_str), "0A:02:55:53:01:02:43:41");
    EXPECT_EQ(field_text(remote->elin_str), "34:30:38:35:35:35:31:32:33:34");
}

}  // namespace
