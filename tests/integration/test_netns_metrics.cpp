// The metrics endpoint and the mismatch report of a real l2g-lldpd, with Debian's lldpd as the
// neighbor: a scrape that promtool accepts, counters as show statistics gives them, the neighbor
// series with the neighbor, and a PVID and frame size mismatch in the log, the gauges and the
// management socket until the peer is corrected.
#include <nlohmann/json.hpp>

#include <regex>

#include "netns_fixture.h"

namespace {

using namespace l2gtest;
using json = nlohmann::json;

bool have(const char* tool) { return sh(std::string("command -v ") + tool) == 0; }

constexpr const char* kMetricsAddr = "127.0.0.1:9474";

std::string ctl_binary()
{
    std::string d = lldpd_binary();
    return d.substr(0, d.rfind("/daemon/")) + "/cli/l2g-lldpctl";
}

class MetricsPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        L2G_REQUIRE_NETNS();
        for (const char* t : {"lldpd", "lldpcli", "curl", "promtool"})
            ASSERT_TRUE(have(t)) << t << " is not installed (scripts/packages.txt lists it)";
        sw_ = std::make_unique<Netns>("msw");
        host_ = std::make_unique<Netns>("mhost");
        ASSERT_TRUE(sw_->ok() && host_->ok());
        ASSERT_TRUE(veth(*sw_, "s0", *host_, "p0", "02:00:5e:00:53:11", "02:00:5e:00:53:12"));

        start_lldpd();
        // Port VLAN ID 10 (IEEE 802.1 subtype 1) and a maximum frame size of 1522 (IEEE 802.3
        // subtype 4): the switch port has PVID 1 and 1518 octets (MTU 1500).
        cli("configure ports p0 lldp custom-tlv add oui 00,80,c2 subtype 1 oui-info 00,0a");
        cli("configure ports p0 lldp custom-tlv add oui 00,12,0f subtype 4 oui-info 05,f2");
        cli("update");

        std::string conf = dir_.write("fast.conf", kFastStartup);
        d_ = std::make_unique<Daemon>(*sw_, dir_, "sw", "[system]\nname = \"l2gsw\"\n",
                                      std::vector<std::string>{"--interface", "s0:ge1", "--config", conf, "--metrics",
                                                               kMetricsAddr});
        ASSERT_TRUE(d_->ready()) << d_->log();
    }
    void TearDown() override
    {
        d_.reset();
        lldpd_.reset();
        host_.reset();
        sw_.reset();
    }

    void start_lldpd()
    {
        lldpd_sock_ = dir_.file("lldpd.sock");
        lldpd_ = std::make_unique<Proc>(*host_,
                                        std::vector<std::string>{"lldpd", "-d", "-I", "p0", "-S", "peer \"host\"\\",
                                                                 "-u", lldpd_sock_, "-p", dir_.file("lldpd.pid"), "-O",
                                                                 "/dev/null"},
                                        dir_.file("lldpd.log"));
        ASSERT_TRUE(wait_until([&] { return cli("show configuration") == 0; }, 10s)) << read_file(dir_.file("lldpd.log"));
        cli("configure lldp tx-interval 1");
        cli("configure system hostname peer\\\"host");
    }

    int cli(const std::string& args) { return host_->run("lldpcli -u " + lldpd_sock_ + " " + args); }
    std::string scrape(const std::string& path = "/metrics", const std::string& opts = "")
    {
        return capture(sw_->exec("curl -s " + opts + " http://" + std::string(kMetricsAddr) + path));
    }
    // The value of the sample that begins with `prefix` ("name{labels}"), or -1.
    static double value(const std::string& text, const std::string& prefix)
    {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(prefix + " ", 0) == 0)
                return std::stod(line.substr(prefix.size() + 1));
        return -1;
    }
    static bool has_series(const std::string& text, const std::string& name)
    {
        return std::regex_search(text, std::regex("(^|\n)" + name + "[{ ]"));
    }
    json statistics()
    {
        std::string out = capture(ctl_binary() + " --socket " + d_->socket() + " -f json show statistics ge1");
        return json::parse(out, nullptr, false);
    }
    std::vector<l2g::mgmt::MismatchRecord> mismatches()
    {
        l2g::mgmt::Client c;
        std::vector<l2g::mgmt::MismatchRecord> out;
        EXPECT_TRUE(c.connect(d_->socket()) && c.mismatches(out)) << c.error();
        return out;
    }

    TempDir dir_;
    std::unique_ptr<Netns> sw_, host_;
    std::unique_ptr<Proc> lldpd_;
    std::unique_ptr<Daemon> d_;
    std::string lldpd_sock_;
};

