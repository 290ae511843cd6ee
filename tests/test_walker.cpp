// TLV header, handler tables, the bounded reader and the TLV walker with its reports.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "support/frame_builder.h"
#include "proto/lldp/proto_lldp.h"
#include "proto/lldp/tlv_reader.h"
#include "support/sim_fixture.h"

using namespace fb;

namespace {

// ---------------------------------------------------------------------------------------------
// TLV header
// ---------------------------------------------------------------------------------------------

struct HeaderCase {
    uint8_t o0, o1;
    uint32_t type, len;
};
const HeaderCase kHeaders[] = {
    {0x02, 0x07, 1, 7},
    {0xFE, 0x09, 127, 9},
    {0x09, 0xFF, 4, 511},
    {0x0D, 0x2C, 6, 300},
    {0x00, 0x00, 0, 0},
    {0xFF, 0xFF, 127, 511},
};

TEST(TlvHeader, DecodesAndEncodesKnownOctets)
{
    for (const auto& c : kHeaders) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.o0) << " " << int(c.o1));
        EXPECT_EQ(lldp_tlv_type_decode(c.o0), c.type);
        EXPECT_EQ(lldp_tlv_len_decode(c.o0, c.o1), c.len);
        uint8_t out[2] = {};
        lldp_tlv_header_encode(out, c.type, c.len);
        EXPECT_EQ(out[0], c.o0);
        EXPECT_EQ(out[1], c.o1);
    }
}

TEST(TlvHeader, EveryTypeAndLengthRoundTrips)
{
    for (uint32_t type = 0; type <= 127; ++type)
        for (uint32_t len = 0; len <= 511; ++len) {
            uint8_t out[2];
            lldp_tlv_header_encode(out, type, len);
            ASSERT_EQ(lldp_tlv_type_decode(out[0]), type);
            ASSERT_EQ(lldp_tlv_len_decode(out[0], out[1]), len);
        }
}

// ---------------------------------------------------------------------------------------------
// Handler tables
// ---------------------------------------------------------------------------------------------

struct RowCase {
    LldpTlvTable table;
    uint32_t type;
    const char* name;              // nullptr: no row
    lldp_tlv_hndlr_fn_t hndlr;
};
const RowCase kRows[] = {
    {LldpTlvTable::Basic, 0, "END_OF_LLDPDU_TLV", lldp_tlv_null_hndlr},
    {LldpTlvTable::Basic, 1, "CHASSIS_ID_TLV", lldp_tlv_chassisID_hndlr},
    {LldpTlvTable::Basic, 2, "PORT_ID_TLV", lldp_tlv_portID_hndlr},
    {LldpTlvTable::Basic, 3, "TIME_TO_LIVE_TLV", lldp_tlv_ttl_hndlr},
    {LldpTlvTable::Basic, 4, "PORT_DESCRIPTION_TLV", lldp_tlv_portDesc_hndlr},
    {LldpTlvTable::Basic, 5, "SYSTEM_NAME_TLV", lldp_tlv_sysName_hndlr},
    {LldpTlvTable::Basic, 6, "SYSTEM_DESCRIPTION_TLV", lldp_tlv_sysDesc_hndlr},
    {LldpTlvTable::Basic, 7, "SYSTEM_CAPABILITIES_TLV", lldp_tlv_sysCapa_hndlr},
    {LldpTlvTable::Basic, 8, "MANAGEMENT_ADDRESS_TLV", lldp_tlv_mgmtAddr_hndlr},
    {LldpTlvTable::Basic, 9, nullptr, nullptr},
    {LldpTlvTable::Basic, 126, nullptr, nullptr},
    {LldpTlvTable::Basic, 127, "ORG_SPECIFIC_TLV", lldp_tlv_orgSpec_hndlr},
    {LldpTlvTable::Dot1, 1, "SUB_TYPE_PORT_VLAN_ID", lldp_dot1_tlv_portVlanId_hndlr},
    {LldpTlvTable::Dot1, 2, "SUB_TYPE_PORT_PROTO_VLAN_ID", lldp_tlv_null_hndlr},
    {LldpTlvTable::Dot1, 3, "SUB_TYPE_PORT_VLAN_NAME", lldp_dot1_tlv_vlanName_hndlr},
    {LldpTlvTable::Dot1, 4, "SUB_TYPE_PROTOCOL_IDENTIFY", lldp_tlv_null_hndlr},
    {LldpTlvTable::Dot1, 5, nullptr, nullptr},
    {LldpTlvTable::Dot3, 2, "SUB_TYPE_802_3_POWER_VIA_MDI", lldp_dot3_tlv_powerViaMdi_hndlr},
    {LldpTlvTable::Dot3, 4, "SUB_TYPE_MAX_FRAME_SIZE", lldp_dot3_tlv_maxFrameSize_hndlr},
    {LldpTlvTable::Dot3, 5, nullptr, nullptr},
    {LldpTlvTable::Tia, 1, "SUB_TYPE_MEDIA_CAPA", lldp_tia_tlv_mediaCapa_hndlr},
    {LldpTlvTable::Tia, 8, "LLDP_INVENTORY_TYPE_SERIA_NUMBER", lldp_tia_tlv_serialNum_hndlr},
    {LldpTlvTable::Tia, 11, "LLDP_INVENTORY_TYPE_ASSET_ID", lldp_tia_tlv_assetID_hndlr},
    {LldpTlvTable::Tia, 12, nullptr, nullptr},
    {LldpTlvTable::Nalvo, 1, nullptr, nullptr},
    {LldpTlvTable::Nalvo, 2, "LLDP_NALVO_TYPE_MODEL", lldp_tlv_null_hndlr},
    {LldpTlvTable::Nalvo, 6, nullptr, nullptr},
    {LldpTlvTable::Nalvo, 7, "LLDP_NALVO_TYPE_LOCATION", lldp_tlv_null_hndlr},
};

