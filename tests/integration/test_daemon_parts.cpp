// The daemon's parts that need no network: the platform file, the startup configuration, the
// config record, the access rules and the management protocol over a real socket.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "daemon/config_record.h"
#include "daemon/mgmt_server.h"
#include "daemon/platform_file.h"
#include "api/lldp_records.h"
#include "daemon/startup_config.h"
#include "mgmt/mgmt_client.h"
#include "platform/linux/linux_ethtool.h"
#include "ski/ski_lldp.h"

namespace {

using namespace l2g;

// ---------------------------------------------------------------------------------------------
// Platform file
// ---------------------------------------------------------------------------------------------
TEST(PlatformFile, FullExampleParses)
{
    LinuxPlatformConfig c;
    std::string err;
    ASSERT_TRUE(load_platform_file(std::string(L2G_SOURCE_DIR) + "/daemon/platform.example.toml", c, err)) << err;
    EXPECT_EQ(c.system.name, "sw1");
    ASSERT_EQ(c.ports.size(), 2u);
    EXPECT_EQ(c.ports[0].interface, "eth1");
    EXPECT_EQ(c.ports[0].name, "1");
    EXPECT_TRUE(c.ports[0].poe);
    EXPECT_EQ(c.ports[0].poe_data.power, 130u);
    EXPECT_EQ(c.ports[0].poe_data.pclass, 1u) << "class 0 is sent as octet 1";
    EXPECT_EQ(c.ports[0].mac_phy.autoneg, 3);
    EXPECT_EQ(c.ports[0].mac_phy.advertised, 0x6c01);
    EXPECT_EQ(c.ports[0].mac_phy.mau_type, 30);
    ASSERT_EQ(c.vlans.size(), 2u);
    EXPECT_EQ(c.vlans[1].members, std::vector<std::string>{"1"});
    ASSERT_EQ(c.mirrors.size(), 1u);
    EXPECT_EQ(c.mirrors[0].destination, "2");
}

TEST(PlatformFile, EmptyFileKeepsEveryDefault)
{
    LinuxPlatformConfig c;
    std::string err;
    ASSERT_TRUE(parse_platform_text("", "p.toml", c, err)) << err;
    EXPECT_EQ(c.default_vid, 1u);
    EXPECT_FALSE(c.system.name);
    EXPECT_FALSE(c.system.mgmt_ipv4);
    EXPECT_EQ(c.system.boot_message_level, 2u);
    EXPECT_FALSE(c.voice_vlan.enabled);
    EXPECT_TRUE(c.ports.empty() && c.vlans.empty() && c.mirrors.empty());
}

TEST(PlatformFile, ValuesAreConverted)
{
    LinuxPlatformConfig c;
    std::string err;
    ASSERT_TRUE(parse_platform_text("[system]\nmgmt_ipv4 = \"192.0.2.1\"\nmac = \"02-00-00-AA-bb-01\"\n"
                                    "[[port]]\ninterface = \"e0\"\nmac_phy = { autoneg = 1 }\n",
                                    "p.toml", c, err))
        << err;
    EXPECT_EQ(c.system.mgmt_ipv4, 0xC0000201u);
    EXPECT_EQ(*c.system.mac, (MacAddr{0x02, 0x00, 0x00, 0xAA, 0xBB, 0x01}));
    EXPECT_EQ(c.ports[0].mac_phy.autoneg, 1);
}

// The file takes the IEEE 802.3 class; the board record holds the octet the agent sends (n + 1),
// the way the receive side reads it back.
TEST(PlatformFile, PowerClassBecomesTheOctetSent)
{
    for (uint32_t cls = 0; cls <= 4; ++cls) {
        LinuxPlatformConfig c;
        std::string err;
        ASSERT_TRUE(parse_platform_text("[[port]]\ninterface = \"e0\"\npoe_data = { class = " + std::to_string(cls) + " }\n",
                                        "p.toml", c, err))
            << err;
        EXPECT_EQ(c.ports[0].poe_data.pclass, cls + 1) << "class " << cls;
    }
    LinuxPlatformConfig c;
    std::string err;
    ASSERT_TRUE(parse_platform_text("[[port]]\ninterface = \"e0\"\npoe_data = { power = 40 }\n", "p.toml", c, err));
    EXPECT_EQ(c.ports[0].poe_data.pclass, 1u) << "without a class: class 0";
}

struct BadFile {
    const char* name;
    const char* text;
    const char* error;   // the whole message after "p.toml:"
    friend void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }
};
const BadFile kBadFiles[] = {
    {"unknown_top", "colour = 1\n", "1: key colour: unknown key"},
    {"unknown_in_system", "[system]\nname = \"a\"\nnmae = \"b\"\n", "3: key system.nmae: unknown key"},
    {"name_not_string", "[system]\nname = 5\n", "2: key system.name: must be a string"},
    {"bad_mac", "[system]\nmac = \"00:11:22:33:44\"\n", "2: key system.mac: must be a MAC address like 00:11:22:33:44:55"},
    {"bad_ip", "[system]\nmgmt_ipv4 = \"10.0.0.256\"\n", "2: key system.mgmt_ipv4: must be an IPv4 address like 192.0.2.1"},
    {"vid_zero", "default_vid = 0\n", "1: key default_vid: must be between 1 and 4094"},
    {"boot_level", "[system]\nboot_message_level = 3\n", "2: key system.boot_message_level: must be between 0 and 2"},
    {"port_without_interface", "[[port]]\nname = \"1\"\n", "1: key port[0].interface: is required"},
    {"port_twice", "[[port]]\ninterface = \"e0\"\n[[port]]\ninterface = \"e0\"\n",
     "4: key port[1].interface: interface e0 is listed twice"},
    {"port_name_long", "[[port]]\ninterface = \"e0\"\nname = \"abcdefghijklmnopqrstuvwxyz0123456\"\n",
     "3: key port[0].name: is longer than 31 characters"},
    {"poe_unknown", "[[port]]\ninterface = \"e0\"\npoe_data = { watts = 1 }\n", "3: key port[0].poe_data.watts: unknown key"},
    {"poe_class_5", "[[port]]\ninterface = \"e0\"\npoe_data = { class = 5 }\n",
     "3: key port[0].poe_data.class: must be between 0 and 4"},
    {"poe_class_negative", "[[port]]\ninterface = \"e0\"\npoe_data = { class = -1 }\n",
     "3: key port[0].poe_data.class: must be between 0 and 4"},
    {"trunk_range", "[[port]]\ninterface = \"e0\"\ntrunk = 9\n", "3: key port[0].trunk: must be between 1 and 8"},
    {"vlan_twice", "[[vlan]]\nvid = 5\n[[vlan]]\nvid = 5\n", "4: key vlan[1].vid: VLAN 5 is listed twice"},
    {"members_not_names", "[[vlan]]\nvid = 5\nmembers = [1]\n", "3: key vlan[0].members: must be an array of port names"},
    {"mirror_group", "[[mirror]]\ngroup = 4\ndestination = \"1\"\n", "2: key mirror[0].group: must be between 0 and 3"},
    {"vlan_as_table", "[vlan]\nvid = 5\n", "1: key vlan: must be written as [[vlan]] tables"},
    {"member_name_long", "[[vlan]]\nvid = 5\nmembers = [\"1\",\n  \"abcdefghijklmnopqrstuvwxyz0123456\"]\n",
     "4: key vlan[0].members: port names have at most 31 characters"},
    {"syntax", "[system\n", nullptr},
};

