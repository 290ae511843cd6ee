// Organizationally specific TLVs, through frame reception: dispatch by OUI and subtype with its
// trace line and dump, the IEEE 802.1 Port VLAN ID and VLAN Name codecs with the VLAN-name list,
// the IEEE 802.3 codecs, and which power TLV decides the neighbor's power source.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "proto/lldp/proto_lldp.h"
#include "support/frame_builder.h"
#include "support/rx_tlv_case.h"
#include "support/sim_fixture.h"

using namespace fb;

namespace {

Bytes dot1(uint8_t sub, const Bytes& info) { return org_tlv(LLDP_OUI_DOT1, sub, info); }
Bytes dot3(uint8_t sub, const Bytes& info) { return org_tlv(LLDP_OUI_DOT3, sub, info); }
Bytes tia(uint8_t sub, const Bytes& info) { return org_tlv(LLDP_OUI_TIA, sub, info); }
Bytes nalvo(uint8_t sub, const Bytes& info) { return org_tlv(LLDP_OUI_NALVO, sub, info); }

Bytes pvid(uint16_t v) { return dot1(1, u16(v)); }
Bytes vlan_name(uint16_t vid, const Bytes& name) { return dot1(3, u16(vid) + Bytes{uint8_t(name.size())} + name); }
Bytes vlan_name(uint16_t vid, std::string_view name) { return vlan_name(vid, text(name)); }
Bytes mac_phy(uint8_t autoneg, uint16_t cap, uint16_t mau) { return dot3(1, Bytes{autoneg} + u16(cap) + u16(mau)); }
Bytes power_basic(uint8_t support, uint8_t pair, uint8_t cls) { return dot3(2, Bytes{support, pair, cls}); }
Bytes power_ext(uint8_t support, uint8_t pair, uint8_t cls, uint8_t tsp, uint16_t req, uint16_t alloc)
{
    return dot3(2, Bytes{support, pair, cls, tsp} + u16(req) + u16(alloc));
}
Bytes link_agg(uint8_t status, uint32_t id) { return dot3(3, Bytes{status} + u32(id)); }
Bytes max_frame(uint16_t size) { return dot3(4, u16(size)); }
Bytes med_ext_power(uint8_t info, uint16_t value) { return tia(4, Bytes{info} + u16(value)); }

// One LLDPDU: the mandatory TLVs, `tlvs`, End; stored unless a codec makes the frame bad.
using OrgCase = TlvCase;

class OrgTlv : public TlvCaseTest<OrgCase> {};

TEST_P(OrgTlv, StoresOrRefuses)
{
    const OrgCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(receive_case(c));
    // One refused TLV, one report: the check that refuses it decides alone.
    expect_one_report_at_most(c);
    // A discarded organizationally specific TLV never makes the frame bad.
    EXPECT_FALSE(has_debug_line(sim_, "bad frame\n"));
}

void nothing_stored(const lldp_remote_entry_t& e)
{
    EXPECT_EQ(e.pvid_valid, 0);
    EXPECT_EQ(e.vlan_name.valid, 0);
    EXPECT_EQ(e.mac_phy.valid, 0);
    EXPECT_EQ(e.power.valid, 0);
    EXPECT_EQ(e.link_agg.valid, 0);
    EXPECT_EQ(e.max_frame.valid, 0);
    EXPECT_EQ(e.med_capa.valid, 0);
    EXPECT_EQ(e.power_src, 0);
}

// ---------------------------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------------------------

std::vector<OrgCase> dispatch_cases()
{
    const char* kShort = "  Error: Basic Organizationally Specific TLV too short";
    auto after_is_stored = [](const lldp_remote_entry_t& e) {
        nothing_stored(e);
        EXPECT_STREQ(e.sys_name, "after");
    };
    return {
        // Too short for OUI and subtype: discarded, and unrecognised since no table was searched.
        {"len3_too_short", tlv(127, hex("0080c2")) + sys_name("after"), 1, 1, kShort, nullptr, after_is_stored},
        {"len0_too_short", tlv(127, Bytes{}) + sys_name("after"), 1, 1, kShort, nullptr, after_is_stored},
        {"unknown_oui", org_tlv(0x00000C, 1, hex("0102")) + sys_name("after"), 0, 1, nullptr, nullptr,
         after_is_stored},
        {"dot1_subtype5", dot1(5, hex("0001")), 0, 1, nullptr, nullptr, nothing_stored},
        {"dot1_subtype0", dot1(0, hex("000a")), 0, 1, nullptr, nullptr, nothing_stored},
        {"dot1_ppvid_ignored", dot1(2, hex("06 000a")), 0, 0, nullptr, nullptr, nothing_stored},
        {"dot1_ppvid_len4_ignored", dot1(2, Bytes{}), 0, 0, nullptr, nullptr, nothing_stored},
        {"dot1_protocol_identity_ignored", dot1(4, hex("02 88cc")), 0, 0, nullptr, nullptr, nothing_stored},
        {"dot3_subtype5", dot3(5, hex("0000")), 0, 1, nullptr, nullptr, nothing_stored},
        {"tia_subtype12", tia(12, hex("00")), 0, 1, nullptr, nullptr, nothing_stored},
        {"tia_subtype0", tia(0, hex("00")), 0, 1, nullptr, nullptr, nothing_stored},
        {"nalvo_2_3_4_5_7_ignored",
         nalvo(2, text("m")) + nalvo(3, text("f")) + nalvo(4, hex("001122334455")) + nalvo(5, text("http://x")) +
             nalvo(7, text("l")),
         0, 0, nullptr, nullptr, nothing_stored},
        {"nalvo_1_unrecognized", nalvo(1, text("x")), 0, 1, nullptr, nullptr, nothing_stored},
        {"nalvo_6_unrecognized", nalvo(6, text("x")), 0, 1, nullptr, nullptr, nothing_stored},
        // The OUIs are told apart by all three octets.
        {"near_miss_oui", org_tlv(0x0080C3, 1, u16(10)) + org_tlv(0x0012BA, 1, hex("000103")), 0, 2, nullptr, nullptr,
         nothing_stored},
    };
}
INSTANTIATE_TEST_SUITE_P(Dispatch, OrgTlv, ::testing::ValuesIn(dispatch_cases()), case_name);

struct TraceCase {
    const char* name;
    Bytes tlv;
    const char* func;   // function that writes the trace line
    const char* line;   // its text
};
void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.name; }
class OrgTrace : public RxFixtureP<TraceCase> {};