TEST(TlvTables, RowsByTypeAndSubtype)
{
    for (const auto& c : kRows) {
        SCOPED_TRACE(testing::Message() << "table " << int(c.table) << " type " << c.type);
        const lldp_tlv_hndlr_entry_t* row = lldp_tlv_row_find(c.table, c.type);
        if (c.name == nullptr) {
            EXPECT_EQ(row, nullptr);
            continue;
        }
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->name, c.name);
        EXPECT_EQ(row->hndlr, c.hndlr);
    }
}

TEST(TlvTables, EveryRowHasAHandlerAndAName)
{
    const LldpTlvTable tables[] = {LldpTlvTable::Basic, LldpTlvTable::Dot1, LldpTlvTable::Dot3, LldpTlvTable::Tia,
                                   LldpTlvTable::Nalvo};
    const size_t want_rows[] = {10, 4, 4, 11, 5};
    for (size_t t = 0; t < std::size(tables); ++t) {
        size_t rows = 0;
        for (uint32_t type = 0; type < 256; ++type) {
            const lldp_tlv_hndlr_entry_t* row = lldp_tlv_row_find(tables[t], type);
            if (row == nullptr)
                continue;
            ++rows;
            EXPECT_NE(row->hndlr, nullptr) << "table " << t << " type " << type;
            EXPECT_GT(std::strlen(row->name), 0u);
        }
        EXPECT_EQ(rows, want_rows[t]) << "table " << t;
    }
}

// ---------------------------------------------------------------------------------------------
// Bounded reader
// ---------------------------------------------------------------------------------------------

