// Frame output, the shutdown LLDPDU, port modes, the global switch and the assembly of the
// basic TLVs, called directly on the simulated switch (no threads).
#include "support/tx_support.h"

using namespace txt;

namespace {

// Port 0 of the sim is named "1"; its MAC is 02:00:00:01:00:01, the switch's 02:00:00:00:00:01.
const char* kShutdownPort0 =
    "0180c200000e 020000010001 88cc"
    "0207 04 020000000001"
    "0402 07 31"
    "0602 0000"
    "0000";

class FrameOutput : public TxFixture {};

TEST_F(FrameOutput, ShutdownFrameOfPortNamedOneIs33Octets)
{
    transmitting(0);
    lldp_tx_delay = 5;
    ASSERT_EQ(lldp_port_set(0, 4), 0u);

    auto sent = sim_.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(to_hex(sent[0].octets), to_hex(hex(kShutdownPort0)));
    EXPECT_EQ(sent[0].octets.size(), 33u);
    EXPECT_EQ(sent[0].ports, std::vector<uint32_t>{0});
    EXPECT_EQ(sent[0].arg, 6u);
    EXPECT_EQ(sent[0].vid, 0u);
    EXPECT_EQ(sent[0].flags, 8u);
    EXPECT_EQ(tx_count(0), 1u);
    EXPECT_EQ(entry(0).tx_delay_timer, 5u);
    EXPECT_EQ(entry(0).tx_enable, 0u);
    EXPECT_EQ(entry(0).rx_enable, 0u);
}

TEST_F(FrameOutput, ShutdownFrameCarriesTheLongestPortName)
{
    const std::string name(32, 'p');   // the platform's 32-octet field, full
    sim_.set_port_name(5, name);
    transmitting(5);
    lldp_shutdownPdu_send(5);
    auto sent = sim_.sent_on(5);
    ASSERT_EQ(sent.size(), 1u);
    auto t = tlvs(sent[0].octets);
    ASSERT_EQ(shape(t), "1 2 3 0");
    // The sim copies at most 31 characters and a NUL into the name buffer.
    EXPECT_EQ(t[1].value.size(), 1 + std::min<size_t>(name.size(), 31));
    EXPECT_EQ(sent[0].octets.size(), 32 + t[1].value.size() - 1);
}

TEST_F(FrameOutput, ShutdownWithLinkDownSendsNothingButRearmsTheDelay)
{
    entry(2).link_status = 0;
    lldp_tx_delay = 3;
    lldp_shutdownPdu_send(2);
    EXPECT_TRUE(sim_.sent().empty());
    EXPECT_EQ(entry(2).tx_delay_timer, 3u);
}

TEST_F(FrameOutput, PortSetHasTheBitOfThePortInItsWord)
{
    sim_.set_port_num(72);
    transmitting(40);
    lldp_shutdownPdu_send(40);
    auto sent = sim_.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].port_set[0], 0u);
    EXPECT_EQ(sent[0].port_set[1], 1u << 8);
    EXPECT_EQ(sent[0].port_set[2], 0u);
}

TEST_F(FrameOutput, AllocationFailureDropsTheFrameUncounted)
{
    transmitting(0);
    sim_.fail_next(SimSwitch::Svc::PktAlloc, 1);
    EXPECT_EQ(lldp_pkt_send(0, hex(kShutdownPort0).data(), 33), 0u);
    EXPECT_TRUE(sim_.sent().empty());
    EXPECT_EQ(tx_count(0), 0u);
}

TEST_F(FrameOutput, TransmitFailureIsNotCounted)
{
    transmitting(0);
    sim_.fail_next(SimSwitch::Svc::PktTx, 1);
    EXPECT_EQ(lldp_pkt_send(0, hex(kShutdownPort0).data(), 33), 0u);
    EXPECT_EQ(tx_count(0), 0u);
    EXPECT_EQ(lldp_pkt_send(0, hex(kShutdownPort0).data(), 33), 0u);
    EXPECT_EQ(tx_count(0), 1u);
}