// A recognised TLV is traced once, by its OUI's dispatcher with the row name; an unrecognised one
// once, by the walker with "Unknown".
TEST_P(OrgTrace, OneTraceLineByTheRightFunction)
{
    const TraceCase& c = GetParam();
    rx_pdu(mandatory() + c.tlv + end_tlv());
    int with_127 = 0;
    for (const auto& l : sim_.debug_lines())
        if (l.text.rfind("Type 127 ", 0) == 0) {
            ++with_127;
            EXPECT_EQ(l.func, c.func);
            EXPECT_EQ(l.text, c.line);
        }
    EXPECT_EQ(with_127, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Dispatch, OrgTrace,
    ::testing::Values(TraceCase{"dot1", pvid(10), "lldp_dot1_tlv_hndlr", "Type 127 Length 6 (SUB_TYPE_PORT_VLAN_ID)\n"},
                      TraceCase{"dot3", max_frame(1518), "lldp_dot3_tlv_hndlr",
                                "Type 127 Length 6 (SUB_TYPE_MAX_FRAME_SIZE)\n"},
                      TraceCase{"tia", tia(11, text("A-1")), "lldp_tia_tlv_hndlr",
                                "Type 127 Length 7 (LLDP_INVENTORY_TYPE_ASSET_ID)\n"},
                      TraceCase{"nalvo", nalvo(5, text("u")), "lldp_nalvo_tlv_hndlr",
                                "Type 127 Length 5 (LLDP_NALVO_TYPE_MANAGEMENT_URL)\n"},
                      // Accepted and ignored rows are recognised all the same: traced with their names.
                      TraceCase{"dot1_ppvid", dot1(2, hex("06 000a")), "lldp_dot1_tlv_hndlr",
                                "Type 127 Length 7 (SUB_TYPE_PORT_PROTO_VLAN_ID)\n"},
                      TraceCase{"dot1_protocol_identity", dot1(4, hex("02 88cc")), "lldp_dot1_tlv_hndlr",
                                "Type 127 Length 7 (SUB_TYPE_PROTOCOL_IDENTIFY)\n"},
                      TraceCase{"nalvo_model", nalvo(2, text("m")), "lldp_nalvo_tlv_hndlr",
                                "Type 127 Length 5 (LLDP_NALVO_TYPE_MODEL)\n"},
                      TraceCase{"discarded_still_traced", dot1(1, hex("000a00")), "lldp_dot1_tlv_hndlr",
                                "Type 127 Length 7 (SUB_TYPE_PORT_VLAN_ID)\n"},
                      TraceCase{"unknown_subtype", dot1(9, hex("0000")), "lldp_tlv_hndlr", "Type 127 Length 6 (Unknown)\n"},
                      TraceCase{"unknown_oui", org_tlv(0x123456, 1, Bytes{}), "lldp_tlv_hndlr",
                                "Type 127 Length 4 (Unknown)\n"},
                      TraceCase{"too_short", tlv(127, hex("0012")), "lldp_tlv_hndlr", "Type 127 Length 2 (Unknown)\n"}),
    case_name);

// With the dump switch at 1 the TLV's octets are dumped exactly once: by the dispatcher after
// phase 0, whatever phase 0 returned.
TEST_F(RxFixture, OrgTlvIsDumpedOnceByTheDispatcher)
{
    lldp_tlv_dump_set(1);
    rx_pdu(mandatory() + pvid(10) + end_tlv());
    const std::string con = sim_.console();
    const std::string dump = "  0000  00 80 c2 01 00 0a" + std::string(30, ' ') + "  ......\n";
    const std::string trace = "Type 127 Length 6 (SUB_TYPE_PORT_VLAN_ID)\n";
    ASSERT_NE(con.find(trace), std::string::npos) << con;
    EXPECT_EQ(con.find(trace + dump), con.find(trace)) << "the dump follows the trace line:\n" << con;
    EXPECT_EQ(con.find(dump), con.rfind(dump)) << con;

    // Refused in phase 0 (L = 7): trace, the handler's report, then the dump.
    sim_.clear_records();
    rx_pdu(mandatory() + dot1(1, hex("000a00")) + end_tlv());
    const std::string con2 = sim_.console();
    const size_t t = con2.find("Type 127 Length 7 (SUB_TYPE_PORT_VLAN_ID)\n");
    const size_t r = con2.find("  Error: IEEE 802.1 Port VLAN ID TLV length mismatch received on GE4");
    const size_t d = con2.find("  0000  00 80 c2 01 00 0a 00 ");
    ASSERT_NE(t, std::string::npos) << con2;
    ASSERT_NE(r, std::string::npos) << con2;
    ASSERT_NE(d, std::string::npos) << con2;
    EXPECT_LT(t, r);
    EXPECT_LT(r, d);
    EXPECT_EQ(d, con2.rfind("  0000  00 80 c2 01 00 0a 00 "));
}

// An accepted-and-ignored row is dumped like any recognised TLV, once, right after its trace.
TEST_F(RxFixture, IgnoredOrgRowIsTracedAndDumped)
{
    lldp_tlv_dump_set(1);
    rx_pdu(mandatory() + dot1(4, hex("02 88cc")) + end_tlv());
    const std::string con = sim_.console();
    const std::string both = "Type 127 Length 7 (SUB_TYPE_PROTOCOL_IDENTIFY)\n"
                             "  0000  00 80 c2 04 02 88 cc" +
                             std::string(27, ' ') + "  .......\n";
    ASSERT_NE(con.find(both), std::string::npos) << con;
    EXPECT_EQ(con.find("  0000  00 80 c2 04"), con.rfind("  0000  00 80 c2 04")) << con;
    EXPECT_EQ(con.find("(Unknown)"), std::string::npos) << con;
    EXPECT_EQ(port_stats(kPort).rx_tlvs_unrecognized, 0u);
}

// ---------------------------------------------------------------------------------------------
// IEEE 802.1
// ---------------------------------------------------------------------------------------------

std::vector<OrgCase> dot1_cases()
{
    const char* kPvidMismatch = "  Error: IEEE 802.1 Port VLAN ID TLV length mismatch";
    const char* kNameShort = "  Error: IEEE 802.1 VLAN Name TLV too short";
    const char* kNameMismatch = "  Error: IEEE 802.1 VLAN Name TLV length mismatch";
    auto pvid_is = [](uint8_t valid, uint16_t v) {
        return [=](const lldp_remote_entry_t& e) {
            EXPECT_EQ(e.pvid_valid, valid);
            EXPECT_EQ(e.pvid, v);
        };
    };
    auto no_names = [](const lldp_remote_entry_t& e) {
        EXPECT_EQ(e.vlan_name.valid, 0);
        EXPECT_EQ(e.vlan_name_num, 0);
        EXPECT_EQ(e.vlan_name.next, nullptr);
    };
    auto one_name = [](uint16_t vid, uint8_t len, std::string name) {
        return [=](const lldp_remote_entry_t& e) {
            EXPECT_EQ(e.vlan_name_num, 1);
            EXPECT_EQ(e.vlan_name.valid, 1);
            EXPECT_EQ(e.vlan_name.vid, vid);
            EXPECT_EQ(e.vlan_name.len, len);
            EXPECT_EQ(std::string(e.vlan_name.name), name);
            EXPECT_EQ(e.vlan_name.next, nullptr);
        };
    };
    return {
        {"pvid_stored", pvid(10), 0, 0, nullptr, nullptr, pvid_is(1, 10)},
        {"pvid_taken_as_read", pvid(0xFFFF), 0, 0, nullptr, nullptr, pvid_is(1, 0xFFFF)},
        {"pvid_later_overwrites", pvid(10) + pvid(20), 0, 0, nullptr, nullptr, pvid_is(1, 20)},
        {"pvid_len7", dot1(1, hex("000a00")), 1, 0, kPvidMismatch, nullptr, pvid_is(0, 0)},
        {"pvid_len5", dot1(1, hex("0a")), 1, 0, kPvidMismatch, nullptr, pvid_is(0, 0)},
        {"pvid_len4", dot1(1, Bytes{}), 1, 0, kPvidMismatch, nullptr, pvid_is(0, 0)},
        {"pvid_refused_keeps_earlier", pvid(10) + dot1(1, hex("0014ff")), 1, 0, kPvidMismatch, nullptr,
         pvid_is(1, 10)},
        {"name_stored", vlan_name(100, "voice"), 0, 0, nullptr, nullptr, one_name(100, 5, "voice")},
        {"name_empty", vlan_name(7, ""), 0, 0, nullptr, nullptr, one_name(7, 0, "")},
        {"name_40_keeps_32", vlan_name(4094, filled(40)), 0, 0, nullptr, nullptr,
         one_name(4094, 32, str_of(filled(32)))},
        {"name_32_whole", vlan_name(2, filled(32, 'A')), 0, 0, nullptr, nullptr,
         one_name(2, 32, str_of(filled(32, 'A')))},
        {"name_with_nul", vlan_name(3, hex("41 42 00 43")), 0, 0, nullptr, nullptr, one_name(3, 4, "AB")},
        {"name_len6_too_short", dot1(3, hex("0064")), 1, 0, kNameShort, nullptr, no_names},
        {"name_len4_too_short", dot1(3, Bytes{}), 1, 0, kNameShort, nullptr, no_names},
        {"name_n_too_large", dot1(3, hex("0064 06") + text("voice")), 1, 0, kNameMismatch, nullptr, no_names},
        {"name_n_too_small", dot1(3, hex("0064 04") + text("voice")), 1, 0, kNameMismatch, nullptr, no_names},
        {"three_names_in_order", vlan_name(100, "voice") + vlan_name(200, "data") + vlan_name(100, "again"), 0, 0,
         nullptr, nullptr,
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.vlan_name_num, 3);
             const lldp_vlan_name_t* n = &e.vlan_name;
             const std::pair<uint16_t, const char*> want[] = {{100, "voice"}, {200, "data"}, {100, "again"}};
             for (const auto& [vid, name] : want) {
                 ASSERT_NE(n, nullptr);
                 EXPECT_EQ(n->valid, 1);
                 EXPECT_EQ(n->vid, vid);
                 EXPECT_STREQ(n->name, name);
                 n = n->next;
             }
             EXPECT_EQ(n, nullptr);
         }},
        {"refused_name_adds_nothing", vlan_name(1, "a") + dot1(3, hex("0002 09") + text("b")) + vlan_name(3, "c"), 1, 0,
         kNameMismatch, nullptr,
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.vlan_name_num, 2);
             EXPECT_EQ(e.vlan_name.vid, 1);
             ASSERT_NE(e.vlan_name.next, nullptr);
             EXPECT_EQ(e.vlan_name.next->vid, 3);
         }},
    };
}
INSTANTIATE_TEST_SUITE_P(Dot1, OrgTlv, ::testing::ValuesIn(dot1_cases()), case_name);

