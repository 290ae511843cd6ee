// Frame reception: the gates before the walk, the walk loop, the judgment of a frame, the table
// update and the disable action. The fixture checks after every test that each frame was
// released or transmitted exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "proto/lldp/proto_lldp.h"
#include "support/frame_builder.h"
#include "support/sim_fixture.h"

using namespace fb;

namespace {

class RxTest : public RxFixture {
protected:
    Bytes good() { return Frame().mandatory(120).end().build(); }

    void expect_nothing_counted()
    {
        lldp_statistic_t s = stats();
        lldp_statistic_t zero{};
        EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0) << "a counter moved";
        EXPECT_EQ(neighbor(kPort).chassis_id.type, 0);
    }
};

TEST_F(RxTest, MissingPacketIsRefused)
{
    EXPECT_EQ(lldp_pkt_rx(nullptr), SYS_ERR_NULL_POINTER);
}

TEST_F(RxTest, NewNeighborIsAddedToAFreeSlot)
{
    EXPECT_EQ(rx(good()), 0u);
    EXPECT_EQ(debug_texts(sim_, "lldp_pkt_rx"), std::vector<std::string>{"Receive LLDP PDU from port 3\n"});
    EXPECT_EQ(debug_texts(sim_, "update_database"), std::vector<std::string>{"ADD NEIBGHOR! create i=0\n"});
    lldp_statistic_t s = stats();
    EXPECT_EQ(s.rem_tables_inserts, 1u);
    EXPECT_EQ(s.port[kPort].rx_frames_total, 1u);
    EXPECT_EQ(s.port[kPort].rx_frames_discarded, 0u);
    lldp_remote_entry_t e = neighbor(kPort);
    EXPECT_EQ(e.port, kPort);
    EXPECT_STREQ(e.port_id.str, "eth0");
    EXPECT_EQ(e.ttl_left, 120);
    EXPECT_EQ(sim_.outstanding_allocs(), 0u) << "the scratch record went back";
}

TEST_F(RxTest, SameNeighborIsUpdatedInPlace)
{
    rx(good());
    sim_.clear_records();
    rx(Frame().mandatory(90).add(sys_name("again")).end().build());
    EXPECT_EQ(debug_texts(sim_, "update_database"), std::vector<std::string>{"SAME NEIBGHOR! update port=3 i=0\n"});
    EXPECT_EQ(stats().rem_tables_inserts, 1u);
    EXPECT_EQ(neighbor(kPort).ttl, 90);
    EXPECT_EQ(port_stats(kPort).rx_frames_total, 2u);
}

TEST_F(RxTest, AnotherNeighborReplacesTheStoredOne)
{
    rx(good());
    sim_.clear_records();
    rx(Frame().mandatory(60, "eth9", {0x02, 0, 0, 0, 0, 9}).end().build());
    EXPECT_TRUE(debug_texts(sim_, "update_database").empty());
    lldp_statistic_t s = stats();
    EXPECT_EQ(s.rem_tables_inserts, 1u);
    EXPECT_EQ(s.rem_tables_deletes, 0u);
    EXPECT_STREQ(neighbor(kPort).port_id.str, "eth9");
}

