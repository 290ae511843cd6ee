// l2g-lldpd against Debian's lldpd on a veth pair, and tshark's dissection of our frames.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

#include "netns_fixture.h"

namespace {

using namespace l2gtest;
using json = nlohmann::json;

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool have(const char* tool) { return sh(std::string("command -v ") + tool) == 0; }

// lldpcli's JSON holds an object where there is one entry and an array where there are several.
const json* first(const json& j)
{
    if (j.is_array())
        return j.empty() ? nullptr : &j[0];
    return &j;
}

class LldpdPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        L2G_REQUIRE_NETNS();
        ASSERT_TRUE(have("lldpd") && have("lldpcli")) << "lldpd is not installed (scripts/packages.txt lists it)";
        sw_ = std::make_unique<Netns>("sw");
        host_ = std::make_unique<Netns>("host");
        ASSERT_TRUE(sw_->ok() && host_->ok());
        ASSERT_TRUE(veth(*sw_, "s0", *host_, "p0", "02:00:5e:00:53:01", "02:00:5e:00:53:02"));
        ASSERT_EQ(sw_->run("ip addr add 192.0.2.1/24 dev s0"), 0);

        lldpd_sock_ = dir_.file("lldpd.sock");
        lldpd_ = std::make_unique<Proc>(*host_,
                                        std::vector<std::string>{"lldpd", "-d", "-I", "p0", "-S", "peer host", "-u",
                                                                 lldpd_sock_, "-p", dir_.file("lldpd.pid"), "-O",
                                                                 "/dev/null"},
                                        dir_.file("lldpd.log"));
        ASSERT_TRUE(wait_until([&] { return cli("show configuration") == 0; }, 10s)) << read_file(dir_.file("lldpd.log"));
        cli("configure lldp tx-interval 1");
        cli("configure system hostname peerhost");
        cli("update");

        std::string conf = dir_.write("fast.conf", kFastStartup);
        d_ = std::make_unique<Daemon>(*sw_, dir_, "sw",
                                      "[system]\nname = \"l2gsw\"\ndescription = \"l2g test switch\"\n",
                                      std::vector<std::string>{"--interface", "s0:ge1", "--config", conf, "--pcap",
                                                               dir_.file("sw.pcap")});
        ASSERT_TRUE(d_->ready()) << d_->log();
    }
    void TearDown() override
    {
        d_.reset();
        lldpd_.reset();
        host_.reset();
        sw_.reset();
    }

    int cli(const std::string& args) { return host_->run("lldpcli -u " + lldpd_sock_ + " " + args); }
    json cli_json(const std::string& args)
    {
        std::string out = capture(host_->exec("lldpcli -u " + lldpd_sock_ + " -f json " + args));
        return json::parse(out, nullptr, false);
    }
    // lldpd's neighbor on p0, or null.
    json lldpd_neighbor()
    {
        json j = cli_json("show neighbors");
        if (j.is_discarded() || !j.contains("lldp") || !j["lldp"].is_object() || !j["lldp"].contains("interface"))
            return nullptr;
        const json* ifs = first(j["lldp"]["interface"]);
        if (ifs == nullptr || !ifs->contains("p0"))
            return nullptr;
        return (*ifs)["p0"];
    }

    TempDir dir_;
    std::unique_ptr<Netns> sw_, host_;
    std::unique_ptr<Proc> lldpd_;
    std::unique_ptr<Daemon> d_;
    std::string lldpd_sock_;
};

TEST_F(LldpdPeer, LldpdSeesOurChassisPortAndSystem)
{
    json n;
    ASSERT_TRUE(wait_until([&] { return !(n = lldpd_neighbor()).is_null(); }, 15s)) << d_->log();
    ASSERT_TRUE(n.contains("chassis") && n["chassis"].contains("l2gsw")) << n.dump(2);
    const json& ch = n["chassis"]["l2gsw"];
    EXPECT_EQ(ch["id"]["type"], "mac");
    EXPECT_EQ(lower(ch["id"]["value"]), "02:00:5e:00:53:01");
    EXPECT_EQ(ch["descr"], "l2g test switch");
    // Management address: the switch's first IPv4 address.
    ASSERT_TRUE(ch.contains("mgmt-ip")) << ch.dump(2);
    const json& ip = ch["mgmt-ip"];
    EXPECT_TRUE(ip == "192.0.2.1" || (ip.is_array() && std::find(ip.begin(), ip.end(), "192.0.2.1") != ip.end()))
        << ip.dump();
    ASSERT_TRUE(ch.contains("capability")) << ch.dump(2);
    const json* cap = first(ch["capability"]);
    ASSERT_NE(cap, nullptr);
    EXPECT_TRUE(cap->contains("type") && cap->contains("enabled"));

    const json& port = n["port"];
    EXPECT_EQ(port["id"]["type"], "local");
    EXPECT_EQ(port["id"]["value"], "ge1");
    EXPECT_EQ(port["ttl"], "8");
}