// The list is handed to the stored record and replaced by the next frame's; the fixture's
// bookkeeping then finds every node released.
TEST_F(RxFixture, VlanNamesFollowTheLastFrame)
{
    rx_pdu(mandatory() + vlan_name(1, "a") + vlan_name(2, "b") + vlan_name(3, "c") + end_tlv());
    rx_pdu(mandatory() + vlan_name(9, "z") + end_tlv());
    LLDP_LOCK();
    EXPECT_EQ(lldp_db[kPort].vlan_name_num, 1);
    EXPECT_EQ(lldp_db[kPort].vlan_name.vid, 9);
    EXPECT_EQ(lldp_db[kPort].vlan_name.next, nullptr);
}

TEST_F(RxFixture, VlanNamesOfADroppedFrameAreReleased)
{
    const size_t before = sim_.outstanding_allocs();
    // Four names (three chained nodes), then a duplicate inventory TLV makes the frame bad.
    rx_pdu(mandatory() + vlan_name(1, "a") + vlan_name(2, "b") + vlan_name(3, "c") + vlan_name(4, "d") +
           tia(8, text("s")) + tia(8, text("s")) + end_tlv());
    EXPECT_EQ(neighbor(kPort).chassis_id.type, 0);
    EXPECT_EQ(sim_.outstanding_allocs(), before);
}

