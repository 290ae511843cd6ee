// The agent's own LLDPDUs checked by a real dissector: a port with every TLV selected is built
// and sent on the simulated switch, captured to a pcap file, and decoded by tshark. Every TLV
// must decode without a malformed-packet report or an expert item, and the values tshark prints
// must be the configured ones.
//
// The one expert item allowed is tshark's note that the IEEE 802.3 Link Aggregation TLV is
// deprecated (IEEE 802.1AB-2009 moved it to the IEEE 802.1 OUI): the switch sends it under the
// IEEE 802.3 OUI, which peers of older standards read.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>

#include "platform/sim/sim_pcap.h"
#include "support/tx_support.h"

using namespace txt;

namespace {

const char* kDeprecatedLinkAgg = "TLV has been deprecated";

std::string run(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

bool have_tshark() { return std::system("command -v tshark >/dev/null 2>&1") == 0; }

std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> v;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep))
        v.push_back(cur);
    if (!s.empty() && s.back() == sep)
        v.push_back("");
    return v;
}

class Tshark : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!have_tshark()) {
            if (std::getenv("CI") != nullptr && *std::getenv("CI") != '\0')
                FAIL() << "tshark is not installed (scripts/packages.txt installs it)";
            GTEST_SKIP() << "tshark is not installed";
        }
        char tmpl[] = "/tmp/l2g-tshark-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        pcap_ = dir_ + "/lldp.pcap";
        lldp_test_reset_state();
        reset_neighbors();
    }
    void TearDown() override
    {
        reset_neighbors();
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }

    // Field values of frame `n`, one entry per field, occurrences joined by '|'.
    std::map<std::string, std::string> fields(int n, const std::vector<std::string>& names)
    {
        std::string cmd = "tshark -r '" + pcap_ + "' -Y 'frame.number == " + std::to_string(n) +
                          "' -T fields -E separator=/t -E occurrence=a -E aggregator='|'";
        for (const auto& f : names)
            cmd += " -e " + f;
        cmd += " 2>/dev/null";
        std::string out = run(cmd);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        auto cols = split(out, '\t');
        std::map<std::string, std::string> m;
        for (size_t i = 0; i < names.size(); ++i)
            m[names[i]] = i < cols.size() ? cols[i] : "<missing>";
        return m;
    }

    // Every expert item tshark reports, as "frame severity message".
    std::vector<std::string> expert_items()
    {
        std::string out = run("tshark -r '" + pcap_ +
                              "' -T fields -E occurrence=a -E aggregator='|' -e frame.number -e _ws.expert.message"
                              " -e _ws.malformed 2>/dev/null");
        std::vector<std::string> items;
        for (const auto& line : split(out, '\n')) {
            auto cols = split(line, '\t');
            if (cols.size() < 2)
                continue;
            for (const auto& msg : split(cols[1], '|'))
                if (!msg.empty())
                    items.push_back(cols[0] + ": " + msg);
            if (cols.size() > 2 && !cols[2].empty())
                items.push_back(cols[0] + ": malformed");
        }
        return items;
    }

    std::string dir_, pcap_;
    PcapSwitch sim_{28};
    ScopedPlatform use_{sim_};
};

uint32_t bit_ip(std::mt19937& rng) { return (rng() & 1) ? uint32_t(rng()) : 0; }