// A packet service that hands out less room than asked for.
class ShortRoomSwitch : public SimSwitch {
public:
    using SimSwitch::SimSwitch;
    int32_t nic_pkt_alloc(uint32_t length, drv_nic_pkt_t** pkt) override
    {
        return SimSwitch::nic_pkt_alloc(length > 0 ? length - 1 : 0, pkt);
    }
};

TEST(FrameOutputRoom, PacketTooSmallForTheFrameIsReleasedUnwritten)
{
    ShortRoomSwitch sim(28);
    ScopedPlatform use(sim);
    lldp_test_reset_state();
    const auto frame = hex(kShutdownPort0);
    EXPECT_EQ(lldp_pkt_send(0, frame.data(), uint32_t(frame.size())), 0u);
    EXPECT_TRUE(sim.sent().empty());
    EXPECT_TRUE(sim.packet_errors().empty()) << sim.packet_errors().at(0);
    EXPECT_EQ(sim.outstanding_packets(), 0u);
}

// Frame output refuses what it cannot send safely: no packet is taken, nothing goes out and
// nothing is counted.
struct RefusedSend {
    const char* name;
    uint32_t port;
    bool frame;
    uint32_t length;
};
const RefusedSend kRefusedSends[] = {
    {"port_72", 72, true, 33},
    {"port_1000", 1000, true, 33},
    {"missing_frame", 0, false, 33},
    {"missing_frame_of_length_0", 0, false, 0},
};
class FrameOutputRefuses : public TxFixtureP<RefusedSend> {};