// When a node cannot be had, that one name is lost and its TLV counts as discarded; the list
// stays well formed and the names before and after it are kept.
TEST_F(RxFixture, VlanNameNodeAllocationFailureDropsThatName)
{
    const Bytes frame = Frame().pdu(mandatory() + vlan_name(1, "a") + vlan_name(2, "b") + vlan_name(3, "c") + end_tlv()).build();
    // Allocations of the frame: the scratch record, then the node for "b" (the head holds "a").
    sim_.fail_at(SimSwitch::Svc::Alloc, 2);
    EXPECT_EQ(rx(frame), 0u);
    lldp_remote_entry_t e = neighbor(kPort);
    ASSERT_EQ(e.chassis_id.type, 1);
    EXPECT_EQ(e.vlan_name_num, 2);
    EXPECT_EQ(e.vlan_name.vid, 1);
    ASSERT_NE(e.vlan_name.next, nullptr);
    {
        LLDP_LOCK();
        const lldp_vlan_name_t* second = lldp_db[kPort].vlan_name.next;
        EXPECT_EQ(second->vid, 3);
        EXPECT_STREQ(second->name, "c");
        EXPECT_EQ(second->next, nullptr);
    }
    EXPECT_TRUE(has_debug_line(sim_, wrapped("IEEE 802.1 VLAN Name 2 not stored, out of memory")));
    lldp_port_statistic_t s = port_stats(kPort);
    EXPECT_EQ(s.rx_tlvs_discarded, 1u);
    EXPECT_EQ(s.rx_frames_errors, 0u);
}