void configure(PcapSwitch& sim)
{
    sim.set_sys_name("edge-sw-7");
    sim.set_sys_desc("L2 managed switch, 24 ports");
    sim.set_sys_location("closet B");
    sim.set_sys_ip(0x0A010203, 0xFFFFFF00);   // 10.1.2.3
    sim.set_port_descr(0, "uplink to core");
    sim.set_mac_phy(0, 3, 0x6C01, 30);
    sim.set_trunk(0, 2);
    sim.set_max_frame(1522);
    sim.set_port_poe(0, 1);
    // 15.4 W, class 4, priority 2 (high), source 1 (primary), type 1, pair 0 (signal)
    sim.set_poe_record(0, board_poe_l2data_t{154, 4, 2, 1, 1, 0});
    sim.set_voice_vlan(1, 100, voice_vlan_qos_t{5, 46});
    sim.set_default_vid(1);
    sim.set_pvid(0, 7);
    const std::pair<uint32_t, const char*> vlans[] = {{7, "users"}, {100, "voice"}, {200, "signal"}};
    for (auto [v, name] : vlans) {
        sim.set_vlan_name(v, name);
        sim.set_vlan_membership(0, v, 2);
    }

    LLDP_LOCK();
    lldp_enable = 1;
    lldp_med_policy_auto = 1;
    lldp_med_policy_t& pol = lldp_med_policy[3];
    pol.valid = 1;
    pol.app_type = 2;   // voice signaling
    pol.vlan_id = 200;
    pol.tagged = 1;
    pol.priority = 3;
    pol.dscp = 24;
    const char* inventory[] = {"HW-2.1", "FW-1.0.4", "SW-3.2", "SN123456", "example-maker", "L2G-24P", "asset-0042"};
    for (uint32_t s = 5; s <= 11; ++s)
        std::snprintf(lldp_med_inventory[s], LLDP_STR_LEN, "%s", inventory[s - 5]);
    std::snprintf(lldp_nalvo_info[2], LLDP_STR_LEN, "L2G-24P");
    std::snprintf(lldp_nalvo_info[3], LLDP_STR_LEN, "1.0.4");
    std::snprintf(lldp_nalvo_info[4], LLDP_STR_LEN, "02:00:00:00:00:01");
    std::snprintf(lldp_nalvo_info[5], LLDP_STR_LEN, "http://");

    lldp_port_entry_t& e = lldp_port_entry[0];
    e.tx_enable = e.rx_enable = e.link_status = 1;
    e.tlv_sel = lldp_tlv_sel_t{1, 1, 1, 1, 1, 1, 1, 1};
    e.tlv_pvid_enable = 1;
    for (auto [v, name] : vlans)
        e.tlv_vlan_mask[v / 32] |= 1u << (v % 32);
    e.med_enable = 1;
    e.med_tlv_sel = lldp_med_tlv_sel_t{1, 1, 1, 1};
    e.med_policy_bind = 1u << 3;
    lldp_med_location_t& loc = e.med_location;
    // Coordinate LCI (RFC 3825): latitude and longitude with 34 bits of resolution, altitude in
    // meters, WGS84.
    const uint8_t coord[16] = {0x88, 0x14, 0x00, 0x00, 0x00, 0x45, 0x0B, 0x40, 0x00, 0x00,
                               0x11, 0x00, 0x00, 0x80, 0x00, 0x01};
    loc.coord_len = 16;
    std::memcpy(loc.coord, coord, 16);
    const char civic[] = "\x0f\x02" "DE" "\x01\x02" "BY" "\x03\x06" "Munich";
    loc.civic_len = sizeof civic - 1;
    std::memcpy(loc.civic, civic, sizeof civic - 1);
    loc.elin_len = 10;
    std::memcpy(loc.elin, "4085551234", 10);

    // A powered neighbor whose request (13.0 W) the Power via MDI TLV echoes.
    lldp_remote_entry_t& r = lldp_db[0];
    r.chassis_id.type = 1;
    std::snprintf(r.chassis_id.str, sizeof r.chassis_id.str, "02:00:00:00:00:99");
    r.ttl = r.ttl_left = 120;
    r.power_src = LLDP_POWER_SRC_DOT3;
    r.power.pd_requested = 130;
}