TEST(TlvReader, ReadsBigEndianAndFailsStickyAtTheEnd)
{
    const uint8_t octets[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    TlvReader r(octets, sizeof octets);
    uint16_t a = 0;
    uint32_t b = 0;
    EXPECT_TRUE(r.u16(a));
    EXPECT_EQ(a, 0x1234);
    EXPECT_TRUE(r.u24(b));
    EXPECT_EQ(b, 0x56789Au);
    uint32_t c = 0xDEAD;
    EXPECT_FALSE(r.u32(c));      // only one octet left
    EXPECT_EQ(c, 0xDEADu);       // output untouched
    uint8_t d = 0;
    EXPECT_FALSE(r.u8(d));       // the failure sticks though an octet remains
    EXPECT_FALSE(r.ok());
}

TEST(TlvReader, SubReaderIsBoundedToItsSpan)
{
    const uint8_t octets[] = {1, 2, 3, 4, 5};
    TlvReader r(octets, sizeof octets);
    TlvReader s = r.sub(2);
    EXPECT_EQ(s.remaining(), 2u);
    EXPECT_EQ(r.remaining(), 3u);
    uint8_t buf[3] = {};
    EXPECT_FALSE(s.bytes(buf, 3));
    EXPECT_FALSE(r.sub(4).ok());
}

TEST(TlvReader, BytesCopiesExactlyTheRunAtEveryLength)
{
    // Every length an information string can have: the run arrives whole, at any alignment, and
    // not one octet beside it changes.
    constexpr size_t kGuard = 40;
    uint8_t src[LLDP_TLV_LEN_MAX + 8];
    for (size_t i = 0; i < sizeof src; ++i)
        src[i] = uint8_t(i * 7 + 1);
    for (size_t offset : {0u, 3u}) {
        for (size_t n = 0; n <= LLDP_TLV_LEN_MAX; ++n) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << " length " << n);
            std::vector<uint8_t> dst(kGuard + n + kGuard, 0xEE);
            TlvReader r(src + offset, n);
            ASSERT_TRUE(r.bytes(dst.data() + kGuard, n));
            EXPECT_EQ(r.remaining(), 0u);
            EXPECT_EQ(std::memcmp(dst.data() + kGuard, src + offset, n), 0);
            for (size_t i = 0; i < kGuard; ++i) {
                ASSERT_EQ(dst[i], 0xEE) << "before, " << i;
                ASSERT_EQ(dst[kGuard + n + i], 0xEE) << "after, " << i;
            }
        }
    }
}

TEST(TlvReader, InfoReaderNeverPassesTheLldpdu)
{
    // The header claims 9 octets; only 4 remain after it.
    const uint8_t pdu[] = {0x08, 0x09, 1, 2, 3, 4};
    lldp_tlv_ctx_t ctx{};
    ctx.tlv = pdu;
    ctx.remain_len = sizeof pdu;
    EXPECT_EQ(tlv_len(ctx), 9u);
    EXPECT_EQ(tlv_info(ctx).remaining(), 4u);
    ctx.remain_len = 1;
    EXPECT_EQ(tlv_info(ctx).remaining(), 0u);
    EXPECT_EQ(tlv_len(ctx), 0u);
}

// ---------------------------------------------------------------------------------------------
// The walker, one TLV at a time
// ---------------------------------------------------------------------------------------------

class WalkerTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        sim_.set_port_name(kPort, "GE4");
    }

    // Walks the TLV at the start of `pdu` as the idx-th of its LLDPDU.
    int32_t walk_one(const Bytes& pdu, uint32_t idx, uint32_t remain = 0)
    {
        pdu_ = pdu;
        ctx_ = {};
        ctx_.port = kPort;
        ctx_.tlv = pdu_.data();
        ctx_.remain_len = remain ? remain : uint32_t(pdu_.size());
        ctx_.tlv_idx = idx;
        return lldp_tlv_hndlr(&ctx_, &rec_);
    }

    std::vector<std::string> walker_lines() { return debug_texts(sim_, "lldp_tlv_hndlr"); }

    static constexpr uint32_t kPort = 3;
    Bytes pdu_;
    lldp_tlv_ctx_t ctx_{};
    lldp_remote_entry_t rec_{};
};

TEST_F(WalkerTest, MissingArgumentsAreRefused)
{
    lldp_tlv_ctx_t ctx{};
    EXPECT_EQ(lldp_tlv_hndlr(nullptr, &rec_), int32_t(SYS_ERR_NULL_POINTER));
    EXPECT_EQ(lldp_tlv_hndlr(&ctx, &rec_), int32_t(SYS_ERR_NULL_POINTER));   // no tlv
    Bytes b = end_tlv();
    ctx.tlv = b.data();
    ctx.remain_len = 2;
    EXPECT_EQ(lldp_tlv_hndlr(&ctx, nullptr), int32_t(SYS_ERR_NULL_POINTER));
}