// Without even the report's buffer, the loss still shows in the counter.
TEST_F(RxFixture, VlanNameLossIsCountedWithoutAReportBuffer)
{
    auto rec = std::make_unique<lldp_remote_entry_t>();
    std::memset(static_cast<void*>(rec.get()), 0, sizeof *rec);
    ASSERT_EQ(lldp_vlanNameTlv_add(&rec->vlan_name, 1, 1, "a"), 0u);   // the head: no allocation
    rec->vlan_name_num = 1;
    const Bytes t = vlan_name(2, "b");
    lldp_tlv_ctx_t ctx{};
    ctx.port = kPort;
    ctx.remain_len = uint32_t(t.size());
    ctx.tlv_idx = 4;
    ctx.tlv = t.data();
    sim_.fail_next(SimSwitch::Svc::Alloc, 2);   // the node, then the report's buffer
    {
        LLDP_LOCK();
        EXPECT_EQ(lldp_tlv_hndlr(&ctx, rec.get()), LLDP_TLV_RESULT_DISCARD);
    }
    EXPECT_EQ(rec->vlan_name_num, 1);
    EXPECT_EQ(rec->vlan_name.next, nullptr);
    EXPECT_FALSE(has_debug_line(sim_, ".*Error.*"));
    EXPECT_EQ(port_stats(kPort).rx_tlvs_discarded, 1u);
    EXPECT_EQ(port_stats(kPort).rx_tlvs_unrecognized, 0u);
}