TEST_F(MetricsPeer, ScrapeIsValidAndCountersEqualShowStatistics)
{
    ASSERT_TRUE(wait_until([&] { return d_->has_neighbor(0); }, 15s)) << d_->log();
    const std::string text = scrape();
    ASSERT_FALSE(text.empty());
    const std::string file = dir_.write("scrape.txt", text);
    EXPECT_EQ(sh("promtool check metrics < " + file), 0) << capture("promtool check metrics < " + file + " 2>&1");

    // The system name lldpd sends has a quote: escaped in the label.
    EXPECT_NE(text.find("system_name=\"peer\\\"host\""), std::string::npos) << text;
    EXPECT_EQ(value(text, "l2g_lldp_enabled"), 1);
    EXPECT_EQ(value(text, "l2g_lldp_port_link_up{port=\"ge1\"}"), 1);
    EXPECT_EQ(value(text, "l2g_lldp_port_mode{port=\"ge1\"}"), 3);
    EXPECT_GE(value(text, "l2g_lldpd_rx_frames_dropped_total"), 0);
    EXPECT_EQ(value(text, "l2g_lldpd_build_info{version=\"" L2G_TEST_VERSION "\"}"), 1);
    EXPECT_GT(value(text, "l2g_lldpd_mgmt_requests_total{result=\"ok\"}"), 0);

    // Counters move while frames flow: a scrape between two equal readings of the CLI matches them.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"tx_frames_total", "l2g_lldp_tx_frames_total"},
        {"rx_frames_total", "l2g_lldp_rx_frames_total"},
        {"rx_frames_discarded", "l2g_lldp_rx_frames_discarded_total"},
        {"rx_frames_errors", "l2g_lldp_rx_frames_errors_total"},
        {"rx_tlvs_discarded", "l2g_lldp_rx_tlvs_discarded_total"},
        {"rx_tlvs_unrecognized", "l2g_lldp_rx_tlvs_unrecognized_total"},
        {"rx_ageouts", "l2g_lldp_rx_ageouts_total"},
    };
    bool compared = false;
    for (int attempt = 0; attempt < 20 && !compared; ++attempt) {
        json before = statistics();
        std::string s = scrape();
        json after = statistics();
        ASSERT_FALSE(before.is_discarded()) << ctl_binary();
        if (before != after)
            continue;
        const json& st = before["statistics"];
        const json& port = st["ports"]["ge1"];
        for (const auto& [key, metric] : names) {
            ASSERT_TRUE(port.contains(key)) << key << " in " << port.dump();
            EXPECT_EQ(value(s, metric + "{port=\"ge1\"}"), port[key].get<double>()) << metric;
        }
        for (const auto& [key, metric] : std::vector<std::pair<std::string, std::string>>{
                 {"rem_tables_inserts", "l2g_lldp_remote_inserts_total"},
                 {"rem_tables_deletes", "l2g_lldp_remote_deletes_total"},
                 {"rem_tables_drops", "l2g_lldp_remote_drops_total"},
                 {"rem_tables_ageouts", "l2g_lldp_remote_ageouts_total"}}) {
            ASSERT_TRUE(st.contains(key)) << key << " in " << st.dump();
            EXPECT_EQ(value(s, metric), st[key].get<double>()) << metric;
        }
        compared = true;
    }
    EXPECT_TRUE(compared) << "the counters never held still between two readings";

    // Other paths are not served.
    EXPECT_EQ(capture(sw_->exec("curl -s -o /dev/null -w '%{http_code}' http://" + std::string(kMetricsAddr) + "/")),
              "404");
}

