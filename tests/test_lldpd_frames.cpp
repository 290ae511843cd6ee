// Frames sent by Debian's lldpd (captured once by scripts/capture_lldpd.sh), received on the
// simulated switch: every stored field must match tshark's dissection of the same frame, saved
// beside it as <name>.fields ("field=value" lines, several occurrences joined by "|").
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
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

const std::string kDir = std::string(L2G_SOURCE_DIR) + "/tests/fixtures/lldpd/";

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// tshark's values by field name.
class Dissection {
public:
    explicit Dissection(const std::string& path)
    {
        std::istringstream in(read_file(path));
        std::string line;
        while (std::getline(in, line)) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            std::vector<std::string>& v = fields_[line.substr(0, eq)];
            std::string rest = line.substr(eq + 1);
            size_t start = 0;
            for (size_t bar; (bar = rest.find('|', start)) != std::string::npos; start = bar + 1)
                v.push_back(rest.substr(start, bar - start));
            v.push_back(rest.substr(start));
        }
    }
    bool empty() const { return fields_.empty(); }
    bool has(const std::string& f) const { return fields_.count(f) != 0; }
    const std::vector<std::string>& all(const std::string& f) const
    {
        static const std::vector<std::string> none;
        auto it = fields_.find(f);
        return it == fields_.end() ? none : it->second;
    }
    size_t count(const std::string& f) const { return all(f).size(); }
    std::string str(const std::string& f, size_t i = 0) const
    {
        const auto& v = all(f);
        return i < v.size() ? v[i] : std::string();
    }
    // Numbers as tshark prints them: decimal, or 0x-prefixed hex.
    uint64_t num(const std::string& f, size_t i = 0) const { return std::strtoull(str(f, i).c_str(), nullptr, 0); }
    uint64_t last_num(const std::string& f) const { return num(f, count(f) - 1); }

private:
    std::map<std::string, std::vector<std::string>> fields_;
};

std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

Bytes str_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The organizationally specific TLVs of an LLDPDU as (OUI << 8 | subtype), in frame order.
std::vector<uint32_t> org_order(const Bytes& frame)
{
    std::vector<uint32_t> out;
    for (size_t off = 14; off + 2 <= frame.size();) {
        const uint32_t type = frame[off] >> 1;
        const uint32_t len = uint32_t(frame[off] & 1) << 8 | frame[off + 1];
        if (type == 0 || off + 2 + len > frame.size())
            break;
        if (type == 127 && len >= 4)
            out.push_back(uint32_t(frame[off + 2]) << 24 | uint32_t(frame[off + 3]) << 16 |
                          uint32_t(frame[off + 4]) << 8 | frame[off + 5]);
        off += 2 + len;
    }
    return out;
}

class LldpdFrame : public RxFixtureP<const char*> {
protected:
    void SetUp() override
    {
        RxFixtureP<const char*>::SetUp();
        sim_.set_voice_vlan(1, 100, voice_vlan_qos_t{});
        sim_.set_default_vid(1);
    }
};