TEST_F(WalkerTest, FirstTlvNotChassisIdIsOutOfOrder)
{
    EXPECT_EQ(walk_one(ttl(120), 0), -1);
    ASSERT_EQ(walker_lines().size(), 1u);
    EXPECT_TRUE(has_debug_line(sim_, "  Error: " + report_re("Out of order LLDPPDU", "GE4")));
    EXPECT_EQ(rec_.ttl, 0);   // no handler ran
    lldp_port_statistic_t s = port_stats(kPort);
    EXPECT_EQ(s.rx_tlvs_discarded, 0u);
    EXPECT_EQ(s.rx_tlvs_unrecognized, 0u);
}

TEST_F(WalkerTest, OrderRuleCoversTheFirstThreePlaces)
{
    EXPECT_EQ(walk_one(chassis_mac(), 1), -1);   // second place wants the Port ID
    EXPECT_EQ(walk_one(port_ifname(), 2), -1);   // third place wants the TTL
    EXPECT_EQ(walk_one(sys_name("x"), 2), -1);
    EXPECT_EQ(walk_one(sys_name("x"), 3), 0);    // optional TLVs follow in any order
}

TEST_F(WalkerTest, RecognisedTlvIsTracedAndStored)
{
    EXPECT_EQ(walk_one(chassis_mac(), 0), 0);
    EXPECT_EQ(walker_lines(), std::vector<std::string>{"Type 1 Length 7 (CHASSIS_ID_TLV)\n"});
    EXPECT_EQ(rec_.chassis_id.type, 1);
    EXPECT_TRUE(ctx_.flags & LLDP_TLV_FLAG_RECOGNIZED);
}

TEST_F(WalkerTest, MalformedMandatoryTlvFailsTheLldpdu)
{
    EXPECT_EQ(walk_one(tlv(1, hex("04")), 0), -1);
    std::vector<std::string> lines = debug_texts(sim_);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Type 1 Length 1 (CHASSIS_ID_TLV)\n");
    EXPECT_TRUE(has_debug_line(sim_, report_re("  Error: Chassis ID TLV too short", "GE4")));
    EXPECT_TRUE(has_debug_line(sim_, "  Error: " + report_re("Mandatory TLV error (CHASSIS_ID_TLV)", "GE4")));
    EXPECT_EQ(port_stats(kPort).rx_tlvs_discarded, 1u);
    EXPECT_EQ(rec_.chassis_id.type, 0);
}

TEST_F(WalkerTest, ReportsNameTheirFunction)
{
    walk_one(tlv(1, hex("04")), 0);
    auto lines = sim_.debug_lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].func, "lldp_tlv_chassisID_hndlr");
    EXPECT_EQ(lines[1].level, 5u);
    EXPECT_EQ(lines[1].category, -1);
    EXPECT_EQ(lines[2].func, "lldp_tlv_hndlr");
    // The line recorded with the debug record is the one printed in the text.
    EXPECT_NE(lines[1].text.find("," + std::to_string(lines[1].line) + ")"), std::string::npos);
}

TEST_F(WalkerTest, SecondChassisIdLaterIsRefusedByItsHandler)
{
    EXPECT_EQ(walk_one(chassis_mac(), 4), -1);
    EXPECT_TRUE(has_debug_line(sim_, "  Error: " + report_re("Out of order (Chassis ID is not first TLV)", "GE4")));
    EXPECT_FALSE(has_debug_line(sim_, ".*Mandatory TLV error.*"));
    EXPECT_EQ(port_stats(kPort).rx_tlvs_discarded, 1u);
}

TEST_F(WalkerTest, TypeWithoutRowIsUnrecognisedAndAccepted)
{
    EXPECT_EQ(walk_one(tlv(50, hex("01020304")), 3), 0);
    EXPECT_EQ(walker_lines(), std::vector<std::string>{"Type 50 Length 4 (Unknown)\n"});
    lldp_port_statistic_t s = port_stats(kPort);
    EXPECT_EQ(s.rx_tlvs_unrecognized, 1u);
    EXPECT_EQ(s.rx_tlvs_discarded, 0u);
}

TEST_F(WalkerTest, OrganizationallySpecificTlvOfUnknownOuiIsUnrecognised)
{
    EXPECT_EQ(walk_one(org_tlv(0xAABBCC, 1, hex("00")), 3), 0);
    EXPECT_EQ(walker_lines(), std::vector<std::string>{"Type 127 Length 5 (Unknown)\n"});
    EXPECT_EQ(port_stats(kPort).rx_tlvs_unrecognized, 1u);
}

