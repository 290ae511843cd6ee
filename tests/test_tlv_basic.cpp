// Port Description, System Name, System Description, System Capabilities and Management Address
// codecs, through frame reception: what each stores, what each refuses, with which report and
// which counters.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "proto/lldp/proto_lldp.h"
#include "support/frame_builder.h"
#include "support/rx_tlv_case.h"
#include "support/sim_fixture.h"

using namespace fb;

namespace {

// A Management Address TLV from its parts.
struct Mgmt {
    uint8_t str_len = 5;
    uint8_t subtype = 1;
    Bytes addr = hex("c0a80101");
    uint8_t if_subtype = 2;
    uint32_t if_number = 5;
    Bytes oid;

    Bytes info() const { return Bytes{str_len, subtype} + addr + Bytes{if_subtype} + u32(if_number) + Bytes{uint8_t(oid.size())} + oid; }
    Bytes build() const { return tlv(8, info()); }
};

Mgmt mgmt_v4() { return Mgmt{}; }
Mgmt mgmt_v6()
{
    Mgmt m;
    m.str_len = 17;
    m.subtype = 2;
    m.addr = hex("20010db8 00000000 00000000 000000ff");
    m.if_subtype = 3;
    m.if_number = 0x01020304;
    return m;
}
template <class F>
Mgmt with(Mgmt m, F f)
{
    f(m);
    return m;
}

// One LLDPDU: the mandatory TLVs, `tlvs`, End. The frame is stored whatever the codecs refuse.
struct BasicCase {
    const char* name;
    Bytes tlvs;
    uint32_t tlvs_discarded;
    uint32_t tlvs_unrecognized;
    const char* direct;    // the expected direct line (text before " received on"), or nullptr
    const char* wrapped;   // the expected wrapped text, or nullptr; with neither, no error line at all
    bool bad_accept;
    std::function<void(const lldp_remote_entry_t&)> check;
};

std::vector<BasicCase> text_cases()
{
    return {
        {"port_desc_511_whole", port_desc(str_of(filled(511))), 0, 0, nullptr, nullptr, false,
         [](const lldp_remote_entry_t& e) { EXPECT_EQ(std::string(e.port_desc), str_of(filled(511))); }},
        {"port_desc_empty", port_desc(""), 0, 0, nullptr, nullptr, false,
         [](const lldp_remote_entry_t& e) { EXPECT_STREQ(e.port_desc, ""); }},
        {"sys_name_100_keeps_64", sys_name(str_of(filled(100))), 0, 0, nullptr, nullptr, false,
         [](const lldp_remote_entry_t& e) { EXPECT_EQ(std::string(e.sys_name), str_of(filled(64))); }},
        {"sys_name_64_whole", sys_name(str_of(filled(64, 'A'))), 0, 0, nullptr, nullptr, false,
         [](const lldp_remote_entry_t& e) { EXPECT_EQ(std::string(e.sys_name), str_of(filled(64, 'A'))); }},
        {"sys_name_empty_not_an_error", sys_name(""), 0, 0, nullptr, nullptr, false,
         [](const lldp_remote_entry_t& e) { EXPECT_STREQ(e.sys_name, ""); }},
        {"sys_desc_511_keeps_511", sys_desc(str_of(filled(511, 'b'))), 0, 0, nullptr, nullptr, false,
         [](const lldp_remote_entry_t& e) { EXPECT_EQ(std::string(e.sys_desc), str_of(filled(511, 'b'))); }},
        {"second_port_desc_overlays_first", port_desc("abcdef") + port_desc("xy"), 0, 0, nullptr, nullptr, false,
         [](const lldp_remote_entry_t& e) { EXPECT_STREQ(e.port_desc, "xycdef"); }},
        {"second_sys_name_longer_replaces", sys_name("ab") + sys_name("wxyz"), 0, 0, nullptr, nullptr, false,
         [](const lldp_remote_entry_t& e) { EXPECT_STREQ(e.sys_name, "wxyz"); }},
        {"nul_inside_ends_the_text", tlv(6, hex("41 42 00 43 44")), 0, 0, nullptr, nullptr, false,
         [](const lldp_remote_entry_t& e) {
             EXPECT_STREQ(e.sys_desc, "AB");
             EXPECT_EQ(e.sys_desc[3], 'C');   // copied octet for octet
         }},
        {"octets_taken_as_they_are", tlv(5, hex("ff 01 7f")), 0, 0, nullptr, nullptr, false,
         [](const lldp_remote_entry_t& e) { EXPECT_EQ(std::memcmp(e.sys_name, "\xff\x01\x7f", 4), 0); }},
    };
}

std::vector<BasicCase> capa_cases()
{
    auto same = [](uint16_t sys, uint16_t en) {
        return [=](const lldp_remote_entry_t& e) {
            EXPECT_EQ(e.capa.sys_capa, sys);
            EXPECT_EQ(e.capa.enabled_capa, en);
        };
    };
    const char* kMismatch = "  Error: System Capabilities TLV length mismatch";
    return {
        {"bridge_router_enabled_bridge", sys_capa(0x0014, 0x0004), 0, 0, nullptr, nullptr, false, same(0x0014, 0x0004)},
        {"station_only", sys_capa(0x0080, 0x0080), 0, 0, nullptr, nullptr, false, same(0x0080, 0x0080)},
        {"high_bits_carried", sys_capa(0x0104, 0x0104), 0, 0, nullptr, nullptr, false, same(0x0104, 0x0104)},
        {"nothing_at_all", sys_capa(0x0000, 0x0000), 0, 0, nullptr, nullptr, false, same(0, 0)},
        {"all_bits", sys_capa(0xFFFF, 0xFFFF), 0, 0, nullptr, nullptr, false, same(0xFFFF, 0xFFFF)},
        {"enabled_not_present_bad_accept", sys_capa(0x0004, 0x0008), 1, 0, nullptr, nullptr, true, same(1, 1)},
        {"enabled_high_bit_not_present", sys_capa(0x00FF, 0x0100), 1, 0, nullptr, nullptr, true, same(1, 1)},
        {"len3_discarded", tlv(7, hex("001400")), 1, 0, kMismatch, nullptr, false, same(0, 0)},
        {"len0_discarded", tlv(7, Bytes{}), 1, 0, kMismatch, nullptr, false, same(0, 0)},
        {"len6_discarded_rest_stored", tlv(7, hex("0014 0004 0000")) + sys_name("after"), 1, 0, kMismatch, nullptr,
         false,
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.capa.sys_capa, 0);
             EXPECT_EQ(e.capa.enabled_capa, 0);
             EXPECT_STREQ(e.sys_name, "after");
         }},
    };
}

