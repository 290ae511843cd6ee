// The mismatch report: each kind from crafted neighbor and local views, no finding from a TLV
// one end did not send, and the monitor's appear/clear log lines and records.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "daemon/mismatch.h"

namespace {

using l2g::find_mismatches;
using l2g::Mismatch;
using l2g::MismatchKind;

template <size_t N>
void put(char (&field)[N], const std::string& s)
{
    std::memset(field, 0, N);
    std::memcpy(field, s.data(), std::min(s.size(), N - 1));
}

// A port that announces everything the comparisons use: PVID 1, 1518 octets, 1000BASE-T full
// duplex, not in a trunk, VLAN 1 named "default".
display_entry_t local_view()
{
    display_entry_t d{};
    put(d.chassis_id_str, "02:00:00:00:00:01");
    d.chassis_subtype = 4;
    d.pvid_valid = 1;
    d.pvid = 1;
    d.max_frame_valid = 1;
    d.max_frame_size = 1518;
    d.mac_phy_valid = 1;
    put(d.mau_type_str, "1000BASE-T full duplex mode");
    d.link_agg_valid = 1;
    put(d.link_agg_capability_str, "Capable of being aggregated");
    put(d.link_agg_status_str, "Not currently in aggregation");
    put(d.vlan_names, "1(default),10(voice)");
    return d;
}

// A neighbor that sends nothing but the mandatory TLVs.
display_entry_t bare_neighbor()
{
    display_entry_t d{};
    d.chassis_subtype = 4;
    put(d.chassis_id_str, "02:00:00:00:00:02");
    d.port_subtype = 3;
    put(d.port_id_str, "02:00:00:00:00:02");
    d.ttl = 120;
    return d;
}

display_med_entry_t med_with_voice(uint32_t vid, uint8_t device_type, bool unknown = false)
{
    display_med_entry_t m{};
    m.capa_valid = 1;
    m.device_type = device_type;
    m.tlv_present = LLDP_MED_PRESENT_CAPA | LLDP_MED_PRESENT_POLICY;
    m.policy[0].valid = 1;
    m.policy[0].app_type = 1;
    put(m.policy[0].policy_str, unknown ? "Unknown Policy" : "Defined");
    put(m.policy[0].tag_str, "Tagged VLAN");
    m.policy[0].vlan_id = vid;
    return m;
}

struct Case {
    const char* name;
    std::function<void(display_entry_t& local, display_entry_t& nb)> setup;
    bool med = false;            // compare LLDP-MED views too
    uint32_t local_voice = 0;    // the switch's voice VLAN (0: no policy in its view)
    uint32_t nb_voice = 0;       // the neighbor's voice policy VLAN (0: none)
    uint8_t nb_device = 3;
    bool nb_voice_unknown = false;
    std::vector<MismatchKind> want;
    std::vector<std::pair<std::string, std::string>> texts = {};   // local, neighbor of each finding
};

const Case kCases[] = {
    {"bare neighbor: nothing to compare", [](auto&, auto&) {}, false, 0, 0, 3, false, {}},
    {"same PVID", [](auto&, auto& n) { n.pvid_valid = 1; n.pvid = 1; }, false, 0, 0, 3, false, {}},
    {"other PVID", [](auto&, auto& n) { n.pvid_valid = 1; n.pvid = 20; }, false, 0, 0, 3, false,
     {MismatchKind::kNativeVlan}, {{"1", "20"}}},
    {"neighbor PVID 0: no port VLAN there", [](auto&, auto& n) { n.pvid_valid = 1; n.pvid = 0; }, false, 0, 0, 3,
     false, {}},
    {"PVID not announced by the port",
     [](auto& l, auto& n) { l.pvid_valid = 0; l.pvid = 0; n.pvid_valid = 1; n.pvid = 20; }, false, 0, 0, 3, false,
     {}},
    {"other maximum frame size", [](auto&, auto& n) { n.max_frame_valid = 1; n.max_frame_size = 9216; }, false, 0,
     0, 3, false, {MismatchKind::kMaxFrameSize}, {{"1518", "9216"}}},
    {"frame size without the neighbor's TLV", [](auto&, auto& n) { n.max_frame_size = 9216; }, false, 0, 0, 3,
     false, {}},
    {"half against full duplex",
     [](auto&, auto& n) { n.mac_phy_valid = 1; put(n.mau_type_str, "1000BASE-T half duplex mode"); }, false, 0, 0,
     3, false, {MismatchKind::kDuplex}, {{"1000BASE-T full duplex mode", "1000BASE-T half duplex mode"}}},
    {"10G against 100BASE-TX half duplex",
     [](auto& l, auto& n) {
         put(l.mau_type_str, "10GBASE-SR");
         n.mac_phy_valid = 1;
         put(n.mau_type_str, "100BASE-TX half duplex mode");
     },
     false, 0, 0, 3, false, {MismatchKind::kDuplex}},
    {"full against full at another speed",
     [](auto&, auto& n) { n.mac_phy_valid = 1; put(n.mau_type_str, "100BASE-TX full duplex mode"); }, false, 0, 0,
     3, false, {}},
    {"duplex left open by the neighbor's MAU type",
     [](auto&, auto& n) { n.mac_phy_valid = 1; put(n.mau_type_str, "10BASE-T duplex mode unknown"); }, false, 0, 0,
     3, false, {}},
    {"MAU type unknown to the view (empty text)", [](auto&, auto& n) { n.mac_phy_valid = 1; }, false, 0, 0, 3,
     false, {}},
    {"voice endpoint on another VLAN", [](auto&, auto&) {}, true, 10, 30, 3, false, {MismatchKind::kVoiceVlan},
     {{"10", "30"}}},
    {"voice endpoint on the voice VLAN", [](auto&, auto&) {}, true, 10, 10, 3, false, {}},
    {"voice policy with the unknown flag", [](auto&, auto&) {}, true, 10, 30, 3, true, {}},
    {"network connectivity device is no endpoint", [](auto&, auto&) {}, true, 10, 30, 4, false, {}},
    {"switch without a voice policy", [](auto&, auto&) {}, true, 0, 30, 3, false, {}},
    {"neighbor aggregated, port in no trunk",
     [](auto&, auto& n) { n.link_agg_valid = 1; put(n.link_agg_status_str, "Currently in aggregation"); }, false, 0,
     0, 3, false, {MismatchKind::kLinkAggregation}},
    {"port in a trunk, neighbor not aggregated",
     [](auto& l, auto& n) {
         put(l.link_agg_status_str, "Currently in aggregation");
         n.link_agg_valid = 1;
         put(n.link_agg_status_str, "Not currently in aggregation");
     },
     false, 0, 0, 3, false, {MismatchKind::kLinkAggregation}},
    {"both outside aggregation",
     [](auto&, auto& n) { n.link_agg_valid = 1; put(n.link_agg_status_str, "Not currently in aggregation"); }, false,
     0, 0, 3, false, {}},
    {"aggregation status without the neighbor's TLV",
     [](auto&, auto& n) { put(n.link_agg_status_str, "Currently in aggregation"); }, false, 0, 0, 3, false, {}},
    {"VLAN named differently", [](auto&, auto& n) { put(n.vlan_names, "10(Voice),20(data)"); }, false, 0, 0, 3,
     false, {MismatchKind::kVlanName}, {{"voice", "Voice"}}},
    {"VLAN names that only one side has", [](auto&, auto& n) { put(n.vlan_names, "20(data),30(x)"); }, false, 0, 0,
     3, false, {}},
    {"name holding a comma and a parenthesis",
     [](auto& l, auto& n) {
         put(l.vlan_names, "5(a),b),6(c)");
         put(n.vlan_names, "5(a),b),6(d)...");
     },
     false, 0, 0, 3, false, {MismatchKind::kVlanName}, {{"c", "d"}}},
    {"everything at once",
     [](auto&, auto& n) {
         n.pvid_valid = 1;
         n.pvid = 7;
         n.max_frame_valid = 1;
         n.max_frame_size = 1522;
         n.mac_phy_valid = 1;
         put(n.mau_type_str, "1000BASE-T half duplex mode");
         n.link_agg_valid = 1;
         put(n.link_agg_status_str, "Currently in aggregation");
         put(n.vlan_names, "1(DEFAULT),10(VOICE)");
     },
     true, 10, 11, 1, false,
     {MismatchKind::kNativeVlan, MismatchKind::kMaxFrameSize, MismatchKind::kDuplex, MismatchKind::kVoiceVlan,
      MismatchKind::kLinkAggregation, MismatchKind::kVlanName, MismatchKind::kVlanName}},
};

TEST(Mismatch, EachKindFromCraftedNeighbors)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        display_entry_t local = local_view();
        display_entry_t nb = bare_neighbor();
        c.setup(local, nb);
        display_med_entry_t lm{}, nm{};
        if (c.local_voice != 0)
            lm = med_with_voice(c.local_voice, 4);
        if (c.nb_voice != 0)
            nm = med_with_voice(c.nb_voice, c.nb_device, c.nb_voice_unknown);
        auto found = find_mismatches(local, c.med ? &lm : nullptr, nb, c.med ? &nm : nullptr);
        std::vector<MismatchKind> kinds;
        for (const auto& m : found)
            kinds.push_back(m.kind);
        EXPECT_EQ(kinds, c.want);
        for (size_t i = 0; i < c.texts.size() && i < found.size(); ++i) {
            EXPECT_EQ(found[i].local, c.texts[i].first);
            EXPECT_EQ(found[i].neighbor, c.texts[i].second);
        }
    }
}