class PlatformFileErrors : public ::testing::TestWithParam<BadFile> {};
TEST_P(PlatformFileErrors, NameFileLineAndKey)
{
    LinuxPlatformConfig c;
    c.default_vid = 77;
    std::string err;
    EXPECT_FALSE(parse_platform_text(GetParam().text, "p.toml", c, err));
    if (GetParam().error)
        EXPECT_EQ(err, std::string("p.toml:") + GetParam().error);
    else
        EXPECT_EQ(err.rfind("p.toml:1: ", 0), 0u) << err;
    EXPECT_EQ(c.default_vid, 77u) << "a failed load changes nothing";
}
INSTANTIATE_TEST_SUITE_P(Cases, PlatformFileErrors, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// Files made to swamp the log: what a refusal quotes is cut, and the message stays short.
TEST(PlatformFile, HugeValuesAreCutInTheRefusal)
{
    const std::string huge(1 << 20, 'x');
    struct Case {
        std::string text, starts;
    } cases[] = {
        {"[system]\n" + huge + " = 1\n", "p.toml:2: key system." + std::string(57, 'x') + "...: unknown key"},
        {"[[vlan]]\nvid = 5\nmembers = [\"" + huge + "\"]\n",
         "p.toml:3: key vlan[0].members: port names have at most 31 characters"},
        {"[system]\nname = \"" + huge + "\"\n", "p.toml:2: key system.name: is longer than 192 characters"},
        {"[system]\nname = \"" + huge + "\n", "p.toml:2: "},
    };
    for (const auto& c : cases) {
        LinuxPlatformConfig cfg;
        std::string err;
        EXPECT_FALSE(parse_platform_text(c.text, "p.toml", cfg, err));
        EXPECT_EQ(err.rfind(c.starts, 0), 0u) << err.substr(0, 300);
        EXPECT_LT(err.size(), 400u);
    }
}

// 64 interfaces are taken; the 65th [[port]] is refused where it stands, naming the limit.
TEST(PlatformFile, PortLimitIsNamedInTheRefusal)
{
    std::string text;
    for (int i = 0; i < 64; ++i)
        text += "[[port]]\ninterface = \"e" + std::to_string(i) + "\"\n";
    LinuxPlatformConfig cfg;
    std::string err;
    ASSERT_TRUE(parse_platform_text(text, "p.toml", cfg, err)) << err;
    EXPECT_EQ(cfg.ports.size(), 64u);
    text += "[[port]]\ninterface = \"e64\"\n";
    EXPECT_FALSE(parse_platform_text(text, "p.toml", cfg, err));
    EXPECT_EQ(err, "p.toml:129: key port[64]: at most 64 ports (interfaces), plus the 8 trunk slots of [[trunk]]");
}

TEST(PlatformFile, MissingFileIsAnError)
{
    LinuxPlatformConfig c;
    std::string err;
    EXPECT_FALSE(load_platform_file("/nonexistent/p.toml", c, err));
    EXPECT_EQ(err, "/nonexistent/p.toml: cannot be read");
}

// ---------------------------------------------------------------------------------------------
// Startup configuration
// ---------------------------------------------------------------------------------------------
template <typename T>
T at(const mgmt::Block& b, size_t off)
{
    T v;
    std::memcpy(&v, b.data() + off, sizeof v);
    return v;
}

const std::vector<std::string> kPortNames = {"ge1", "ge2", "ge3", "trunk1", "trunk2", "trunk3",
                                             "trunk4", "trunk5", "trunk6", "trunk7", "trunk8"};

TEST(StartupConfig, LinesBecomeRequestsWithTheirLineNumbers)
{
    std::vector<StartupRequest> out;
    std::string err;
    ASSERT_TRUE(parse_startup_text("# a comment\n\n   \nraw 0x5002 --u8 0=3 --u32 4=0x11\n"
                                   "configure port ge2 mode rx\n",
                                   "s.conf", kPortNames, out, err))
        << err;
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].line, 4u);
    EXPECT_EQ(out[0].code, 0x5002u);
    EXPECT_EQ(out[0].block[0], 3);
    EXPECT_EQ(at<uint32_t>(out[0].block, 4), 0x11u);
    EXPECT_EQ(std::count(out[0].block.begin(), out[0].block.end(), 0), 3844 - 2);
    // The daemon's own port names reach the parser.
    EXPECT_EQ(out[1].line, 5u);
    EXPECT_EQ(out[1].code, uint32_t(SKI_LLDP_PORT_SET));
    EXPECT_EQ(out[1].block[0], 1);
    EXPECT_EQ(at<uint32_t>(out[1].block, 4), 1u);
}