TEST_F(WalkerTest, RecognisedTlvLongerThanTheRestIsDiscardedUnread)
{
    // System Name claims 10 octets; 3 follow the header.
    EXPECT_EQ(walk_one(tlv_with_len(5, 10, text("abc")), 3), 406);
    EXPECT_EQ(walker_lines()[0], "Type 5 Length 10 (SYSTEM_NAME_TLV)\n");
    EXPECT_TRUE(has_debug_line(sim_, "  Error: " + report_re("Insufficient Length: 5 < 12", "GE4")));
    EXPECT_EQ(rec_.sys_name[0], '\0');
    lldp_port_statistic_t s = port_stats(kPort);
    EXPECT_EQ(s.rx_tlvs_discarded, 0u);
    EXPECT_EQ(s.rx_tlvs_unrecognized, 0u);
}

TEST_F(WalkerTest, UnrecognisedTlvLongerThanTheRestIsCountedAndDiscarded)
{
    EXPECT_EQ(walk_one(tlv_with_len(50, 10, hex("0102")), 3), 406);
    EXPECT_EQ(walker_lines()[0], "Type 50 Length 10 (Unknown)\n");
    EXPECT_TRUE(has_debug_line(sim_, "  Error: " + report_re("Insufficient Length: 4 < 12", "GE4")));
    EXPECT_EQ(port_stats(kPort).rx_tlvs_unrecognized, 1u);
}

TEST_F(WalkerTest, TooShortForAHeaderReadsNothing)
{
    Bytes one = hex("02");
    lldp_tlv_ctx_t ctx{};
    ctx.tlv = one.data();
    ctx.remain_len = 1;
    EXPECT_EQ(lldp_tlv_hndlr(&ctx, &rec_), 406);
    EXPECT_TRUE(sim_.debug_lines().empty());
}

// ---------------------------------------------------------------------------------------------
// Dump switch, hex dump, separator
// ---------------------------------------------------------------------------------------------

TEST_F(WalkerTest, DumpSwitchStoresAnyValue)
{
    EXPECT_EQ(lldp_tlv_dump_ret(), 0u);
    EXPECT_EQ(lldp_tlv_dump_set(7), 0u);
    EXPECT_EQ(lldp_tlv_dump_ret(), 7u);
}

TEST_F(WalkerTest, HexDumpOfAShortTlvPadsItsLine)
{
    lldp_tlv_dump_set(1);
    // Port Description "ab" with 10 octets remaining.
    EXPECT_EQ(walk_one(port_desc("ab") + Bytes(6, 0), 3, 10), 0);
    EXPECT_TRUE(sim_.debug_lines().empty());   // everything went to the console
    std::string want = "Type 4 Length 2 (PORT_DESCRIPTION_TLV)\n  0000  61 62" + std::string(14 * 3, ' ') + "  ab\n";
    EXPECT_EQ(sim_.console(), want);
}

TEST_F(WalkerTest, HexDumpBreaksLinesEverySixteenOctets)
{
    lldp_tlv_dump_set(1);
    Bytes info = text("ABCDEFGHIJKLMNOP") + hex("00 7f 20");
    walk_one(tlv(6, info), 3);
    std::string want = "Type 6 Length 19 (SYSTEM_DESCRIPTION_TLV)\n"
                       "  0000  41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50  ABCDEFGHIJKLMNOP\n"
                       "  0010  00 7f 20" +
                       std::string(13 * 3, ' ') + "  .. \n";
    EXPECT_EQ(sim_.console(), want);
}

TEST_F(WalkerTest, HexDumpShowsOnlyWhatRemains)
{
    lldp_tlv_dump_set(1);
    walk_one(tlv_with_len(50, 8, text("abcd")), 3);
    // The TLV claims 8 octets, 4 remain: the dump stops at the LLDPDU's end.
    EXPECT_NE(sim_.console().find("  0000  61 62 63 64" + std::string(12 * 3, ' ') + "  abcd\n"), std::string::npos);
}

