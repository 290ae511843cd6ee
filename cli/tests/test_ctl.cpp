// l2g-lldpctl's commands against the real multiplexer on the simulated switch (the transport
// calls ski_lldp_cmd_mux in-process), and against records built by hand.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ctl.h"
#include "cli/tests/mux_transport.h"
#include "cmdlang/cmdlang.h"
#include "cmdlang/coordinates.h"
#include "proto/lldp/lldp_config.h"
#include "proto/lldp/lldp_db.h"
#include "proto/lldp/lldp_state.h"
#include "ski/ski_lldp.h"
#include "support/expected_requests.h"
#include "support/frame_builder.h"
#include "support/sim_fixture.h"

using namespace l2g;
using ctl::Block;
using ctl::Format;

namespace {

using cli_test::MuxTransport;

class CtlTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        for (uint32_t p = 0; p < 20; ++p)
            sim_.set_port_name(p, "ge" + std::to_string(p + 1));
        for (uint32_t p = 20; p < 28; ++p)
            sim_.set_port_name(p, "lag" + std::to_string(p - 19));
    }

    // Runs one command line; out and err hold what it printed.
    int run(const std::string& line, Format f = Format::kText)
    {
        std::vector<std::string> words;
        cmdlang::ParseError e;
        EXPECT_TRUE(cmdlang::split_line(line, words, e)) << line;
        out_.str("");
        err_.str("");
        ctl::Ctl c(mux_, f, out_, err_);
        if (configure_)
            configure_(c);
        return c.run(words);
    }
    std::string out() const { return out_.str(); }
    std::string err() const { return err_.str(); }

    // An LLDPDU from a neighbor on a logical port.
    void neighbor(uint32_t port, const std::string& name, uint16_t ttl = 120, const std::string& port_id = "eth0")
    {
        fb::enable_rx(port);
        fb::rx(port, fb::Frame().mandatory(ttl, port_id).add(fb::sys_name(name)).add(fb::sys_capa(0x14, 0x04)).end().build());
    }

    MuxTransport mux_;
    std::ostringstream out_;
    std::ostringstream err_;
    std::function<void(ctl::Ctl&)> configure_;
};

// ---------------------------------------------------------------------------------------------
// Write commands reach the agent's records at the right places
// ---------------------------------------------------------------------------------------------
struct EffectCase {
    const char* name;
    const char* line;
    std::function<bool()> holds;
};

const EffectCase kEffects[] = {
    {"agent_on", "configure lldp on", [] { return lldp_enable == 1; }},
    {"timers", "configure lldp tx-interval 10 hold-multiplier 3 reinit-delay 5 tx-delay 1",
     [] { return lldp_tx_interval == 10 && lldp_holdtime == 3 && lldp_ttl == 30 && lldp_reinit_delay == 5 && lldp_tx_delay == 1; }},
    {"disable_action", "configure lldp disable-action flood-untagged", [] { return lldp_disable_action == 2; }},
    {"mode_by_name", "configure port ge3 mode tx",
     [] { return lldp_port_entry[2].tx_enable == 1 && lldp_port_entry[2].rx_enable == 0; }},
    {"mode_range", "configure port 0-1,lag2 mode rxtx",
     [] {
         return lldp_port_entry[0].rx_enable == 1 && lldp_port_entry[1].tx_enable == 1 &&
                lldp_port_entry[21].rx_enable == 1 && lldp_port_entry[2].rx_enable == 0;
     }},
    {"mode_all_skips_trunks", "configure port all mode rx",
     [] { return lldp_port_entry[19].rx_enable == 1 && lldp_port_entry[20].rx_enable == 0; }},
    {"tlvs", "configure port ge4 tlvs sys-name,max-frame-size pvid-tlv on",
     [] {
         const auto& e = lldp_port_entry[3];
         return e.tlv_sel.sys_name == 1 && e.tlv_sel.max_frame_size == 1 && e.tlv_sel.port_desc == 0 &&
                e.tlv_sel.mgmt_addr == 0 && e.tlv_pvid_enable == 1;
     }},
    {"med", "configure port ge5 med on med-tlvs location,inventory",
     [] {
         const auto& e = lldp_port_entry[4];
         return e.med_enable == 1 && e.med_tlv_sel.location == 1 && e.med_tlv_sel.inventory == 1 &&
                e.med_tlv_sel.network_policy == 0;
     }},
    {"med_globals", "configure med fast-start-count 4 auto-voice-policy on",
     [] { return lldp_med_fast_repeat_count == 4 && lldp_med_policy_auto == 1; }},
    {"policy", "configure med policy 2 application streaming-video vlan 300 priority 4 dscp 34 tagged",
     [] {
         const auto& p = lldp_med_policy[2];
         return p.valid == 1 && p.app_type == 7 && p.vlan_id == 300 && p.priority == 4 && p.dscp == 34 && p.tagged == 1;
     }},
    {"inventory", "configure med inventory model \"Switch 24\"", [] { return std::string(lldp_med_inventory[10]) == "Switch 24"; }},
    {"proprietary", "configure proprietary device-mac 00:11:22:33:44:55",
     [] { return std::string(lldp_nalvo_info[4]) == "00:11:22:33:44:55"; }},
    {"location", "configure port ge1 location civic US city Austin elin 5125550100",
     [] {
         const auto& l = lldp_port_entry[0].med_location;
         return l.coord_len == 0 && l.civic_len == 4 + 8 && l.civic[0] == 11 && l.civic[4] == 3 &&
                std::memcmp(l.civic + 6, "Austin", 6) == 0 && l.elin_len == 10 && std::memcmp(l.elin, "5125550100", 10) == 0;
     }},
};

class EffectTest : public CtlTest, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(EffectTest, ReachesTheAgent)
{
    EXPECT_EQ(run(GetParam().line), ctl::kExitOk) << err();
    EXPECT_TRUE(GetParam().holds());
    EXPECT_EQ(err(), "");
}