TEST(StartupConfig, BadLineNamesFileAndLine)
{
    const char* bad[] = {"frobnicate", "raw 0x5001 --u8 0=256", "configure port ge9 mode rx", "raw"};
    for (const char* line : bad) {
        std::vector<StartupRequest> out;
        std::string err;
        EXPECT_FALSE(parse_startup_text(std::string("raw 0x5201\n") + line + "\n", "s.conf", kPortNames, out, err));
        EXPECT_EQ(err.rfind("s.conf:2: ", 0), 0u) << line << ": " << err;
    }
}

TEST(StartupConfig, MissingFileIsAnError)
{
    std::vector<StartupRequest> out;
    std::string err;
    EXPECT_FALSE(load_startup_file("/nonexistent/startup.conf", kPortNames, out, err));
    EXPECT_EQ(err, "/nonexistent/startup.conf: cannot be read");
}

TEST(StartupConfig, DefaultEnablesEveryNonTrunkPort)
{
    std::vector<StartupRequest> out;
    std::string err;
    ASSERT_TRUE(parse_startup_text(default_startup_text(), "builtin", kPortNames, out, err)) << err;
    std::map<uint32_t, std::set<uint32_t>> ports_by_code;
    for (const auto& r : out) {
        uint32_t port = r.code == SKI_LLDP_PORT_SET ? at<uint32_t>(r.block, 4) : at<uint32_t>(r.block, 0);
        if (r.code == SKI_LLDP_PORT_SET) {
            EXPECT_EQ(r.block[0], 3) << "mode of port " << port;
        } else if (r.code == SKI_LLDP_PORT_TLV_SEL_SET) {
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(r.block[4 + i], 1) << "TLV selection octet " << i << " of port " << port;
        } else if (r.code == SKI_LLDP_PORT_TLV_PVID_ENABLE_SET) {
            EXPECT_EQ(at<uint32_t>(r.block, 4), 1u);
        }
        ports_by_code[r.code].insert(port);
    }
    const std::set<uint32_t> nontrunk = {0, 1, 2};
    EXPECT_EQ(ports_by_code[SKI_LLDP_PORT_SET], nontrunk);
    EXPECT_EQ(ports_by_code[SKI_LLDP_PORT_TLV_SEL_SET], nontrunk);
    EXPECT_EQ(ports_by_code[SKI_LLDP_PORT_TLV_PVID_ENABLE_SET], nontrunk);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().code, uint32_t(SKI_LLDP_ENABLE_SET)) << "the agent goes on last";
    EXPECT_EQ(at<uint32_t>(out.back().block, 0), 1u);
}