TEST_F(RxTest, WithoutReplacementAnotherNeighborIsDropped)
{
    rx(good());
    lldp_remote_entry_t before = neighbor(kPort);
    uint8_t saved = lldp_nic_handler.replace;
    lldp_nic_handler.replace = 0;
    sim_.clear_records();
    rx(Frame().mandatory(60, "eth9").end().build());
    lldp_nic_handler.replace = saved;
    EXPECT_EQ(debug_texts(sim_, "update_database"),
              std::vector<std::string>{"lldp_db is full,no entry could be recorded.\n"});
    EXPECT_EQ(stats().rem_tables_drops, 1u);
    lldp_remote_entry_t after = neighbor(kPort);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

// Whether a frame comes from the stored neighbor is decided on the ID texts over the stored raw
// ID length (L - 1), nothing else. With replacement off the answer shows: an update in place or
// a drop.
struct SameCase {
    const char* name;
    Bytes first;    // LLDPDU of the stored neighbor, End included
    Bytes second;   // LLDPDU received next
    bool same;
};

std::vector<SameCase> same_cases()
{
    const Bytes t = ttl(120) + end_tlv();   // the stored neighbor's
    const Bytes t2 = ttl(60) + end_tlv();   // the next frame's
    const Bytes cid = chassis_mac();
    return {
        {"identical", mandatory(120, "eth0") + end_tlv(), mandatory(60, "eth0") + end_tlv(), true},
        {"other_port_id", mandatory(120, "eth0") + end_tlv(), mandatory(60, "eth1") + end_tlv(), false},
        // A MAC chassis ID has L - 1 = 6: only "00:11:" of its printable form is compared.
        {"mac_compared_over_six_characters", mandatory(120, "eth0") + end_tlv(),
         mandatory(60, "eth0", {0x00, 0x11, 0xAA, 0xBB, 0xCC, 0xDD}) + end_tlv(), true},
        {"mac_differs_in_the_first_six", mandatory(120, "eth0") + end_tlv(),
         mandatory(60, "eth0", {0x00, 0x12, 0x22, 0x33, 0x44, 0x55}) + end_tlv(), false},
        {"longer_id_with_the_stored_prefix", cid + port_raw(7, text("eth0")) + t, cid + port_raw(7, text("eth0x")) + t2,
         true},
        {"shorter_id", cid + port_raw(7, text("eth0x")) + t, cid + port_raw(7, text("eth0")) + t2, false},
        {"subtype_not_compared", chassis_raw(7, text("box")) + port_raw(7, text("p1")) + t,
         chassis_raw(1, text("box")) + port_raw(5, text("p1")) + t2, true},
        {"chassis_differs", chassis_raw(7, text("box")) + port_raw(7, text("p1")) + t,
         chassis_raw(7, text("bux")) + port_raw(7, text("p1")) + t2, false},
    };
}

class RxSame : public RxFixtureP<SameCase> {};

TEST_P(RxSame, NeighborIsKnownByItsIdTexts)
{
    const SameCase& c = GetParam();
    rx_pdu(c.first);
    ASSERT_EQ(neighbor(kPort).chassis_id.type, 1);
    const lldp_remote_entry_t before = neighbor(kPort);
    const uint8_t saved = lldp_nic_handler.replace;
    lldp_nic_handler.replace = 0;
    sim_.clear_records();
    rx_pdu(c.second);
    lldp_nic_handler.replace = saved;
    lldp_statistic_t s = stats();
    if (c.same) {
        EXPECT_EQ(debug_texts(sim_, "update_database"), std::vector<std::string>{"SAME NEIBGHOR! update port=3 i=0\n"});
        EXPECT_EQ(s.rem_tables_drops, 0u);
        EXPECT_EQ(neighbor(kPort).ttl, 60);
    } else {
        EXPECT_EQ(debug_texts(sim_, "update_database"),
                  std::vector<std::string>{"lldp_db is full,no entry could be recorded.\n"});
        EXPECT_EQ(s.rem_tables_drops, 1u);
        lldp_remote_entry_t after = neighbor(kPort);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    }
    EXPECT_EQ(s.rem_tables_inserts, 1u);
}

INSTANTIATE_TEST_SUITE_P(Rx, RxSame, ::testing::ValuesIn(same_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Every debug line of reception, the table update and removal is a level-5 record of category
// -1 tagged with its function, whatever path the frame took.
struct DebugFormCase {
    const char* name;
    Bytes frame;
    bool stored_first;   // a neighbor with another port ID is stored first, replacement off
    std::vector<std::pair<std::string, std::string>> lines;   // function, text
};

std::vector<DebugFormCase> debug_form_cases()
{
    const std::string rcv = "Receive LLDP PDU from port 3\n";
    return {
        {"added", Frame().mandatory().end().build(), false,
         {{"lldp_pkt_rx", rcv}, {"update_database", "ADD NEIBGHOR! create i=0\n"}}},
        {"bad", Frame().pdu(port_ifname()).end().build(), false, {{"lldp_pkt_rx", rcv}, {"lldp_pkt_rx", "bad frame\n"}}},
        {"discarded", Frame().mandatory().build(), false, {{"lldp_pkt_rx", rcv}, {"lldp_pkt_rx", "discard frame\n"}}},
        {"wrong_ethertype", Frame().ethertype(0x0800).mandatory().end().build(), false,
         {{"lldp_pkt_rx", rcv}, {"lldp_pkt_rx", "Eror: wrong ETHERNET TYPE IN LLDP!\n"}}},
        {"bad_but_accept", Frame().mandatory().add(sys_capa(0, 1)).end().build(), false,
         {{"lldp_pkt_rx", rcv}, {"lldp_pkt_rx", "bad-but-accept frame\n"}, {"update_database", "ADD NEIBGHOR! create i=0\n"}}},
        {"table_full", Frame().mandatory(120, "eth9").end().build(), true,
         {{"lldp_pkt_rx", rcv}, {"update_database", "lldp_db is full,no entry could be recorded.\n"}}},
    };
}

class RxDebugForm : public RxFixtureP<DebugFormCase> {};

TEST_P(RxDebugForm, LinesAreLevelFiveOfCategoryMinusOne)
{
    const DebugFormCase& c = GetParam();
    const uint8_t saved = lldp_nic_handler.replace;
    if (c.stored_first) {
        rx(Frame().mandatory().end().build());
        lldp_nic_handler.replace = 0;
    }
    sim_.clear_records();
    rx(c.frame);
    lldp_nic_handler.replace = saved;
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& l : sim_.debug_lines()) {
        if (l.func != "lldp_pkt_rx" && l.func != "update_database")
            continue;
        got.emplace_back(l.func, l.text);
        EXPECT_EQ(l.level, 5u) << l.text;
        EXPECT_EQ(l.category, -1) << l.text;
        EXPECT_GT(l.line, 0u) << l.text;
    }
    EXPECT_EQ(got, c.lines);
}

INSTANTIATE_TEST_SUITE_P(Rx, RxDebugForm, ::testing::ValuesIn(debug_form_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RxTest, RemovalLineIsLevelFiveOfCategoryMinusOne)
{
    rx(Frame().mandatory(0).end().build());
    sim_.clear_records();
    lldp_timer_tick();
    auto lines = sim_.debug_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].func, "_lldp_remoteEntry_remove");
    EXPECT_EQ(lines[0].text, "clear lldp db entry 0\n");
    EXPECT_EQ(lines[0].level, 5u);
    EXPECT_EQ(lines[0].category, -1);
}

TEST_F(RxTest, PortNotReceivingCountsNothing)
{
    {
        LLDP_LOCK();
        lldp_port_entry[kPort].rx_enable = 0;
    }
    rx(good());
    expect_nothing_counted();
    {
        LLDP_LOCK();
        lldp_port_entry[kPort].rx_enable = 2;   // only exactly 1 means receiving
    }
    rx(good());
    expect_nothing_counted();
}

TEST_F(RxTest, MirrorDestinationCountsNothing)
{
    {
        LLDP_LOCK();
        lldp_mirror_dest[2] = kPort;
    }
    rx(good());
    expect_nothing_counted();
    EXPECT_EQ(debug_texts(sim_, "lldp_pkt_rx"), std::vector<std::string>{"Receive LLDP PDU from port 3\n"});
}

TEST_F(RxTest, PortOutsideTheSwitchIsReleasedUntouched)
{
    const uint32_t n = sys_logic_port_num_ret();
    enable_rx_all();
    EXPECT_EQ(fb::rx(n, good()), 0u);
    EXPECT_EQ(fb::rx(200, good()), 0u);
    EXPECT_TRUE(sim_.debug_lines().empty());
    lldp_statistic_t s = stats();
    lldp_statistic_t zero{};
    EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);
}

