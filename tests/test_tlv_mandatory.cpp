// Chassis ID, Port ID and Time To Live codecs, through frame reception and on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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

// ---------------------------------------------------------------------------------------------
// Accepted forms and what they store
// ---------------------------------------------------------------------------------------------

struct StoreCase {
    const char* name;
    Bytes pdu;   // the LLDPDU, End TLV included
    std::function<void(const lldp_remote_entry_t&)> check;
};

std::vector<StoreCase> store_cases()
{
    const Bytes pid = port_ifname("eth0");
    return {
        {"chassis_mac", chassis_mac() + pid + ttl(120) + end_tlv(),
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.chassis_id.type, 1);
             EXPECT_EQ(e.chassis_id.len, 7);
             EXPECT_EQ(e.chassis_id.subtype, 4);
             EXPECT_EQ(Bytes(e.chassis_id.mac, e.chassis_id.mac + 6), hex("001122334455"));
             EXPECT_STREQ(e.chassis_id.str, "00:11:22:33:44:55");
             EXPECT_EQ(e.chassis_id.ip_addr, 0u);
         }},
        {"chassis_raw_256", chassis_raw(7, filled(255)) + pid + ttl(120) + end_tlv(),
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.chassis_id.len, 256);
             EXPECT_EQ(std::strlen(e.chassis_id.str), 255u);
             EXPECT_EQ(Bytes(e.chassis_id.str, e.chassis_id.str + 255), filled(255));
         }},
        {"chassis_ipv4", chassis_ipv4(0xC0A8010A) + pid + ttl(120) + end_tlv(),
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.chassis_id.subtype, 5);
             EXPECT_EQ(e.chassis_id.ip_addr, 0xC0A8010Au);
             EXPECT_STREQ(e.chassis_id.str, "192.168.1.10");
         }},
        {"chassis_ipv6", chassis_raw(5, hex("02 20010db8000000000000000000000001")) + pid + ttl(120) + end_tlv(),
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.chassis_id.len, 18);
             EXPECT_STREQ(e.chassis_id.str, "2001:db8::1");
         }},
        {"chassis_netaddr_other_family", chassis_raw(5, hex("06") + text("abcdefg")) + pid + ttl(120) + end_tlv(),
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.chassis_id.len, 9);
             EXPECT_STREQ(e.chassis_id.str, "abcdefg");
         }},
        {"chassis_subtype3_len8_raw", chassis_raw(3, text("1234567")) + pid + ttl(120) + end_tlv(),
         [](const lldp_remote_entry_t& e) { EXPECT_STREQ(e.chassis_id.str, "1234567"); }},
        {"chassis_subtype0_raw", chassis_raw(0, text("x")) + pid + ttl(120) + end_tlv(),
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.chassis_id.subtype, 0);
             EXPECT_STREQ(e.chassis_id.str, "x");
         }},
        {"port_ifname", mandatory(120, "eth0") + end_tlv(),
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.port_id.type, 2);
             EXPECT_EQ(e.port_id.len, 5);
             EXPECT_EQ(e.port_id.subtype, 5);
             EXPECT_STREQ(e.port_id.str, "eth0");
         }},
        {"port_mac", chassis_mac() + port_mac({0xAA, 0xBB, 0xCC, 0x00, 0x11, 0x22}) + ttl(120) + end_tlv(),
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.port_id.subtype, 3);
             EXPECT_STREQ(e.port_id.str, "AA:BB:CC:00:11:22");
         }},
        {"port_ipv4", chassis_mac() + port_raw(4, hex("01 0a000001")) + ttl(120) + end_tlv(),
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.port_id.ip_addr, 0x0A000001u);
             EXPECT_STREQ(e.port_id.str, "10.0.0.1");
         }},
        {"port_raw_with_nul", chassis_mac() + port_raw(7, hex("41 00 42")) + ttl(120) + end_tlv(),
         [](const lldp_remote_entry_t& e) {
             EXPECT_STREQ(e.port_id.str, "A");   // an octet 0 ends the text for every reader
             EXPECT_EQ(e.port_id.len, 4);
         }},
        {"ttl_values", mandatory(0xFFFF) + end_tlv(),
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.ttl, 0xFFFF);
             EXPECT_EQ(e.ttl_left, 0xFFFF);
         }},
        {"ttl_zero", mandatory(0) + end_tlv(),
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.ttl, 0);
             EXPECT_EQ(e.ttl_left, 0);
             EXPECT_EQ(e.chassis_id.type, 1);   // stored like any other, removed at the next tick
         }},
    };
}