TEST(VlanNameAdd, RefusesMissingPointers)
{
    SimSwitch sim;
    ScopedPlatform use(sim);
    lldp_vlan_name_t head{};
    EXPECT_EQ(lldp_vlanNameTlv_add(nullptr, 1, 1, "a"), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(lldp_vlanNameTlv_add(&head, 1, 1, nullptr), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(head.valid, 0);
}

// A freed node in the middle of a list is reused before a new one is allocated.
TEST(VlanNameAdd, FillsTheFirstFreeNode)
{
    SimSwitch sim;
    ScopedPlatform use(sim);
    lldp_vlan_name_t head{};
    ASSERT_EQ(lldp_vlanNameTlv_add(&head, 1, 1, "a"), 0u);
    ASSERT_EQ(lldp_vlanNameTlv_add(&head, 2, 1, "b"), 0u);
    ASSERT_EQ(lldp_vlanNameTlv_add(&head, 3, 1, "c"), 0u);
    head.next->valid = 0;
    const uint64_t allocs = sim.allocs();
    ASSERT_EQ(lldp_vlanNameTlv_add(&head, 4, 40, "a name longer than thirty-two characters"), 0u);
    EXPECT_EQ(sim.allocs(), allocs);
    EXPECT_EQ(head.next->vid, 4);
    EXPECT_EQ(head.next->len, 40);   // the caller's length is kept as given
    EXPECT_EQ(std::string(head.next->name), "a name longer than thirty-two ch");
    EXPECT_EQ(head.next->next->vid, 3);
    lldp_vlanNameTlv_free(&head);
}

// ---------------------------------------------------------------------------------------------
// IEEE 802.3
// ---------------------------------------------------------------------------------------------

std::vector<OrgCase> dot3_cases()
{
    const char* kMacPhy = "  Error: IEEE 802.3 MAC/PHY Configuration/Status TLV length mismatch";
    const char* kAgg = "  Error: IEEE 802.3 Link Aggregation TLV length mismatch";
    const char* kMfs = "  Error: IEEE 802.3 Maximum Frame Size TLV length mismatch";
    const char* kPower = "Power Via MDI TLV length mismatch";
    auto no_power = [](const lldp_remote_entry_t& e) {
        lldp_power_t zero{};
        EXPECT_EQ(std::memcmp(&e.power, &zero, sizeof zero), 0);
        EXPECT_EQ(e.power_src, 0);
    };
    auto power_is = [](lldp_power_t want, uint8_t src) {
        return [=](const lldp_remote_entry_t& e) {
            EXPECT_EQ(e.power.valid, want.valid);
            EXPECT_EQ(e.power.mdi_support, want.mdi_support);
            EXPECT_EQ(e.power.pse_pair, want.pse_pair);
            EXPECT_EQ(e.power.power_class, want.power_class);
            EXPECT_EQ(e.power.ext_valid, want.ext_valid);
            EXPECT_EQ(e.power.type_src_prio, want.type_src_prio);
            EXPECT_EQ(e.power.pd_requested, want.pd_requested);
            EXPECT_EQ(e.power.pse_allocated, want.pse_allocated);
            EXPECT_EQ(e.power_src, src);
        };
    };
    std::vector<OrgCase> v = {
        {"mac_phy_stored", mac_phy(0x03, 0x6c01, 0x0010), 0, 0, nullptr, nullptr,
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.mac_phy.valid, 1);
             EXPECT_EQ(e.mac_phy.autoneg, 0x03);
             EXPECT_EQ(e.mac_phy.pmd_autoneg_cap, 0x6c01);
             EXPECT_EQ(e.mac_phy.mau_type, 0x0010);
         }},
        {"mac_phy_len10", dot3(1, hex("03 6c01 0010 00")), 1, 0, kMacPhy, nullptr,
         [](const lldp_remote_entry_t& e) { EXPECT_EQ(e.mac_phy.valid, 0); }},
        {"mac_phy_len8", dot3(1, hex("03 6c01 00")), 1, 0, kMacPhy, nullptr,
         [](const lldp_remote_entry_t& e) { EXPECT_EQ(e.mac_phy.valid, 0); }},
        {"link_agg_port_id_big_endian", link_agg(0x03, 0x01020304), 0, 0, nullptr, nullptr,
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.link_agg.valid, 1);
             EXPECT_EQ(e.link_agg.status, 0x03);
             EXPECT_EQ(e.link_agg.port_id, 0x01020304u);
         }},
        {"link_agg_len8", dot3(3, hex("03 010203")), 1, 0, kAgg, nullptr,
         [](const lldp_remote_entry_t& e) { EXPECT_EQ(e.link_agg.valid, 0); }},
        {"link_agg_len10", dot3(3, hex("03 01020304 05")), 1, 0, kAgg, nullptr,
         [](const lldp_remote_entry_t& e) { EXPECT_EQ(e.link_agg.valid, 0); }},
        {"max_frame_stored", max_frame(1522), 0, 0, nullptr, nullptr,
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.max_frame.valid, 1);
             EXPECT_EQ(e.max_frame.size, 1522);
         }},
        {"max_frame_second_wins", max_frame(1518) + max_frame(9216), 0, 0, nullptr, nullptr,
         [](const lldp_remote_entry_t& e) { EXPECT_EQ(e.max_frame.size, 9216); }},
        {"max_frame_len7", dot3(4, hex("05ee00")), 1, 0, kMfs, nullptr,
         [](const lldp_remote_entry_t& e) { EXPECT_EQ(e.max_frame.valid, 0); }},
        {"max_frame_len5", dot3(4, hex("05")), 1, 0, kMfs, nullptr,
         [](const lldp_remote_entry_t& e) { EXPECT_EQ(e.max_frame.valid, 0); }},
        {"power_basic_len7", power_basic(0x0f, 0x01, 0x04), 0, 0, nullptr, nullptr,
         power_is({1, 0x0f, 0x01, 0x04, 0, 0, 0, 0}, 0)},
        {"power_ext_len12", power_ext(0x0f, 0x01, 0x04, 0x53, 129, 130), 0, 0, nullptr, nullptr,
         power_is({1, 0x0f, 0x01, 0x04, 1, 0x53, 129, 130}, 1)},
        // Later 802.3 revisions append fields; only octets 6 to 13 are taken.
        {"power_len29_prefix_only", dot3(2, hex("0f 01 04 53 0081 0082") + filled(17)), 0, 0, nullptr, nullptr,
         power_is({1, 0x0f, 0x01, 0x04, 1, 0x53, 0x81, 0x82}, 1)},
        {"power_basic_after_ext_keeps_ext", power_ext(0x0f, 1, 4, 0x53, 129, 130) + power_basic(0x07, 2, 3), 0, 0,
         nullptr, nullptr, power_is({1, 0x07, 0x02, 0x03, 1, 0x53, 129, 130}, 1)},
        {"power_refused_keeps_earlier", power_basic(0x0f, 1, 4) + dot3(2, hex("07 02 03 00 00")), 1, 0, nullptr,
         kPower, power_is({1, 0x0f, 0x01, 0x04, 0, 0, 0, 0}, 0)},
    };
    // Every length but 7 and 12 or more is a mismatch.
    for (uint32_t len : {4u, 5u, 6u, 8u, 9u, 10u, 11u}) {
        static std::deque<std::string> names;   // stable storage for the case names
        names.push_back("power_len" + std::to_string(len));
        v.push_back({names.back().c_str(), dot3(2, filled(len - 4)), 1, 0, nullptr, kPower, no_power});
    }
    return v;
}
INSTANTIATE_TEST_SUITE_P(Dot3, OrgTlv, ::testing::ValuesIn(dot3_cases()), case_name);