TEST_F(RxTest, ScratchRecordNotAllocatedReleasesTheFrame)
{
    sim_.fail_next(SimSwitch::Svc::Alloc, 1);
    EXPECT_EQ(rx(good()), 0u);
    expect_nothing_counted();
    EXPECT_TRUE(sim_.debug_lines().empty());
}

// ---------------------------------------------------------------------------------------------
// Ethertype and tags
// ---------------------------------------------------------------------------------------------

TEST_F(RxTest, TaggedFramesAreReadBehindTheirTags)
{
    rx(Frame().tag(10).mandatory(120).end().build(), {1, 0, 10});
    EXPECT_EQ(neighbor(kPort).ttl, 120);
    reset_db();
    rx(Frame().tag(10).tag(20).mandatory(77).end().build(), {1, 1, 10});
    EXPECT_EQ(neighbor(kPort).ttl, 77);
}

TEST_F(RxTest, InnerTagFlagAloneAlsoCountsFourOctets)
{
    rx(Frame().tag(10).mandatory(33).end().build(), {0, 1, 10});
    EXPECT_EQ(neighbor(kPort).ttl, 33);
}

struct EthertypeCase {
    const char* name;
    Bytes frame;
    RxMeta meta;
};

class RxEthertype : public RxFixtureP<EthertypeCase> {};