// The agent as apply_startup sees it: the enable value it was given, the calls in order, and
// a refusal for one code.
struct ScriptedAgent {
    std::vector<std::pair<uint32_t, uint32_t>> calls;   // code, u32 at offset 0
    uint32_t refuse_code = 0;
    int32_t refuse_with = 0;
    uint32_t empty_slot = 99;   // the network policy slot that holds no policy
    RunCommand run()
    {
        return [this](uint32_t code, uint8_t* block, bool& found) {
            found = true;
            uint32_t v = 0;
            std::memcpy(&v, block, 4);
            calls.emplace_back(code, v);
            if (code == SKI_LLDP_MED_NETWORK_POLICY_GET) {
                uint8_t valid = v == empty_slot ? 0 : 1;
                std::memcpy(block + SKI_LLDP_OFF_INDEX_DATA + offsetof(lldp_med_policy_t, valid), &valid, 1);
                return 0;
            }
            return code == refuse_code ? refuse_with : 0;
        };
    }
};

TEST(StartupConfig, AgentIsHeldOffUntilEveryLineIsApplied)
{
    std::vector<StartupRequest> reqs;
    std::string err;
    ASSERT_TRUE(parse_startup_text("configure lldp on\nconfigure port ge1 mode rxtx\n", "s.conf", kPortNames,
                                   reqs, err));
    ScriptedAgent agent;
    ConfigRecord record;
    bool enable_after = false;
    ASSERT_TRUE(apply_startup(reqs, "s.conf", kPortNames, agent.run(), record, enable_after, err)) << err;
    ASSERT_EQ(agent.calls.size(), 2u);
    EXPECT_EQ(agent.calls[0], std::make_pair(uint32_t(SKI_LLDP_ENABLE_SET), 0u)) << "run as off";
    EXPECT_TRUE(enable_after);
    // The record keeps the line as written.
    auto rec = record.snapshot();
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(at<uint32_t>(rec[0].block, 0), 1u);

    // A later "off" wins, as it would have applied in order.
    ASSERT_TRUE(parse_startup_text("configure lldp on\nconfigure lldp off\n", "s.conf", kPortNames, reqs, err));
    ASSERT_TRUE(apply_startup(reqs, "s.conf", kPortNames, agent.run(), record, enable_after, err)) << err;
    EXPECT_FALSE(enable_after);
}