TEST_P(FrameOutputRefuses, TakesNoPacketAndCountsNothing)
{
    const RefusedSend& c = GetParam();
    sim_.set_port_num(72);
    transmitting(0);
    const auto frame = hex(kShutdownPort0);
    const auto allocs = sim_.calls(SimSwitch::Svc::PktAlloc);
    EXPECT_EQ(lldp_pkt_send(c.port, c.frame ? frame.data() : nullptr, c.length), 0u);
    EXPECT_EQ(sim_.calls(SimSwitch::Svc::PktAlloc), allocs);
    EXPECT_TRUE(sim_.sent().empty());
    EXPECT_EQ(sim_.outstanding_packets(), 0u);
    LLDP_LOCK();
    for (uint32_t p = 0; p < LLDP_PORT_SLOTS; ++p)
        ASSERT_EQ(lldp_statistic.port[p].tx_frames_total, 0u) << "port " << p;
}
INSTANTIATE_TEST_SUITE_P(Tx, FrameOutputRefuses, ::testing::ValuesIn(kRefusedSends),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(FrameOutput, SendEntriesIgnorePortsBeyondTheTables)
{
    sim_.set_port_num(72);
    lldp_tx_delay = 4;
    lldp_shutdownPdu_send(72);
    lldp_pdu_send(72);
    lldp_shutdownPdu_send(0xFFFFFFFFu);
    EXPECT_TRUE(sim_.sent().empty());
    EXPECT_EQ(sim_.calls(SimSwitch::Svc::PktAlloc), 0u);
}

// A Port ID TLV must carry at least one octet of ID; with an empty port name (or a failed name
// read) the LLDPDU would be dropped as a bad frame by every receiver, this switch's own included.
// Such a frame does not go out and is not counted; the timers run as if it had.
struct NamelessCase {
    const char* name;
    bool empty_name;   // else the name read fails
    int kind;          // 0 LLDPDU, 1 shutdown LLDPDU, 2 transmit pass
};
const NamelessCase kNameless[] = {
    {"empty_name_lldpdu", true, 0},
    {"empty_name_shutdown", true, 1},
    {"empty_name_pass", true, 2},
    {"failed_name_read_lldpdu", false, 0},
    {"failed_name_read_shutdown", false, 1},
    {"failed_name_read_pass", false, 2},
};
class NamelessPort : public TxFixtureP<NamelessCase> {};

TEST_P(NamelessPort, SendsNoFrameWithAnEmptyPortId)
{
    const NamelessCase& c = GetParam();
    transmitting(4);
    lldp_tx_delay = 3;
    if (c.empty_name)
        sim_.set_port_name(4, "");
    else
        sim_.fail(SimSwitch::Svc::PortName);
    if (c.kind == 0)
        lldp_pdu_send(4);
    else if (c.kind == 1)
        lldp_shutdownPdu_send(4);
    else
        lldp_tx_pass();
    EXPECT_TRUE(sim_.sent().empty());
    EXPECT_EQ(tx_count(4), 0u);
    if (c.kind != 0) {
        EXPECT_EQ(entry(4).tx_delay_timer, 3u) << "rearmed as after a frame";
    }
    if (c.kind == 2) {
        EXPECT_EQ(entry(4).tx_timer, 30u);
    }
    // With a name the same port sends again.
    sim_.clear_faults();
    sim_.set_port_name(4, "5");
    lldp_pdu_send(4);
    EXPECT_EQ(sim_.sent_on(4).size(), 1u);
}
INSTANTIATE_TEST_SUITE_P(Tx, NamelessPort, ::testing::ValuesIn(kNameless),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(FrameOutput, MirrorDestinationCheck)
{
    lldp_mirror_dest[2] = 7;
    uint8_t d = 9;
    EXPECT_EQ(lldp_mirrorDest_check(7, &d), 0u);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(lldp_mirrorDest_check(6, &d), 0u);
    EXPECT_EQ(d, 0);
}

// ---- port modes ----
struct ModeCase {
    const char* name;
    uint8_t from_tx, from_rx;
    bool link, mirror, agent_on;
    uint8_t mode;
    size_t frames;
    uint32_t tx, rx;
};
const ModeCase kModes[] = {
    {"tx_rx_to_disabled_link_up", 1, 1, true, false, true, 4, 1, 0, 0},
    {"tx_rx_to_rx_only_link_down", 1, 1, false, false, true, 1, 0, 0, 1},
    {"mirror_dest_to_disabled", 1, 1, true, true, true, 4, 0, 0, 0},
    {"rx_only_even_with_agent_off", 1, 1, true, false, false, 1, 1, 0, 1},
    {"rx_only_port_to_disabled", 0, 1, true, false, true, 4, 0, 0, 0},
    {"to_tx_only", 0, 1, true, false, true, 2, 0, 1, 0},
    {"to_tx_rx", 0, 0, true, false, true, 3, 0, 1, 1},
    {"mode_5_changes_nothing", 1, 0, true, false, true, 5, 0, 1, 0},
    {"mode_0_changes_nothing", 0, 1, true, false, true, 0, 0, 0, 1},
};
class PortMode : public TxFixtureP<ModeCase> {};

TEST_P(PortMode, SetsFlagsAndSendsShutdownUnderItsCondition)
{
    const ModeCase& c = GetParam();
    lldp_enable = c.agent_on;
    entry(3).tx_enable = c.from_tx;
    entry(3).rx_enable = c.from_rx;
    entry(3).link_status = c.link;
    sim_.set_link(3, c.link);
    if (c.mirror)
        lldp_mirror_dest[1] = 3;
    EXPECT_EQ(lldp_port_set(3, c.mode), 0u);
    EXPECT_EQ(sim_.sent().size(), c.frames);
    EXPECT_EQ(entry(3).tx_enable, c.tx);
    EXPECT_EQ(entry(3).rx_enable, c.rx);
    EXPECT_EQ(entry(3).tx_timer, 0u) << "no timer is touched";
}
INSTANTIATE_TEST_SUITE_P(Modes, PortMode, ::testing::ValuesIn(kModes),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(FrameOutput, PortSetRefusesPortN)
{
    EXPECT_EQ(lldp_port_set(sim_.port_num(), 3), SYS_ERR_PORT_ID);
    EXPECT_EQ(lldp_port_set(200, 3), SYS_ERR_PORT_ID);
    EXPECT_EQ(lldp_port_set(sim_.port_num() - 1, 3), 0u);
}

// ---- global switch ----
class GlobalSwitch : public TxFixture {
protected:
    void all_transmitting()
    {
        for (uint32_t p = 0; p < sim_.port_num(); ++p)
            transmitting(p);
    }
};

TEST_F(GlobalSwitch, RefusesTwoWithoutTouchingTheRule)
{
    EXPECT_EQ(lldp_enable_set(2), SYS_ERR_INPUT);
    EXPECT_TRUE(sim_.acl_calls().empty());
}

TEST_F(GlobalSwitch, ReservedRuleFailureKeepsTheValue)
{
    sim_.fail_next(SimSwitch::Svc::AclRule, 1, 77);
    EXPECT_EQ(lldp_enable_set(1), 77u);
    EXPECT_EQ(lldp_enable, 0u);
}

TEST_F(GlobalSwitch, EitherValueEnablesRule31)
{
    EXPECT_EQ(lldp_enable_set(1), 0u);
    EXPECT_EQ(lldp_enable, 1u);
    EXPECT_EQ(lldp_enable_set(0), 0u);
    EXPECT_EQ(lldp_enable, 0u);
    using P = std::pair<uint32_t, uint32_t>;
    EXPECT_EQ(sim_.acl_calls(), (std::vector<P>{{31, 1}, {31, 1}}));
}

TEST_F(GlobalSwitch, OffSendsShutdownOnNonTrunkPortsAndFlushesNeighbors)
{
    all_transmitting();
    lldp_reinit_delay = 7;
    plant_neighbor(4, 120);
    plant_neighbor(25, 120);   // a trunk port of the 28-port switch
    ASSERT_EQ(lldp_enable_set(0), 0u);

    auto sent = sim_.sent();
    ASSERT_EQ(sent.size(), 20u);
    for (uint32_t p = 0; p < 20; ++p) {
        EXPECT_EQ(sent[p].ports, std::vector<uint32_t>{p}) << "ascending order";
        EXPECT_EQ(entry(p).reinit_timer, 7u);
    }
    for (uint32_t p = 20; p < 28; ++p)
        EXPECT_EQ(entry(p).reinit_timer, 0u) << "trunk port " << p;
    EXPECT_EQ(lldp_db[4].ttl_left, 0u);
    EXPECT_EQ(lldp_db[4].ttl, 0u);
    EXPECT_EQ(lldp_db[25].ttl_left, 120u);

    // The next tick removes the flushed neighbor without counting an age-out.
    lldp_timer_tick();
    EXPECT_FALSE(neighbor_in_use(4));
    EXPECT_EQ(lldp_statistic.port[4].rx_ageouts, 0u);
    EXPECT_TRUE(neighbor_in_use(25));
}

TEST_F(GlobalSwitch, OffWhileOffDoesNothing)
{
    all_transmitting();
    lldp_enable = 0;
    entry(1).reinit_timer = 1;
    ASSERT_EQ(lldp_enable_set(0), 0u);
    EXPECT_TRUE(sim_.sent().empty());
    EXPECT_EQ(entry(1).reinit_timer, 1u);
    EXPECT_EQ(entry(2).reinit_timer, 0u);
}

TEST_F(GlobalSwitch, OnOnlyStoresTheValue)
{
    all_transmitting();
    lldp_enable = 0;
    ASSERT_EQ(lldp_enable_set(1), 0u);
    EXPECT_TRUE(sim_.sent().empty());
    EXPECT_EQ(entry(0).reinit_timer, 0u);
}

// ---- LLDPDU assembly: basic TLVs ----
class Build : public TxFixture {
protected:
    void SetUp() override
    {
        TxFixture::SetUp();
        transmitting(0);
    }
    lldp_tlv_sel_t& sel() { return entry(0).tlv_sel; }
    void select_basic()
    {
        sel().port_desc = sel().sys_name = sel().sys_desc = sel().sys_capa = sel().mgmt_addr = 1;
    }
};

TEST_F(Build, NothingSelectedGivesMandatoryThenProprietaryThenEnd)
{
    auto f = build(0);
    EXPECT_EQ(shape(tlvs(f)), "1 2 3 024b9d/2 024b9d/3 024b9d/4 024b9d/5 024b9d/7 0");
}

TEST_F(Build, HeadIsTheShutdownHeadWithTheTtl)
{
    auto f = build(0);
    auto head = hex(kShutdownPort0);
    ASSERT_GE(f.size(), 31u);
    EXPECT_EQ(to_hex({f.begin(), f.begin() + 27}), to_hex({head.begin(), head.begin() + 27}));
    EXPECT_EQ(to_hex({f.begin() + 27, f.begin() + 31}), "06020078");
}

TEST_F(Build, TtlCarriesTheLow16Bits)
{
    lldp_ttl = 65535;
    auto f = build(0);
    EXPECT_EQ(to_hex({f.begin() + 27, f.begin() + 31}), "0602ffff");
}

struct LimitCase {
    const char* name;
    uint32_t chip;
    uint32_t port_max, switch_max;
    int32_t limit;
};
const LimitCase kLimits[] = {
    {"switch_1500", 0x8380, 9216, 1500, 1470},
    {"switch_9216", 0x8380, 1500, 9216, 1488},
    {"switch_1518", 0x8380, 1500, 1518, 1488},
    {"switch_1519", 0x8380, 1500, 1519, 1488},
    {"port_1500", CHIP_FAMILY_PORT_FRAME_SIZE, 1500, 9216, 1470},
    {"port_9216", CHIP_FAMILY_PORT_FRAME_SIZE, 9216, 1500, 1488},
};
class BuildLimit : public TxFixtureP<LimitCase> {};

TEST_P(BuildLimit, LimitFollowsTheMaximumFrameSize)
{
    const LimitCase& c = GetParam();
    sim_.set_chip_family(c.chip);
    sim_.set_port_max_frame(0, c.port_max);
    sim_.set_max_frame(c.switch_max);
    int32_t used = 0, limit = 0;
    build(0, &used, &limit);
    EXPECT_EQ(limit, c.limit);
}
INSTANTIATE_TEST_SUITE_P(Limits, BuildLimit, ::testing::ValuesIn(kLimits),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Build, AllBasicTlvsInOrderWithTheirValues)
{
    select_basic();
    sim_.set_port_descr(0, "uplink");
    sim_.set_sys_name("core-1");
    sim_.set_sys_desc("L2 switch");
    sim_.set_sys_ip(0xC0A80101, 0xFFFFFF00);
    auto t = tlvs(build(0));
    EXPECT_EQ(shape(t), "1 2 3 4 5 6 7 8 024b9d/2 024b9d/3 024b9d/4 024b9d/5 024b9d/7 0");
    EXPECT_EQ(t[3].text(), "uplink");
    EXPECT_EQ(t[4].text(), "core-1");
    EXPECT_EQ(t[5].text(), "L2 switch");
    EXPECT_EQ(to_hex(t[6].value), "00040004");
    EXPECT_EQ(to_hex(t[7].value), "0501c0a80101030000000000");
}

TEST_F(Build, ManagementAddressWithoutIpIsTheSwitchMac)
{
    sel().mgmt_addr = 1;
    sim_.set_sys_ip(0, 0);
    int32_t used = 0;
    auto t = tlvs(build(0, &used));
    auto m = find_all(t, 8);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].value.size(), 14u);
    EXPECT_EQ(to_hex(m[0].value), "0706020000000001010000000000");
}

TEST_F(Build, EmptyPortDescriptionGivesAnEmptyTlv)
{
    sel().port_desc = 1;
    sim_.set_port_descr(0, "");
    auto t = find_all(tlvs(build(0)), 4);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_TRUE(t[0].value.empty());
}

TEST_F(Build, PortDescriptionThatDoesNotFitEndsTheOptionalPart)
{
    select_basic();
    sim_.set_port_descr(0, std::string(100, 'd'));   // charge 102
    sim_.set_sys_name("s");                           // charge 3: would fit alone
    // used is 19 after the head; a limit of 69 leaves room for 50 octets.
    sim_.set_max_frame(99);
    int32_t used = 0, limit = 0;
    auto f = build(0, &used, &limit);
    EXPECT_EQ(limit, 69);
    EXPECT_EQ(shape(tlvs(f)), "1 2 3 0");
    EXPECT_EQ(f.size(), 33u);
    EXPECT_GT(used, limit);
}

TEST_F(Build, BudgetAdmitsATlvThatFitsExactly)
{
    sel().sys_name = 1;
    sim_.set_sys_name("abcd");   // charge 6: used 19 + 6 = 25
    sim_.set_max_frame(55);      // limit 25
    EXPECT_EQ(shape(tlvs(build(0))), "1 2 3 5 0");
    sim_.set_max_frame(54);      // limit 24
    EXPECT_EQ(shape(tlvs(build(0))), "1 2 3 0");
}

// A frame whose TLVs use the budget to the last octet is sent whole; one octet less of budget
// and its last TLV does not fit.
TEST_F(Build, FrameOfExactlyTheLimitIsSentWhole)
{
    select_basic();
    sel().mac_phy = 1;   // not the Maximum Frame Size TLV: its value would change with the limit
    entry(0).tlv_pvid_enable = 1;
    sim_.set_port_descr(0, "uplink");
    sim_.set_sys_name("sw");
    sim_.set_max_frame(1518);
    int32_t used = 0, limit = 0;
    const auto whole = build(0, &used, &limit);
    ASSERT_LT(used, limit);
    sim_.set_max_frame(uint32_t(used) + 30);   // limit == used
    int32_t used2 = 0, limit2 = 0;
    auto f = build(0, &used2, &limit2);
    EXPECT_EQ(limit2, used);
    EXPECT_EQ(used2, limit2);
    EXPECT_EQ(f, whole);
    sim_.set_max_frame(uint32_t(used) + 29);
    f = build(0, &used2, &limit2);
    EXPECT_GT(used2, limit2);
    EXPECT_LT(f.size(), whole.size());
}

TEST_F(Build, LongSystemDescriptionIsCutTo511Octets)
{
    sel().sys_desc = 1;
    sel().sys_capa = 1;
    const std::string desc(640, 'x');
    sim_.set_sys_desc(desc);
    int32_t used = 0;
    auto f = build(0, &used);
    auto t = tlvs(f);
    EXPECT_EQ(shape(t), "1 2 3 6 7 024b9d/2 024b9d/3 024b9d/4 024b9d/5 024b9d/7 0");
    EXPECT_EQ(t[3].value.size(), 511u);
    EXPECT_EQ(t[3].text(), desc.substr(0, 511));
    EXPECT_EQ(to_hex(t[4].value), "00040004") << "the next TLV follows intact";
    // Charged what was sent: the frame's LLDPDU octets equal the budget used.
    EXPECT_EQ(used, int32_t(f.size() - 14));
}

TEST_F(Build, SystemInformationIsReadOnEveryBuild)
{
    auto before = sim_.calls(SimSwitch::Svc::SysInfo);
    build(0);
    build(0);
    EXPECT_EQ(sim_.calls(SimSwitch::Svc::SysInfo), before + 2);
}

TEST_F(Build, FailedSystemInformationReadSendsEmptyTexts)
{
    sel().sys_name = 1;
    sim_.fail_next(SimSwitch::Svc::SysInfo, 1);
    auto t = find_all(tlvs(build(0)), 5);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_TRUE(t[0].value.empty());
}

TEST_F(Build, FailedPortDescriptionReadSendsNoTextOfAnotherPort)
{
    transmitting(1);
    entry(1).tlv_sel.port_desc = 1;
    sel().port_desc = 1;
    sim_.set_port_descr(1, "port two");
    ASSERT_EQ(find_all(tlvs(build(1)), 4).at(0).text(), "port two");
    sim_.set_port_descr(0, "port one");
    sim_.fail_next(SimSwitch::Svc::PortDescr, 1);
    auto t = find_all(tlvs(build(0)), 4);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text(), "");
}

TEST_F(Build, BudgetUsedMatchesTheLldpduOctets)
{
    select_basic();
    sim_.set_port_descr(0, "port one");
    int32_t used = 0;
    auto f = build(0, &used);
    EXPECT_EQ(used, int32_t(f.size() - 14));
}

TEST_F(Build, SendGoesOutOnlyWithLinkUp)
{
    lldp_pdu_send(0);
    EXPECT_EQ(sim_.sent().size(), 1u);
    EXPECT_EQ(tx_count(0), 1u);
    entry(0).link_status = 0;
    lldp_pdu_send(0);
    EXPECT_EQ(sim_.sent().size(), 1u);
}

}  // namespace