std::vector<BasicCase> mgmt_cases()
{
    auto slot0 = [](uint8_t addr_len, uint8_t subtype, Bytes addr, uint8_t if_subtype, uint32_t if_number) {
        return [=](const lldp_remote_entry_t& e) {
            const lldp_mgmt_addr_t& m = e.mgmt_addr[0];
            EXPECT_EQ(m.valid, 1);
            EXPECT_EQ(m.addr_len, addr_len);
            EXPECT_EQ(m.subtype, subtype);
            Bytes full = addr;
            full.resize(16, 0);
            EXPECT_EQ(Bytes(m.addr, m.addr + 16), full);
            EXPECT_EQ(m.if_subtype, if_subtype);
            EXPECT_EQ(m.if_number, if_number);
            EXPECT_EQ(e.mgmt_addr[1].valid, 0);
        };
    };
    auto none = [](const lldp_remote_entry_t& e) {
        lldp_mgmt_addr_t zero{};
        EXPECT_EQ(std::memcmp(&e.mgmt_addr[0], &zero, sizeof zero), 0);
        EXPECT_EQ(std::memcmp(&e.mgmt_addr[1], &zero, sizeof zero), 0);
    };
    const char* kShort = "  Error: Management Address TLV too short";
    const char* kLarge = "  Error: Management Address TLV too large";
    const char* kMismatch = "  Error: Management Address TLV length mismatch";
    const char* kStrLen = "Invalid Management Address String Length";
    return {
        {"ipv4_stored", mgmt_v4().build(), 0, 0, nullptr, nullptr, false, slot0(4, 1, hex("c0a80101"), 2, 5)},
        {"ipv6_stored", mgmt_v6().build(), 0, 0, nullptr, nullptr, false,
         slot0(16, 2, hex("20010db8 00000000 00000000 000000ff"), 3, 0x01020304)},
        {"len8_too_short", tlv(8, hex("05 01 c0a80101 02 00")), 1, 0, kShort, nullptr, false, none},
        {"len0_too_short", tlv(8, Bytes{}), 1, 0, kShort, nullptr, false, none},
        {"len168_too_large", with(mgmt_v4(), [](Mgmt& m) { m.oid = filled(156); }).build(), 1, 0, kLarge, nullptr,
         false, none},
        {"str_len1", with(mgmt_v4(), [](Mgmt& m) { m.str_len = 1; }).build(), 1, 0, nullptr, kStrLen, false, none},
        {"str_len33", with(mgmt_v4(), [](Mgmt& m) { m.str_len = 33; }).build(), 1, 0, nullptr, kStrLen, false, none},
        {"mac_subtype_unrecognized",
         with(mgmt_v4(), [](Mgmt& m) { m.str_len = 7, m.subtype = 6, m.addr = hex("001122334455"); }).build(), 1, 1,
         nullptr, "Invalid Management Address Subtype", false, none},
        {"subtype0_unrecognized", with(mgmt_v4(), [](Mgmt& m) { m.subtype = 0; }).build(), 1, 1, nullptr,
         "Invalid Management Address Subtype", false, none},
        {"ipv4_with_17", with(mgmt_v4(), [](Mgmt& m) { m.str_len = 17, m.addr = filled(16); }).build(), 1, 0, nullptr,
         kStrLen, false, none},
        {"ipv6_with_5", with(mgmt_v6(), [](Mgmt& m) { m.str_len = 5, m.addr = filled(4); }).build(), 1, 0, nullptr,
         kStrLen, false, none},
        {"ipv4_str_len32", with(mgmt_v4(), [](Mgmt& m) { m.str_len = 32, m.addr = filled(31); }).build(), 1, 0,
         nullptr, kStrLen, false, none},
        {"if_subtype0_unrecognized", with(mgmt_v4(), [](Mgmt& m) { m.if_subtype = 0; }).build(), 1, 1, nullptr,
         "Invalid Management Address Interface Numbering Subtype", false, none},
        {"if_subtype4_unrecognized", with(mgmt_v4(), [](Mgmt& m) { m.if_subtype = 4; }).build(), 1, 1, nullptr,
         "Invalid Management Address Interface Numbering Subtype", false, none},
        {"if_unknown_with_number", with(mgmt_v4(), [](Mgmt& m) { m.if_subtype = 1, m.if_number = 7; }).build(), 1, 0,
         nullptr, "Invalid Management Address Interface Number", false, none},
        {"if_unknown_number0_stored", with(mgmt_v4(), [](Mgmt& m) { m.if_subtype = 1, m.if_number = 0; }).build(), 0,
         0, nullptr, nullptr, false, slot0(4, 1, hex("c0a80101"), 1, 0)},
        // The OID length is judged before the length test, although L disagrees too.
        {"oid129_before_length", tlv(8, hex("05 01 c0a80101 02 00000005 81") + filled(8)), 1, 0,
         nullptr, "Invalid Management Address OID String Length", false, none},
        {"oid128_accepted", with(mgmt_v4(), [](Mgmt& m) { m.oid = filled(128); }).build(), 0, 0, nullptr, nullptr,
         false, slot0(4, 1, hex("c0a80101"), 2, 5)},
        {"oid3_len15_skipped", with(mgmt_v4(), [](Mgmt& m) { m.oid = hex("2b0601"); }).build(), 0, 0, nullptr, nullptr,
         false, slot0(4, 1, hex("c0a80101"), 2, 5)},
        {"oid3_len16_mismatch", tlv(8, hex("05 01 c0a80101 02 00000005 03 2b060100")), 1, 0, kMismatch, nullptr,
         false, none},
        // S = 17 in a TLV of 9 octets: the interface fields would lie past the TLV.
        {"ipv6_in_9_octets", tlv(8, hex("11 02 20010db8000000")) + sys_name("next"), 1, 0, kMismatch, nullptr, false,
         [none](const lldp_remote_entry_t& e) {
             none(e);
             EXPECT_STREQ(e.sys_name, "next");
         }},
        {"ipv4_cut_before_oid_len", tlv(8, hex("05 01 c0a80101 02 000000")), 1, 0, kMismatch, nullptr, false, none},
        {"three_valid_first_two_kept",
         mgmt_v4().build() + mgmt_v6().build() + with(mgmt_v4(), [](Mgmt& m) { m.addr = hex("0a000003"); }).build(), 0,
         0, nullptr, nullptr, false,
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.mgmt_addr[0].valid, 1);
             EXPECT_EQ(e.mgmt_addr[0].subtype, 1);
             EXPECT_EQ(Bytes(e.mgmt_addr[0].addr, e.mgmt_addr[0].addr + 4), hex("c0a80101"));
             EXPECT_EQ(e.mgmt_addr[1].valid, 1);
             EXPECT_EQ(e.mgmt_addr[1].subtype, 2);
             EXPECT_EQ(e.mgmt_addr[1].addr_len, 16);
         }},
        {"refused_takes_no_slot",
         with(mgmt_v4(), [](Mgmt& m) { m.if_subtype = 9; }).build() +
             with(mgmt_v4(), [](Mgmt& m) { m.addr = hex("0a000002"); }).build(),
         1, 1, nullptr, "Invalid Management Address Interface Numbering Subtype", false,
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.mgmt_addr[0].valid, 1);
             EXPECT_EQ(Bytes(e.mgmt_addr[0].addr, e.mgmt_addr[0].addr + 4), hex("0a000002"));
             EXPECT_EQ(e.mgmt_addr[1].valid, 0);
         }},
    };
}