TEST_F(LldpdPeer, WeSeeLldpdsChassisPortAndName)
{
    json chassis = cli_json("show chassis");
    ASSERT_FALSE(chassis.is_discarded());
    std::string lldpd_mac;
    for (auto& [name, c] : chassis["local-chassis"]["chassis"].items())
        lldpd_mac = c["id"]["value"];
    ASSERT_FALSE(lldpd_mac.empty()) << chassis.dump(2);

    ASSERT_TRUE(wait_until([&] { return d_->has_neighbor(0); }, 15s)) << d_->log();
    display_entry_t n{};
    ASSERT_TRUE(d_->neighbor(0, n));
    EXPECT_EQ(n.chassis_subtype, 4);
    EXPECT_EQ(lower(n.chassis_id_str), lower(lldpd_mac));
    EXPECT_STREQ(n.sys_name, "peerhost");
    // lldpd names the port by its MAC address (subtype 3) on an interface without an alias.
    json ifs = cli_json("show interfaces");
    std::string port_id;
    if (!ifs.is_discarded() && ifs["lldp"].contains("interface")) {
        const json* i = first(ifs["lldp"]["interface"]);
        if (i && i->contains("p0"))
            port_id = (*i)["p0"]["port"]["id"]["value"];
    }
    ASSERT_FALSE(port_id.empty()) << ifs.dump(2);
    EXPECT_EQ(lower(n.port_id_str), lower(port_id));
}

TEST_F(LldpdPeer, ModeFourMakesLldpdForgetUsAtOnce)
{
    ASSERT_TRUE(wait_until([&] { return !lldpd_neighbor().is_null(); }, 15s));
    ASSERT_TRUE(d_->set_port_mode(0, 4));
    // At once: long before the 8 s time to live would run out.
    EXPECT_TRUE(wait_until([&] { return lldpd_neighbor().is_null(); }, 3s)) << lldpd_neighbor().dump(2);
}

TEST_F(LldpdPeer, TsharkDecodesOurFramesWithoutWarnings)
{
    if (!have("tshark"))
        GTEST_SKIP() << "tshark is not installed (scripts/packages.txt lists it)";
    // Captured on the peer's end of the link.
    std::string cap = dir_.file("peer.pcap");
    Proc dump(*host_, {"tshark", "-q", "-i", "p0", "-a", "duration:7", "-f", "ether proto 0x88cc", "-w", cap},
              dir_.file("tshark.log"));
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(d_->set_port_mode(0, 3));   // already so: the LLDPDUs go on every 2 s during the capture
    ASSERT_TRUE(dump.wait_exit(15s)) << read_file(dir_.file("tshark.log"));
    const std::string ours = "eth.src == 02:00:5e:00:53:01";
    std::string decoded = capture("tshark -r " + cap + " -Y '" + ours + "' -V");
    ASSERT_NE(decoded.find("Link Layer Discovery Protocol"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("Chassis Subtype = MAC address"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("Port Id: ge1"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("System Name = l2gsw"), std::string::npos) << decoded;
    EXPECT_EQ(decoded.find("Malformed"), std::string::npos) << decoded;
    // Every warning or error tshark has about our frames. The one allowed: the IEEE 802.3 Link
    // Aggregation TLV, which the agent sends by design, is flagged as deprecated (802.1AX moved it
    // to the IEEE 802.1 OUI); it is decoded in full all the same.
    std::istringstream lines(decoded);
    std::string line, prev;
    while (std::getline(lines, line)) {
        bool expert = line.find("[Expert Info (Warning") != std::string::npos ||
                      line.find("[Expert Info (Error") != std::string::npos;
        bool allowed = line.find("TLV has been deprecated") != std::string::npos &&
                       prev.find("IEEE 802.3 Subtype: Link Aggregation") != std::string::npos;
        if (expert && !allowed)
            ADD_FAILURE() << "tshark: " << line << "\nafter: " << prev;
        prev = line;
    }
    EXPECT_EQ(capture("tshark -r " + cap + " -Y '" + ours + " && _ws.malformed' -T fields -e frame.number"), "");
    // The daemon's own capture holds what it sent and what it received.
    std::string own = capture("tshark -r " + dir_.file("sw.pcap") + " -T fields -e eth.src");
    EXPECT_NE(own.find("02:00:5e:00:53:01"), std::string::npos) << own;
    EXPECT_NE(own.find("02:00:5e:00:53:02"), std::string::npos) << own;
}

}  // namespace