TEST(StartupConfig, SystemLinesGoToTheSystemInformationInOrderAndARefusalNamesTheLine)
{
    std::vector<StartupRequest> reqs;
    std::string err;
    ASSERT_TRUE(parse_startup_text("configure system name sw1\nconfigure lldp on\nno configure system location\n",
                                   "s.conf", kPortNames, reqs, err))
        << err;
    ScriptedAgent agent;
    ConfigRecord record;
    bool enable_after = false;
    std::vector<mgmt::SystemInfoChange> seen;
    auto system = [&](const mgmt::SystemInfoChange& c) {
        seen.push_back(c);
        mgmt::SystemInfo info{};
        info.result = seen.size() == 3 ? 19 : 0;
        return info;
    };
    ASSERT_TRUE(apply_startup(reqs, "s.conf", kPortNames, agent.run(), record, enable_after, err, system)) << err;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].field, 1u);
    EXPECT_EQ(seen[0].set, 1u);
    EXPECT_STREQ(seen[0].text, "sw1");
    EXPECT_EQ(seen[1].field, 3u);
    EXPECT_EQ(seen[1].set, 0u);
    ASSERT_EQ(agent.calls.size(), 1u) << "only the command goes to the agent";
    EXPECT_EQ(record.snapshot().size(), 1u);
    EXPECT_TRUE(enable_after);

    // The third change is refused: the line is named and the agent stays off.
    ASSERT_TRUE(parse_startup_text("configure lldp on\nconfigure system mgmt-address 192.0.2.1\n", "s.conf", kPortNames,
                                   reqs, err));
    EXPECT_FALSE(apply_startup(reqs, "s.conf", kPortNames, agent.run(), record, enable_after, err, system));
    EXPECT_EQ(err.rfind("s.conf:2: configure system mgmt-address: refused with result 19", 0), 0u) << err;
    EXPECT_FALSE(enable_after);
    // Without a place for the system information, a system line is refused, not sent to the agent.
    EXPECT_FALSE(apply_startup(reqs, "s.conf", kPortNames, agent.run(), record, enable_after, err));
    EXPECT_NE(err.find("s.conf:2: configure system mgmt-address: found no handler"), std::string::npos) << err;
}

struct StartupRefusalCase {
    const char* text;
    uint32_t refuse_code;
    int32_t result;
    const char* expected;
};