TEST_F(WalkerTest, SeparatorFollowsEndAndFailures)
{
    const std::string sep = "------------------------------------\n";
    lldp_tlv_dump_set(1);
    walk_one(end_tlv(), 3);
    EXPECT_EQ(sim_.console(), "Type 0 Length 0 (END_OF_LLDPDU_TLV)\n" + sep);
    sim_.clear_records();
    walk_one(sys_name("x"), 3);
    EXPECT_EQ(sim_.console().find(sep), std::string::npos);
    sim_.clear_records();
    walk_one(tlv(1, hex("04")), 0);   // a malformed mandatory TLV fails the LLDPDU
    EXPECT_NE(sim_.console().find(sep), std::string::npos);
    sim_.clear_records();
    walk_one(ttl(1), 0);              // the order test returns before any separator
    EXPECT_EQ(sim_.console().find(sep), std::string::npos);
}

// What one TLV writes to the console, in order. '@' stands for a report's source line.
struct ConsoleCase {
    const char* name;
    uint32_t dump;
    Bytes pdu;
    uint32_t idx;
    int32_t result;
    std::string console;
};

std::vector<ConsoleCase> console_cases()
{
    const std::string sep = "------------------------------------\n";
    const std::string at = " received on GE4 (proto_lldp_tlv.cpp,@)\n";
    auto cols = [](int n) { return std::string(3 * n, ' '); };
    return {
        // check, dump, then the walker's verdict on the mandatory place, then the separator
        {"mandatory_refused", 1, tlv(1, hex("04")) + port_ifname(), 0, -1,
         "Type 1 Length 1 (CHASSIS_ID_TLV)\n"
         "  Error: Chassis ID TLV too short" + at + "  0000  04" + cols(15) + "  .\n"
         "  Error: Mandatory TLV error (CHASSIS_ID_TLV)" + at + sep},
        {"recognised_overrun", 1, tlv_with_len(5, 10, text("abc")), 3, 406,
         "Type 5 Length 10 (SYSTEM_NAME_TLV)\n"
         "  Error: Insufficient Length: 5 < 12" + at + "  0000  61 62 63" + cols(13) + "  abc\n" + sep},
        {"unrecognised_overrun", 1, tlv_with_len(50, 10, hex("0102")), 3, 406,
         "Type 50 Length 10 (Unknown)\n"
         "  Error: Insufficient Length: 4 < 12" + at + "  0000  01 02" + cols(14) + "  ..\n"},
        {"sixteen_octets_one_line", 1, tlv(6, text("0123456789abcdef")), 3, 0,
         "Type 6 Length 16 (SYSTEM_DESCRIPTION_TLV)\n"
         "  0000  30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66  0123456789abcdef\n"},
        {"empty_tlv_no_dump", 1, tlv(5, Bytes{}), 3, 0, "Type 5 Length 0 (SYSTEM_NAME_TLV)\n"},
        {"out_of_order_no_trace", 1, sys_name("x"), 1, -1, "  Error: Out of order LLDPPDU" + at},
        {"dump_two_moves_reports_only", 2, tlv(1, hex("04")), 0, -1,
         "Type 1 Length 1 (CHASSIS_ID_TLV)\n"
         "  Error: Chassis ID TLV too short" + at + "  Error: Mandatory TLV error (CHASSIS_ID_TLV)" + at},
    };
}

class WalkerConsole : public WalkerTest, public ::testing::WithParamInterface<ConsoleCase> {};