TEST(Mismatch, NoNeighborNoFinding)
{
    display_entry_t local = local_view();
    display_entry_t none{};
    none.pvid_valid = 1;
    none.pvid = 99;
    EXPECT_TRUE(find_mismatches(local, nullptr, none, nullptr).empty());
}

TEST(Mismatch, VlanNameFindingsCarryTheVlanAndValidText)
{
    display_entry_t local = local_view();
    display_entry_t nb = bare_neighbor();
    put(nb.vlan_names, "1(def\xff),10(voice)");
    auto found = find_mismatches(local, nullptr, nb, nullptr);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].vlan_id, 1u);
    EXPECT_EQ(found[0].neighbor, "def\xEF\xBF\xBD");
}

TEST(Mismatch, DuplexTableFollowsTheMauNumbering)
{
    EXPECT_EQ(l2g::mau_duplex(10), l2g::Duplex::kHalf);    // 10BASE-T half
    EXPECT_EQ(l2g::mau_duplex(11), l2g::Duplex::kFull);
    EXPECT_EQ(l2g::mau_duplex(15), l2g::Duplex::kHalf);    // 100BASE-TX half
    EXPECT_EQ(l2g::mau_duplex(16), l2g::Duplex::kFull);
    EXPECT_EQ(l2g::mau_duplex(29), l2g::Duplex::kHalf);    // 1000BASE-T half
    EXPECT_EQ(l2g::mau_duplex(30), l2g::Duplex::kFull);
    EXPECT_EQ(l2g::mau_duplex(36), l2g::Duplex::kFull);    // 10GBASE-SR
    EXPECT_EQ(l2g::mau_duplex(5), l2g::Duplex::kUnknown);  // 10BASE-T, mode unknown
    EXPECT_EQ(l2g::mau_duplex(14), l2g::Duplex::kUnknown); // 100BASE-T4
    EXPECT_EQ(l2g::mau_duplex(0), l2g::Duplex::kUnknown);
    EXPECT_EQ(l2g::mau_duplex(41), l2g::Duplex::kUnknown);
    // Every type's text leads back to its number.
    for (uint32_t t = 1; t <= 40; ++t)
        EXPECT_EQ(l2g::mau_type_of_text(lldp_mauType_str(t)), std::optional<uint32_t>(t)) << t;
    EXPECT_FALSE(l2g::mau_type_of_text(""));
    EXPECT_FALSE(l2g::mau_type_of_text("1000BASE-T"));
}