TEST(StartupConfig, RefusalIsExplainedAsTheCliExplainsIt)
{
    const StartupRefusalCase cases[] = {
        {"configure lldp on\nconfigure port ge2 med-policies 0,3\n", SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET, 399,
         "s.conf:2: SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET (0x5011) failed with result 399: network policy slot 3 "
         "holds no policy (configure med policy 3 ... first)"},
        {"configure port ge3 vlan-names 20\n", SKI_LLDP_PORT_TLV_VLANMASK_SET, 481,
         "s.conf:1: SKI_LLDP_PORT_TLV_VLANMASK_SET (0x500A) failed with result 481: port ge3 is not a member of VLAN 20"},
        {"configure lldp tx-interval 5\n", SKI_LLDP_TX_INTERVAL_SET, 19,
         "s.conf:1: SKI_LLDP_TX_INTERVAL_SET (0x5004) failed with result 19"},
    };
    for (const auto& c : cases) {
        std::vector<StartupRequest> reqs;
        std::string err;
        ASSERT_TRUE(parse_startup_text(c.text, "s.conf", kPortNames, reqs, err)) << c.text << err;
        ScriptedAgent agent;
        agent.refuse_code = c.refuse_code;
        agent.refuse_with = c.result;
        agent.empty_slot = 3;
        ConfigRecord record;
        bool enable_after = true;
        EXPECT_FALSE(apply_startup(reqs, "s.conf", kPortNames, agent.run(), record, enable_after, err));
        EXPECT_EQ(err, c.expected);
        EXPECT_FALSE(enable_after) << "a refused start leaves the agent off";
    }
}

// ---------------------------------------------------------------------------------------------
// Config record
// ---------------------------------------------------------------------------------------------
mgmt::Block block_u32(std::initializer_list<std::pair<size_t, uint32_t>> fields)
{
    mgmt::Block b{};
    for (auto [off, v] : fields)
        std::memcpy(b.data() + off, &v, 4);
    return b;
}

TEST(ConfigRecord, LaterCommandForTheSameTargetTakesTheEarliersPlace)
{
    ConfigRecord r;
    auto mode = [](uint32_t port, uint8_t m) {
        mgmt::Block b = block_u32({{4, port}});
        b[0] = m;
        return b;
    };
    r.note(SKI_LLDP_PORT_SET, mode(0, 3).data());
    r.note(SKI_LLDP_PORT_SET, mode(1, 3).data());
    r.note(SKI_LLDP_ENABLE_SET, block_u32({{0, 1}}).data());
    r.note(SKI_LLDP_PORT_SET, mode(0, 4).data());                      // port 0 again
    r.note(SKI_LLDP_STATISTICS_CLEAR, mgmt::Block{}.data());            // not configuration
    r.note(SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR, block_u32({{0, 1}}).data());
    r.note(SKI_LLDP_ENABLE_SET, block_u32({{0, 0}}).data());            // global: replaces
    r.note(SKI_LLDP_MED_INVENTORY_SET, block_u32({{0, 2}}).data());
    r.note(SKI_LLDP_MED_INVENTORY_SET, block_u32({{0, 3}}).data());     // another index
    auto s = r.snapshot();
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].code, uint32_t(SKI_LLDP_PORT_SET));
    EXPECT_EQ(s[0].block[0], 4);
    EXPECT_EQ(at<uint32_t>(s[0].block, 4), 0u);
    EXPECT_EQ(at<uint32_t>(s[1].block, 4), 1u);
    EXPECT_EQ(s[2].code, uint32_t(SKI_LLDP_ENABLE_SET));
    EXPECT_EQ(at<uint32_t>(s[2].block, 0), 0u);
    EXPECT_EQ(at<uint32_t>(s[3].block, 0), 2u);
    EXPECT_EQ(at<uint32_t>(s[4].block, 0), 3u);
}