TEST_F(Tshark, EveryTlvDecodesWithTheConfiguredValues)
{
    PcapSwitch& sim = sim_;
    configure(sim);
    ASSERT_TRUE(sim.pcap_open(pcap_)) << sim.pcap().error();
    lldp_pdu_send(0);
    ASSERT_EQ(lldp_port_set(0, 4), 0u);   // and the shutdown LLDPDU
    sim.pcap_close();
    ASSERT_EQ(sim.sent().size(), 2u);
    auto t = tlvs(sim.sent()[0].octets);
    ASSERT_EQ(shape(t),
              "1 2 3 0012bb/1 0012bb/3 0012bb/3 0012bb/3 0012bb/2 0012bb/2 0012bb/4 "
              "00120f/2 00120f/1 00120f/3 00120f/4 4 5 6 7 8 "
              "0012bb/5 0012bb/6 0012bb/7 0012bb/8 0012bb/9 0012bb/10 0012bb/11 "
              "0080c2/1 0080c2/3 0080c2/3 0080c2/3 024b9d/2 024b9d/3 024b9d/4 024b9d/5 024b9d/7 0");

    // No malformed packet and no expert item but the deprecation note of the Link Aggregation TLV.
    std::vector<std::string> unexpected;
    int deprecated = 0;
    for (const auto& item : expert_items()) {
        if (item == std::string("1: ") + kDeprecatedLinkAgg)
            ++deprecated;
        else
            unexpected.push_back(item);
    }
    EXPECT_TRUE(unexpected.empty()) << ::testing::PrintToString(unexpected);
    EXPECT_EQ(deprecated, 1);

    // Every TLV of the frame is decoded as its own tree, with the type and length sent.
    auto types = fields(1, {"lldp.tlv.type", "lldp.tlv.len"});
    auto ty = split(types["lldp.tlv.type"], '|');
    auto len = split(types["lldp.tlv.len"], '|');
    ASSERT_EQ(ty.size(), t.size());
    ASSERT_EQ(len.size(), t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(ty[i], std::to_string(t[i].type)) << "TLV " << i;
        EXPECT_EQ(len[i], std::to_string(t[i].value.size())) << "TLV " << i;
    }

    const std::map<std::string, std::string> want = {
        {"lldp.chassis.subtype", "4"},
        {"lldp.chassis.id.mac", "02:00:00:00:00:01"},
        {"lldp.port.subtype", "7"},
        {"lldp.port.id", "1"},
        {"lldp.time_to_live", "120"},
        {"lldp.port.desc", "uplink to core"},
        {"lldp.tlv.system.name", "edge-sw-7"},
        {"lldp.tlv.system.desc", "L2 managed switch, 24 ports"},
        {"lldp.tlv.system_cap", "0x0004"},
        {"lldp.tlv.enable_system_cap", "0x0004"},
        {"lldp.mgn.addr.ip4", "10.1.2.3"},
        {"lldp.mgn.interface.subtype", "3"},
        {"lldp.media.subtype.caps", "0x002f"},
        {"lldp.media.subtype.class", "4"},
        {"lldp.media.app_type", "1|2"},
        {"lldp.media.tag_flag", "1|1"},
        {"lldp.media.vlan_id", "100|200"},
        {"lldp.media.l2_prio", "5|3"},
        {"lldp.media.dscp", "46|24"},
        {"lldp.media.loc.data_format", "1|2|3"},
        {"lldp.media.civic.country", "DE"},
        {"lldp.media.civic.value", "BY|Munich"},
        {"lldp.media.ecs", "4085551234"},
        {"lldp.media.power.type", "1"},
        {"lldp.media.power.source", "1"},
        {"lldp.media.power.prio", "2"},
        {"lldp.media.hardware", "HW-2.1"},
        {"lldp.media.firmware", "FW-1.0.4"},
        {"lldp.media.software", "SW-3.2"},
        {"lldp.media.sn", "SN123456"},
        {"lldp.media.manufacturer", "example-maker"},
        {"lldp.media.model", "L2G-24P"},
        {"lldp.media.asset", "asset-0042"},
        {"lldp.ieee.802_3.mdi_power_support", "0x07"},
        {"lldp.ieee.802_3.mdi_pse_pair", "1"},
        {"lldp.ieee.802_3.mdi_power_class", "4"},
        {"lldp.ieee.802_3.mdi_power_type", "1"},
        {"lldp.ieee.802_3.mdi_power_source", "1"},
        {"lldp.ieee.802_3.mac_phy_auto_neg_status", "0x03"},
        {"lldp.ieee.802_3.pmd_auto_neg_advertised_caps", "0x6c01"},
        {"lldp.ieee.802_3.pmd_mau_type", "0x001e"},
        {"lldp.ieee.802_3.aggregation_status", "0x03"},
        {"lldp.ieee.802_3.aggregated_port_id", "3"},
        {"lldp.ieee.802_3.max_frame_size", "1522"},
        {"lldp.ieee.802_1.port_vlan.id", "7"},
        {"lldp.ieee.802_1.vlan.id", "7|100|200"},
        {"lldp.ieee.802_1.vlan.name", "users|voice|signal"},
        // OUIs as tshark prints them, in decimal: 00-12-BB, 00-12-0F, 00-80-C2, 02-4B-9D.
        {"lldp.orgtlv.oui", "4795|4795|4795|4795|4795|4795|4795|4623|4623|4623|4623|4795|4795|4795|4795|4795|"
                            "4795|4795|32962|32962|32962|32962|150429|150429|150429|150429|150429"},
        {"lldp.unknown_subtype", "2|3|4|5|7"},
    };
    std::vector<std::string> names;
    for (auto& [k, v] : want)
        names.push_back(k);
    auto got = fields(1, names);
    for (auto& [k, v] : want)
        EXPECT_EQ(got[k], v) << k;

    // Power values tshark prints in its own units: check them against the octets sent.
    auto power = fields(1, {"lldp.media.power.value", "lldp.ieee.802_3.mdi_pde_requested",
                            "lldp.ieee.802_3.mdi_pse_allocated", "lldp.ieee.802_3.mdi_power_priority",
                            "lldp.unknown_subtype.content"});
    EXPECT_TRUE(power["lldp.media.power.value"] == "154" || power["lldp.media.power.value"] == "15400")
        << power["lldp.media.power.value"];
    EXPECT_TRUE(power["lldp.ieee.802_3.mdi_pde_requested"] == "130" ||
                power["lldp.ieee.802_3.mdi_pde_requested"] == "13")
        << power["lldp.ieee.802_3.mdi_pde_requested"];
    EXPECT_TRUE(power["lldp.ieee.802_3.mdi_pse_allocated"] == "154" ||
                power["lldp.ieee.802_3.mdi_pse_allocated"] == "15.4")
        << power["lldp.ieee.802_3.mdi_pse_allocated"];
    // The proprietary strings, each behind its length octet.
    auto prop = split(power["lldp.unknown_subtype.content"], '|');
    ASSERT_EQ(prop.size(), 5u);
    auto str_hex = [](const std::string& s) {
        std::string h = to_hex({uint8_t(s.size())});
        return h + to_hex(std::vector<uint8_t>(s.begin(), s.end()));
    };
    EXPECT_EQ(prop[0], str_hex("L2G-24P"));
    EXPECT_EQ(prop[1], str_hex("1.0.4"));
    EXPECT_EQ(prop[2], str_hex("02:00:00:00:00:01"));
    EXPECT_EQ(prop[3], str_hex("http://10.1.2.3/"));
    EXPECT_EQ(prop[4], str_hex("closet B"));

    // The shutdown LLDPDU decodes too, with time to live 0 and nothing but the mandatory TLVs.
    auto down = fields(2, {"lldp.time_to_live", "lldp.port.id", "lldp.tlv.type"});
    EXPECT_EQ(down["lldp.time_to_live"], "0");
    EXPECT_EQ(down["lldp.port.id"], "1");
    EXPECT_EQ(down["lldp.tlv.type"], "1|2|3|0");
}