// A fake agent: per port a local and a neighbor view, answered through the command codes; with
// `table` set also the neighbor table's change time and count of insertions.
struct FakeAgent {
    std::map<uint32_t, display_entry_t> local, remote;
    int calls = 0;
    int view_calls = 0;
    bool table = false;
    uint32_t change_time = 0, inserts = 0;
    int32_t operator()(uint32_t code, ski_lldp_param_t& b)
    {
        ++calls;
        uint32_t port = 0;
        ski_lldp_param_read(b, SKI_LLDP_OFF_PORT, port);
        if (code == SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET || code == SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET)
            ++view_calls;
        switch (code) {
        case SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET:
            if (!table)
                return 1;
            ski_lldp_param_write(b, SKI_LLDP_OFF_VALUE, change_time);
            return 0;
        case SKI_LLDP_STATISTIC_GET: {
            if (!table)
                return 1;
            lldp_statistic_t st{};
            st.rem_tables_inserts = inserts;
            st.rem_tables_deletes = 77;   // not what tells a neighbor came
            ski_lldp_param_write(b, SKI_LLDP_OFF_STATISTIC, st);
            return 0;
        }
        case SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET:
            ski_lldp_param_write(b, SKI_LLDP_OFF_REMOTE_VIEW, remote.count(port) ? remote[port] : display_entry_t{});
            return 0;
        case SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET:
            ski_lldp_param_write(b, SKI_LLDP_OFF_LOCAL_VIEW, local.count(port) ? local[port] : display_entry_t{});
            return 0;
        default:
            return 1;   // no LLDP-MED views here
        }
    }
};