TEST(ConfigRecord, BlocksComeBackOctetForOctetAndOnlyTheirUsedPartIsKept)
{
    ConfigRecord r;
    mgmt::Block full{};
    for (size_t i = 0; i < full.size(); ++i)
        full[i] = uint8_t(i * 7 + 1);   // no zero tail at all
    mgmt::Block inner_zeros = block_u32({{4, 7}});
    inner_zeros[100] = 0x55;            // zeros before the last used octet are kept
    r.note(SKI_LLDP_PORT_SET, block_u32({{4, 0}}).data());                  // mode 0 on port 0: all zero
    r.note(SKI_LLDP_PORT_SET, inner_zeros.data());
    r.note(SKI_LLDP_MED_INVENTORY_SET, full.data());
    auto s = r.snapshot();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].block, mgmt::Block{});
    EXPECT_EQ(s[1].block, inner_zeros);
    EXPECT_EQ(s[2].block, full);
    EXPECT_EQ(r.stored_octets(), 0u + 101u + full.size());
    // A shorter block for the same target leaves no octets of the longer one behind.
    r.note(SKI_LLDP_PORT_SET, block_u32({{4, 7}}).data());
    s = r.snapshot();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[1].block, block_u32({{4, 7}}));
    EXPECT_EQ(r.stored_octets(), 5u + full.size());
}

TEST(ConfigRecord, ReadCodesAreNotRecorded)
{
    ConfigRecord r;
    r.note(SKI_LLDP_ENABLE_GET, mgmt::Block{}.data());
    r.note(0x4FFF, mgmt::Block{}.data());
    EXPECT_TRUE(r.snapshot().empty());
}

// ---------------------------------------------------------------------------------------------
// The protocol over a real socket, against a server whose command hook echoes
// ---------------------------------------------------------------------------------------------
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/l2g-srv.XXXXXX";
        dir_ = mkdtemp(tmpl);
        path_ = dir_ + "/s.sock";
        MgmtServer::Hooks hooks;
        hooks.command = [this](uint32_t family, uint32_t code, uint8_t* block, bool& found) {
            found = family == mgmt::kLldpFamily;
            ++calls_;
            block[0] = 0xAB;   // what the agent writes
            return static_cast<int32_t>(code == 0x5002 ? 29 : 0);
        };
        // The test's own user gets write access: root, or its own group as the admin group.
        mgmt::AccessPolicy policy;
        policy.admin_gid = getgid();
        server_ = std::make_unique<MgmtServer>(path_, policy, hooks, record_);
        std::string err;
        ASSERT_TRUE(server_->start(err)) << err;
    }
    void TearDown() override
    {
        server_.reset();
        rmdir(dir_.c_str());
    }

    std::string dir_, path_;
    ConfigRecord record_;
    std::atomic<int> calls_{0};
    std::unique_ptr<MgmtServer> server_;
};

TEST_F(ServerTest, SocketIsOwnerAndGroupOnly)
{
    struct stat st{};
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0660u);
}

TEST_F(ServerTest, ReadCommandReturnsTheBlockWriteOnlyTheResult)
{
    mgmt::Client c;
    ASSERT_TRUE(c.connect(path_)) << c.error();
    mgmt::Block b{};
    b[1] = 7;
    mgmt::CommandResult r;
    ASSERT_TRUE(c.command(SKI_LLDP_ENABLE_GET, b, r)) << c.error();
    EXPECT_EQ(r.result, 0);
    ASSERT_TRUE(r.has_block);
    EXPECT_EQ(r.block[0], 0xAB);
    EXPECT_EQ(r.block[1], 7);
    // Same connection, a write whose operation fails: result passed on, nothing recorded.
    ASSERT_TRUE(c.command(SKI_LLDP_PORT_SET, b, r));
    EXPECT_EQ(r.result, 29);
    EXPECT_FALSE(r.has_block);
    ASSERT_TRUE(c.command(SKI_LLDP_ENABLE_SET, block_u32({{0, 1}}), r));
    std::vector<mgmt::ConfigCommand> rec;
    ASSERT_TRUE(c.config_record(rec));
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].code, uint32_t(SKI_LLDP_ENABLE_SET));
    EXPECT_EQ(rec[0].block[0], 1) << "the block as sent, not as the agent left it";
    EXPECT_EQ(calls_.load(), 3);
}