TEST_P(LldpdFrame, DecodesAsTsharkDissectsIt)
{
    const std::string name = GetParam();
    const Bytes frame = hex(read_file(kDir + name + ".hex"));
    const Dissection t(kDir + name + ".fields");
    ASSERT_GT(frame.size(), 14u) << "missing fixture " << kDir << name << ".hex";
    ASSERT_FALSE(t.empty()) << "missing fixture " << kDir << name << ".fields";

    ASSERT_EQ(rx(frame), 0u);
    const lldp_remote_entry_t e = neighbor(kPort);
    ASSERT_EQ(e.chassis_id.type, 1);
    EXPECT_FALSE(has_debug_line(sim_, "bad frame\n"));
    EXPECT_FALSE(has_debug_line(sim_, "discard frame\n"));

    // ---- mandatory TLVs ----
    EXPECT_EQ(e.chassis_id.subtype, t.num("lldp.chassis.subtype"));
    ASSERT_EQ(t.str("lldp.chassis.subtype"), "4");   // lldpd: the MAC address
    EXPECT_EQ(lower(e.chassis_id.str), t.str("lldp.chassis.id.mac"));
    EXPECT_EQ(e.port_id.subtype, t.num("lldp.port.subtype"));
    if (t.has("lldp.port.id.mac")) {
        EXPECT_EQ(lower(e.port_id.str), t.str("lldp.port.id.mac"));
    } else {
        EXPECT_EQ(std::string(e.port_id.str), t.str("lldp.port.id"));
    }
    EXPECT_EQ(e.ttl, t.num("lldp.time_to_live"));
    EXPECT_EQ(e.ttl_left, t.num("lldp.time_to_live"));

    // ---- basic optional TLVs ----
    EXPECT_EQ(std::string(e.port_desc), t.str("lldp.port.desc"));
    EXPECT_EQ(std::string(e.sys_name), t.str("lldp.tlv.system.name"));
    EXPECT_EQ(std::string(e.sys_desc), t.str("lldp.tlv.system.desc"));
    EXPECT_EQ(e.capa.sys_capa, t.num("lldp.tlv.system_cap"));
    EXPECT_EQ(e.capa.enabled_capa, t.num("lldp.tlv.enable_system_cap"));

    size_t v4 = 0, v6 = 0;
    for (size_t i = 0; i < LLDP_MGMT_ADDR_NUM; ++i) {
        const lldp_mgmt_addr_t& m = e.mgmt_addr[i];
        ASSERT_EQ(m.valid, i < t.count("lldp.mgn.address.subtype") ? 1 : 0) << i;
        if (!m.valid)
            continue;
        EXPECT_EQ(m.subtype, t.num("lldp.mgn.address.subtype", i));
        EXPECT_EQ(m.addr_len + 1u, t.num("lldp.mgn.address.len", i));
        EXPECT_EQ(m.if_subtype, t.num("lldp.mgn.interface.subtype", i));
        EXPECT_EQ(m.if_number, t.num("lldp.mgn.interface.number", i));
        uint8_t want[16] = {};
        if (m.subtype == 1) {
            ASSERT_EQ(inet_pton(AF_INET, t.str("lldp.mgn.addr.ip4", v4++).c_str(), want), 1);
        } else {
            ASSERT_EQ(inet_pton(AF_INET6, t.str("lldp.mgn.addr.ip6", v6++).c_str(), want), 1);
        }
        EXPECT_EQ(std::memcmp(m.addr, want, sizeof want), 0) << i;
    }

    // ---- IEEE 802.1 ----
    EXPECT_EQ(e.pvid_valid, t.has("lldp.ieee.802_1.port_vlan.id") ? 1 : 0);
    if (e.pvid_valid) {
        EXPECT_EQ(e.pvid, t.last_num("lldp.ieee.802_1.port_vlan.id"));
    }
    EXPECT_EQ(e.vlan_name_num, t.count("lldp.ieee.802_1.vlan.id"));
    {
        LLDP_LOCK();
        const lldp_vlan_name_t* n = &lldp_db[kPort].vlan_name;
        for (size_t i = 0; i < t.count("lldp.ieee.802_1.vlan.id"); ++i, n = n->next) {
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(n->valid, 1);
            EXPECT_EQ(n->vid, t.num("lldp.ieee.802_1.vlan.id", i));
            EXPECT_EQ(n->len, t.num("lldp.ieee.802_1.vlan.name_len", i));
            EXPECT_EQ(std::string(n->name), t.str("lldp.ieee.802_1.vlan.name", i));
        }
    }

    // ---- IEEE 802.3 ----
    EXPECT_EQ(e.mac_phy.valid, t.has("lldp.ieee.802_3.pmd_mau_type") ? 1 : 0);
    if (e.mac_phy.valid) {
        EXPECT_EQ(e.mac_phy.autoneg, t.num("lldp.ieee.802_3.mac_phy_auto_neg_status"));
        EXPECT_EQ(e.mac_phy.pmd_autoneg_cap, t.num("lldp.ieee.802_3.pmd_auto_neg_advertised_caps"));
        EXPECT_EQ(e.mac_phy.mau_type, t.num("lldp.ieee.802_3.pmd_mau_type"));
    }
    EXPECT_EQ(e.power.valid, t.has("lldp.ieee.802_3.mdi_power_support") ? 1 : 0);
    if (e.power.valid) {
        EXPECT_EQ(e.power.mdi_support, t.num("lldp.ieee.802_3.mdi_power_support"));
        EXPECT_EQ(e.power.pse_pair, t.num("lldp.ieee.802_3.mdi_pse_pair"));
        EXPECT_EQ(e.power.power_class, t.num("lldp.ieee.802_3.mdi_power_class"));
        const bool ext = t.has("lldp.ieee.802_3.mdi_pde_requested");
        EXPECT_EQ(e.power.ext_valid, ext ? 1 : 0);
        if (ext) {
            EXPECT_EQ(e.power.type_src_prio, t.num("lldp.ieee.802_3.mdi_power_type") << 6 |
                                                 t.num("lldp.ieee.802_3.mdi_power_source") << 4 |
                                                 t.num("lldp.ieee.802_3.mdi_power_priority"));
            EXPECT_EQ(e.power.pd_requested, t.num("lldp.ieee.802_3.mdi_pde_requested"));
            EXPECT_EQ(e.power.pse_allocated, t.num("lldp.ieee.802_3.mdi_pse_allocated"));
        }
    }
    EXPECT_EQ(e.link_agg.valid, t.has("lldp.ieee.802_3.aggregation_status") ? 1 : 0);
    if (e.link_agg.valid) {
        EXPECT_EQ(e.link_agg.status, t.num("lldp.ieee.802_3.aggregation_status"));
        EXPECT_EQ(e.link_agg.port_id, t.num("lldp.ieee.802_3.aggregated_port_id"));
    }
    EXPECT_EQ(e.max_frame.valid, t.has("lldp.ieee.802_3.max_frame_size") ? 1 : 0);
    if (e.max_frame.valid) {
        EXPECT_EQ(e.max_frame.size, t.last_num("lldp.ieee.802_3.max_frame_size"));
    }

    // ---- LLDP-MED ----
    EXPECT_EQ(e.med_capa.valid, t.has("lldp.media.subtype.caps") ? 1 : 0);
    if (e.med_capa.valid) {
        EXPECT_EQ(e.med_capa.capa, t.num("lldp.media.subtype.caps"));
        EXPECT_EQ(e.med_capa.device_type, t.num("lldp.media.subtype.class"));
    }
    const size_t policies = t.count("lldp.media.app_type");
    for (size_t i = 0; i < LLDP_MED_REMOTE_POLICY_NUM; ++i) {
        const lldp_med_remote_policy_t& p = e.policy[i];
        ASSERT_EQ(p.valid, i < policies ? 1 : 0) << i;
        if (!p.valid)
            continue;
        EXPECT_EQ(p.app_type, t.num("lldp.media.app_type", i));
        const uint32_t word = uint32_t(t.num("lldp.media.policy_flag", i)) << 23 |
                              uint32_t(t.num("lldp.media.tag_flag", i)) << 22 |
                              uint32_t(t.num("lldp.media.vlan_id", i)) << 9 |
                              uint32_t(t.num("lldp.media.l2_prio", i)) << 6 | uint32_t(t.num("lldp.media.dscp", i));
        EXPECT_EQ(Bytes(p.data, p.data + 3), (Bytes{uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)})) << i;
    }
    // The switch's voice VLAN is 100: lldpd's voice policy on VLAN 100 marks a voice device.
    bool voice = false;
    for (size_t i = 0; i < policies; ++i)
        voice |= t.num("lldp.media.app_type", i) == 1 && t.num("lldp.media.vlan_id", i) == 100;
    EXPECT_EQ(e.voice_device, voice ? 1 : 0);

    std::vector<uint64_t> formats;
    for (const auto& f : t.all("lldp.media.loc.data_format"))
        formats.push_back(std::strtoull(f.c_str(), nullptr, 0));
    EXPECT_EQ(e.location.valid, formats.empty() ? 0 : 1);
    auto has_format = [&](uint64_t f) { return std::find(formats.begin(), formats.end(), f) != formats.end(); };
    if (has_format(1)) {
        // Latitude and longitude as tshark shows them carry their resolution in the top 6 bits.
        auto with_res = [&](const char* res, const char* value) {
            uint64_t v = t.num(value);
            return v < (uint64_t(1) << 34) ? (t.num(res) << 34 | v) : v;
        };
        const uint64_t lat = with_res("lldp.media.loc.lat_resolution", "lldp.media.loc.latitude");
        const uint64_t lon = with_res("lldp.media.loc.long_resolution", "lldp.media.loc.longitude");
        const uint64_t alt = t.num("lldp.media.loc.alt_type") << 36 | t.num("lldp.media.loc.alt_resolution") << 30 |
                             t.num("lldp.media.loc.altitude");
        Bytes want;
        for (uint64_t v : {lat, lon, alt})
            for (int s = 32; s >= 0; s -= 8)
                want.push_back(uint8_t(v >> s));
        want.push_back(uint8_t(t.num("lldp.media.loc.datum")));
        EXPECT_EQ(e.location.coord_len, 16);
        EXPECT_EQ(Bytes(e.location.coord, e.location.coord + 16), want);
    } else {
        EXPECT_EQ(e.location.coord_len, 0);
    }
    if (has_format(2)) {
        // LCI length, what, country code, then type, length and value of each element.
        const uint64_t lci_len = t.num("lldp.media.civic.length");
        Bytes want{uint8_t(lci_len), uint8_t(t.num("lldp.media.civic.what"))};
        want = want + str_bytes(t.str("lldp.media.civic.country"));
        for (size_t i = 0; i < t.count("lldp.media.civic.type"); ++i) {
            want.push_back(uint8_t(t.num("lldp.media.civic.type", i)));
            want.push_back(uint8_t(t.num("lldp.media.civic.length", i + 1)));
            want = want + str_bytes(t.str("lldp.media.civic.value", i));
        }
        EXPECT_EQ(uint16_t(e.location.civic_len), lci_len + 1);
        EXPECT_EQ(Bytes(e.location.civic, e.location.civic + e.location.civic_len), want);
    } else {
        EXPECT_EQ(uint16_t(e.location.civic_len), 0);
    }
    if (has_format(3)) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.location.elin), e.location.elin_len),
                  t.str("lldp.media.ecs"));
    } else {
        EXPECT_EQ(uint16_t(e.location.elin_len), 0);
    }

    EXPECT_EQ(e.ext_power.valid, t.has("lldp.media.power.value") ? 1 : 0);
    if (e.ext_power.valid) {
        EXPECT_EQ(e.ext_power.info, t.num("lldp.media.power.type") << 6 | t.num("lldp.media.power.source") << 4 |
                                        t.num("lldp.media.power.prio"));
        EXPECT_EQ(e.ext_power.value, t.num("lldp.media.power.value"));
    }
    const char* kInventory[] = {"lldp.media.hardware", "lldp.media.firmware", "lldp.media.software", "lldp.media.sn",
                                "lldp.media.manufacturer", "lldp.media.model", "lldp.media.asset"};
    for (size_t i = 0; i < std::size(kInventory); ++i) {
        EXPECT_EQ(e.med_inventory[i].valid, t.has(kInventory[i]) ? 1 : 0) << kInventory[i];
        EXPECT_EQ(std::string(e.med_inventory[i].value), t.str(kInventory[i])) << kInventory[i];
    }

    // The power TLV that comes last in the frame names the power source.
    uint8_t want_src = 0;
    for (uint32_t k : org_order(frame)) {
        if (k == (LLDP_OUI_TIA << 8 | 4))
            want_src = 2;
        else if (k == (LLDP_OUI_DOT3 << 8 | 2) && t.has("lldp.ieee.802_3.mdi_pde_requested"))
            want_src = 1;
    }
    EXPECT_EQ(e.power_src, want_src);

    // lldpd's frames are clean: nothing refused, nothing unknown.
    lldp_port_statistic_t s = port_stats(kPort);
    EXPECT_EQ(s.rx_frames_total, 1u);
    EXPECT_EQ(s.rx_frames_errors, 0u);
    EXPECT_EQ(s.rx_tlvs_discarded, 0u);
    EXPECT_EQ(s.rx_tlvs_unrecognized, 0u);
    // A shutdown LLDPDU (time to live 0) is stored and counted as discarded.
    EXPECT_EQ(s.rx_frames_discarded, e.ttl == 0 ? 1u : 0u);
    EXPECT_FALSE(has_debug_line(sim_, ".*Error.*"));
}

