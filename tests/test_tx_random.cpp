// LLDPDU assembly under random configurations (fixed seeds): whatever the selections, lengths and
// frame size, the frame is well formed, within its buffer, charged exactly, and its optional part
// is a prefix of the build order. Then a round trip: the full LLDPDU sent over a cable is what
// the receiving port stores.
#include <random>

#include "support/tx_quiet_switch.h"
#include "support/tx_support.h"

using namespace txt;

namespace {

class TxRandom : public TxFixture {
protected:
    std::mt19937 rng_{12345};
    uint32_t pick(uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng_); }
    uint8_t flag() { return uint8_t(pick(0, 3) == 0 ? 2 : pick(0, 1)); }   // now and then a 2
    std::string text(uint32_t max)
    {
        std::string s(pick(0, max), 'a');
        for (char& c : s)
            c = char('a' + pick(0, 25));
        return s;
    }

    // Returns how many silent voice charges (10 octets each) the build will make.
    int randomize(uint32_t port)
    {
        lldp_port_entry_t& e = entry(port);
        e.tlv_sel = lldp_tlv_sel_t{flag(), flag(), flag(), flag(), flag(), flag(), flag(), flag()};
        e.tlv_pvid_enable = flag();
        e.med_enable = flag();
        e.med_tlv_sel = lldp_med_tlv_sel_t{flag(), flag(), flag(), flag()};
        e.med_policy_bind = uint32_t(rng_());
        std::memset(e.tlv_vlan_mask, 0, sizeof e.tlv_vlan_mask);
        for (uint32_t i = pick(0, 60); i > 0; --i) {
            uint32_t v = pick(0, 4095);
            e.tlv_vlan_mask[v / 32] |= 1u << (v % 32);
            sim_.set_vlan_membership(port, v, pick(0, 3));
            sim_.set_vlan_name(v, text(45));
        }
        e.med_location.coord_len = uint8_t(pick(0, 255));
        e.med_location.civic_len = uint16_t(pick(0, 400));
        e.med_location.elin_len = uint16_t(pick(0, 40));
        for (uint32_t i = 0; i < LLDP_MED_POLICY_NUM; ++i) {
            lldp_med_policy[i].valid = flag();
            lldp_med_policy[i].app_type = pick(0, 300);
            lldp_med_policy[i].vlan_id = pick(0, 9000);
            lldp_med_policy[i].priority = uint8_t(pick(0, 255));
            lldp_med_policy[i].dscp = uint8_t(pick(0, 255));
            lldp_med_policy[i].tagged = flag();
        }
        lldp_med_policy_auto = flag();
        for (uint32_t s = 0; s < 12; ++s)
            std::snprintf(lldp_med_inventory[s], LLDP_STR_LEN, "%s", text(70).c_str());
        for (uint32_t s = 0; s < 8; ++s)
            std::snprintf(lldp_nalvo_info[s], LLDP_STR_LEN, "%s", text(70).c_str());
        sim_.set_port_descr(port, text(140));
        sim_.set_sys_name(text(200));
        sim_.set_sys_desc(text(700));
        sim_.set_sys_location(text(140));
        sim_.set_port_name(port, text(35).substr(0, 31) + "p");
        sim_.set_sys_ip(pick(0, 1) ? uint32_t(rng_()) : 0, 0);
        sim_.set_port_poe(port, int32_t(pick(0, 2)));
        sim_.set_trunk(port, pick(0, 1) ? SimSwitch::kNoTrunk : pick(0, 7));
        sim_.set_max_frame(pick(0, 3) == 0 ? pick(0, 400) : pick(1000, 10000));
        const uint32_t state = pick(0, 1), vid = pick(1, 3), def = pick(1, 3);
        sim_.set_voice_vlan(state, vid, voice_vlan_qos_t{pick(0, 9), pick(0, 90)});
        sim_.set_default_vid(def);
        const bool auto_policy =
            e.med_enable == 1 && e.med_tlv_sel.network_policy == 1 && lldp_med_policy_auto == 1;
        return auto_policy && !(state == 1 && vid != def) ? 1 : 0;
    }
};

// Row of a TLV in the build order (the index of the table of rows), for the prefix check.
int row_of(const Tlv& t)
{
    if (t.type != 127)
        return t.type <= 3 ? t.type : t.type + 8;   // 4..8 are rows 12..16
    switch (t.oui()) {
    case kMed:
        return t.subtype() == 1 ? 4 : t.subtype() == 3 ? 5 : t.subtype() == 2 ? 6 : t.subtype() == 4 ? 7 : 17;
    case kDot3:
        return t.subtype() == 2 ? 8 : t.subtype() == 1 ? 9 : t.subtype() == 3 ? 10 : 11;
    case kDot1:
        return t.subtype() == 1 ? 18 : 19;
    default:
        return 20;
    }
}