TEST(MismatchMonitor, LogsAppearAndClearAndKeepsTheFirstTime)
{
    FakeAgent agent;
    agent.local[0] = agent.local[1] = local_view();
    std::vector<std::pair<int, std::string>> log;
    l2g::MismatchMonitor mon([&](uint32_t c, ski_lldp_param_t& b) { return agent(c, b); },
                             {{0, "ge1"}, {1, "ge\n2"}}, [&](int prio, const std::string& l) { log.emplace_back(prio, l); });
    const auto t0 = std::chrono::system_clock::time_point(std::chrono::seconds(1000));

    mon.poll(t0);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(mon.records().empty());

    display_entry_t nb = bare_neighbor();
    nb.pvid_valid = 1;
    nb.pvid = 20;
    nb.max_frame_valid = 1;
    nb.max_frame_size = 1522;
    agent.remote[1] = nb;
    mon.poll(t0 + std::chrono::seconds(1));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].second, "mismatch on ge?2: native VLAN: port has \"1\", neighbor advertises \"20\"");
    EXPECT_EQ(log[1].second,
              "mismatch on ge?2: maximum frame size: port has \"1518\", neighbor advertises \"1522\"");
    auto recs = mon.records();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0].port, 1u);
    EXPECT_EQ(recs[0].kind, uint16_t(MismatchKind::kNativeVlan));
    EXPECT_EQ(recs[0].since, 1001u);
    EXPECT_STREQ(recs[0].port_name, "ge\n2");
    EXPECT_STREQ(recs[0].local, "1");
    EXPECT_STREQ(recs[0].neighbor, "20");
    EXPECT_EQ(recs[1].kind, uint16_t(MismatchKind::kMaxFrameSize));

    // Still there a pass later: no new line, the first time kept.
    mon.poll(t0 + std::chrono::seconds(2));
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(mon.records()[0].since, 1001u);

    // The peer corrects its PVID, then leaves.
    agent.remote[1].pvid = 1;
    mon.poll(t0 + std::chrono::seconds(3));
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].second, "mismatch on ge?2 cleared: native VLAN");
    ASSERT_EQ(mon.records().size(), 1u);
    agent.remote.erase(1);
    mon.poll(t0 + std::chrono::seconds(4));
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[3].second, "mismatch on ge?2 cleared: maximum frame size");
    EXPECT_TRUE(mon.records().empty());
}