void PrintTo(const BasicCase& c, std::ostream* os) { *os << c.name; }

class BasicTlv : public TlvCaseTest<BasicCase> {};

TEST_P(BasicTlv, StoresOrRefuses)
{
    const BasicCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(receive_case(c, c.bad_accept ? 1u : 0u));
    EXPECT_EQ(has_debug_line(sim_, "bad-but-accept frame\n"), c.bad_accept);
}

INSTANTIATE_TEST_SUITE_P(Text, BasicTlv, ::testing::ValuesIn(text_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(SysCapa, BasicTlv, ::testing::ValuesIn(capa_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(MgmtAddr, BasicTlv, ::testing::ValuesIn(mgmt_cases()), case_name);

// Exactly one report per refused Management Address TLV: the first failing check decides.
TEST_F(RxFixture, MgmtAddrFirstFailingCheckDecides)
{
    // Too short, with a bad string length, a bad subtype and a bad interface subtype inside.
    rx_pdu(mandatory() + tlv(8, hex("40 09 00000000 00 00")) + end_tlv());
    EXPECT_TRUE(has_debug_line(sim_, err("  Error: Management Address TLV too short")));
    int errors = 0;
    for (const auto& t : debug_texts(sim_))
        errors += t.find("Error") != std::string::npos;
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(port_stats(kPort).rx_tlvs_unrecognized, 0u);
}

// Each TLV breaks two of the checks at once; the earlier check must decide, alone: its report is
// the only error line, and only a refusal of the subtype checks counts the TLV as unrecognised.
struct MgmtOrderCase {
    const char* name;
    Bytes tlv;
    const char* direct;    // the deciding direct line, or nullptr
    const char* wrapped;   // the deciding wrapped text, or nullptr
    uint32_t unrecognized;
};
void PrintTo(const MgmtOrderCase& c, std::ostream* os) { *os << c.name; }
class MgmtAddrCheckOrder : public RxFixtureP<MgmtOrderCase> {};

TEST_P(MgmtAddrCheckOrder, EarlierCheckDecides)
{
    const MgmtOrderCase& c = GetParam();
    EXPECT_EQ(rx_pdu(mandatory() + c.tlv + end_tlv()), 0u);
    const lldp_remote_entry_t e = neighbor(kPort);
    ASSERT_EQ(e.chassis_id.type, 1);
    EXPECT_EQ(e.mgmt_addr[0].valid, 0);
    std::vector<std::string> errors;
    for (const auto& t : debug_texts(sim_))
        if (t.find("Error") != std::string::npos)
            errors.push_back(t);
    ASSERT_EQ(errors.size(), 1u) << to_hex(c.tlv);
    EXPECT_TRUE(has_debug_line(sim_, c.direct ? err(c.direct) : wrapped(c.wrapped))) << errors[0];
    const lldp_port_statistic_t s = port_stats(kPort);
    EXPECT_EQ(s.rx_tlvs_discarded, 1u);
    EXPECT_EQ(s.rx_tlvs_unrecognized, c.unrecognized);
}

std::vector<MgmtOrderCase> mgmt_order_cases()
{
    const char* kStrLen = "Invalid Management Address String Length";
    const char* kSubtype = "Invalid Management Address Subtype";
    const char* kIfSubtype = "Invalid Management Address Interface Numbering Subtype";
    return {
        // too short (1) before the string length (3)
        {"short_before_str_len", tlv(8, hex("00 06 0000000000 00")), "  Error: Management Address TLV too short",
         nullptr, 0},
        // too large (2) before the string length (3)
        {"large_before_str_len", with(mgmt_v4(), [](Mgmt& m) { m.str_len = 0, m.oid = filled(156); }).build(),
         "  Error: Management Address TLV too large", nullptr, 0},
        // string length (3) before the subtype (4): not counted as unrecognised
        {"str_len_before_subtype", with(mgmt_v4(), [](Mgmt& m) { m.str_len = 1, m.subtype = 6; }).build(), nullptr,
         kStrLen, 0},
        {"str_len33_before_if_subtype", with(mgmt_v4(), [](Mgmt& m) { m.str_len = 33, m.if_subtype = 9; }).build(),
         nullptr, kStrLen, 0},
        // subtype (4) before the interface numbering subtype (7): counted once
        {"subtype_before_if_subtype",
         with(mgmt_v4(), [](Mgmt& m) { m.str_len = 7, m.subtype = 6, m.addr = hex("001122334455"), m.if_subtype = 9; })
             .build(),
         nullptr, kSubtype, 1},
        // the length for the family (5) before the interface numbering subtype (7)
        {"family_len_before_if_subtype",
         with(mgmt_v4(), [](Mgmt& m) { m.str_len = 17, m.addr = filled(16), m.if_subtype = 0; }).build(), nullptr,
         kStrLen, 0},
        // interface numbering subtype (7) before the OID length (9) and the length test (10)
        {"if_subtype_before_oid_len", tlv(8, hex("05 01 c0a80101 00 00000000 81") + filled(4)), nullptr, kIfSubtype,
         1},
        {"if_subtype_before_mismatch", tlv(8, hex("05 01 c0a80101 04 00000000 00 ff")), nullptr, kIfSubtype, 1},
        // interface number (8) before the OID length (9)
        {"if_number_before_oid_len", tlv(8, hex("05 01 c0a80101 01 00000007 81") + filled(4)), nullptr,
         "Invalid Management Address Interface Number", 0},
        // the OID length (9) before the length test (10) is in the table above
    };
}
INSTANTIATE_TEST_SUITE_P(MgmtAddr, MgmtAddrCheckOrder, ::testing::ValuesIn(mgmt_order_cases()), case_name);

// The codec is handed a TLV whose information string ends exactly where the buffer does, so
// AddressSanitizer stops any read past the TLV.
TEST_F(RxFixture, MgmtAddrReadsNothingBeyondTheTlv)
{
    const Bytes cases[] = {
        tlv(8, hex("11 02 20010db8000000")),         // S = 17, L = 9
        tlv(8, hex("05 01 c0a80101 02 000000")),     // interface number cut
        tlv(8, hex("05 01 c0a80101 02 00000005")),   // OID length missing
        tlv(8, hex("20 02 000102030405060708")),     // S = 32: step 5 decides
    };
    for (const Bytes& t : cases) {
        TlvCall call(t, kPort);
        LLDP_LOCK();
        EXPECT_EQ(lldp_tlv_mgmtAddr_hndlr(LLDP_TLV_PHASE_CHECK, &call.ctx, call.rec.get()), LLDP_TLV_RESULT_DISCARD)
            << to_hex(t);
        EXPECT_EQ(call.rec->mgmt_addr[0].valid, 0);
    }
}

// Phase 0 of these codecs never writes the record.
TEST_F(RxFixture, CheckPhaseLeavesTheRecordAlone)
{
    const Bytes tlvs[] = {port_desc("abc"), sys_name("n"), sys_desc("d"), sys_capa(4, 8), mgmt_v4().build()};
    const lldp_tlv_hndlr_fn_t handlers[] = {lldp_tlv_portDesc_hndlr, lldp_tlv_sysName_hndlr, lldp_tlv_sysDesc_hndlr,
                                            lldp_tlv_sysCapa_hndlr, lldp_tlv_mgmtAddr_hndlr};
    for (size_t i = 0; i < std::size(tlvs); ++i) {
        TlvCall call(tlvs[i], kPort);
        LLDP_LOCK();
        EXPECT_EQ(handlers[i](LLDP_TLV_PHASE_CHECK, &call.ctx, call.rec.get()), 0);
        EXPECT_TRUE(all_zero(*call.rec)) << i;
        EXPECT_EQ(call.ctx.flags, 0u);
    }
}

// A neighbor that stops sending its texts loses them: each frame's record starts empty.
TEST_F(RxFixture, TextsOfTheLastFrameOnly)
{
    rx_pdu(mandatory() + port_desc("uplink") + sys_name("core-1") + sys_capa(0x14, 0x04) + mgmt_v4().build() +
           end_tlv());
    ASSERT_STREQ(neighbor(kPort).sys_name, "core-1");
    rx_pdu(mandatory() + sys_name("c") + end_tlv());
    lldp_remote_entry_t e = neighbor(kPort);
    EXPECT_STREQ(e.sys_name, "c");
    EXPECT_STREQ(e.port_desc, "");
    EXPECT_EQ(e.capa.sys_capa, 0);
    EXPECT_EQ(e.mgmt_addr[0].valid, 0);
}

}  // namespace