TEST_F(ServerTest, UnknownFamilyIsReported)
{
    mgmt::Client c;
    ASSERT_TRUE(c.connect(path_));
    mgmt::CommandResult r;
    EXPECT_FALSE(c.command(SKI_LLDP_ENABLE_GET, {}, r, 7));
    EXPECT_EQ(c.last_status(), mgmt::Status::kUnknownFamily);
    EXPECT_EQ(c.error(), "no handler for this command family");
}

TEST_F(ServerTest, SecondServerOnALiveSocketIsRefusedAndLeavesItAlone)
{
    MgmtServer other(path_, {}, {}, record_);
    std::string err;
    EXPECT_FALSE(other.start(err));
    EXPECT_EQ(err, path_ + " is in use by another daemon");
    mgmt::Client c;
    EXPECT_TRUE(c.connect(path_));
}

TEST(AuditTrail, CommandsAreNamedByTheirCliWords)
{
    struct Case {
        uint32_t code;
        uint32_t target_off;
        uint32_t target;
        const char* words;
    };
    const Case cases[] = {
        {SKI_LLDP_TX_INTERVAL_SET, 0, 20, "configure lldp tx-interval"},
        {SKI_LLDP_PORT_SET, SKI_LLDP_OFF_MODE_PORT, 3, "configure port 3 mode"},
        {SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET, SKI_LLDP_OFF_PORT, 7, "configure port 7 med-policies"},
        {SKI_LLDP_MED_NETWORK_POLICY_SET, SKI_LLDP_OFF_INDEX, 5, "configure med policy 5"},
        {SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR, SKI_LLDP_OFF_PORT, 2, "clear neighbors 2"},
        {SKI_LLDP_PORT_GET, SKI_LLDP_OFF_MODE_PORT, 1, "get port-mode 1"},
        {0x50FF, 0, 0, "raw 0x50FF"},
    };
    for (const auto& c : cases) {
        mgmt::Block b{};
        std::memcpy(b.data() + c.target_off, &c.target, 4);
        EXPECT_EQ(command_words(c.code, b.data()), c.words) << std::hex << c.code;
    }
}

TEST(ServerPath, NonSocketAtThePathIsNotRemoved)
{
    char tmpl[] = "/tmp/l2g-srv.XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string path = dir + "/file";
    FILE* f = fopen(path.c_str(), "w");
    fclose(f);
    ConfigRecord rec;
    MgmtServer s(path, {}, {}, rec);
    std::string err;
    EXPECT_FALSE(s.start(err));
    EXPECT_EQ(err, path + " exists and is not a socket");
    struct stat st{};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    unlink(path.c_str());
    rmdir(dir.c_str());
}

TEST(Client, NoDaemonIsAClearError)
{
    mgmt::Client c;
    EXPECT_FALSE(c.connect("/nonexistent/l2g.sock"));
    EXPECT_EQ(c.error(), "cannot connect to /nonexistent/l2g.sock: No such file or directory (is l2g-lldpd running?)");
}

// ---------------------------------------------------------------------------------------------
// MAU types
// ---------------------------------------------------------------------------------------------
TEST(MauType, SpeedAndDuplex)
{
    struct {
        uint32_t speed;
        bool full;
        uint16_t mau;
    } cases[] = {{10, false, 10}, {10, true, 11}, {100, false, 15}, {100, true, 16}, {1000, false, 29},
                 {1000, true, 30}, {10000, true, 54}, {2500, true, 0}, {0, true, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(mau_type_for(c.speed, c.full), c.mau) << c.speed << (c.full ? " full" : " half");
}

}  // namespace