INSTANTIATE_TEST_SUITE_P(Captured, LldpdFrame, ::testing::Values("endpoint_civic", "endpoint_coord_elin", "shutdown"),
                         [](const auto& info) { return std::string(info.param); });

// The endpoint frames exercise what they were captured for, so a re-capture that lost a TLV
// family is noticed rather than silently passing with less.
TEST(LldpdFixtures, CoverTheTlvFamilies)
{
    const Dissection civic(kDir + "endpoint_civic.fields");
    const Dissection coord(kDir + "endpoint_coord_elin.fields");
    for (const char* f : {"lldp.ieee.802_1.port_vlan.id", "lldp.ieee.802_1.vlan.name", "lldp.ieee.802_3.pmd_mau_type",
                          "lldp.ieee.802_3.mdi_pde_requested", "lldp.ieee.802_3.max_frame_size",
                          "lldp.media.subtype.caps", "lldp.media.app_type", "lldp.media.civic.country",
                          "lldp.media.power.value", "lldp.media.hardware", "lldp.media.asset", "lldp.mgn.addr.ip6"})
        EXPECT_TRUE(civic.has(f)) << f;
    for (const char* f : {"lldp.media.loc.latitude", "lldp.media.ecs", "lldp.ieee.802_3.mdi_power_class"})
        EXPECT_TRUE(coord.has(f)) << f;
    EXPECT_FALSE(coord.has("lldp.ieee.802_3.mdi_pde_requested")) << "p1 carries the basic Power via MDI form";
}

// The voice endpoint drives the port's LLDP-MED state and its power request.
TEST_F(RxFixture, LldpdEndpointIsAVoiceNeighborWithAPowerRequest)
{
    sim_.set_voice_vlan(1, 100, voice_vlan_qos_t{});
    sim_.set_default_vid(1);
    sim_.set_port_poe(kPort, 1);
    ASSERT_EQ(rx(hex(read_file(kDir + "endpoint_civic.hex"))), 0u);
    {
        LLDP_LOCK();
        EXPECT_EQ(lldp_port_entry[kPort].med_neighbor, 1);
        EXPECT_EQ(lldp_port_entry[kPort].voice_neighbor, 1);
    }
    const Dissection t(kDir + "endpoint_civic.fields");
    auto sets = sim_.poe_sets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].rec.power, t.num("lldp.media.power.value"));   // the MED TLV comes last
    // Its shutdown LLDPDU leaves the record in place for the next tick to remove.
    ASSERT_EQ(rx(hex(read_file(kDir + "shutdown.hex"))), 0u);
    EXPECT_EQ(neighbor(kPort).ttl, 0);
    EXPECT_EQ(neighbor(kPort).med_capa.valid, 0);
}

}  // namespace