INSTANTIATE_TEST_SUITE_P(Lines, EffectTest, ::testing::ValuesIn(kEffects),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(CtlTest, VlanNamesAndBindingsThatTheAgentAccepts)
{
    sim_.set_vlan_membership(2, 10, 2);
    sim_.set_vlan_membership(2, 11, 3);
    ASSERT_EQ(run("configure port ge3 vlan-names 10-11"), ctl::kExitOk) << err();
    EXPECT_EQ(lldp_port_entry[2].tlv_vlan_mask[0], (1u << 10) | (1u << 11));
    ASSERT_EQ(run("configure med policy 0 application voice vlan 10"), 0);
    ASSERT_EQ(run("configure med policy 5 application video-signaling vlan 11"), 0);
    ASSERT_EQ(run("configure port ge3 med-policies 0,5"), ctl::kExitOk) << err();
    EXPECT_EQ(lldp_port_entry[2].med_policy_bind, 0x21u);
}

// ---------------------------------------------------------------------------------------------
// Failures: status name and a plain sentence, usage errors, no daemon
// ---------------------------------------------------------------------------------------------
TEST_F(CtlTest, NotAMemberNamesThePortAndTheVlan)
{
    EXPECT_EQ(run("configure port ge3 vlan-names 20"), ctl::kExitFailed);
    EXPECT_EQ(err(), "error 481 (SYS_ERR_VLAN_NOT_MEMBER): port ge3 is not a member of VLAN 20\n");
    EXPECT_EQ(lldp_port_entry[2].tlv_vlan_mask[0], 0u);
    sim_.set_vlan_membership(2, 10, 2);
    EXPECT_EQ(run("configure port ge3 vlan-names 10,20"), ctl::kExitFailed);
    EXPECT_EQ(err(), "error 481 (SYS_ERR_VLAN_NOT_MEMBER): port ge3 is not a member of every VLAN of 10,20\n");
}

TEST_F(CtlTest, PolicyBindingFailuresNameTheSlots)
{
    EXPECT_EQ(run("configure port ge2 med-policies 3"), ctl::kExitFailed);
    EXPECT_EQ(err(), "error 399 (SYS_ERR_MED_POLICY_INVALID): network policy slot 3 holds no policy "
                     "(configure med policy 3 ... first)\n");
    ASSERT_EQ(run("configure med policy 1 application voice vlan 10"), 0);
    ASSERT_EQ(run("configure med policy 4 application voice vlan 20"), 0);
    EXPECT_EQ(run("configure port ge2 med-policies 1,4"), ctl::kExitFailed);
    EXPECT_EQ(err(), "error 400 (SYS_ERR_MED_POLICY_APP_DUPLICATE): network policy slots 1 and 4 are both for "
                     "application voice; a port takes one policy per application\n");
}

TEST_F(CtlTest, AFailureStopsTheRemainingRequests)
{
    // ge1 first, then ge2 fails; ge3 must not be touched.
    sim_.set_vlan_membership(0, 7, 2);
    sim_.set_vlan_membership(2, 7, 2);
    EXPECT_EQ(run("configure port ge1-ge3 vlan-names 7"), ctl::kExitUsage);   // not a range of names
    EXPECT_EQ(run("configure port ge1,ge2,ge3 vlan-names 7"), ctl::kExitFailed);
    EXPECT_NE(lldp_port_entry[0].tlv_vlan_mask[0], 0u);
    EXPECT_EQ(lldp_port_entry[2].tlv_vlan_mask[0], 0u);
    EXPECT_NE(err().find("port ge2 is not a member of VLAN 7"), std::string::npos) << err();
}

TEST_F(CtlTest, UsageErrorsNameTheWordAndShowTheHelp)
{
    const uint32_t before = mux_.calls;
    EXPECT_EQ(run("configure lldp tx-interval soon"), ctl::kExitUsage);
    EXPECT_NE(err().find("\"soon\": not a number from 1 to 32768"), std::string::npos) << err();
    EXPECT_NE(err().find("usage: configure lldp"), std::string::npos);
    EXPECT_EQ(mux_.calls, before) << "a bad line sent something";
    EXPECT_EQ(run("show neigbors"), ctl::kExitUsage);
    EXPECT_NE(err().find("\"neigbors\": unknown"), std::string::npos) << err();
    EXPECT_EQ(run("show config ge1"), ctl::kExitUsage);
    EXPECT_EQ(run("show overload"), ctl::kExitUsage);
    EXPECT_NE(err().find("usage: show overload PORT..."), std::string::npos) << err();
    EXPECT_EQ(run("show neighbors ge30"), ctl::kExitUsage);
    EXPECT_NE(err().find("\"ge30\": no such port"), std::string::npos) << err();
    EXPECT_EQ(run("watch now"), ctl::kExitUsage);
}

TEST_F(CtlTest, HelpNeedsNoDaemon)
{
    mux_.down = true;
    EXPECT_EQ(run("show neighbors --help"), ctl::kExitOk);
    EXPECT_NE(out().find("usage: show neighbors [PORT...] [--detail]"), std::string::npos);
    EXPECT_EQ(run("help configure port"), ctl::kExitOk);
    EXPECT_NE(out().find("usage: configure port PORTS"), std::string::npos);
    EXPECT_EQ(run("raw --help"), ctl::kExitOk);
    EXPECT_NE(out().find("usage: raw CODE"), std::string::npos);
    EXPECT_EQ(mux_.calls, 0u);
}

TEST_F(CtlTest, NoDaemonIsItsOwnExitStatus)
{
    mux_.down = true;
    for (const char* line : {"configure lldp on", "raw 0x5201", "show neighbors", "configure port ge1 mode rx"}) {
        EXPECT_EQ(run(line), ctl::kExitNoDaemon) << line;
        EXPECT_EQ(err(), "l2g-lldpctl: cannot connect to /run/test.sock: Connection refused\n") << line;
        EXPECT_EQ(out(), "") << line;
    }
}

// ---------------------------------------------------------------------------------------------
// raw
// ---------------------------------------------------------------------------------------------
TEST_F(CtlTest, RawPrintsTheResultAndForReadsTheBlock)
{
    ASSERT_EQ(run("raw 0x5002 --u8 0=3 --u32 4=2"), ctl::kExitOk);
    EXPECT_EQ(out(), "result 0\n");
    EXPECT_EQ(lldp_port_entry[2].tx_enable, 1u);

    ASSERT_EQ(run("raw 0x5202 --u32 4=2 --u8 100=0xab"), ctl::kExitOk);
    const std::string o = out();
    ASSERT_EQ(o.rfind("result 0\nblock ", 0), 0u) << o;
    const std::string hex = o.substr(15, o.size() - 16);
    ASSERT_EQ(hex.size(), 7688u);
    EXPECT_EQ(hex.substr(0, 10), "0300000002");   // mode 3, then the port as sent
    EXPECT_EQ(hex.substr(200, 2), "ab");          // octets not written come back as sent
    EXPECT_EQ(o.back(), '\n');
}

TEST_F(CtlTest, RawResultsAreSignedAndNotFailures)
{
    ASSERT_EQ(run("raw 0x5200"), ctl::kExitOk);
    EXPECT_EQ(out(), "result -1\n");
    ASSERT_EQ(run("raw 0x5202 --u32 4=28"), ctl::kExitOk);
    EXPECT_EQ(out().substr(0, 10), "result 29\n");
    ASSERT_EQ(run("raw 0x5001 --u32 0=2"), ctl::kExitOk);
    EXPECT_EQ(out(), "result 19\n");
    EXPECT_EQ(run("raw 0x5001 --u64 0=2"), ctl::kExitUsage);
}

// ---------------------------------------------------------------------------------------------
// show, in the three forms
// ---------------------------------------------------------------------------------------------
TEST_F(CtlTest, NeighborsTableJsonAndKeyValue)
{
    neighbor(0, "core-1", 120, "Gi0/1");
    neighbor(6, "access-7", 90, "port 7");

    ASSERT_EQ(run("show neighbors"), ctl::kExitOk) << err();
    const std::string t = out();
    EXPECT_NE(t.find("Port"), std::string::npos);
    EXPECT_NE(t.find("ge1   00:11:22:33:44:55  Gi0/1    core-1"), std::string::npos) << t;
    EXPECT_NE(t.find("ge7   00:11:22:33:44:55  port 7   access-7"), std::string::npos) << t;
    EXPECT_NE(t.find("Bridge"), std::string::npos);
    for (size_t a = 0, b; (b = t.find('\n', a)) != std::string::npos; a = b + 1)
        EXPECT_LE(b - a, 80u) << t.substr(a, b - a);

    ASSERT_EQ(run("show neighbors", Format::kJson), ctl::kExitOk);
    auto j = nlohmann::json::parse(out());
    ASSERT_TRUE(j["neighbors"].contains("ge1"));
    EXPECT_EQ(j["neighbors"]["ge1"]["sys_name"], "core-1");
    EXPECT_EQ(j["neighbors"]["ge1"]["chassis_id_str"], "00:11:22:33:44:55");
    EXPECT_EQ(j["neighbors"]["ge1"]["port_id_str"], "Gi0/1");
    EXPECT_EQ(j["neighbors"]["ge7"]["ttl"], 90);
    EXPECT_EQ(j["neighbors"]["ge7"]["sys_capa"], 0x14);
    EXPECT_EQ(j["neighbors"].size(), 2u);

    // lldpcli's way of naming ports gives the same.
    ASSERT_EQ(run("show neighbors ports ge7 details", Format::kJson), ctl::kExitOk) << err();
    EXPECT_EQ(nlohmann::json::parse(out())["neighbors"].size(), 1u);
    ASSERT_EQ(run("show neighbors ge7", Format::kKeyValue), ctl::kExitOk);
    EXPECT_NE(out().find("neighbors.ge7.sys_name=access-7\n"), std::string::npos) << out();
    EXPECT_NE(out().find("neighbors.ge7.ttl=90\n"), std::string::npos);
    EXPECT_EQ(out().find("ge1"), std::string::npos);
}

TEST_F(CtlTest, LongValuesWrapAfterACommaOrAtABlankNeverInAWord)
{
    ASSERT_EQ(run("configure port ge1 tlvs all"), ctl::kExitOk) << err();
    ASSERT_EQ(run("show port ge1"), ctl::kExitOk) << err();
    EXPECT_NE(out().find("  TLVs:                 port-desc,sys-name,sys-desc,sys-capa,mac-phy,link-agg,\n" +
                         std::string(24, ' ') + "max-frame-size,mgmt-addr\n"),
              std::string::npos)
        << out();
    for (size_t a = 0, b; (b = out().find('\n', a)) != std::string::npos; a = b + 1)
        EXPECT_LE(b - a, 80u);
}

TEST_F(CtlTest, NeighborDetailAndEmptyTable)
{
    ASSERT_EQ(run("show neighbors"), ctl::kExitOk);
    EXPECT_EQ(out(), "No neighbors.\n");
    ASSERT_EQ(run("show neighbors", Format::kJson), ctl::kExitOk);
    EXPECT_EQ(nlohmann::json::parse(out())["neighbors"].size(), 0u);
    neighbor(3, "core-1");
    ASSERT_EQ(run("show neighbors ge4 --detail"), ctl::kExitOk);
    EXPECT_NE(out().find("Neighbor on ge4\n"), std::string::npos) << out();
    EXPECT_NE(out().find("  System name:          core-1\n"), std::string::npos) << out();
    EXPECT_NE(out().find("  Chassis ID:           00:11:22:33:44:55 (MAC address)\n"), std::string::npos) << out();
}

TEST_F(CtlTest, LocalPortStatisticsConfigOverloadChangeTime)
{
    sim_.set_sys_name("edge-9");
    ASSERT_EQ(run("configure port ge2 mode rxtx tlvs sys-name med on med-tlvs all"), 0) << err();

    ASSERT_EQ(run("show local ge2", Format::kJson), ctl::kExitOk) << err();
    auto j = nlohmann::json::parse(out());
    EXPECT_EQ(j["local"]["ge2"]["sys_name"], "edge-9");
    EXPECT_EQ(j["local"]["ge2"]["port_id_str"], "ge2");
    EXPECT_EQ(j["local"]["ge2"]["med"]["capa"], 0x2F);

    ASSERT_EQ(run("show port ge2", Format::kJson), ctl::kExitOk);
    j = nlohmann::json::parse(out());
    EXPECT_EQ(j["ports"]["ge2"]["mode"], "rxtx");
    EXPECT_EQ(j["ports"]["ge2"]["tlv_sel"]["sys_name"], 1);
    EXPECT_EQ(j["ports"]["ge2"]["med_tlv_sel"]["ext_power"], 1);
    ASSERT_EQ(run("show port ge2"), ctl::kExitOk);
    EXPECT_NE(out().find("  Mode:                 rxtx\n"), std::string::npos) << out();
    EXPECT_NE(out().find("  TLVs:                 sys-name\n"), std::string::npos) << out();
    // Without ports: the twenty non-trunk ports.
    ASSERT_EQ(run("show port", Format::kJson), ctl::kExitOk);
    EXPECT_EQ(nlohmann::json::parse(out())["ports"].size(), 20u);

    neighbor(1, "peer");
    ASSERT_EQ(run("show statistics ge2", Format::kKeyValue), ctl::kExitOk);
    EXPECT_NE(out().find("statistics.rem_tables_inserts=1\n"), std::string::npos) << out();
    EXPECT_NE(out().find("statistics.ports.ge2.rx_frames_total=1\n"), std::string::npos) << out();

    ASSERT_EQ(run("show config", Format::kJson), ctl::kExitOk);
    j = nlohmann::json::parse(out());
    EXPECT_EQ(j["config"]["lldp_tx_delay"], 2);
    EXPECT_EQ(j["config"]["lldp_med_policy"].size(), 32u);

    ASSERT_EQ(run("show overload ge2", Format::kJson), ctl::kExitOk);
    j = nlohmann::json::parse(out());
    EXPECT_GT(j["overload"]["ge2"]["limit"].get<int>(), 0);
    EXPECT_EQ(j["overload"]["ge2"]["remain"].get<int>(),
              j["overload"]["ge2"]["limit"].get<int>() - j["overload"]["ge2"]["total"].get<int>());
    ASSERT_EQ(run("show overload ge2"), ctl::kExitOk);
    EXPECT_NE(out().find("Basic TLVs"), std::string::npos);

    ASSERT_EQ(run("show change-time", Format::kJson), ctl::kExitOk);
    EXPECT_TRUE(nlohmann::json::parse(out()).contains("lldp_remote_table_change_time"));
}

TEST_F(CtlTest, ConfigShowsWhatTheAgentCannotReportFromTheRecord)
{
    ASSERT_EQ(run("configure lldp tx-interval 20000 hold-multiplier 4"), 0);
    ASSERT_EQ(run("configure med inventory model \"Box 1\""), 0);
    ASSERT_EQ(run("configure proprietary url-prefix http://"), 0);
    ASSERT_EQ(run("show config", Format::kJson), ctl::kExitOk) << err();
    auto j = nlohmann::json::parse(out());
    EXPECT_EQ(j["config"]["lldp_tx_interval"], 20000);
    EXPECT_EQ(j["config"]["lldp_ttl"], 65535);   // clamped as the agent clamps it
    EXPECT_EQ(j["config"]["lldp_reinit_delay"], 2);
    EXPECT_EQ(j["config"]["lldp_med_inventory"]["model"], "Box 1");
    EXPECT_EQ(j["config"]["lldp_nalvo_info"]["url-prefix"], "http://");
    ASSERT_EQ(run("show config"), ctl::kExitOk);
    EXPECT_NE(out().find("Hold multiplier:        4 (time to live 65535 s)\n"), std::string::npos) << out();
    EXPECT_NE(out().find("Inventory model:        Box 1\n"), std::string::npos) << out();
    mux_.have_record = false;
    ASSERT_EQ(run("show config", Format::kJson), ctl::kExitOk);
    EXPECT_FALSE(nlohmann::json::parse(out())["config"].contains("lldp_tx_interval"));
}

// ---------------------------------------------------------------------------------------------
// show running-config: replaying it on a fresh agent gives the same configuration
// ---------------------------------------------------------------------------------------------
TEST_F(CtlTest, RunningConfigRecreatesTheConfiguration)
{
    sim_.set_vlan_membership(4, 100, 2);
    const char* lines[] = {
        "configure lldp tx-interval 10 hold-multiplier 3 tx-delay 1 disable-action flood",
        "configure med fast-start-count 3",
        "configure med policy 0 application voice vlan 100 priority 5 dscp 46 tagged",
        "configure med policy 9 application guest-voice vlan 0",
        "configure med inventory serial-number \"SN 001\"",
        "configure proprietary url-prefix http://",
        "configure port ge1,ge5 mode rxtx tlvs basic pvid-tlv on",
        "configure port ge5 vlan-names 100 med on med-tlvs network-policy,location med-policies 0,9",
        "configure port ge5 location civic US city \"San Jose\" elin 4085550100",
        "configure port lag1 mode tx",
        "configure port ge2 mode rx",
        "configure port ge3 mode rx",
        "configure lldp on",
        // Overwritten later: the running configuration shows only the last value.
        "configure lldp reinit-delay 9",
        "configure lldp reinit-delay 7",
    };
    for (const char* l : lines)
        ASSERT_EQ(run(l), ctl::kExitOk) << l << ": " << err();

    ASSERT_EQ(run("show running-config"), ctl::kExitOk) << err();
    const std::string text = out();
    EXPECT_EQ(text.find("raw"), std::string::npos) << text;
    EXPECT_EQ(text.find("reinit-delay 9"), std::string::npos) << text;
    // A port's settings on one line, ports with the same settings together.
    EXPECT_NE(text.find("\nconfigure port ge1 mode rxtx tlvs port-desc,sys-name,sys-desc,sys-capa,mgmt-addr pvid-tlv on\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nconfigure port ge2,ge3 mode rx\n"), std::string::npos) << text;
    // The agent goes on after every port is configured.
    EXPECT_EQ(text.substr(text.size() - 18), "configure lldp on\n") << text;

    lldp_port_entry_t ports_before[28];
    std::memcpy(ports_before, lldp_port_entry, sizeof ports_before);
    const auto policies_before = std::vector<lldp_med_policy_t>(lldp_med_policy, lldp_med_policy + 32);

    // A fresh agent, then the text as a startup file.
    lldp_test_reset_state();
    ASSERT_EQ(lldp_tx_interval, 30u);
    std::vector<std::string> names;
    for (uint32_t p = 0; p < 28; ++p)
        names.push_back(p < 20 ? "ge" + std::to_string(p + 1) : "lag" + std::to_string(p - 19));
    cmdlang::PortTable table(names);
    std::vector<cmdlang::FileRequest> reqs;
    std::string perr;
    ASSERT_TRUE(cmdlang::parse_text(text, "running", table, reqs, perr)) << perr;
    for (const auto& r : reqs) {
        ski_lldp_param_t p{};
        std::memcpy(p.octets, r.request.block.data(), sizeof p.octets);
        ASSERT_EQ(ski_lldp_cmd_mux(r.request.code, &p), 0) << "line " << r.line;
    }
    EXPECT_EQ(lldp_enable, 1u);
    EXPECT_EQ(lldp_tx_interval, 10u);
    EXPECT_EQ(lldp_holdtime, 3);
    EXPECT_EQ(lldp_reinit_delay, 7);
    EXPECT_EQ(lldp_tx_delay, 1);
    EXPECT_EQ(lldp_disable_action, 1u);
    EXPECT_EQ(lldp_med_fast_repeat_count, 3);
    EXPECT_EQ(std::string(lldp_med_inventory[8]), "SN 001");
    EXPECT_EQ(std::string(lldp_nalvo_info[5]), "http://");
    EXPECT_EQ(0, std::memcmp(lldp_med_policy, policies_before.data(), sizeof lldp_med_policy));
    for (uint32_t p = 0; p < 28; ++p) {
        // Configuration fields only: the timers and link state are not configuration.
        const auto& a = ports_before[p];
        const auto& b = lldp_port_entry[p];
        EXPECT_EQ(0, std::memcmp(&a, &b, offsetof(lldp_port_entry_t, tx_timer))) << "port " << p;
    }
}

// Every read command's reply for every port and slot, by command line; the port record without
// its timers and link state, which are not configuration.
std::map<std::string, Block> read_everything()
{
    std::map<std::string, Block> all;
    cmdlang::PortTable table;
    std::vector<std::string> names;
    for (uint32_t p = 0; p < 28; ++p)
        names.push_back(p < 20 ? "ge" + std::to_string(p + 1) : "lag" + std::to_string(p - 19));
    table = cmdlang::PortTable(names);
    for (const auto& c : cmdlang::kReadCommands) {
        if (c.code == SKI_LLDP_STATISTIC_GET || c.code == SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET)
            continue;
        std::vector<std::string> words = {"get", c.name};
        if (c.target == cmdlang::ReadTarget::kPort)
            words.push_back("0-27");
        else if (c.target == cmdlang::ReadTarget::kSlot)
            words.push_back("0-31");
        std::vector<cmdlang::Request> reqs;
        cmdlang::ParseError e;
        EXPECT_TRUE(cmdlang::parse_get(words, table, reqs, e)) << c.name << ": " << e.message;
        for (size_t k = 0; k < reqs.size(); ++k) {
            ski_lldp_param_t p{};
            std::memcpy(p.octets, reqs[k].block.data(), sizeof p.octets);
            const uint32_t rc = ski_lldp_cmd_mux(reqs[k].code, &p);
            Block b{};
            std::memcpy(b.data(), p.octets, b.size());
            if (c.code == SKI_LLDP_PORT_ENTRY_GET)
                std::fill(b.begin() + SKI_LLDP_OFF_PORT_DATA + offsetof(lldp_port_entry_t, tx_timer), b.end(), 0);
            b[b.size() - 1] = static_cast<uint8_t>(rc);
            all[std::string(c.name) + " " + std::to_string(k)] = b;
        }
    }
    return all;
}

TEST_F(CtlTest, RunningConfigOfRandomAcceptedCommandsReloadsIntoTheSameState)
{
    sim_.set_vlan_membership(0, 10, 2);
    sim_.set_vlan_membership(1, 10, 2);
    const char* const ports[] = {"ge1", "ge2", "ge3", "lag1"};
    const char* const apps[] = {"voice", "voice-signaling", "guest-voice", "streaming-video"};
    const char* const slot_lists[] = {"none", "0", "1", "0,1", "0,2,3", "1,3", "2"};
    std::mt19937 rng(1717);
    auto pick = [&](auto& a) { return a[rng() % std::size(a)]; };
    auto random_line = [&]() -> std::string {
        const std::string port = std::string("configure port ") + pick(ports) + " ";
        switch (rng() % 14) {
        case 0:
        case 1:
            return "configure med policy " + std::to_string(rng() % 4) + " application " + pick(apps) + " vlan " +
                   std::to_string(rng() % 4095) + " priority " + std::to_string(rng() % 8) + (rng() % 2 ? " tagged" : "");
        case 2:
            return "configure med policy " + std::to_string(rng() % 4) + " none";
        case 3:
        case 4:
            return port + "med-policies " + pick(slot_lists);
        case 5: {
            const char* const modes[] = {"rx", "tx", "rxtx", "disabled"};
            return port + "mode " + pick(modes);
        }
        case 6: {
            const char* const t[] = {"all", "none", "basic", "sys-name,mgmt-addr"};
            return port + "tlvs " + pick(t) + " pvid-tlv " + (rng() % 2 ? "on" : "off");
        }
        case 7:
            return port + "med " + (rng() % 2 ? "on" : "off") + " med-tlvs " + (rng() % 2 ? "all" : "location");
        case 8:
            return port + "vlan-names " + (rng() % 2 ? "10" : "none");
        case 9:
            return port + "location " + (rng() % 2 ? "elin 5125550100" : "none");
        case 10: {
            const char* const l[] = {"tx-interval 7", "hold-multiplier 9", "reinit-delay 4", "tx-delay 3", "on", "off",
                                     "disable-action flood", "tx-interval 30"};
            return std::string("configure lldp ") + pick(l);
        }
        case 11:
            return std::string("configure med fast-start-count ") + std::to_string(rng() % 5) + " auto-voice-policy " +
                   (rng() % 2 ? "on" : "off");
        case 12:
            return std::string("configure med inventory model M") + std::to_string(rng() % 3);
        default:
            return std::string("configure proprietary model P") + std::to_string(rng() % 3);
        }
    };
    for (int round = 0; round < 40; ++round) {
        lldp_test_reset_state();
        mux_.record.clear();
        std::vector<std::string> applied;
        for (int k = 0; k < 30; ++k) {
            const std::string line = random_line();
            if (run(line) == ctl::kExitOk)
                applied.push_back(line);
        }
        const auto before = read_everything();
        ASSERT_EQ(run("show running-config"), ctl::kExitOk) << err();
        const std::string text = out();
        std::string history;
        for (const auto& l : applied)
            history += l + "\n";

        // A fresh agent, then the text as the daemon reads a startup file.
        lldp_test_reset_state();
        mux_.record.clear();
        std::vector<std::string> names;
        for (uint32_t p = 0; p < 28; ++p)
            names.push_back(p < 20 ? "ge" + std::to_string(p + 1) : "lag" + std::to_string(p - 19));
        std::vector<cmdlang::FileRequest> reqs;
        std::string perr;
        ASSERT_TRUE(cmdlang::parse_text(text, "running", cmdlang::PortTable(names), reqs, perr)) << perr;
        for (const auto& r : reqs) {
            int32_t result = 0;
            Block ignored{};
            ASSERT_TRUE(mux_.command(r.request.code, r.request.block, result, ignored));
            ASSERT_EQ(result, 0) << "line " << r.line << " of\n" << text << "after\n" << history;
        }
        const auto after = read_everything();
        for (const auto& [what, block] : before)
            ASSERT_EQ(block, after.at(what)) << what << " differs; running configuration\n" << text << "after\n" << history;
        // And it writes itself again.
        ASSERT_EQ(run("show running-config"), ctl::kExitOk) << err();
        ASSERT_EQ(out(), text) << history;
    }
}

TEST_F(CtlTest, RunningConfigOfAFreshAgentIsEmptyAndWorksWithoutTheRecord)
{
    ASSERT_EQ(run("show running-config"), ctl::kExitOk);
    EXPECT_EQ(out(), "# l2g-lldpd running configuration\n");
    mux_.have_record = false;
    ASSERT_EQ(run("configure port ge2 mode rx"), 0);
    ASSERT_EQ(run("show running-config", Format::kJson), ctl::kExitOk);
    auto j = nlohmann::json::parse(out());
    EXPECT_EQ(j["running_config"], nlohmann::json::array({"configure port ge2 mode rx"}));
    EXPECT_NE(err().find("transmit interval"), std::string::npos) << err();
}

TEST_F(CtlTest, CommandWordsByPrefixAndNeighborForNeighbors)
{
    ASSERT_EQ(load(), 0);
    neighbor(2, "phone");
    ASSERT_EQ(run("show neighbors"), ctl::kExitOk);
    const std::string full = out();
    for (const char* line : {"sh nei", "show neighbor", "s n"}) {
        EXPECT_EQ(run(line), ctl::kExitOk) << line << ": " << err();
        EXPECT_EQ(out(), full) << line;
    }
    EXPECT_EQ(run("conf lldp tx-int 10 tx-d 1"), ctl::kExitOk) << err();
    EXPECT_EQ(lldp_tx_interval, 10u);
    EXPECT_EQ(lldp_tx_delay, 1u);
    EXPECT_EQ(run("sh neighbor ge3 --det"), ctl::kExitUsage);   // options are not prefixed
    EXPECT_EQ(run("sh c"), ctl::kExitUsage);
    EXPECT_EQ(err().substr(0, err().find('\n')), "l2g-lldpctl: \"c\": ambiguous; config or change-time?");
    EXPECT_NE(err().find("usage: show"), std::string::npos) << err();
}

TEST_F(CtlTest, CommandFileStopsAtTheFirstRefusalWithFileAndLine)
{
    sim_.set_vlan_membership(2, 10, 2);
    std::istringstream good("# a startup file\n"
                            "configure lldp tx-interval 12   # faster\n"
                            "\n"
                            "conf port ge3 vlan-names 10\r\n"
                            "configure lldp tx-delay 20\n");
    out_.str("");
    err_.str("");
    ctl::Ctl c(mux_, Format::kText, out_, err_);
    EXPECT_EQ(c.run_file(good, "good.conf"), ctl::kExitOk) << err();
    EXPECT_EQ(lldp_tx_interval, 12u);
    EXPECT_EQ(lldp_port_entry[2].tlv_vlan_mask[0], 1u << 10);
    // The warning of a line that passed, as the command gives it.
    EXPECT_NE(err().find("warning: tx-delay 20 s is longer than the transmit interval 12 s"), std::string::npos) << err();

    const struct {
        const char* text;
        int rc;
        const char* err;   // the start of what it prints
    } bad[] = {
        {"configure lldp tx-interval 20\nconfigure port ge3 vlan-names 20\nconfigure lldp tx-interval 30\n", ctl::kExitFailed,
         "f.conf:2: error 481 (SYS_ERR_VLAN_NOT_MEMBER): port ge3 is not a member of VLAN 20\n"},
        {"\n\nconfigure lldp tx-interval soon\n", ctl::kExitUsage, "f.conf:3: \"soon\": not a number from 1 to 32768\nusage:"},
        {"configure med inventory model \"open\n", ctl::kExitUsage, "f.conf:1: a quote is not closed\n"},
    };
    for (const auto& b : bad) {
        std::istringstream in(b.text);
        err_.str("");
        EXPECT_EQ(c.run_file(in, "f.conf"), b.rc) << b.text;
        EXPECT_EQ(err().substr(0, std::strlen(b.err)), b.err) << err();
    }
    EXPECT_EQ(lldp_tx_interval, 20u) << "a line after the refusal was applied";
}

TEST_F(CtlTest, UpdateSendsAnLldpduNowOnThePortsGiven)
{
    ASSERT_EQ(load(), 0);
    for (uint32_t p : {0u, 1u, 2u})
        sim_.link_event(p, true);
    ASSERT_EQ(run("configure lldp tx-interval 100 tx-delay 0 on"), ctl::kExitOk) << err();
    ASSERT_EQ(run("configure port ge1,ge2,ge3 mode tx tlvs sys-name"), ctl::kExitOk) << err();
    ASSERT_TRUE(sim_.advance_seconds(5));   // the first LLDPDUs are out; the next are 95 s away
    auto sent_on = [&] {
        std::vector<uint32_t> ports;
        for (const auto& f : sim_.sent())
            ports.insert(ports.end(), f.ports.begin(), f.ports.end());
        std::sort(ports.begin(), ports.end());
        return ports;
    };
    sim_.clear_records();
    ASSERT_TRUE(sim_.advance_seconds(2));
    ASSERT_TRUE(sent_on().empty());
    const lldp_tlv_sel_t before = lldp_port_entry[1].tlv_sel;
    const size_t writes = mux_.record.size();

    ASSERT_EQ(run("update ge2"), ctl::kExitOk) << err();
    EXPECT_EQ(mux_.record.size(), writes) << "an update is no configuration write";
    ASSERT_EQ(mux_.updates.size(), 1u);
    EXPECT_EQ(mux_.updates[0], (std::vector<uint32_t>{1}));
    ASSERT_TRUE(sim_.advance_seconds(2));
    EXPECT_EQ(sent_on(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(std::memcmp(&before, &lldp_port_entry[1].tlv_sel, sizeof before), 0) << "the selection changed";

    sim_.clear_records();
    ASSERT_EQ(run("update"), ctl::kExitOk) << err();   // every port; only those that transmit send
    ASSERT_TRUE(sim_.advance_seconds(2));
    EXPECT_EQ(sent_on(), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_TRUE(mux_.updates.back().empty()) << "no ports: the daemon's every non-trunk port";

    EXPECT_EQ(run("update ge99"), ctl::kExitUsage);
    EXPECT_NE(err().find("usage: update [PORT...]"), std::string::npos) << err();

    mux_.down = true;
    EXPECT_EQ(run("update ge1"), ctl::kExitNoDaemon);
    EXPECT_NE(err().find("Connection refused"), std::string::npos) << err();
}

TEST_F(CtlTest, NeighborAgeFromTheDaemonInEveryForm)
{
    ASSERT_EQ(load(), 0);
    neighbor(2, "phone");
    neighbor(5, "cam");
    mux_.ages = {{2, 3725}, {5, 42}};
    ASSERT_EQ(run("show neighbors"), ctl::kExitOk) << err();
    EXPECT_EQ(out(), "Port  Chassis ID         Port ID  System name  Capabilities  TTL  Age\n"
                     "ge3   00:11:22:33:44:55  eth0     phone        Bridge        120  1h02m\n"
                     "ge6   00:11:22:33:44:55  eth0     cam          Bridge        120  42s\n");
    ASSERT_EQ(run("show neighbors ge3 --detail"), ctl::kExitOk) << err();
    EXPECT_NE(out().find("  Time to live:         120 s left\n  Known for:            1h02m\n"), std::string::npos) << out();
    ASSERT_EQ(run("show neighbors", Format::kJson), ctl::kExitOk);
    auto j = nlohmann::json::parse(out());
    EXPECT_EQ(j["neighbors"]["ge3"]["age"], 3725);
    EXPECT_EQ(j["neighbors"]["ge6"]["age"], 42);
    ASSERT_EQ(run("show neighbors ge6", Format::kKeyValue), ctl::kExitOk);
    EXPECT_NE(out().find("neighbors.ge6.ttl=120\nneighbors.ge6.age=42\n"), std::string::npos) << out();

    // A daemon that keeps no ages: the neighbors all the same, without them.
    mux_.have_ages = false;
    ASSERT_EQ(run("show neighbors ge3"), ctl::kExitOk) << err();
    EXPECT_NE(out().find("120  -\n"), std::string::npos) << out();
    ASSERT_EQ(run("show neighbors", Format::kJson), ctl::kExitOk);
    EXPECT_FALSE(nlohmann::json::parse(out())["neighbors"]["ge3"].contains("age"));
}

TEST_F(CtlTest, MismatchesInEveryFormAndByPort)
{
    ASSERT_EQ(run("show mismatches"), ctl::kExitOk) << err();
    EXPECT_EQ(out(), "No mismatches.\n");
    mux_.mismatch_rows = {
        {0, 1, "native_vlan", "native VLAN", 1766534400, 0, "ge1", "1", "20"},
        {0, 6, "vlan_name", "VLAN name", 1766534401, 30, "ge1", "cameras", "Cameras"},
        {21, 2, "max_frame_size", "maximum frame size", 1766534402, 0, "lag2", "1518", "9216"},
    };
    ASSERT_EQ(run("show mismatches"), ctl::kExitOk) << err();
    EXPECT_EQ(out(), "Port  Mismatch              Port has  Neighbor sends  Since\n"
                     "ge1   native VLAN           1         20              2025-12-24T00:00:00Z\n"
                     "ge1   VLAN name of VLAN 30  cameras   Cameras         2025-12-24T00:00:01Z\n"
                     "lag2  maximum frame size    1518      9216            2025-12-24T00:00:02Z\n");
    ASSERT_EQ(run("show mismatches lag2", Format::kJson), ctl::kExitOk) << err();
    auto j = nlohmann::json::parse(out());
    ASSERT_EQ(j["mismatches"].size(), 1u) << out();
    EXPECT_EQ(j["mismatches"]["lag2"][0]["kind"], 2);
    EXPECT_EQ(j["mismatches"]["lag2"][0]["kind_str"], "max_frame_size");
    EXPECT_EQ(j["mismatches"]["lag2"][0]["neighbor"], "9216");
    ASSERT_EQ(run("show mismatches ge1", Format::kKeyValue), ctl::kExitOk) << err();
    EXPECT_NE(out().find("mismatches.ge1.1.kind_str=vlan_name\nmismatches.ge1.1.kind_text=VLAN name\n"
                         "mismatches.ge1.1.vlan_id=30\n"),
              std::string::npos)
        << out();
    EXPECT_EQ(out().find("lag2"), std::string::npos) << out();
    mux_.down = true;
    EXPECT_EQ(run("show mismatches"), ctl::kExitNoDaemon);
}

// Accepted settings that make no sense together are applied and warned about on stderr.
TEST_F(CtlTest, TimersThatMakeNoSenseTogetherAreAppliedWithAWarning)
{
    struct Case {
        const char* line;
        const char* warning;   // nullptr: none
    };
    const Case cases[] = {
        {"configure lldp tx-delay 20", nullptr},   // within the start interval of 30 s
        {"configure lldp tx-delay 40",
         "l2g-lldpctl: warning: tx-delay 40 s is longer than the transmit interval 30 s: an LLDPDU for a change "
         "waits longer than the next periodic one\n"},
        {"configure lldp tx-interval 50", nullptr},   // now the delay fits again
        {"configure lldp tx-interval 10",
         "l2g-lldpctl: warning: tx-delay 40 s is longer than the transmit interval 10 s: an LLDPDU for a change "
         "waits longer than the next periodic one\n"},
        {"configure lldp tx-delay 2 tx-interval 30000 hold-multiplier 3",
         "l2g-lldpctl: warning: tx-interval 30000 s times hold-multiplier 3 is more than 65535 s: the time to live "
         "is cut to 65535 s\n"},
        {"configure lldp hold-multiplier 2", nullptr},
        {"configure port ge1 mode rxtx", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.line), ctl::kExitOk) << c.line << "\n" << err();
        EXPECT_EQ(err(), c.warning ? c.warning : "") << c.line;
    }
    EXPECT_EQ(lldp_tx_interval, 30000u);
    EXPECT_EQ(lldp_tx_delay, 2u);
    // Without the daemon's record the line alone tells the interval.
    mux_.have_record = false;
    EXPECT_EQ(run("configure lldp tx-interval 1 tx-delay 5"), ctl::kExitOk);
    EXPECT_NE(err().find("tx-delay 5 s is longer than the transmit interval 1 s"), std::string::npos) << err();
}

// ---------------------------------------------------------------------------------------------
// watch
// ---------------------------------------------------------------------------------------------
TEST_F(CtlTest, WatchReportsAppearChangeAndLeave)
{
    ASSERT_EQ(load(), 0);
    neighbor(2, "phone", 3);
    int polls = 0;
    configure_ = [&](ctl::Ctl& c) {
        c.clock = [] { return std::string("T"); };
        c.stop = [&] { return polls >= 8; };
        c.sleep = [&] {
            ++polls;
            if (polls == 1)
                neighbor(2, "phone-renamed", 3);
            ASSERT_TRUE(sim_.advance_seconds(1));
        };
    };
    ASSERT_EQ(run("watch"), ctl::kExitOk) << err();
    EXPECT_EQ(out(), "Watching the neighbors; interrupt to stop.\n"
                     "T  appeared  ge3: 00:11:22:33:44:55 port eth0 (phone)\n"
                     "T  changed   ge3: 00:11:22:33:44:55 port eth0 (phone-renamed): sys_name\n"
                     "T  left      ge3: 00:11:22:33:44:55 port eth0 (phone-renamed)\n");

    polls = 0;
    neighbor(5, "cam", 120);
    configure_ = [&](ctl::Ctl& c) {
        c.clock = [] { return std::string("T"); };
        c.stop = [&] { return polls >= 1; };
        c.sleep = [&] { ++polls; };
    };
    ASSERT_EQ(run("watch", Format::kJson), ctl::kExitOk);
    auto ev = nlohmann::json::parse(out());
    EXPECT_EQ(ev["event"], "appeared");
    EXPECT_EQ(ev["port"], "ge6");
    EXPECT_EQ(ev["neighbor"]["sys_name"], "cam");
}

// A phone: LLDP-MED capabilities and a voice policy with this DSCP.
fb::Bytes phone_frame(uint8_t dscp, const fb::Mac& mac = fb::kNeighborMac)
{
    const uint32_t med = 0x0012BB;
    // Voice, tagged VLAN 20, priority 5: flags/VLAN/priority/DSCP packed into three octets.
    const uint32_t packed = (1u << 22) | (20u << 9) | (5u << 6) | dscp;
    fb::Bytes policy = {0x01, uint8_t(packed >> 16), uint8_t(packed >> 8), uint8_t(packed)};
    return fb::Frame()
        .src(mac)
        .mandatory(120, "eth0", mac)
        .add(fb::sys_name("phone"))
        .add(fb::org_tlv(med, 1, fb::hex("0033 03")))
        .add(fb::org_tlv(med, 2, policy))
        .end()
        .build();
}

TEST_F(CtlTest, WatchReportsMedOnlyChangesByFieldAndAReplacementAsLeaveAndAppear)
{
    ASSERT_EQ(load(), 0);
    fb::enable_rx(2);
    ASSERT_EQ(fb::rx(2, phone_frame(46)), 0u);
    int polls = 0;
    const fb::Mac other{0x02, 0x00, 0x00, 0x00, 0x00, 0x99};
    configure_ = [&](ctl::Ctl& c) {
        c.clock = [] { return std::string("T"); };
        c.stop = [&] { return polls >= 3; };
        c.sleep = [&] {
            ++polls;
            if (polls == 1) {
                ASSERT_EQ(fb::rx(2, phone_frame(34)), 0u);   // only the policy's DSCP moves
            } else if (polls == 2) {
                ASSERT_EQ(fb::rx(2, phone_frame(34, other)), 0u);   // another phone on the port
            }
        };
    };
    ASSERT_EQ(run("watch"), ctl::kExitOk) << err();
    EXPECT_EQ(out(), "Watching the neighbors; interrupt to stop.\n"
                     "T  appeared  ge3: 00:11:22:33:44:55 port eth0 (phone)\n"
                     "T  changed   ge3: 00:11:22:33:44:55 port eth0 (phone): med.policy.0.dscp\n"
                     "T  left      ge3: 00:11:22:33:44:55 port eth0 (phone)\n"
                     "T  appeared  ge3: 02:00:00:00:00:99 port eth0 (phone)\n");

    polls = 0;
    ASSERT_EQ(fb::rx(2, phone_frame(46, other)), 0u);
    configure_ = [&](ctl::Ctl& c) {
        c.clock = [] { return std::string("T"); };
        c.stop = [&] { return polls >= 2; };
        c.sleep = [&] {
            if (++polls == 1) {
                ASSERT_EQ(fb::rx(2, phone_frame(34, other)), 0u);
            }
        };
    };
    ASSERT_EQ(run("watch", Format::kJson), ctl::kExitOk) << err();
    std::istringstream lines(out());
    std::string line;
    std::vector<nlohmann::json> ev;
    while (std::getline(lines, line))
        ev.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(ev.size(), 2u) << out();
    EXPECT_EQ(ev[1]["event"], "changed");
    EXPECT_EQ(ev[1]["changed"], nlohmann::json::array({"med.policy.0.dscp"}));
    EXPECT_EQ(ev[1]["neighbor"]["med"]["policy"][0]["dscp"], 34);
}

TEST_F(CtlTest, WatchSaysWhenTheDaemonStopped)
{
    ASSERT_EQ(load(), 0);
    neighbor(2, "phone");
    int polls = 0;
    configure_ = [&](ctl::Ctl& c) {
        c.clock = [] { return std::string("T"); };
        c.stop = [&] { return polls >= 5; };
        c.sleep = [&] {
            if (++polls == 2)
                mux_.down = true;
        };
    };
    EXPECT_EQ(run("watch"), ctl::kExitNoDaemon);
    EXPECT_EQ(err(), "l2g-lldpctl: daemon stopped\n");
    EXPECT_EQ(polls, 2);
    EXPECT_NE(out().find("appeared  ge3"), std::string::npos) << out();
}

// ---------------------------------------------------------------------------------------------
// Records built by hand: hostile text fields in every form
// ---------------------------------------------------------------------------------------------
class CannedTransport final : public ctl::Transport {
public:
    bool command(uint32_t code, const Block& in, int32_t& result, Block& out) override
    {
        sent.push_back({code, in});
        uint32_t port;
        std::memcpy(&port, in.data(), 4);
        result = 0;
        out = in;
        if (auto f = replies.find(code); f != replies.end())
            f->second(out);
        if (code == SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET) {
            if (port >= names.size()) {
                result = int32_t(SYS_ERR_PORT_ID);
                return true;
            }
            display_entry_t d{};
            std::memcpy(d.port_id_str, names[port].data(), names[port].size());
            std::memcpy(out.data() + 4, &d, sizeof d);
        } else if (code == SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET) {
            auto it = remote.find(port);
            if (it != remote.end())
                std::memcpy(out.data() + 8, &it->second, sizeof it->second);
        } else if (code == SKI_LLDP_PORT_TLV_OVERLOAD_GET) {
            std::memcpy(out.data() + 4, &overload, sizeof overload);
        } else if (code == SKI_LLDP_STATISTIC_GET) {
            std::memcpy(out.data(), &stats, sizeof stats);
        } else if (code == SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET) {
            auto it = remote_med.find(port);
            if (it != remote_med.end())
                std::memcpy(out.data() + 8, &it->second, sizeof it->second);
        }
        return true;
    }
    bool config_record(std::vector<ctl::Request>&) override { return false; }
    bool rx_drops(uint64_t& total) override
    {
        total = drops;
        return have_drops;
    }
    std::string error() const override { return "none"; }

    std::vector<std::string> names{"ge1", "ge2", "x", "x", "x", "x", "x", "x", "x"};
    bool have_drops = false;
    uint64_t drops = 0;   // the kernel's drops the daemon reports, all ports together
    std::map<uint32_t, display_entry_t> remote;
    std::map<uint32_t, display_med_entry_t> remote_med;
    lldp_tlv_overload_t overload{};
    lldp_statistic_t stats{};
    // Replies built by a test: the request's block, then whatever these write into it.
    std::map<uint32_t, std::function<void(Block&)>> replies;
    std::vector<ctl::Request> sent;

    // What a command sent after the port table was loaded: the load is the local view of ports
    // 0, 1, ... up to the first one refused, and only it may come first.
    std::vector<ctl::Request> sent_after_ports() const
    {
        size_t k = 0;
        while (k < sent.size() && k <= names.size() && sent[k].code == SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET) {
            uint32_t p;
            std::memcpy(&p, sent[k].block.data(), 4);
            if (p != k)
                break;
            ++k;
        }
        // Either the whole load or none of it.
        if (k != names.size() + 1)
            k = 0;
        return {sent.begin() + static_cast<std::ptrdiff_t>(k), sent.end()};
    }
};

template <size_t N>
void fill(char (&f)[N], const std::string& s)
{
    std::memcpy(f, s.data(), std::min(N, s.size()));
}

class RecordFormTest : public ::testing::Test {
protected:
    std::string show(const std::string& line, Format f, bool terminal = false)
    {
        std::vector<std::string> w;
        cmdlang::ParseError e;
        cmdlang::split_line(line, w, e);
        std::ostringstream out, err;
        ctl::Ctl c(t_, f, out, err);
        c.terminal = terminal;
        EXPECT_EQ(c.run(w), ctl::kExitOk) << err.str();
        return out.str();
    }
    CannedTransport t_;
};

TEST_F(RecordFormTest, FieldsWithoutNulAndControlCharactersStayInBounds)
{
    display_entry_t d{};
    d.chassis_subtype = 4;
    d.port_subtype = 5;
    fill(d.chassis_id_str, "aa:bb:cc:dd:ee:ff");
    // Every octet of sys_name used, no NUL: the text ends at the field's end, not in sys_desc.
    std::memset(d.sys_name, 'N', sizeof d.sys_name);
    fill(d.sys_desc, "DESC");
    // A neighbor that tries to clear the screen and forge a line.
    fill(d.port_id_str, "eth0\x1b[2J\nFAKE");
    fill(d.port_desc, std::string("bad \xff\xfe utf8"));
    d.ttl = 77;
    t_.remote[1] = d;

    auto j = nlohmann::json::parse(show("show neighbors", Format::kJson));
    ASSERT_TRUE(j["neighbors"].contains("ge2"));
    EXPECT_EQ(j["neighbors"]["ge2"]["sys_name"], std::string(65, 'N'));
    EXPECT_EQ(j["neighbors"]["ge2"]["sys_desc"], "DESC");
    EXPECT_EQ(j["neighbors"]["ge2"]["port_id_str"], "eth0\x1b[2J\nFAKE");   // JSON escapes it
    EXPECT_EQ(j["neighbors"]["ge2"]["ttl"], 77);
    EXPECT_NE(j["neighbors"]["ge2"]["port_desc"].get<std::string>().find("utf8"), std::string::npos);

    const std::string kv = show("show neighbors", Format::kKeyValue);
    EXPECT_NE(kv.find("neighbors.ge2.port_id_str=eth0\\x1b[2J\\x0aFAKE\n"), std::string::npos) << kv;
    EXPECT_NE(kv.find("neighbors.ge2.sys_name=" + std::string(65, 'N') + "\n"), std::string::npos);
    EXPECT_EQ(kv.find('\x1b'), std::string::npos);

    const std::string text = show("show neighbors", Format::kText, /*terminal=*/true);
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_EQ(text.find("\nFAKE"), std::string::npos) << text;
    EXPECT_NE(text.find("  NNNNNNN...  "), std::string::npos) << text;   // cut to the column
    // Into a pipe or a file the cell goes whole.
    const std::string piped = show("show neighbors", Format::kText);
    EXPECT_NE(piped.find("  " + std::string(65, 'N') + "  "), std::string::npos) << piped;
    EXPECT_EQ(piped.find("..."), std::string::npos) << piped;

    // Every cell as long as its field allows: the table still fits 80 columns.
    display_entry_t wide = d;
    std::memset(wide.chassis_id_str, 'C', sizeof wide.chassis_id_str - 1);
    std::memset(wide.port_id_str, 'P', sizeof wide.port_id_str - 1);
    std::memset(wide.enabled_capa_str, 'E', sizeof wide.enabled_capa_str - 1);
    wide.ttl = 65535;
    t_.names[0] = std::string(31, 'L');
    t_.remote[0] = wide;
    const std::string table = show("show neighbors", Format::kText, /*terminal=*/true);
    for (size_t a = 0, b; (b = table.find('\n', a)) != std::string::npos; a = b + 1)
        EXPECT_LE(b - a, 80u) << table.substr(a, b - a);

    // Octets that are not UTF-8, and C1 controls, are escaped too; real UTF-8 passes.
    display_entry_t c1 = d;
    fill(c1.sys_desc, "csi \xc2\x9b[2J, raw \x9b, K\xc3\xb6ln, \xe2\x82\xac");
    t_.remote[2] = c1;
    const std::string c1_text = show("show neighbors 2 --detail", Format::kText);
    EXPECT_NE(c1_text.find("csi \\xc2\\x9b[2J, raw \\x9b, K\xc3\xb6ln, \xe2\x82\xac\n"), std::string::npos) << c1_text;

    // Long values wrap under the value column; no detail line passes column 80.
    display_entry_t longer = d;
    fill(longer.sys_desc, std::string(40, 'a') + " " + std::string(300, 'b') + " end");
    t_.remote[3] = longer;
    const std::string wrapped = show("show neighbors 3 --detail", Format::kText);
    for (size_t a = 0, b; (b = wrapped.find('\n', a)) != std::string::npos; a = b + 1)
        EXPECT_LE(b - a, 80u) << wrapped.substr(a, b - a);
    EXPECT_NE(wrapped.find("  System description:   " + std::string(40, 'a') + "\n" + std::string(24, ' ') + std::string(56, 'b') + "\n"),
              std::string::npos)
        << wrapped;
    EXPECT_NE(wrapped.find("b end\n"), std::string::npos) << wrapped;

    // Ports 2 and 3 are both called "x": both neighbors stay in the document.
    auto dup = nlohmann::json::parse(show("show neighbors", Format::kJson));
    EXPECT_TRUE(dup["neighbors"].contains("x"));
    EXPECT_TRUE(dup["neighbors"].contains("x (port 3)")) << dup.dump();

    const std::string detail = show("show neighbors ge2 --detail", Format::kText);
    EXPECT_NE(detail.find("  Port ID:              eth0\\x1b[2J\\x0aFAKE (Interface name)\n"), std::string::npos) << detail;
    EXPECT_NE(detail.find("  Port description:     bad \\xff\\xfe utf8\n"), std::string::npos) << detail;
}

TEST_F(RecordFormTest, OverloadInEveryForm)
{
    auto& o = t_.overload;
    o.mandatory_size = 21;
    o.basic_size = 1400;
    o.med_inventory_size = 120;
    o.med_inventory_over = 1;
    o.over = 1;
    o.limit = 1488;
    o.total = 1541;
    o.remain = -53;
    auto j = nlohmann::json::parse(show("show overload ge1", Format::kJson));
    EXPECT_EQ(j["overload"]["ge1"]["remain"], -53);
    EXPECT_EQ(j["overload"]["ge1"]["med_inventory_over"], 1);
    EXPECT_EQ(j["overload"]["ge1"]["basic_size"], 1400);
    const std::string kv = show("show overload ge1", Format::kKeyValue);
    EXPECT_NE(kv.find("overload.ge1.remain=-53\n"), std::string::npos) << kv;
    const std::string text = show("show overload ge1", Format::kText);
    EXPECT_NE(text.find("  LLDP-MED inventory       120     no\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Basic TLVs               1400    yes\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Limit 1488, total 1541, remaining -53 (some TLVs are left out)\n"), std::string::npos) << text;
}

TEST_F(RecordFormTest, StatisticsInEveryForm)
{
    auto& s = t_.stats;
    s.rem_tables_inserts = 4000000000u;   // counters are unsigned 32 bits
    s.rem_tables_ageouts = 3;
    s.port[1].rx_frames_total = 12;
    s.port[1].rx_tlvs_unrecognized = 2;
    auto j = nlohmann::json::parse(show("show statistics ge2", Format::kJson));
    EXPECT_EQ(j["statistics"]["rem_tables_inserts"], 4000000000u);
    EXPECT_EQ(j["statistics"]["ports"]["ge2"]["rx_frames_total"], 12);
    EXPECT_EQ(j["statistics"]["ports"].size(), 1u);
    const std::string kv = show("show statistics ge2", Format::kKeyValue);
    EXPECT_NE(kv.find("statistics.ports.ge2.rx_tlvs_unrecognized=2\n"), std::string::npos) << kv;
    const std::string text = show("show statistics ge1,ge2", Format::kText);
    EXPECT_NE(text.find("Neighbor table: 4000000000 inserts, 0 deletes, 0 drops, 3 ageouts\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nge2   0   12  0"), std::string::npos) << text;
}

// The kernel's drops stand beside the agent's counters, one count for all ports (the daemon
// reads them through one socket); without the daemon's count the agent's counters are shown alone.
TEST_F(RecordFormTest, KernelDropsBesideTheAgentsCounters)
{
    t_.stats.port[1].rx_frames_total = 12;
    t_.have_drops = true;
    t_.drops = 5000000000ull;   // a 64-bit count
    auto j = nlohmann::json::parse(show("show statistics ge1,ge2", Format::kJson));
    EXPECT_EQ(j["statistics"]["rx_frames_dropped"], 5000000000ull);
    EXPECT_FALSE(j["statistics"]["ports"]["ge2"].contains("rx_frames_dropped")) << j.dump();
    EXPECT_EQ(j["statistics"]["ports"].size(), 2u) << "only the ports asked for";
    const std::string kv = show("show statistics ge2", Format::kKeyValue);
    EXPECT_NE(kv.find("statistics.rx_frames_dropped=5000000000\n"), std::string::npos) << kv;
    std::string text = show("show statistics ge1,ge2", Format::kText);
    EXPECT_NE(text.find("\nReceived frames the kernel dropped (all ports): 5000000000\n\nPort "), std::string::npos)
        << text;
    EXPECT_EQ(text.find("RX dropped"), std::string::npos) << text;
    EXPECT_NE(text.find("\nge2   0   12  0"), std::string::npos) << text;

    t_.have_drops = false;
    t_.drops = 0;
    j = nlohmann::json::parse(show("show statistics ge2", Format::kJson));
    EXPECT_EQ(j["statistics"]["ports"]["ge2"]["rx_frames_total"], 12);
    EXPECT_FALSE(j["statistics"].contains("rx_frames_dropped"));
    text = show("show statistics ge2", Format::kText);
    EXPECT_EQ(text.find("dropped ("), std::string::npos) << text;
    EXPECT_NE(text.find(" ageouts\n\nPort "), std::string::npos) << text;
}

TEST_F(RecordFormTest, MedNeighborInEveryForm)
{
    display_entry_t d{};
    d.chassis_subtype = 4;
    d.port_subtype = 3;
    fill(d.chassis_id_str, "00:01:02:03:04:05");
    t_.remote[0] = d;
    display_med_entry_t m{};
    m.capa_valid = 1;
    m.capa = 0x33;
    fill(m.capa_str, "Capabilities, Network Policy, Extended PD, Inventory");
    m.device_type = 3;
    fill(m.device_type_str, "Endpoint Class III");
    m.tlv_present = LLDP_MED_PRESENT_CAPA | LLDP_MED_PRESENT_POLICY | LLDP_MED_PRESENT_LOCATION | LLDP_MED_PRESENT_INVENTORY;
    m.policy[0].valid = 1;
    m.policy[0].app_type = 1;
    fill(m.policy[0].app_type_str, "Voice");
    fill(m.policy[0].policy_str, "Defined");
    fill(m.policy[0].tag_str, "Tagged VLAN");
    m.policy[0].vlan_id = 100;
    m.policy[0].priority = 5;
    m.policy[0].dscp = 46;
    m.inventory[3].valid = 1;
    fill(m.inventory[3].value, "SN-77");
    m.civic_valid = 1;
    fill(m.civic_str, "07:02:44:45:03:02:48:48");   // DE, city "HH"
    m.elin_valid = 1;
    fill(m.elin_str, "31:32:33:34:35:36:37:38:39:30");
    t_.remote_med[0] = m;

    auto j = nlohmann::json::parse(show("show neighbors", Format::kJson));
    const auto& med = j["neighbors"]["ge1"]["med"];
    EXPECT_EQ(med["device_type_str"], "Endpoint Class III");
    ASSERT_EQ(med["policy"].size(), 1u);
    EXPECT_EQ(med["policy"][0]["vlan_id"], 100);
    EXPECT_EQ(med["inventory"]["serial-number"], "SN-77");

    const std::string kv = show("show neighbors", Format::kKeyValue);
    EXPECT_NE(kv.find("neighbors.ge1.med.policy.0.dscp=46\n"), std::string::npos) << kv;
    EXPECT_NE(kv.find("neighbors.ge1.med.inventory.serial-number=SN-77\n"), std::string::npos) << kv;

    const std::string text = show("show neighbors --detail", Format::kText);
    EXPECT_NE(text.find("    Network policy:     Voice: VLAN 100 (Tagged VLAN), priority 5, DSCP 46\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("    Civic address:      DE, city HH\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    ELIN:               1234567890\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    Serial number:      SN-77\n"), std::string::npos) << text;
}

TEST_F(RecordFormTest, FieldsOfTlvsNotSentAreLeftOutAndTheMauTypeHasItsNumber)
{
    display_entry_t bare{};
    bare.chassis_subtype = 4;
    bare.port_subtype = 5;
    fill(bare.chassis_id_str, "00:01:02:03:04:05");
    t_.remote[0] = bare;
    display_entry_t full = bare;
    full.mac_phy_valid = 1;
    full.autoneg_support = 1;
    fill(full.mau_type_str, "100BASE-TX full duplex mode");
    full.max_frame_valid = 1;
    full.max_frame_size = 1522;
    full.pvid_valid = 1;
    full.pvid = 7;
    t_.remote[1] = full;

    for (Format f : {Format::kJson, Format::kKeyValue}) {
        const std::string out = show("show neighbors", f);
        nlohmann::json ge1, ge2;
        if (f == Format::kJson) {
            auto j = nlohmann::json::parse(out);
            ge1 = j["neighbors"]["ge1"];
            ge2 = j["neighbors"]["ge2"];
        }
        // One schema: the same keys in both forms, the flags present, the values of absent TLVs not.
        for (const char* gone : {"max_frame_size", "pvid", "autoneg_support", "mau_type", "mau_type_str", "mgmt_addr_str",
                                 "power_class", "power_pd_requested", "link_agg_status_str"}) {
            if (f == Format::kJson) {
                EXPECT_FALSE(ge1.contains(gone)) << gone;
            } else {
                EXPECT_EQ(out.find(std::string("neighbors.ge1.") + gone + "="), std::string::npos) << gone << "\n" << out;
            }
        }
        for (const char* kept : {"max_frame_valid", "pvid_valid", "mac_phy_valid", "power_valid", "link_agg_valid"}) {
            if (f == Format::kJson) {
                EXPECT_EQ(ge1[kept], 0) << kept;
            } else {
                EXPECT_NE(out.find(std::string("neighbors.ge1.") + kept + "=0\n"), std::string::npos) << kept;
            }
        }
        if (f == Format::kJson) {
            EXPECT_EQ(ge2["mau_type"], 16);
            EXPECT_EQ(ge2["mau_type_str"], "100BASE-TX full duplex mode");
            EXPECT_EQ(ge2["max_frame_size"], 1522);
            EXPECT_EQ(ge2["pvid"], 7);
        } else {
            EXPECT_NE(out.find("neighbors.ge2.mau_type=16\nneighbors.ge2.mau_type_str=100BASE-TX full duplex mode\n"),
                      std::string::npos)
                << out;
        }
    }
}

TEST_F(RecordFormTest, PowerInWattsCoordinatesInDegreesAndLabelsThatSayWhatAFieldIs)
{
    display_entry_t d{};
    d.chassis_subtype = 4;
    d.port_subtype = 5;
    fill(d.chassis_id_str, "00:01:02:03:04:05");
    d.power_valid = 1;
    d.power_port_class = 0;   // a PD
    fill(d.power_port_class_str, "PD");
    fill(d.power_mdi_support_str, "Supported");
    fill(d.power_mdi_enabled_str, "Enabled");
    d.power_ext_valid = 1;
    d.power_pd_requested = 50;
    d.power_pse_allocated = 154;
    t_.remote[0] = d;
    display_med_entry_t m{};
    m.capa_valid = 1;
    m.tlv_present = LLDP_MED_PRESENT_CAPA | LLDP_MED_PRESENT_LOCATION | LLDP_MED_PRESENT_EXT_PD;
    m.ext_power_valid = 1;
    m.power_type = 1;   // PD
    m.power_value = 130;
    cmdlang::Coordinates c;
    c.latitude = 51.5;
    c.longitude = -0.125;
    c.altitude = 35.5;
    std::string why;
    uint8_t lci[cmdlang::kCoordinatesLen];
    ASSERT_TRUE(cmdlang::coordinates_encode(c, lci, why)) << why;
    m.coord_valid = 1;
    std::memcpy(m.coord, lci, sizeof lci);
    fill(m.coord_str, "88:67:00:00:00:...");   // only the octets are decoded
    t_.remote_med[0] = m;

    const std::string text = show("show neighbors --detail", Format::kText);
    EXPECT_NE(text.find("  Power port class:     PD\n  MDI power:            Supported, Enabled\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("PSE MDI power"), std::string::npos) << text;
    EXPECT_NE(text.find("  PD requested power:   5.0 W\n  PSE allocated power:  15.4 W\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("x 0.1 W"), std::string::npos) << text;
    EXPECT_NE(text.find("    Requested power:    13.0 W\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    Coordinates:        51.500000 N, 0.125000 W, 35.5 m, WGS84\n"), std::string::npos) << text;

    auto j = nlohmann::json::parse(show("show neighbors", Format::kJson));
    const auto& co = j["neighbors"]["ge1"]["med"]["coordinates"];
    EXPECT_EQ(co["latitude"], 51.5);
    EXPECT_EQ(co["longitude"], -0.125);
    EXPECT_EQ(co["altitude"], 35.5);
    EXPECT_EQ(co["datum_str"], "WGS84");
}


// ---------------------------------------------------------------------------------------------
// get: every read command by name, the requests exactly as sent, the replies in every form
// ---------------------------------------------------------------------------------------------
struct GetSendCase {
    const char* name;
    const char* line;
    std::vector<cli_test::ExpectedRequest> sent;
};

// The canned switch has ports ge1 (0), ge2 (1) and seven called "x"; only port 0 is not a trunk.
const GetSendCase kGetSends[] = {
    {"enable", "get enable", {{0x5201, {}}}},
    {"enable_by_table_name", "get SKI_LLDP_ENABLE_GET", {{0x5201, {}}}},
    // Port mode: the port at 4, after the mode octet the agent writes.
    {"port_mode", "get port-mode ge2", {{0x5202, {{4, "01000000"}}}}},
    {"port_mode_list", "get port-mode ge1,2 1", {{0x5202, {{4, "00000000"}}}, {0x5202, {{4, "01000000"}}}, {0x5202, {{4, "02000000"}}}}},
    {"local", "get local ge2", {{0x5203, {{0, "01000000"}}}}},
    {"med_local", "get med-local 3", {{0x5204, {{0, "03000000"}}}}},
    // Neighbor views: the port at 0 and slot index 0 at 4.
    {"neighbor", "get neighbor ge2", {{0x5205, {{0, "01000000"}}}}},
    {"med_neighbor", "get med-neighbor 8", {{0x5206, {{0, "08000000"}}}}},
    {"overload", "get overload ge1", {{0x5207, {}}}},
    {"statistics", "get statistics", {{0x5208, {}}}},
    {"port_entry", "get port-entry ge2", {{0x5209, {{0, "01000000"}}}}},
    {"disable_action", "get disable-action", {{0x520A, {}}}},
    {"tlv_select", "get tlv-select ge2", {{0x520B, {{0, "01000000"}}}}},
    {"tlv_select_all", "get tlv-select all", {{0x520B, {}}}},
    {"pvid_tlv", "get pvid-tlv ge2", {{0x520C, {{0, "01000000"}}}}},
    {"vlan_mask", "get vlan-mask 1 ge1", {{0x520D, {}}, {0x520D, {{0, "01000000"}}}}},
    {"tx_delay", "get tx-delay", {{0x520E, {}}}},
    {"fast_start_count", "get fast-start-count", {{0x520F, {}}}},
    {"med_policy", "get med-policy 3", {{0x5210, {{0, "03000000"}}}}},
    {"med_policy_list", "get med-policy 31,0", {{0x5210, {}}, {0x5210, {{0, "1f000000"}}}}},
    {"auto_voice_policy", "get auto-voice-policy", {{0x5211, {}}}},
    {"med_tlv_select", "get med-tlv-select ge2", {{0x5212, {{0, "01000000"}}}}},
    {"med_enable", "get med-enable ge2", {{0x5213, {{0, "01000000"}}}}},
    {"med_policy_bind", "get med-policy-bind ge2", {{0x5214, {{0, "01000000"}}}}},
    {"med_location", "get med-location ge2", {{0x5215, {{0, "01000000"}}}}},
    {"med_location_by_table_name", "get SKI_LLDP_PORT_MED_LOCATION_GET 8", {{0x5215, {{0, "08000000"}}}}},
    {"change_time", "get change-time", {{0x5216, {}}}},
};

class GetSendTest : public RecordFormTest, public ::testing::WithParamInterface<GetSendCase> {};

TEST_P(GetSendTest, SendsExactlyTheseRequests)
{
    const GetSendCase& c = GetParam();
    show(c.line, Format::kJson);
    cli_test::expect_requests(t_.sent_after_ports(), c.sent);
}

INSTANTIATE_TEST_SUITE_P(Lines, GetSendTest, ::testing::ValuesIn(kGetSends),
                         [](const auto& i) { return std::string(i.param.name); });

// Replies built here, decoded in the three forms.
struct GetFormCase {
    const char* name;
    const char* line;
    uint32_t code;
    std::function<void(Block&)> reply;
    const char* json;   // the whole document
    const char* kv;     // the whole key=value output
    const char* text;   // the whole text output
};

template <class T>
std::function<void(Block&)> at(uint32_t off, T v)
{
    return [off, v](Block& b) { std::memcpy(b.data() + off, &v, sizeof v); };
}

const GetFormCase kGetForms[] = {
    {"enable", "get enable", 0x5201, at<uint32_t>(0, 1), R"({"config":{"lldp_enable":1}})", "config.lldp_enable=1\n",
     "Agent:                  on\n"},
    {"disable_action", "get disable-action", 0x520A, at<uint32_t>(0, 2), R"({"config":{"lldp_disable_action":2}})",
     "config.lldp_disable_action=2\n", "Disable action:         flood-untagged\n"},
    {"tx_delay", "get tx-delay", 0x520E, at<uint16_t>(0, 258), R"({"config":{"lldp_tx_delay":258}})",
     "config.lldp_tx_delay=258\n", "Transmit delay:         258 s\n"},
    {"fast_start_count", "get fast-start-count", 0x520F, at<uint8_t>(0, 4),
     R"({"config":{"lldp_med_fast_repeat_count":4}})", "config.lldp_med_fast_repeat_count=4\n",
     "Fast start count:       4\n"},
    {"auto_voice_policy", "get auto-voice-policy", 0x5211, at<uint32_t>(0, 1), R"({"config":{"lldp_med_policy_auto":1}})",
     "config.lldp_med_policy_auto=1\n", "Auto voice policy:      on\n"},
    {"change_time", "get change-time", 0x5216, at<uint32_t>(0, 12305), R"({"lldp_remote_table_change_time":12305})",
     "lldp_remote_table_change_time=12305\n",
     "The neighbor table last changed at 123.05 s of system uptime (12305).\n"},
    {"port_mode", "get port-mode ge2", 0x5202, at<uint8_t>(0, 2), R"({"ports":{"ge2":{"mode":"tx"}}})",
     "ports.ge2.mode=tx\n", "Port ge2\n  Mode:                 tx\n"},
    {"port_mode_unknown_code", "get port-mode ge2", 0x5202, at<uint8_t>(0, 9), R"({"ports":{"ge2":{"mode":9}}})",
     "ports.ge2.mode=9\n", "Port ge2\n  Mode:                 9\n"},
    {"tlv_select", "get tlv-select ge1", 0x520B,
     [](Block& b) {
         b[4 + 1] = 1;   // sys_name
         b[4 + 7] = 1;   // mgmt_addr
     },
     R"({"ports":{"ge1":{"tlv_sel":{"port_desc":0,"sys_name":1,"sys_desc":0,"sys_capa":0,"mac_phy":0,"link_agg":0,"max_frame_size":0,"mgmt_addr":1}}}})",
     "ports.ge1.tlv_sel.port_desc=0\nports.ge1.tlv_sel.sys_name=1\nports.ge1.tlv_sel.sys_desc=0\n"
     "ports.ge1.tlv_sel.sys_capa=0\nports.ge1.tlv_sel.mac_phy=0\nports.ge1.tlv_sel.link_agg=0\n"
     "ports.ge1.tlv_sel.max_frame_size=0\nports.ge1.tlv_sel.mgmt_addr=1\n",
     "Port ge1\n  TLVs:                 sys-name,mgmt-addr\n"},
    {"pvid_tlv", "get pvid-tlv ge1", 0x520C, at<uint32_t>(4, 1), R"({"ports":{"ge1":{"tlv_pvid_enable":1}}})",
     "ports.ge1.tlv_pvid_enable=1\n", "Port ge1\n  PVID TLV:             on\n"},
    // VLAN v is bit v % 32 of word v / 32.
    {"vlan_mask", "get vlan-mask ge1", 0x520D,
     [](Block& b) {
         const uint32_t w0 = (1u << 1) | (7u << 10), w127 = 1u << 30;
         std::memcpy(b.data() + 4, &w0, 4);
         std::memcpy(b.data() + 4 + 127 * 4, &w127, 4);
     },
     R"({"ports":{"ge1":{"tlv_vlan_mask":"1,10-12,4094"}}})", "ports.ge1.tlv_vlan_mask=1,10-12,4094\n",
     "Port ge1\n  VLAN names:           1,10-12,4094\n"},
    {"vlan_mask_empty", "get vlan-mask ge1", 0x520D, [](Block&) {}, R"({"ports":{"ge1":{"tlv_vlan_mask":""}}})",
     "ports.ge1.tlv_vlan_mask=\n", "Port ge1\n  VLAN names:           none\n"},
    {"med_tlv_select", "get med-tlv-select ge1", 0x5212, at<uint32_t>(4, 0x01000100),
     R"({"ports":{"ge1":{"med_tlv_sel":{"network_policy":0,"location":1,"ext_power":0,"inventory":1}}}})",
     "ports.ge1.med_tlv_sel.network_policy=0\nports.ge1.med_tlv_sel.location=1\n"
     "ports.ge1.med_tlv_sel.ext_power=0\nports.ge1.med_tlv_sel.inventory=1\n",
     "Port ge1\n  LLDP-MED TLVs:        location,inventory\n"},
    {"med_enable", "get med-enable ge1", 0x5213, at<uint32_t>(4, 1), R"({"ports":{"ge1":{"med_enable":1}}})",
     "ports.ge1.med_enable=1\n", "Port ge1\n  LLDP-MED:             on\n"},
    {"med_policy_bind", "get med-policy-bind ge1", 0x5214, at<uint32_t>(4, 0x80000005u),
     R"({"ports":{"ge1":{"med_policy_bind":2147483653}}})", "ports.ge1.med_policy_bind=2147483653\n",
     "Port ge1\n  Policy slots:         0,2,31\n"},
    // Location at 4: civic_len at 18, the LCI at 20 (length 9, what 2, "DE", city "Bonn"),
    // elin_len at 182, the digits at 184.
    {"med_location", "get med-location ge1", 0x5215,
     [](Block& b) {
         const uint8_t civic[] = {10, 0, 9, 2, 'D', 'E', 3, 4, 'B', 'o', 'n', 'n'};
         std::memcpy(b.data() + 4 + 18, civic, sizeof civic);
         const uint8_t elin[] = {10, 0, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0'};
         std::memcpy(b.data() + 4 + 182, elin, sizeof elin);
     },
     R"({"ports":{"ge1":{"med_location":{"coord_len":0,"coord":"","civic_len":10,"civic":"090244450304426f6e6e",)"
     R"("civic_address":{"what":2,"country":"DE","elements":[{"type":3,"name":"city","value":"Bonn"}]},)"
     R"("elin_len":10,"elin":"1234567890"}}}})",
     "ports.ge1.med_location.coord_len=0\nports.ge1.med_location.coord=\nports.ge1.med_location.civic_len=10\n"
     "ports.ge1.med_location.civic=090244450304426f6e6e\nports.ge1.med_location.civic_address.what=2\n"
     "ports.ge1.med_location.civic_address.country=DE\nports.ge1.med_location.civic_address.elements.0.type=3\n"
     "ports.ge1.med_location.civic_address.elements.0.name=city\n"
     "ports.ge1.med_location.civic_address.elements.0.value=Bonn\nports.ge1.med_location.elin_len=10\n"
     "ports.ge1.med_location.elin=1234567890\n",
     "Port ge1\n  Location:             civic DE, city Bonn; ELIN 1234567890\n"},
    // Slot 3 at 0; the policy at 4: valid, app_type at 4+4, vlan at 4+40, tagged, priority, dscp.
    {"med_policy", "get med-policy 3", 0x5210,
     [](Block& b) {
         b[4] = 1;
         const uint32_t app = 1, vlan = 100;
         std::memcpy(b.data() + 8, &app, 4);
         std::memcpy(b.data() + 44, &vlan, 4);
         b[48] = 1;
         b[49] = 5;
         b[50] = 46;
     },
     R"({"config":{"lldp_med_policy":{"3":{"valid":1,"app_type":1,"app_type_str":"voice","vlan_id":100,"tagged":1,"priority":5,"dscp":46}}}})",
     "config.lldp_med_policy.3.valid=1\nconfig.lldp_med_policy.3.app_type=1\nconfig.lldp_med_policy.3.app_type_str=voice\n"
     "config.lldp_med_policy.3.vlan_id=100\nconfig.lldp_med_policy.3.tagged=1\nconfig.lldp_med_policy.3.priority=5\n"
     "config.lldp_med_policy.3.dscp=46\n",
     "Slot  Application  VLAN  Tagged  Priority  DSCP\n3     voice        100   yes     5         46\n"},
    {"med_policy_empty_slot", "get med-policy 9", 0x5210, [](Block&) {},
     R"({"config":{"lldp_med_policy":{"9":{"valid":0,"app_type":0,"app_type_str":"","vlan_id":0,"tagged":0,"priority":0,"dscp":0}}}})",
     "config.lldp_med_policy.9.valid=0\nconfig.lldp_med_policy.9.app_type=0\nconfig.lldp_med_policy.9.app_type_str=\n"
     "config.lldp_med_policy.9.vlan_id=0\nconfig.lldp_med_policy.9.tagged=0\nconfig.lldp_med_policy.9.priority=0\n"
     "config.lldp_med_policy.9.dscp=0\n",
     "Slot  Application  VLAN  Tagged  Priority  DSCP\n9     none         -     -       -         -\n"},
    {"med_neighbor_none", "get med-neighbor ge1", 0x5206, [](Block&) {}, R"({"neighbors":{}})", "",
     "No LLDP-MED neighbors.\n"},
};

class GetFormTest : public RecordFormTest, public ::testing::WithParamInterface<GetFormCase> {};

TEST_P(GetFormTest, DecodesTheReplyInEveryForm)
{
    const GetFormCase& c = GetParam();
    t_.replies[c.code] = c.reply;
    EXPECT_EQ(nlohmann::ordered_json::parse(show(c.line, Format::kJson)), nlohmann::ordered_json::parse(c.json));
    EXPECT_EQ(show(c.line, Format::kKeyValue), c.kv);
    EXPECT_EQ(show(c.line, Format::kText), c.text);
}

INSTANTIATE_TEST_SUITE_P(Replies, GetFormTest, ::testing::ValuesIn(kGetForms),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(RecordFormTest, GetViewsAndCountersUseTheKeysOfShow)
{
    // The LLDP-MED local view alone, under the key show local gives it.
    t_.replies[SKI_LLDP_PORT_MED_LOCAL_ENTRY_INFO_GET] = [](Block& b) {
        display_med_entry_t m{};
        m.capa_valid = 1;
        m.capa = 0x2F;
        fill(m.device_type_str, "Network Connectivity");
        std::memcpy(b.data() + SKI_LLDP_OFF_LOCAL_VIEW, &m, sizeof m);
    };
    auto j = nlohmann::json::parse(show("get med-local ge2", Format::kJson));
    EXPECT_EQ(j["local"]["ge2"]["med"]["capa"], 0x2F);
    EXPECT_EQ(j["local"]["ge2"].size(), 1u) << j.dump();
    EXPECT_NE(show("get med-local ge2", Format::kKeyValue).find("local.ge2.med.capa=47\n"), std::string::npos);
    EXPECT_EQ(show("get med-local ge2", Format::kText), "Local port ge2\n  LLDP-MED\n    Device type:        Network Connectivity\n");

    // The neighbor view of one port.
    display_entry_t d{};
    d.chassis_subtype = 4;
    d.port_subtype = 5;
    fill(d.chassis_id_str, "00:01:02:03:04:05");
    fill(d.sys_name, "peer");
    d.ttl = 99;
    t_.remote[1] = d;
    j = nlohmann::json::parse(show("get neighbor ge1 ge2", Format::kJson));
    ASSERT_EQ(j["neighbors"].size(), 1u) << j.dump();
    EXPECT_EQ(j["neighbors"]["ge2"]["sys_name"], "peer");
    const std::string text = show("get neighbor ge2", Format::kText);
    EXPECT_EQ(text.rfind("Neighbor on ge2\n", 0), 0u) << text;
    EXPECT_NE(text.find("  Time to live:         99 s left\n"), std::string::npos) << text;

    // The counters of every port of the agent, trunks too.
    t_.stats.rem_tables_drops = 7;
    t_.stats.port[8].rx_ageouts = 2;
    j = nlohmann::json::parse(show("get statistics", Format::kJson));
    EXPECT_EQ(j["statistics"]["rem_tables_drops"], 7);
    EXPECT_EQ(j["statistics"]["ports"].size(), 9u);
    EXPECT_EQ(j["statistics"]["ports"]["x (port 8)"]["rx_ageouts"], 2) << j.dump();
    EXPECT_NE(show("get statistics", Format::kText).find("Neighbor table: 0 inserts, 0 deletes, 7 drops, 0 ageouts\n"),
              std::string::npos);

    // The whole port record, as show port prints it.
    EXPECT_EQ(show("get port-entry ge1", Format::kText), show("show port ge1", Format::kText));
    EXPECT_EQ(show("get port-entry ge1", Format::kJson), show("show port ge1", Format::kJson));
    t_.overload.limit = 1488;
    EXPECT_EQ(show("get overload ge1", Format::kKeyValue), show("show overload ge1", Format::kKeyValue));
}

TEST_F(CtlTest, GetReadsWhatConfigureWrote)
{
    sim_.set_vlan_membership(2, 10, 2);
    ASSERT_EQ(run("configure port ge3 mode rx tlvs sys-name pvid-tlv on vlan-names 10 med on med-tlvs location "
                  "location elin 1234567890"),
              ctl::kExitOk)
        << err();
    ASSERT_EQ(run("get port-mode ge3", Format::kKeyValue), ctl::kExitOk) << err();
    EXPECT_EQ(out(), "ports.ge3.mode=rx\n");
    ASSERT_EQ(run("get tlv-select ge3", Format::kText), ctl::kExitOk);
    EXPECT_EQ(out(), "Port ge3\n  TLVs:                 sys-name\n");
    ASSERT_EQ(run("get pvid-tlv ge3", Format::kKeyValue), ctl::kExitOk);
    EXPECT_EQ(out(), "ports.ge3.tlv_pvid_enable=1\n");
    ASSERT_EQ(run("get vlan-mask ge3", Format::kKeyValue), ctl::kExitOk);
    EXPECT_EQ(out(), "ports.ge3.tlv_vlan_mask=10\n");
    ASSERT_EQ(run("get med-enable ge3", Format::kKeyValue), ctl::kExitOk);
    EXPECT_EQ(out(), "ports.ge3.med_enable=1\n");
    ASSERT_EQ(run("get med-tlv-select ge3", Format::kText), ctl::kExitOk);
    EXPECT_EQ(out(), "Port ge3\n  LLDP-MED TLVs:        location\n");
    ASSERT_EQ(run("get med-location ge3", Format::kJson), ctl::kExitOk);
    EXPECT_EQ(nlohmann::json::parse(out())["ports"]["ge3"]["med_location"]["elin"], "1234567890");
    ASSERT_EQ(run("configure med policy 4 application voice vlan 10"), ctl::kExitOk);
    ASSERT_EQ(run("configure port ge3 med-policies 4"), ctl::kExitOk) << err();
    ASSERT_EQ(run("get med-policy-bind ge3", Format::kKeyValue), ctl::kExitOk);
    EXPECT_EQ(out(), "ports.ge3.med_policy_bind=16\n");
    // A port or slot the agent does not have is a usage error, as for configure.
    EXPECT_EQ(run("get tlv-select 28"), ctl::kExitUsage);
    EXPECT_EQ(run("get med-policy 32"), ctl::kExitUsage);
}

TEST_F(CtlTest, GetUsageErrorsSendNothing)
{
    struct Bad {
        const char* line;
        const char* message;
    };
    const Bad bad[] = {
        {"get", "get: what to read is missing"},
        {"get colour", "\"colour\": not a read command"},
        {"get SKI_LLDP_ENABLE_SET", "\"SKI_LLDP_ENABLE_SET\": not a read command"},
        {"get enable now", "\"now\": get enable takes nothing more"},
        {"get med-policy", "get med-policy: the slots are missing"},
        {"get med-policy 1-32", "\"1-32\": not a list of slots from 0 to 31"},
    };
    for (const auto& b : bad) {
        const uint32_t before = mux_.calls;
        EXPECT_EQ(run(b.line), ctl::kExitUsage) << b.line;
        EXPECT_NE(err().find(b.message), std::string::npos) << b.line << ": " << err();
        EXPECT_NE(err().find("usage: get NAME"), std::string::npos) << b.line << ": " << err();
        EXPECT_EQ(mux_.calls, before) << b.line << " sent something";
    }
    EXPECT_EQ(run("get port-mode"), ctl::kExitUsage);
    EXPECT_NE(err().find("get port-mode: the ports are missing"), std::string::npos) << err();
    EXPECT_EQ(run("get port-mode ge99"), ctl::kExitUsage);
    EXPECT_NE(err().find("\"ge99\": no such port"), std::string::npos) << err();
    EXPECT_EQ(run("get --help"), ctl::kExitOk);
    for (const auto& c : cmdlang::kReadCommands)
        EXPECT_NE(out().find(std::string("  ") + c.name + " "), std::string::npos) << c.name;
}

// Every command of the multiplexer is sent by some command line in words: none needs raw.
TEST_F(RecordFormTest, EveryCommandCodeHasANamedCommandLine)
{
    const char* lines[] = {
        "configure lldp on",
        "configure port ge1 mode rxtx",
        "configure lldp hold-multiplier 3 tx-interval 10 reinit-delay 2",
        "clear statistics",
        "configure lldp disable-action flood",
        "configure port ge1 tlvs all pvid-tlv on vlan-names 1",
        "configure lldp tx-delay 1",
        "configure med fast-start-count 2 auto-voice-policy on policy 0 application voice vlan 1",
        "configure port ge1 med-tlvs all med on med-policies 0 location elin 1234567890",
        "clear neighbors ge1",
        "configure med inventory model A",
        "configure proprietary model A",
        "show neighbors ge1 --detail",
        "show local ge1",
        "show overload ge1",
        "show statistics",
        "show port ge1",
        "show config",
        "show change-time",
        "get enable",
        "get port-mode ge1",
        "get tlv-select ge1",
        "get pvid-tlv ge1",
        "get vlan-mask ge1",
        "get med-tlv-select ge1",
        "get med-enable ge1",
        "get med-policy-bind ge1",
        "get med-location ge1",
        "get med-local ge1",
        "get med-neighbor ge1",
        "get disable-action",
        "get tx-delay",
        "get fast-start-count",
        "get med-policy 0",
        "get auto-voice-policy",
    };
    std::map<uint32_t, std::string> by;
    for (const char* l : lines) {
        ASSERT_NE(std::string(l).rfind("raw", 0), 0u);
        t_.sent.clear();
        show(l, Format::kText);
        for (const auto& r : t_.sent_after_ports())
            by.emplace(r.code, l);
    }
    for (const auto& c : kSkiLldpCommands)
        EXPECT_TRUE(by.count(c.code)) << c.name << " is sent by no command line";
    // And get alone reaches every read command, by the names its help lists.
    for (const auto& c : kSkiLldpCommands) {
        if (c.dir != SKI_LLDP_DIR_READ)
            continue;
        const cmdlang::ReadCommand* r = cmdlang::read_command(c.name);
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(r->code, c.code) << c.name;
        EXPECT_EQ(cmdlang::read_command(r->name), r) << c.name;
        t_.sent.clear();
        show(std::string("get ") + r->name + (r->target == cmdlang::ReadTarget::kAgent ? "" : " 0"), Format::kJson);
        const auto sent = t_.sent_after_ports();
        ASSERT_FALSE(sent.empty()) << r->name;
        EXPECT_EQ(sent.back().code, c.code) << r->name;
    }
}

}  // namespace

TEST_F(CtlTest, SystemOverridesGoToTheDaemonAndIntoTheRunningConfigUntilCleared)
{
    ASSERT_EQ(run("configure system name \"core sw1\""), ctl::kExitOk) << err();
    ASSERT_EQ(run("configure system mgmt-address 192.0.2.7"), ctl::kExitOk) << err();
    ASSERT_EQ(run("configure system location 'row B'"), ctl::kExitOk) << err();
    EXPECT_TRUE(mux_.record.empty()) << "no multiplexer command";
    EXPECT_STREQ(mux_.system.name, "core sw1");
    EXPECT_EQ(mux_.system.mgmt_ipv4, 0xC0000207u);
    ASSERT_EQ(run("configure lldp on"), ctl::kExitOk) << err();
    ASSERT_EQ(run("show running-config"), ctl::kExitOk) << err();
    // The overrides before the agent goes on, so that its first LLDPDU carries them.
    EXPECT_EQ(out(), "# l2g-lldpd running configuration\n"
                     "configure system name \"core sw1\"\n"
                     "configure system location \"row B\"\n"
                     "configure system mgmt-address 192.0.2.7\n"
                     "configure lldp on\n");

    ASSERT_EQ(run("configure system name default"), ctl::kExitOk) << err();
    ASSERT_EQ(run("no configure system location"), ctl::kExitOk) << err();
    EXPECT_EQ(mux_.system.set_mask, 1u << 3);
    ASSERT_EQ(run("show running-config"), ctl::kExitOk) << err();
    EXPECT_EQ(out(), "# l2g-lldpd running configuration\n"
                     "configure system mgmt-address 192.0.2.7\n"
                     "configure lldp on\n");

    EXPECT_EQ(run("configure system mgmt-address 10.1"), ctl::kExitUsage);
    EXPECT_NE(err().find("usage: configure system"), std::string::npos) << err();
    mux_.down = true;
    EXPECT_EQ(run("configure system name x"), ctl::kExitNoDaemon);
    EXPECT_NE(err().find("Connection refused"), std::string::npos) << err();
}