TEST_F(MetricsPeer, NeighborSeriesComesAndGoesWithTheNeighbor)
{
    ASSERT_TRUE(wait_until([&] { return has_series(scrape(), "l2g_lldp_neighbor_info"); }, 15s)) << scrape();
    std::string text = scrape();
    EXPECT_TRUE(std::regex_search(text, std::regex("l2g_lldp_neighbor_info\\{port=\"ge1\",chassis_id=\"02:00:5E:00:53:12\",chassis_id_subtype=\"MAC address\"")))
        << text;
    // lldpd's description holds a quote and ends in a backslash.
    EXPECT_NE(text.find("system_description=\"peer \\\"host\\\"\\\\\""), std::string::npos) << text;
    EXPECT_GT(value(text, "l2g_lldp_neighbor_ttl_seconds{port=\"ge1\"}"), 0);

    lldpd_.reset();   // lldpd's shutdown frame, or the TTL, removes it
    ASSERT_TRUE(wait_until([&] { return !has_series(scrape(), "l2g_lldp_neighbor_info"); }, 15s)) << scrape();
    text = scrape();
    EXPECT_FALSE(has_series(text, "l2g_lldp_neighbor_ttl_seconds"));
    EXPECT_GE(value(text, "l2g_lldp_remote_deletes_total") + value(text, "l2g_lldp_remote_ageouts_total"), 1);

    start_lldpd();
    ASSERT_TRUE(wait_until([&] { return has_series(scrape(), "l2g_lldp_neighbor_info"); }, 15s)) << scrape();
}

TEST_F(MetricsPeer, PvidAndFrameSizeMismatchesShowAndClear)
{
    auto kinds = [&] {
        std::set<std::string> out;
        for (const auto& r : mismatches())
            out.insert(std::to_string(r.kind) + ":" + r.local + ">" + r.neighbor);
        return out;
    };
    const std::set<std::string> both = {"1:1>10", "2:1518>1522"};
    ASSERT_TRUE(wait_until([&] { return kinds() == both; }, 15s)) << d_->log();
    const auto recs = mismatches();
    EXPECT_STREQ(recs[0].port_name, "ge1");
    EXPECT_EQ(recs[0].port, 0u);
    EXPECT_GT(recs[0].since, 0u);
    // The CLI renders the daemon's findings, in JSON and as text.
    const auto shown = nlohmann::json::parse(
        capture(ctl_binary() + " --socket " + d_->socket() + " -f json show mismatches ge1"), nullptr, false);
    ASSERT_FALSE(shown.is_discarded());
    ASSERT_EQ(shown["mismatches"]["ge1"].size(), 2u) << shown.dump();
    EXPECT_EQ(shown["mismatches"]["ge1"][0]["kind_str"], "native_vlan");
    EXPECT_EQ(shown["mismatches"]["ge1"][0]["neighbor"], "10");
    EXPECT_EQ(shown["mismatches"]["ge1"][1]["kind_str"], "max_frame_size");
    const std::string table = capture(ctl_binary() + " --socket " + d_->socket() + " show mismatches");
    EXPECT_NE(table.find("ge1   native VLAN"), std::string::npos) << table;
    EXPECT_NE(table.find("maximum frame size  1518"), std::string::npos) << table;

    std::string text = scrape();
    EXPECT_EQ(value(text, "l2g_lldp_mismatch{port=\"ge1\",kind=\"native_vlan\"}"), 1) << text;
    EXPECT_EQ(value(text, "l2g_lldp_mismatch{port=\"ge1\",kind=\"max_frame_size\"}"), 1) << text;
    EXPECT_NE(d_->log().find("mismatch on ge1: native VLAN: port has \"1\", neighbor advertises \"10\""),
              std::string::npos)
        << d_->log();
    EXPECT_NE(d_->log().find("mismatch on ge1: maximum frame size: port has \"1518\", neighbor advertises \"1522\""),
              std::string::npos);

    // The peer is corrected: VLAN 1 and 1518 octets.
    cli("configure ports p0 lldp custom-tlv replace oui 00,80,c2 subtype 1 oui-info 00,01");
    cli("configure ports p0 lldp custom-tlv replace oui 00,12,0f subtype 4 oui-info 05,ee");
    cli("update");
    ASSERT_TRUE(wait_until([&] { return kinds().empty(); }, 15s)) << d_->log();
    EXPECT_EQ(capture(ctl_binary() + " --socket " + d_->socket() + " show mismatches"), "No mismatches.\n");
    text = scrape();
    EXPECT_FALSE(has_series(text, "l2g_lldp_mismatch")) << text;
    EXPECT_NE(d_->log().find("mismatch on ge1 cleared: native VLAN"), std::string::npos) << d_->log();
    EXPECT_NE(d_->log().find("mismatch on ge1 cleared: maximum frame size"), std::string::npos);
}

}  // namespace