TEST_F(TxRandom, FramesStayWellFormedAndChargedExactly)
{
    transmitting(2);
    for (int round = 0; round < 400; ++round) {
        const int silent = randomize(2);
        int32_t used = 0, limit = 0;
        auto f = build(2, &used, &limit);   // also checks that the writer refused nothing
        ASSERT_LE(f.size(), 1518u);
        auto t = tlvs(f);
        ASSERT_GE(t.size(), 4u) << "round " << round;
        ASSERT_EQ(shape({t.begin(), t.begin() + 3}), "1 2 3");
        ASSERT_EQ(t.back().type, 0) << "round " << round;
        ASSERT_EQ(t.back().offset + 2, f.size()) << "End of LLDPDU closes the frame";
        for (const Tlv& x : t)
            ASSERT_LE(x.value.size(), 511u);
        // Rows never go backwards.
        for (size_t i = 1; i < t.size() - 1; ++i)
            ASSERT_LE(row_of(t[i - 1]), row_of(t[i])) << "round " << round << ": " << shape(t);
        const int32_t written = int32_t(f.size()) - 14;
        if (used <= limit) {
            // Everything charged was written, except the silent voice policy's charge.
            ASSERT_EQ(used, written + 10 * silent) << "round " << round;
        } else {
            // Each TLV written fitted when it was charged; without one, only the mandatory part.
            const int32_t mandatory = int32_t(t[1].value.size()) + 17;
            ASSERT_LE(written, std::max(limit, mandatory)) << "round " << round;
            ASSERT_GE(used, written);
        }
    }
}

TEST_F(TxRandom, OverloadReportIsConsistent)
{
    transmitting(2);
    for (int round = 0; round < 200; ++round) {
        randomize(2);
        lldp_tlv_overload_t o{};
        ASSERT_EQ(lldp_portTlvOverload_get(2, &o), 0u);
        EXPECT_EQ(o.remain, o.limit - o.total);
        EXPECT_EQ(o.over, o.total > o.limit ? 1 : 0) << "round " << round;
        EXPECT_EQ(o.mandatory_size, int32_t(tlvs(build(2))[1].value.size()) + 17);
    }
}

// ---- round trip over a cable ----
class RoundTrip : public TxFixture {};

TEST_F(RoundTrip, TheNeighborStoresWhatWasSent)
{
    tx_configure_full(sim_, 3, true);
    sim_.connect(0, 1);
    // Reception without loading the module: only the receive handler is registered.
    ASSERT_EQ(rsd_nic_handler_register(&lldp_nic_handler), 0);
    {
        LLDP_LOCK();
        lldp_port_entry[1].rx_enable = 1;
        lldp_port_entry[1].tx_enable = 0;
    }
    lldp_pdu_send(0);
    ASSERT_EQ(sim_.sent_on(0).size(), 1u);
    LLDP_LOCK();
    const lldp_remote_entry_t& r = lldp_db[1];
    ASSERT_NE(r.chassis_id.type, 0) << "the LLDPDU was not accepted";
    EXPECT_EQ(0, std::memcmp(r.chassis_id.mac, lldp_sys_mac, 6));
    EXPECT_STREQ(r.port_id.str, "1");
    EXPECT_EQ(r.ttl, 120u);
    EXPECT_STREQ(r.sys_name, "bench-switch");
    EXPECT_STREQ(r.port_desc, "port 1 of the bench");
    EXPECT_EQ(r.capa.sys_capa, 0x0004);
    EXPECT_EQ(r.med_capa.valid, 1);
    EXPECT_EQ(r.med_capa.capa, 0x002F);
    EXPECT_EQ(r.med_capa.device_type, 4);
    EXPECT_EQ(r.location.valid, 1);
    EXPECT_EQ(r.location.coord_len, 16);
    EXPECT_EQ(+r.location.elin_len, 10);   // a packed field: compared by value
    EXPECT_EQ(0, std::memcmp(r.location.elin, "4085551234", 10));
    EXPECT_EQ(r.policy[0].valid, 1);
    EXPECT_EQ(r.policy[0].app_type, 1);
    EXPECT_EQ(to_hex({r.policy[0].data[0], r.policy[0].data[1], r.policy[0].data[2]}), "40c96e");
    EXPECT_EQ(r.ext_power.valid, 1);
    EXPECT_EQ(r.ext_power.value, 154);
    EXPECT_EQ(r.power.valid, 1);
    EXPECT_EQ(r.power.pse_allocated, 154);
    EXPECT_EQ(r.mac_phy.valid, 1);
    EXPECT_EQ(r.mac_phy.mau_type, 30);
    EXPECT_EQ(r.link_agg.valid, 1);
    EXPECT_EQ(r.max_frame.size, 1522);
    EXPECT_EQ(r.pvid_valid, 1);
    EXPECT_EQ(r.pvid, 1);
    EXPECT_EQ(r.vlan_name_num, 3);
    EXPECT_STREQ(r.vlan_name.name, "vlan-0002-of-the-bench-switch");
    EXPECT_EQ(r.med_inventory[0].valid, 1);
    EXPECT_STREQ(r.med_inventory[0].value, "inventory-5");
    EXPECT_STREQ(r.med_inventory[6].value, "inventory-11");
    EXPECT_EQ(lldp_statistic.port[1].rx_tlvs_discarded, 0u);
    EXPECT_EQ(lldp_statistic.port[1].rx_frames_errors, 0u);
    EXPECT_EQ(rsd_nic_handler_unregister(&lldp_nic_handler), 0);
}

}  // namespace