TEST_P(WalkerConsole, WritesItsLinesInOrder)
{
    const ConsoleCase& c = GetParam();
    lldp_tlv_dump_set(c.dump);
    EXPECT_EQ(walk_one(c.pdu, c.idx), c.result);
    std::string re;
    for (char ch : c.console)
        re += ch == '@' ? std::string("[0-9]+") : re_escape(std::string_view(&ch, 1));
    EXPECT_TRUE(std::regex_match(sim_.console(), std::regex(re))) << sim_.console();
    EXPECT_TRUE(sim_.debug_lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Walker, WalkerConsole, ::testing::ValuesIn(console_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WalkerTest, DumpSwitchOtherThanOneMovesLinesButDumpsNothing)
{
    lldp_tlv_dump_set(2);
    walk_one(end_tlv(), 3);
    walk_one(sys_name("abc"), 3);
    EXPECT_EQ(sim_.console(), "Type 0 Length 0 (END_OF_LLDPDU_TLV)\nType 5 Length 3 (SYSTEM_NAME_TLV)\n");
    EXPECT_TRUE(sim_.debug_lines().empty());
}

// ---------------------------------------------------------------------------------------------
// Wrapped error reports and the counter increment
// ---------------------------------------------------------------------------------------------

TEST_F(WalkerTest, WrappedReportWithCodeZeroWritesNothing)
{
    lldp_tlv_ctx_t ctx{};
    ctx.port = kPort;
    EXPECT_EQ(lldp_tlv_error(0, &ctx, "f.cpp", 1, "text"), 0);
    EXPECT_TRUE(sim_.debug_lines().empty());
}

TEST_F(WalkerTest, WrappedReportCarriesGivenFileAndLine)
{
    lldp_tlv_ctx_t ctx{};
    ctx.port = kPort;
    EXPECT_EQ(lldp_tlv_error(406, &ctx, "x.cpp", 77, "Bad %u", 5u), 406);
    EXPECT_EQ(debug_texts(sim_), std::vector<std::string>{"  Error: Bad 5 received on GE4 (x.cpp,77)\n"});
    EXPECT_EQ(sim_.outstanding_allocs(), 0u);   // the text buffer went back
}

TEST_F(WalkerTest, WrappedReportNamesTheFileByItsBaseName)
{
    const struct {
        const char* file;
        const char* shown;
    } cases[] = {
        {"/work/src/proto/lldp/proto_lldp_tlv.cpp", "proto_lldp_tlv.cpp"},
        {"proto/lldp/x.cpp", "x.cpp"},
        {"x.cpp", "x.cpp"},
        {"dir/", ""},
        {nullptr, ""},
    };
    lldp_tlv_ctx_t ctx{};
    ctx.port = kPort;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(none)");
        sim_.clear_records();
        EXPECT_EQ(lldp_tlv_error(406, &ctx, c.file, 12, "Bad"), 406);
        EXPECT_EQ(debug_texts(sim_), std::vector<std::string>{std::string("  Error: Bad received on GE4 (") + c.shown +
                                                              ",12)\n"});
    }
}

TEST_F(WalkerTest, WrappedReportCutsItsTextAt127)
{
    lldp_tlv_ctx_t ctx{};
    ctx.port = kPort;
    lldp_tlv_error(-1, &ctx, "x.cpp", 1, "%s", std::string(300, 'z').c_str());
    EXPECT_EQ(debug_texts(sim_), std::vector<std::string>{"  Error: " + std::string(127, 'z') +
                                                           " received on GE4 (x.cpp,1)\n"});
}

TEST_F(WalkerTest, WrappedReportWithoutBufferWritesNothing)
{
    lldp_tlv_ctx_t ctx{};
    ctx.port = kPort;
    sim_.fail_next(SimSwitch::Svc::Alloc, 1);
    EXPECT_EQ(lldp_tlv_error(-1, &ctx, "x.cpp", 1, "text"), -1);
    EXPECT_TRUE(sim_.debug_lines().empty());
}

TEST_F(WalkerTest, PortStatisticIncrementChecksPortAndIndex)
{
    const uint32_t n = sys_logic_port_num_ret();
    EXPECT_EQ(lldp_port_statistic_inc(n, LLDP_STAT_RX_TLVS_DISCARDED), SYS_ERR_INPUT);
    EXPECT_EQ(lldp_port_statistic_inc(0, 7), SYS_ERR_FAILED);
    EXPECT_EQ(stats().port[0].rx_tlvs_discarded, 0u);
    for (uint32_t i = 0; i < LLDP_STAT_PORT_COUNTERS; ++i)
        EXPECT_EQ(lldp_port_statistic_inc(n - 1, i), 0u);
    lldp_port_statistic_t s = port_stats(n - 1);
    const uint32_t* words = reinterpret_cast<const uint32_t*>(&s);
    for (uint32_t i = 0; i < LLDP_STAT_PORT_COUNTERS; ++i)
        EXPECT_EQ(words[i], 1u) << "counter " << i;
}

}  // namespace