// ---------------------------------------------------------------------------------------------
// Power source: the power TLV stored last in the LLDPDU decides
// ---------------------------------------------------------------------------------------------

std::vector<OrgCase> power_src_cases()
{
    auto src_is = [](uint8_t src) { return [=](const lldp_remote_entry_t& e) { EXPECT_EQ(e.power_src, src); }; };
    const Bytes dot3_ext = power_ext(0x0f, 1, 4, 0x53, 129, 130);
    const Bytes med = med_ext_power(0x52, 50);
    return {
        {"none", power_basic(0x0f, 1, 4), 0, 0, nullptr, nullptr, src_is(0)},
        {"dot3_then_med", dot3_ext + med, 0, 0, nullptr, nullptr, src_is(2)},
        {"med_then_dot3", med + dot3_ext, 0, 0, nullptr, nullptr, src_is(1)},
        {"med_then_dot3_basic", med + power_basic(0x0f, 1, 4), 0, 0, nullptr, nullptr, src_is(2)},
        {"dot3_then_refused_med", dot3_ext + tia(4, hex("52 0032 00")), 1, 0,
         "  Error: LLDP-MED Extended Power-Via-MDI TLV length mismatch", nullptr, src_is(1)},
        {"med_then_refused_dot3", med + dot3(2, hex("0f 01 04 53 0081")), 1, 0, nullptr,
         "Power Via MDI TLV length mismatch", src_is(2)},
    };
}
INSTANTIATE_TEST_SUITE_P(PowerSource, OrgTlv, ::testing::ValuesIn(power_src_cases()), case_name);

