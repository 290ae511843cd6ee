// Reception end to end: LLDPDUs captured from an open-source LLDP daemon (checked against the
// dissector's decode in the .fields files), the neighbor notices and the PoE hand-off driven by
// received TLVs, and the release of VLAN-name nodes on every path of a frame.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "proto/lldp/proto_lldp.h"
#include "support/frame_builder.h"
#include "support/sim_fixture.h"

using namespace fb;

namespace {

std::string fixture_path(const std::string& name) { return std::string(L2G_SOURCE_DIR) + "/tests/fixtures/lldpd/" + name; }

Bytes fixture_frame(const std::string& name)
{
    std::ifstream in(fixture_path(name + ".hex"));
    std::stringstream ss;
    ss << in.rdbuf();
    return hex(ss.str());
}

// "key=value" lines; repeated fields hold "a|b".
std::map<std::string, std::string> fixture_fields(const std::string& name)
{
    std::map<std::string, std::string> out;
    std::ifstream in(fixture_path(name + ".fields"));
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

std::string upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(unsigned(c)));
    return s;
}

uint32_t num(const std::string& s) { return uint32_t(std::stoul(s, nullptr, 0)); }

class RxPeer : public RxFixture {
protected:
    void SetUp() override
    {
        RxFixture::SetUp();
        sim_.set_voice_vlan(1, 100, voice_vlan_qos_t{5, 46});
        sim_.set_default_vid(1);
        sim_.set_port_poe(kPort, 1);
    }
    static std::vector<uint32_t> vlan_ids(const lldp_remote_entry_t& e)
    {
        std::vector<uint32_t> v;
        for (const lldp_vlan_name_t* n = &e.vlan_name; n && n->valid == 1; n = n->next)
            v.push_back(n->vid);
        return v;
    }
    std::vector<SimSwitch::Dispatch> notices()
    {
        std::vector<SimSwitch::Dispatch> out;
        for (const auto& d : sim_.dispatches())
            if (d.type == 0 && (d.event == 1 || d.event == 2))
                out.push_back(d);
        return out;
    }
};

TEST_F(RxPeer, CapturedEndpointIsStoredAsTheDissectorReadsIt)
{
    auto f = fixture_fields("endpoint_civic");
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(rx(fixture_frame("endpoint_civic")), 0u);
    lldp_remote_entry_t e = neighbor(kPort);
    ASSERT_EQ(e.chassis_id.type, 1);
    EXPECT_EQ(e.chassis_id.subtype, num(f["lldp.chassis.subtype"]));
    EXPECT_EQ(e.chassis_id.str, upper(f["lldp.chassis.id.mac"]));
    EXPECT_EQ(e.port_id.subtype, num(f["lldp.port.subtype"]));
    EXPECT_EQ(e.port_id.str, upper(f["lldp.port.id.mac"]));
    EXPECT_EQ(e.ttl, num(f["lldp.time_to_live"]));
    EXPECT_EQ(e.port_desc, f["lldp.port.desc"]);
    EXPECT_EQ(e.sys_name, f["lldp.tlv.system.name"]);
    EXPECT_EQ(e.sys_desc, f["lldp.tlv.system.desc"]);
    EXPECT_EQ(e.capa.sys_capa, num(f["lldp.tlv.system_cap"]));
    EXPECT_EQ(e.capa.enabled_capa, num(f["lldp.tlv.enable_system_cap"]));
    EXPECT_EQ(e.mgmt_addr[0].subtype, 1);
    EXPECT_EQ(Bytes(e.mgmt_addr[0].addr, e.mgmt_addr[0].addr + 4), hex("c000020a"));   // 192.0.2.10
    EXPECT_EQ(e.mgmt_addr[1].subtype, 2);
    EXPECT_EQ(e.mgmt_addr[1].addr_len, 16);
    EXPECT_EQ(e.pvid_valid, 1);
    EXPECT_EQ(e.pvid, num(f["lldp.ieee.802_1.port_vlan.id"]));
    EXPECT_EQ(vlan_ids(e), (std::vector<uint32_t>{100, 200}));
    EXPECT_STREQ(e.vlan_name.name, "voice");
    EXPECT_EQ(e.vlan_name_num, 2);
    EXPECT_EQ(e.max_frame.size, num(f["lldp.ieee.802_3.max_frame_size"]));
    EXPECT_EQ(e.power.pd_requested, num(f["lldp.ieee.802_3.mdi_pde_requested"]));
    EXPECT_EQ(e.med_capa.capa, num(f["lldp.media.subtype.caps"]));
    EXPECT_EQ(e.med_capa.device_type, num(f["lldp.media.subtype.class"]));
    EXPECT_EQ(e.ext_power.value, num(f["lldp.media.power.value"]));
    EXPECT_EQ(e.power_src, LLDP_POWER_SRC_MED);   // the extended power TLV came last
    EXPECT_STREQ(e.med_inventory[3].value, f["lldp.media.sn"].c_str());
    EXPECT_STREQ(e.med_inventory[6].value, f["lldp.media.asset"].c_str());
    EXPECT_EQ(e.location.valid, 1);
    EXPECT_GT(int(e.location.civic_len), 0);   // packed: read by value, never by reference

    lldp_port_statistic_t s = port_stats(kPort);
    EXPECT_EQ(s.rx_frames_errors, 0u);
    EXPECT_EQ(s.rx_tlvs_discarded, 0u);
    EXPECT_EQ(s.rx_tlvs_unrecognized, 0u);
    EXPECT_FALSE(has_debug_line(sim_, ".*Error.*"));
}