class MandatoryStore : public RxFixtureP<StoreCase> {};

TEST_P(MandatoryStore, IsStoredWithoutErrors)
{
    const StoreCase& c = GetParam();
    EXPECT_EQ(rx_pdu(c.pdu), 0u);
    lldp_remote_entry_t e = neighbor(kPort);
    ASSERT_EQ(e.chassis_id.type, 1) << to_hex(c.pdu);
    EXPECT_EQ(e.port, kPort);
    c.check(e);
    lldp_port_statistic_t s = port_stats(kPort);
    EXPECT_EQ(s.rx_frames_total, 1u);
    EXPECT_EQ(s.rx_frames_errors, 0u);
    EXPECT_EQ(s.rx_tlvs_discarded, 0u);
    EXPECT_EQ(s.rx_tlvs_unrecognized, 0u);
    EXPECT_FALSE(has_debug_line(sim_, ".*Error.*"));
}

INSTANTIATE_TEST_SUITE_P(Ids, MandatoryStore, ::testing::ValuesIn(store_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Refused forms: every error in a mandatory TLV drops the frame as a bad frame
// ---------------------------------------------------------------------------------------------

struct RefuseCase {
    const char* name;
    Bytes pdu;
    const char* direct;     // the handler's direct line (text before " received on"), or nullptr
    const char* wrapped;    // the handler's wrapped text, or nullptr
    bool mandatory_line;    // the walker's "Mandatory TLV error (%s)" follows
    const char* row;        // its row name
    uint32_t tlvs_discarded;
    uint32_t unrecognized;
};

std::vector<RefuseCase> refuse_cases()
{
    const Bytes pid = port_ifname("eth0");
    const Bytes cid = chassis_mac();
    const char* kC = "CHASSIS_ID_TLV";
    const char* kP = "PORT_ID_TLV";
    const char* kT = "TIME_TO_LIVE_TLV";
    return {
        {"chassis_len0", tlv(1, Bytes{}) + pid + ttl(120) + end_tlv(), "  Error: Chassis ID TLV too short", nullptr,
         true, kC, 2, 0},
        {"chassis_len1", tlv(1, hex("04")) + pid + ttl(120) + end_tlv(), "  Error: Chassis ID TLV too short", nullptr,
         true, kC, 2, 0},
        {"chassis_len257", chassis_raw(7, filled(256)) + pid + ttl(120) + end_tlv(),
         "  Error: Chassis ID TLV too large", nullptr, true, kC, 2, 0},
        {"chassis_mac_len8", chassis_raw(4, hex("00112233445566")) + pid + ttl(120) + end_tlv(),
         "  Error: Chassis ID TLV length mismatch", nullptr, true, kC, 2, 0},
        {"chassis_mac_len6", chassis_raw(4, hex("0011223344")) + pid + ttl(120) + end_tlv(),
         "  Error: Chassis ID TLV length mismatch", nullptr, true, kC, 2, 0},
        {"chassis_ipv4_len7", chassis_raw(5, hex("01 c0a8010a 00")) + pid + ttl(120) + end_tlv(),
         "  Error: Chassis ID TLV length mismatch", nullptr, true, kC, 2, 0},
        {"chassis_ipv6_len17", chassis_raw(5, hex("02 20010db80000000000000000000000")) + pid + ttl(120) + end_tlv(),
         "  Error: Chassis ID TLV length mismatch", nullptr, true, kC, 2, 0},
        {"chassis_family_only", chassis_raw(5, hex("06")) + pid + ttl(120) + end_tlv(), nullptr, "Invalid Chassis ID",
         true, kC, 2, 1},
        {"port_len1", cid + tlv(2, hex("05")) + ttl(120) + end_tlv(), "  Error: Port ID TLV too short", nullptr, true,
         kP, 2, 0},
        {"port_len257", cid + port_raw(7, filled(256)) + ttl(120) + end_tlv(), "  Error: Port ID TLV too large",
         nullptr, true, kP, 2, 0},
        {"port_mac_len8", cid + port_raw(3, hex("00112233445566")) + ttl(120) + end_tlv(),
         "  Error: Port ID TLV length mismatch", nullptr, true, kP, 2, 0},
        {"port_ipv4_len5", cid + port_raw(4, hex("01 c0a801")) + ttl(120) + end_tlv(),
         "  Error: Port ID TLV length mismatch", nullptr, true, kP, 2, 0},
        {"port_family_only", cid + port_raw(4, hex("09")) + ttl(120) + end_tlv(), nullptr, "Invalid Port ID", true, kP,
         2, 1},
        {"ttl_len3", cid + pid + tlv(3, hex("000078")) + end_tlv(), "  Error: Time To Live TLV length mismatch", nullptr,
         true, kT, 2, 0},
        {"ttl_len0", cid + pid + tlv(3, Bytes{}) + end_tlv(), "  Error: Time To Live TLV length mismatch", nullptr,
         true, kT, 2, 0},
        {"port_id_repeated_fourth", mandatory() + pid + end_tlv(), nullptr, "Out of order (Port ID is not second TLV)",
         false, nullptr, 2, 0},
        {"chassis_repeated_fifth", mandatory() + sys_name("x") + cid + end_tlv(), nullptr,
         "Out of order (Chassis ID is not first TLV)", false, nullptr, 2, 0},
        {"ttl_repeated", mandatory() + ttl(5) + end_tlv(), nullptr, "Out of order (Time To Live is not third TLV)",
         false, nullptr, 2, 0},
        // The walker's own order test runs no handler and counts nothing; reception counts once.
        {"port_id_first", pid + cid + ttl(120) + end_tlv(), nullptr, "Out of order LLDPPDU", false, nullptr, 1, 0},
        {"ttl_missing", cid + pid + sys_name("x") + end_tlv(), nullptr, "Out of order LLDPPDU", false, nullptr, 1, 0},
        {"end_in_second_place", cid + end_tlv(), nullptr, "Out of order LLDPPDU", false, nullptr, 1, 0},
    };
}

class MandatoryRefuse : public RxFixtureP<RefuseCase> {};

TEST_P(MandatoryRefuse, MakesABadFrame)
{
    const RefuseCase& c = GetParam();
    EXPECT_EQ(rx_pdu(c.pdu), 0u);
    EXPECT_EQ(neighbor(kPort).chassis_id.type, 0) << "a bad frame stores nothing";
    if (c.direct) {
        EXPECT_TRUE(has_debug_line(sim_, err(c.direct))) << c.direct;
    }
    if (c.wrapped) {
        EXPECT_TRUE(has_debug_line(sim_, wrapped(c.wrapped))) << c.wrapped;
    }
    if (c.mandatory_line) {
        EXPECT_TRUE(has_debug_line(sim_, wrapped(std::string("Mandatory TLV error (") + c.row + ")")));
    } else {
        EXPECT_FALSE(has_debug_line(sim_, ".*Mandatory TLV error.*"));
    }
    EXPECT_EQ(debug_texts(sim_, "lldp_pkt_rx").back(), "bad frame\n");
    lldp_port_statistic_t s = port_stats(kPort);
    EXPECT_EQ(s.rx_frames_total, 1u);
    EXPECT_EQ(s.rx_frames_errors, 1u);
    EXPECT_EQ(s.rx_frames_discarded, 1u);
    EXPECT_EQ(s.rx_tlvs_discarded, c.tlvs_discarded);
    EXPECT_EQ(s.rx_tlvs_unrecognized, c.unrecognized);
    EXPECT_EQ(stats().rem_tables_inserts, 0u);
}

INSTANTIATE_TEST_SUITE_P(Ids, MandatoryRefuse, ::testing::ValuesIn(refuse_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A bad frame leaves the neighbor already stored as it was.
TEST_F(RxFixture, BadFrameKeepsTheStoredNeighbor)
{
    rx_pdu(mandatory(120, "eth0") + sys_name("first") + end_tlv());
    lldp_remote_entry_t before = neighbor(kPort);
    rx_pdu(mandatory(60, "eth1") + tlv(3, hex("0001")) + end_tlv());
    lldp_remote_entry_t after = neighbor(kPort);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

// ---------------------------------------------------------------------------------------------
// Bounded reads and a check phase that writes nothing
// ---------------------------------------------------------------------------------------------

// Every form of the three TLVs, each in a buffer that ends where the TLV does: AddressSanitizer
// stops a codec that reads past its TLV in either phase, whether it accepts or refuses it.
std::vector<Bytes> id_forms(uint32_t type, uint8_t mac_subtype, uint8_t netaddr_subtype)
{
    std::vector<Bytes> out;
    for (uint8_t sub = 0; sub <= 8; ++sub)
        for (size_t n : {0, 1, 2, 4, 5, 6, 7, 15, 16, 17, 18, 254, 255, 256})
            out.push_back(tlv(type, Bytes{sub} + filled(n)));
    for (uint8_t sub : {mac_subtype, netaddr_subtype})
        for (uint8_t family = 0; family <= 3; ++family)
            for (size_t n : {0, 1, 3, 4, 5, 15, 16, 17})
                out.push_back(tlv(type, Bytes{sub, family} + filled(n)));
    out.push_back(tlv(type, Bytes{}));
    return out;
}

struct BoundCase {
    const char* name;
    uint32_t idx;        // the TLV's mandatory place
    lldp_tlv_hndlr_fn_t hndlr;
    std::vector<Bytes> tlvs;
};

std::vector<BoundCase> bound_cases()
{
    std::vector<Bytes> ttls;
    for (size_t n = 0; n <= 4; ++n)
        ttls.push_back(tlv(3, filled(n)));
    return {
        {"chassis_id", 0, lldp_tlv_chassisID_hndlr, id_forms(1, 4, 5)},
        {"port_id", 1, lldp_tlv_portID_hndlr, id_forms(2, 3, 4)},
        {"ttl", 2, lldp_tlv_ttl_hndlr, ttls},
    };
}

class MandatoryBounds : public RxFixtureP<BoundCase> {};

TEST_P(MandatoryBounds, ReadNothingBeyondTheTlv)
{
    const BoundCase& c = GetParam();
    for (const Bytes& t : c.tlvs) {
        SCOPED_TRACE(to_hex(Bytes(t.begin(), t.begin() + std::min<size_t>(t.size(), 8))) + " ... " +
                     std::to_string(t.size()) + " octets");
        TlvCall call(t, kPort, c.idx);
        lldp_tlv_ctx_t& ctx = call.ctx;
        lldp_remote_entry_t* rec = call.rec.get();

        LLDP_LOCK();
        const int32_t check = c.hndlr(LLDP_TLV_PHASE_CHECK, &ctx, rec);
        EXPECT_TRUE(check == 0 || check == LLDP_TLV_RESULT_DISCARD) << check;
        EXPECT_TRUE(all_zero(*rec)) << "the check phase wrote the record";
        if (check == 0) {
            EXPECT_EQ(c.hndlr(LLDP_TLV_PHASE_STORE, &ctx, rec), 0);
        }
        // The walker in front: an accepted TLV is stored, a refused one fails the LLDPDU.
        std::memset(static_cast<void*>(rec), 0, sizeof *rec);
        EXPECT_EQ(lldp_tlv_hndlr(&ctx, rec), check == 0 ? 0 : -1);
        const lldp_tlv_info_t* id = c.idx == 0 ? &rec->chassis_id : c.idx == 1 ? &rec->port_id : nullptr;
        if (id != nullptr && check == 0) {
            EXPECT_EQ(id->type, c.idx + 1);
            EXPECT_EQ(id->len, t.size() - 2);
            EXPECT_LT(std::strlen(id->str), sizeof id->str);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ids, MandatoryBounds, ::testing::ValuesIn(bound_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