TEST_P(RxEthertype, WrongEthertypeIsReleasedUncounted)
{
    rx(GetParam().frame, GetParam().meta);
    EXPECT_EQ(debug_texts(sim_, "lldp_pkt_rx"),
              (std::vector<std::string>{"Receive LLDP PDU from port 3\n", "Eror: wrong ETHERNET TYPE IN LLDP!\n"}));
    lldp_statistic_t s = stats();
    lldp_statistic_t zero{};
    EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rx, RxEthertype,
    ::testing::Values(
        // A tag in the frame that the descriptor does not flag: 0x8100 where the type should be.
        EthertypeCase{"unflagged_tag", Frame().tag(10).mandatory().end().build(), {}},
        EthertypeCase{"flag_without_tag", Frame().mandatory().end().build(), {1, 0, 0}},
        EthertypeCase{"ipv4", Frame().ethertype(0x0800).mandatory().end().build(), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Frames too short for their header, tags and Ethertype have no LLDPDU; the length would wrap.
TEST_F(RxTest, FrameShorterThanItsHeaderIsReleasedUnread)
{
    const Bytes full = Frame().tag(1).tag(2).mandatory().end().build();
    struct {
        RxMeta meta;
        size_t header;
    } forms[] = {{{0, 0, 0}, 14}, {{1, 0, 0}, 18}, {{1, 1, 0}, 22}};
    for (const auto& f : forms) {
        for (size_t len = 0; len < f.header; ++len) {
            SCOPED_TRACE(testing::Message() << "header " << f.header << " length " << len);
            EXPECT_EQ(rx(Bytes(full.begin(), full.begin() + len), f.meta), 0u);
        }
    }
    EXPECT_FALSE(has_debug_line(sim_, "Eror.*\n"));
    lldp_statistic_t s = stats();
    lldp_statistic_t zero{};
    EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);
}

// A descriptor claiming more octets than its packet's data room holds is refused before anything
// is read or counted; a frame that fills the room exactly is taken.
TEST_F(RxTest, FrameLongerThanItsDataRoomIsRefusedUnread)
{
    const Bytes frame = good();
    const uint32_t n = uint32_t(frame.size());
    struct {
        const char* name;
        uint32_t room;     // octets allocated
        uint32_t offset;   // where the frame data starts in the room
        uint32_t length;   // the length the descriptor claims
        bool taken;
    } cases[] = {
        {"fills the room", n, 0, n, true},
        {"one octet past the room", n - 1, 0, n, false},
        {"far past the room", n, 0, n + 4096, false},
        {"shifted data passes the end", n, 2, n, false},
        {"shifted data within the room", n + 2, 2, n, true},
    };
    enable_rx(kPort);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_db();
        drv_nic_pkt_t* pkt = nullptr;
        ASSERT_EQ(rsd_nic_pkt_alloc(c.room, &pkt), 0);
        pkt->data = pkt->head + c.offset;
        std::memcpy(pkt->data, frame.data(), std::min(n, c.room - c.offset));
        pkt->length = c.length;
        pkt->tail = pkt->end;
        pkt->rx_port = kPort;
        EXPECT_EQ(lldp_pkt_rx(pkt), 0u);
        EXPECT_EQ(port_stats(kPort).rx_frames_total, c.taken ? 1u : 0u);
        EXPECT_EQ(neighbor(kPort).chassis_id.type != 0, c.taken);
    }
}

TEST_F(RxTest, HeaderWithoutLldpduIsCountedAndDiscarded)
{
    rx(Frame().build());   // 14 octets: addresses and Ethertype only
    lldp_port_statistic_t s = port_stats(kPort);
    EXPECT_EQ(s.rx_frames_total, 1u);
    EXPECT_EQ(s.rx_frames_discarded, 1u);
    EXPECT_EQ(debug_texts(sim_, "lldp_pkt_rx").back(), "discard frame\n");
}

// ---------------------------------------------------------------------------------------------
// The walk loop and the judgment
// ---------------------------------------------------------------------------------------------

struct JudgeCase {
    const char* name;
    Bytes frame;
    bool stored;
    const char* last_line;   // last debug line of lldp_pkt_rx
    uint32_t discarded;      // rx_frames_discarded
    uint32_t errors;         // rx_frames_errors
    uint32_t tlvs_discarded;
    uint32_t unrecognized;
};

Bytes port_descs(size_t n)
{
    Bytes b;
    for (size_t i = 0; i < n; ++i)
        b = b + port_desc("p");
    return b;
}

std::vector<JudgeCase> judge_cases()
{
    const Bytes m = mandatory();
    return {
        {"end_reached", Frame().pdu(m).end().build(), true, "Receive LLDP PDU from port 3\n", 0, 0, 0, 0},
        {"zero_padding_reads_as_end", Frame().pdu(m).pad_to(64).build(), true, "Receive LLDP PDU from port 3\n", 0, 0,
         0, 0},
        {"octets_after_end_ignored", Frame().pdu(m).end().add(hex("ffff 0102")).build(), true,
         "Receive LLDP PDU from port 3\n", 0, 0, 0, 0},
        {"end_with_length", Frame().pdu(m + tlv(0, hex("010203"))).build(), true, "Receive LLDP PDU from port 3\n", 0,
         0, 0, 0},
        {"no_end_tlvs_fill_frame", Frame().pdu(m + sys_name("abc")).build(), false, "discard frame\n", 1, 0, 0, 0},
        {"one_octet_left", Frame().pdu(m + hex("00")).build(), false, "discard frame\n", 1, 0, 0, 0},
        {"tlv_overruns_lldpdu", Frame().pdu(m + tlv_with_len(5, 20, text("abc"))).build(), false, "discard frame\n",
         1, 0, 0, 0},
        {"unknown_overruns_lldpdu", Frame().pdu(m + tlv_with_len(60, 20, text("abc"))).build(), false,
         "discard frame\n", 1, 0, 0, 1},
        {"unknown_type_kept", Frame().pdu(m + tlv(50, hex("01020304"))).end().build(), true,
         "Receive LLDP PDU from port 3\n", 0, 0, 0, 1},
        {"ttl_zero_stored_and_counted", Frame().mandatory(0).end().build(), true, "Receive LLDP PDU from port 3\n", 1,
         0, 0, 0},
        // Enabled capabilities outside the system capabilities: an error, yet stored.
        {"capabilities_bad_but_accept", Frame().pdu(m + sys_capa(0x0004, 0x0008)).end().build(), true,
         "bad-but-accept frame\n", 0, 1, 1, 0},
        // 3 + 125 + End = 129 TLVs: the End is the last one walked.
        {"tlv_limit_129_accepted", Frame().pdu(m + port_descs(125)).end().build(), true,
         "Receive LLDP PDU from port 3\n", 0, 0, 0, 0},
        // 3 + 126 + End = 130: the End comes one too late.
        {"tlv_limit_130_discarded", Frame().pdu(m + port_descs(126)).end().build(), false, "discard frame\n", 1, 0, 0,
         0},
        {"port_descs_128_discarded", Frame().pdu(m + port_descs(128)).end().build(), false, "discard frame\n", 1, 0, 0,
         0},
        {"first_tlv_port_id", Frame().pdu(port_ifname() + chassis_mac() + ttl(5)).end().build(), false,
         "bad frame\n", 1, 1, 1, 0},
        {"empty_lldpdu_end_first", Frame().end().build(), false, "bad frame\n", 1, 1, 1, 0},
    };
}

class RxJudge : public RxFixtureP<JudgeCase> {};

TEST_P(RxJudge, CountsAndStoresByTheWalk)
{
    const JudgeCase& c = GetParam();
    EXPECT_EQ(rx(c.frame), 0u);
    EXPECT_EQ(neighbor(kPort).chassis_id.type != 0, c.stored);
    EXPECT_EQ(debug_texts(sim_, "lldp_pkt_rx").back(), c.last_line);
    lldp_statistic_t all = stats();
    const lldp_port_statistic_t& s = all.port[kPort];
    EXPECT_EQ(s.rx_frames_total, 1u);
    EXPECT_EQ(s.rx_frames_discarded, c.discarded);
    EXPECT_EQ(s.rx_frames_errors, c.errors);
    EXPECT_EQ(s.rx_tlvs_discarded, c.tlvs_discarded);
    EXPECT_EQ(s.rx_tlvs_unrecognized, c.unrecognized);
    EXPECT_EQ(all.rem_tables_inserts, c.stored ? 1u : 0u);
    EXPECT_EQ(sim_.outstanding_allocs(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rx, RxJudge, ::testing::ValuesIn(judge_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RxTest, TheHundredThirtiethTlvIsStillWalked)
{
    rx(Frame().pdu(mandatory() + port_descs(126)).end().build());
    // 130 TLVs walked (trace lines), the End among them, yet the count stopped the walk first.
    std::vector<std::string> traces = debug_texts(sim_, "lldp_tlv_hndlr");
    ASSERT_EQ(traces.size(), 130u);
    EXPECT_EQ(traces.back(), "Type 0 Length 0 (END_OF_LLDPDU_TLV)\n");
}

TEST_F(RxTest, TtlZeroNeighborIsGoneOneTickLater)
{
    rx(Frame().mandatory(0).end().build());
    ASSERT_EQ(neighbor(kPort).chassis_id.type, 1);
    lldp_timer_tick();
    EXPECT_EQ(neighbor(kPort).chassis_id.type, 0);
    lldp_statistic_t s = stats();
    EXPECT_EQ(s.rem_tables_deletes, 1u);
    EXPECT_EQ(s.rem_tables_ageouts, 0u);
    EXPECT_EQ(s.port[kPort].rx_ageouts, 0u);
    EXPECT_EQ(s.port[kPort].rx_frames_discarded, 1u);
}

// ---------------------------------------------------------------------------------------------
// Disable action
// ---------------------------------------------------------------------------------------------

struct DisableCase {
    uint32_t action;
    bool forwarded;
    uint32_t vid;
    uint32_t flags;
};

class RxDisable : public RxFixtureP<DisableCase> {};

TEST_P(RxDisable, FrameIsForwardedOrFiltered)
{
    const DisableCase& c = GetParam();
    {
        LLDP_LOCK();
        lldp_enable = 0;
        lldp_disable_action = c.action;
    }
    const Bytes frame = Frame().tag(42).mandatory().end().build();
    EXPECT_EQ(rx(frame, {1, 0, 42}), 0u);
    std::vector<SimSwitch::Frame> sent = sim_.sent();
    EXPECT_TRUE(sim_.debug_lines().empty());
    lldp_statistic_t s = stats();
    lldp_statistic_t zero{};
    EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);
    if (!c.forwarded) {
        EXPECT_TRUE(sent.empty());
        return;
    }
    ASSERT_EQ(sent.size(), 1u);
    std::vector<uint32_t> want;
    for (uint32_t p = 0; p < sys_logic_port_num_ret(); ++p)
        if (p != kPort)
            want.push_back(p);
    EXPECT_EQ(sent[0].ports, want);
    EXPECT_EQ(sent[0].arg, 6u);
    EXPECT_EQ(sent[0].vid, c.vid);
    EXPECT_EQ(sent[0].flags, c.flags);
    EXPECT_EQ(sent[0].octets, frame);
}

INSTANTIATE_TEST_SUITE_P(Rx, RxDisable,
                         ::testing::Values(DisableCase{1, true, 42, 12}, DisableCase{2, true, 0, 8},
                                           DisableCase{0, false, 0, 0}, DisableCase{7, false, 0, 0}),
                         [](const auto& info) { return "action" + std::to_string(info.param.action); });

TEST_F(RxTest, RefusedForwardIsNotReleasedAgain)
{
    {
        LLDP_LOCK();
        lldp_enable = 0;
        lldp_disable_action = 1;
    }
    sim_.fail_next(SimSwitch::Svc::PktTx, 1);
    rx(good());
    // The driver owns the frame whatever it answered; the fixture would see a second release.
    EXPECT_TRUE(sim_.packet_errors().empty());
}

TEST_F(RxTest, DisableActionCoversAllPortsOfALargeSwitch)
{
    sim_.set_port_num(72);
    {
        LLDP_LOCK();
        lldp_enable = 0;
        lldp_disable_action = 2;
    }
    fb::rx(70, good());
    std::vector<SimSwitch::Frame> sent = sim_.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].ports.size(), 71u);
    EXPECT_EQ(sent[0].port_set[2], 0xFFu & ~(1u << (70 - 64)));
}

// ---------------------------------------------------------------------------------------------
// Through the registered receive handler
// ---------------------------------------------------------------------------------------------

TEST_F(RxTest, LoadedAgentReceivesInjectedFrames)
{
    ASSERT_EQ(load(), 0);
    enable_rx(kPort);   // as management would after the start
    EXPECT_EQ(sim_.inject(kPort, Frame().mandatory(120).add(sys_name("n")).end().build()), 0u);
    EXPECT_EQ(neighbor(kPort).chassis_id.type, 1);
    EXPECT_EQ(port_stats(kPort).rx_frames_total, 1u);
}

}  // namespace