// Each TLV is walked from a buffer that ends where the TLV does, so AddressSanitizer stops any
// codec that reads past it, in either phase, whether it accepts or refuses the TLV.
TEST_F(RxFixture, OrgCodecsReadNothingBeyondTheTlv)
{
    std::vector<Bytes> tlvs;
    for (uint32_t oui : {LLDP_OUI_DOT1, LLDP_OUI_DOT3, LLDP_OUI_TIA, LLDP_OUI_NALVO})
        for (uint8_t sub = 0; sub <= 12; ++sub)
            for (size_t n : {0, 1, 2, 3, 4, 5, 6, 8, 12, 17, 26, 40})
                tlvs.push_back(org_tlv(oui, sub, filled(n, 1)));
    tlvs.push_back(tlv(127, hex("0080")));
    tlvs.push_back(dot1(3, hex("0064 ff")));   // name length beyond the TLV
    tlvs.push_back(tia(3, hex("01")));          // format only
    for (const Bytes& t : tlvs) {
        TlvCall call(t, kPort);
        LLDP_LOCK();
        const int32_t rc = lldp_tlv_hndlr(&call.ctx, call.rec.get());
        EXPECT_TRUE(rc == 0 || rc == LLDP_TLV_RESULT_DISCARD) << to_hex(t);
        lldp_vlanNameTlv_free(&call.rec->vlan_name);
    }
}

// Phase 0 of every organizationally specific codec leaves the record alone, and so does the
// dispatcher's own check phase.
TEST_F(RxFixture, OrgCheckPhaseWritesNothing)
{
    const Bytes tlvs[] = {pvid(10), vlan_name(1, "a"), mac_phy(3, 1, 2), power_ext(1, 2, 3, 4, 5, 6),
                          link_agg(1, 2), max_frame(1518), tia(1, hex("003f03")), tia(2, hex("01 40c96e")),
                          tia(3, hex("02") + filled(6)), med_ext_power(0x52, 50), tia(5, text("x"))};
    for (const Bytes& t : tlvs) {
        TlvCall call(t, kPort);
        const uint8_t sub = t[5];
        const uint32_t oui = uint32_t(t[2]) << 16 | uint32_t(t[3]) << 8 | t[4];
        const LldpTlvTable table = oui == LLDP_OUI_DOT1 ? LldpTlvTable::Dot1
                                   : oui == LLDP_OUI_DOT3 ? LldpTlvTable::Dot3
                                                          : LldpTlvTable::Tia;
        const lldp_tlv_hndlr_entry_t* row = lldp_tlv_row_find(table, sub);
        ASSERT_NE(row, nullptr);
        LLDP_LOCK();
        EXPECT_EQ(lldp_tlv_orgSpec_hndlr(LLDP_TLV_PHASE_CHECK, &call.ctx, call.rec.get()), 0);
        EXPECT_EQ(row->hndlr(LLDP_TLV_PHASE_CHECK, &call.ctx, call.rec.get()), 0) << row->name;
        EXPECT_TRUE(all_zero(*call.rec)) << row->name;
        EXPECT_EQ(call.ctx.flags, 0u) << row->name;
    }
}

}  // namespace