// Without a neighbor anywhere a pass finds nothing, so the passes after one read only the table's
// mark until it moves. A neighbor, however it came, is found at the first pass after the move;
// with a neighbor present every pass reads the views, so a change on the port's side alone is
// found too.
TEST(MismatchMonitor, PassesOverEmptyTablesWaitForTheTableToMove)
{
    struct Case {
        const char* what;
        bool moves_time, moves_inserts;
    };
    const Case cases[] = {
        {"change time and insertions move", true, true},
        {"only the insertions move (a change within the same hundredth)", false, true},
        {"only the change time moves (statistics cleared, as many inserted again)", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAgent agent;
        agent.table = true;
        agent.change_time = 500;
        agent.inserts = 3;
        agent.local[0] = agent.local[1] = local_view();
        std::vector<std::string> log;
        l2g::MismatchMonitor mon([&](uint32_t code, ski_lldp_param_t& b) { return agent(code, b); },
                                 {{0, "ge1"}, {1, "ge2"}}, [&](int, const std::string& l) { log.push_back(l); });
        const auto t0 = std::chrono::system_clock::time_point(std::chrono::seconds(2000));

        mon.poll(t0);
        EXPECT_EQ(agent.view_calls, 2) << "the first pass reads every port";
        mon.poll(t0 + std::chrono::seconds(1));
        mon.poll(t0 + std::chrono::seconds(2));
        EXPECT_EQ(agent.view_calls, 2) << "nothing moved: no view read";

        display_entry_t nb = bare_neighbor();
        nb.pvid_valid = 1;
        nb.pvid = 30;
        agent.remote[1] = nb;
        agent.change_time += c.moves_time ? 1 : 0;
        agent.inserts += c.moves_inserts ? 1 : 0;
        mon.poll(t0 + std::chrono::seconds(3));
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0], "mismatch on ge2: native VLAN: port has \"1\", neighbor advertises \"30\"");
        EXPECT_EQ(mon.records().at(0).since, 2003u);

        // The neighbor stays and the table's mark with it: the port's own side changes.
        agent.local[1].max_frame_size = 9000;
        agent.remote[1].max_frame_valid = 1;
        agent.remote[1].max_frame_size = 1518;
        mon.poll(t0 + std::chrono::seconds(4));
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[1], "mismatch on ge2: maximum frame size: port has \"9000\", neighbor advertises \"1518\"");

        // The neighbor leaves (a removal moves the change time): its findings clear, and the
        // passes rest again.
        agent.remote.erase(1);
        ++agent.change_time;
        mon.poll(t0 + std::chrono::seconds(5));
        ASSERT_EQ(log.size(), 4u);
        EXPECT_TRUE(mon.records().empty());
        const int views = agent.view_calls;
        mon.poll(t0 + std::chrono::seconds(6));
        EXPECT_EQ(agent.view_calls, views);
    }
}

// A view that cannot be read is not taken for an empty port: the next pass reads it again.
TEST(MismatchMonitor, UnreadViewKeepsThePassesGoing)
{
    FakeAgent agent;
    agent.table = true;
    agent.local[0] = local_view();
    bool fail = true;
    l2g::MismatchMonitor mon(
        [&](uint32_t code, ski_lldp_param_t& b) {
            if (fail && code == SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET)
                return 5;
            return agent(code, b);
        },
        {{0, "ge1"}}, [](int, const std::string&) {});
    mon.poll();
    fail = false;
    display_entry_t nb = bare_neighbor();
    nb.pvid_valid = 1;
    nb.pvid = 9;
    agent.remote[0] = nb;   // the mark stays: only a failed read stood between
    mon.poll();
    EXPECT_EQ(mon.records().size(), 1u);
}

TEST(MismatchMonitor, ThreadPollsUntilStopped)
{
    FakeAgent agent;
    agent.local[0] = local_view();
    display_entry_t nb = bare_neighbor();
    nb.pvid_valid = 1;
    nb.pvid = 3;
    agent.remote[0] = nb;
    std::mutex mu;
    std::vector<std::string> log;
    l2g::MismatchMonitor mon(
        [&](uint32_t c, ski_lldp_param_t& b) {
            std::lock_guard lk(mu);
            return agent(c, b);
        },
        {{0, "ge1"}}, [&](int, const std::string& l) {
            std::lock_guard lk(mu);
            log.push_back(l);
        });
    mon.start(std::chrono::milliseconds(10));
    for (int i = 0; i < 500 && mon.records().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    mon.stop();
    EXPECT_EQ(mon.records().size(), 1u);
    std::lock_guard lk(mu);
    EXPECT_EQ(log.size(), 1u);
}

}  // namespace