// Random selections, lengths and frame sizes: every frame, however the budget cut it, decodes
// with the TLVs it carries and nothing malformed.
TEST_F(Tshark, RandomConfigurationsDecodeCleanly)
{
    std::mt19937 rng(777);
    auto pick = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng); };
    auto text = [&](uint32_t max) {
        std::string s(pick(0, max), 'a');
        for (char& c : s)
            c = char('a' + pick(0, 25));
        return s;
    };
    configure(sim_);
    ASSERT_TRUE(sim_.pcap_open(pcap_)) << sim_.pcap().error();
    std::vector<size_t> tlv_counts;
    for (int round = 0; round < 120; ++round) {
        {
            LLDP_LOCK();
            lldp_port_entry_t& e = lldp_port_entry[0];
            auto bit = [&] { return uint8_t(pick(0, 1)); };
            e.tlv_sel = lldp_tlv_sel_t{bit(), bit(), bit(), bit(), bit(), bit(), bit(), bit()};
            e.tlv_pvid_enable = bit();
            e.med_enable = bit();
            e.med_tlv_sel = lldp_med_tlv_sel_t{bit(), bit(), bit(), bit()};
            e.med_policy_bind = uint32_t(rng()) & 0xFF;
            for (uint32_t i = 0; i < 8; ++i) {
                lldp_med_policy_t& p = lldp_med_policy[i];
                p.valid = 1;
                p.app_type = 1 + i;
                p.vlan_id = pick(0, 4095);
                p.priority = uint8_t(pick(0, 7));
                p.dscp = uint8_t(pick(0, 63));
                p.tagged = bit();
            }
            lldp_med_policy_auto = bit();
            // Civic address: a well-formed LCI or none; the other formats take any octets.
            e.med_location.civic_len = bit() ? 16 : 0;
            e.med_location.coord_len = bit() ? 16 : 0;
            for (auto& o : e.med_location.coord)
                o = uint8_t(rng());
            e.med_location.elin_len = uint16_t(pick(0, 25));
            for (uint32_t i = 0; i < 25; ++i)
                e.med_location.elin[i] = uint8_t('0' + pick(0, 9));
            for (uint32_t s = 5; s <= 11; ++s)
                std::snprintf(lldp_med_inventory[s], LLDP_STR_LEN, "%s", text(40).c_str());
            std::memset(e.tlv_vlan_mask, 0, sizeof e.tlv_vlan_mask);
            for (uint32_t i = pick(0, 60); i > 0; --i) {
                uint32_t v = pick(1, 4094);
                e.tlv_vlan_mask[v / 32] |= 1u << (v % 32);
                sim_.set_vlan_membership(0, v, 2);
                sim_.set_vlan_name(v, text(32));
            }
        }
        sim_.set_port_descr(0, text(120));
        sim_.set_sys_name(text(100));
        sim_.set_sys_desc(text(600));
        sim_.set_sys_ip(bit_ip(rng), 0);
        sim_.set_port_poe(0, int32_t(pick(0, 1)));
        sim_.set_max_frame(pick(0, 2) == 0 ? pick(64, 600) : 1522);
        sim_.clear_records();
        lldp_pdu_send(0);
        auto sent = sim_.sent();
        ASSERT_EQ(sent.size(), 1u);
        tlv_counts.push_back(tlvs(sent[0].octets).size());
    }
    sim_.pcap_close();

    for (const auto& item : expert_items())
        EXPECT_NE(item.find(kDeprecatedLinkAgg), std::string::npos) << item;
    const std::string out = run("tshark -r '" + pcap_ + "' -T fields -E occurrence=a -E aggregator=, -e lldp.tlv.type 2>/dev/null");
    auto lines = split(out, '\n');
    ASSERT_GE(lines.size(), tlv_counts.size());
    for (size_t i = 0; i < tlv_counts.size(); ++i)
        EXPECT_EQ(split(lines[i], ',').size(), tlv_counts[i]) << "frame " << i + 1 << ": " << lines[i];
}

}  // namespace