TEST_F(RxPeer, CapturedEndpointBecomesAVoiceNeighborAndLeavesOnShutdown)
{
    rx(fixture_frame("endpoint_civic"));
    EXPECT_EQ(neighbor(kPort).voice_device, 1);
    {
        LLDP_LOCK();
        EXPECT_EQ(lldp_port_entry[kPort].med_neighbor, 1);
        EXPECT_EQ(lldp_port_entry[kPort].voice_neighbor, 1);
    }
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].event, 1u);
    // The LLDP-MED Extended Power-via-MDI request of the powered phone went to the board.
    std::vector<SimSwitch::PoeSet> sets = sim_.poe_sets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].rec.power, 50u);
    EXPECT_EQ(sets[0].rec.type, 1u);

    rx(fixture_frame("endpoint_civic"));   // the same LLDPDU again: nothing new to say
    EXPECT_EQ(notices().size(), 1u);
    EXPECT_EQ(sim_.poe_sets().size(), 1u);

    rx(fixture_frame("shutdown"));         // time to live 0
    EXPECT_EQ(port_stats(kPort).rx_frames_discarded, 1u);
    lldp_timer_tick();
    EXPECT_EQ(neighbor(kPort).chassis_id.type, 0);
    ASSERT_EQ(notices().size(), 2u);
    EXPECT_EQ(notices()[1].event, 2u);
    EXPECT_EQ(stats().rem_tables_ageouts, 0u);
    EXPECT_EQ(sim_.outstanding_allocs(), 0u);
}

TEST_F(RxPeer, SecondCaptureReplacesLocationAndKeepsCounting)
{
    rx(fixture_frame("endpoint_civic"));
    rx(fixture_frame("endpoint_coord_elin"));   // another port ID: another neighbor
    lldp_remote_entry_t e = neighbor(kPort);
    EXPECT_EQ(e.location.coord_len, 16);
    EXPECT_EQ(int(e.location.civic_len), 0);
    EXPECT_EQ(int(e.location.elin_len), 10);
    EXPECT_EQ(e.vlan_name.valid, 0);
    EXPECT_EQ(sim_.outstanding_allocs(), 0u) << "the first neighbor's VLAN names went with it";
    EXPECT_EQ(stats().rem_tables_inserts, 1u);
    EXPECT_EQ(port_stats(kPort).rx_frames_total, 2u);
}

TEST_F(RxPeer, InconsistentCapabilitiesAreAcceptedAsBadButAccept)
{
    rx(Frame().mandatory().add(sys_capa(0x0004, 0x0008)).add(sys_name("x")).end().build());
    EXPECT_EQ(debug_texts(sim_, "lldp_pkt_rx").back(), "bad-but-accept frame\n");
    lldp_remote_entry_t e = neighbor(kPort);
    EXPECT_EQ(e.chassis_id.type, 1);
    EXPECT_EQ(e.capa.sys_capa, 1);
    EXPECT_EQ(e.capa.enabled_capa, 1);
    EXPECT_STREQ(e.sys_name, "x");
    lldp_port_statistic_t s = port_stats(kPort);
    EXPECT_EQ(s.rx_frames_errors, 1u);
    EXPECT_EQ(s.rx_tlvs_discarded, 1u);
    EXPECT_EQ(s.rx_frames_discarded, 0u);
}

TEST_F(RxPeer, PowerViaMdiRequestReachesTheBoardOncePerChange)
{
    auto frame = [](uint16_t requested) {
        // support 0x0f, pair 1, class 4, type 01 / source 01 / priority 3, requested, allocated
        return Frame().mandatory().add(org_tlv(LLDP_OUI_DOT3, 2, hex("0f 01 04 53") + u16(requested) + u16(0))).end().build();
    };
    rx(frame(130));
    rx(frame(130));
    rx(frame(140));
    std::vector<SimSwitch::PoeSet> sets = sim_.poe_sets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].rec.power, 130u);
    EXPECT_EQ(sets[0].rec.priority, 3u);
    EXPECT_EQ(sets[0].rec.source, 1u);
    EXPECT_EQ(sets[0].rec.type, 1u);
    EXPECT_EQ(sets[1].rec.power, 140u);
}

// ---------------------------------------------------------------------------------------------
// VLAN-name nodes on every path of a frame
// ---------------------------------------------------------------------------------------------

Bytes vlan_names(int n)
{
    Bytes b;
    for (int i = 0; i < n; ++i) {
        std::string name = "vlan" + std::to_string(i);
        b = b + org_tlv(LLDP_OUI_DOT1, 3, u16(uint16_t(100 + i)) + Bytes{uint8_t(name.size())} + text(name));
    }
    return b;
}

struct NamesCase {
    const char* name;
    Bytes frame;
    bool replace_off;    // a neighbor is stored first and replacement is off
    size_t held_after;   // nodes the table holds afterwards (beyond each record's first)
};

std::vector<NamesCase> names_cases()
{
    const Bytes m = mandatory(120, "other");
    return {
        {"stored", Frame().pdu(m + vlan_names(4)).end().build(), false, 3},
        {"bad_frame", Frame().pdu(m + vlan_names(4) + org_tlv(LLDP_OUI_TIA, 8, text("a")) +
                                  org_tlv(LLDP_OUI_TIA, 8, text("b"))).end().build(),
         false, 0},
        {"discarded_no_end", Frame().pdu(m + vlan_names(4)).build(), false, 0},
        {"discarded_overrun", Frame().pdu(m + vlan_names(4) + tlv_with_len(5, 100, text("x"))).build(), false, 0},
        {"dropped_table_full", Frame().pdu(m + vlan_names(4)).end().build(), true, 0},
    };
}

class RxNames : public RxFixtureP<NamesCase> {};

TEST_P(RxNames, NodesAreHandedOverOrReleased)
{
    const NamesCase& c = GetParam();
    const uint8_t saved = lldp_nic_handler.replace;
    if (c.replace_off) {
        rx_pdu(mandatory(120, "first") + end_tlv());
        lldp_nic_handler.replace = 0;
    }
    rx(c.frame);
    lldp_nic_handler.replace = saved;
    EXPECT_EQ(sim_.outstanding_allocs(), c.held_after);
    EXPECT_TRUE(sim_.memory_errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Rx, RxNames, ::testing::ValuesIn(names_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RxPeer, VlanNameAllocationFailureKeepsTheListWhole)
{
    // The second node cannot be had: the list stays well formed and the rest is still stored.
    sim_.fail_at(SimSwitch::Svc::Alloc, 2);   // 1: scratch record, 2: second VLAN-name node
    rx(Frame().mandatory().add(vlan_names(3)).add(sys_name("kept")).end().build());
    lldp_remote_entry_t e = neighbor(kPort);
    EXPECT_STREQ(e.sys_name, "kept");
    std::vector<uint32_t> ids = vlan_ids(e);
    EXPECT_EQ(ids.front(), 100u);
    EXPECT_EQ(ids.size(), 1u + sim_.outstanding_allocs());   // the first node lives in the record
    reset_db();
    EXPECT_EQ(sim_.outstanding_allocs(), 0u);
}

}  // namespace
