// Port resolution of the Linux backend: which interfaces become the logical ports, in which order
// and under which names, what the trunk slots map to, and the VLAN and mirror tables. Pure
// functions of the configuration and the interface list; no root, no interfaces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/linux_ports.h"
#include "tests/support/fake_linux_sys.h"

namespace {

using namespace l2g;

IfInfo loopback()
{
    IfInfo l = fake_link(1, "lo");
    l.type = 772;   // ARPHRD_LOOPBACK
    l.flags |= IFF_LOOPBACK;
    return l;
}

// A host: lo, two plain Ethernet devices out of index order, a veth, a bridge, a VLAN device and
// two bonds.
std::vector<IfInfo> host()
{
    return {loopback(),
            fake_link(5, "eth1"),
            fake_link(3, "eth0"),
            fake_link(7, "veth-a", "veth"),
            fake_link(8, "br0", "bridge"),
            fake_link(9, "eth0.10", "vlan"),
            fake_link(12, "bond1", "bond"),
            fake_link(11, "bond0", "bond")};
}

std::vector<std::string> names(const PortLayout& l)
{
    std::vector<std::string> out;
    for (const auto& p : l.ports)
        out.push_back(p.name);
    return out;
}

std::vector<std::string> ifnames(const PortLayout& l)
{
    std::vector<std::string> out;
    for (const auto& p : l.ports)
        out.push_back(p.ifname);
    return out;
}

PortConfig port_cfg(const std::string& ifname, std::optional<std::string> name = std::nullopt)
{
    PortConfig pc;
    pc.interface = ifname;
    pc.name = name;
    return pc;
}

TEST(LinuxPorts, DefaultIsEveryPlainEthernetInterfaceByIndexThenEightTrunkSlots)
{
    PortLayout l;
    std::string err;
    ASSERT_TRUE(resolve_ports({}, {}, host(), l, err)) << err;
    EXPECT_EQ(l.phys, 3u);
    // The host's bonds fill the trunk slots by index; the rest are named trunkN.
    EXPECT_EQ(names(l), (std::vector<std::string>{"eth0", "eth1", "veth-a", "bond0", "bond1", "trunk3", "trunk4",
                                                  "trunk5", "trunk6", "trunk7", "trunk8"}));
    EXPECT_EQ(ifnames(l), (std::vector<std::string>{"eth0", "eth1", "veth-a", "bond0", "bond1", "", "", "", "", "",
                                                    ""}));
    for (uint32_t i = 0; i < l.ports.size(); ++i)
        EXPECT_EQ(l.ports[i].trunk_slot, i >= l.phys) << i;
}

TEST(LinuxPorts, InterfaceArgumentsAreThePortsInTheirOrderWithThePlatformFileBehind)
{
    LinuxPlatformConfig cfg;
    cfg.ports = {port_cfg("eth0", "ge9"), port_cfg("eth1", "ge1")};
    cfg.ports[0].poe = true;
    PortLayout l;
    std::string err;
    ASSERT_TRUE(resolve_ports(cfg, {{"eth1", "uplink"}, {"eth0", std::nullopt}, {"veth-a", std::nullopt}}, host(), l,
                              err))
        << err;
    ASSERT_EQ(l.phys, 3u);
    // The argument's name wins over the file's; without one the file's name, else the interface's.
    EXPECT_EQ(names(l)[0], "uplink");
    EXPECT_EQ(names(l)[1], "ge9");
    EXPECT_TRUE(l.ports[1].cfg.poe) << "the file's entry for eth0 gives the rest of its configuration";
    EXPECT_EQ(names(l)[2], "veth-a");
}

TEST(LinuxPorts, PlatformFilePortsInFileOrderWithTheirNames)
{
    LinuxPlatformConfig cfg;
    cfg.ports = {port_cfg("veth-a", "ge1"), port_cfg("eth1"), port_cfg("eth0", "ge3")};
    PortLayout l;
    std::string err;
    ASSERT_TRUE(resolve_ports(cfg, {}, host(), l, err)) << err;
    EXPECT_EQ(ifnames(l)[0], "veth-a");
    const auto n = names(l);
    EXPECT_EQ(std::vector<std::string>(n.begin(), n.begin() + 3), (std::vector<std::string>{"ge1", "eth1", "ge3"}));
}

TEST(LinuxPorts, ConfiguredTrunksTakeTheirSlots)
{
    LinuxPlatformConfig cfg;
    cfg.trunks = {{3, "bond1", "lag3"}, {1, "bond0", std::nullopt}};
    PortLayout l;
    std::string err;
    ASSERT_TRUE(resolve_ports(cfg, {{"eth0", std::nullopt}}, host(), l, err)) << err;
    ASSERT_EQ(l.ports.size(), 1u + kTrunkSlots);
    EXPECT_EQ(l.ports[1].ifname, "bond0");
    EXPECT_EQ(l.ports[1].name, "bond0");
    EXPECT_EQ(l.ports[2].ifname, "");
    EXPECT_EQ(l.ports[2].name, "trunk2");
    EXPECT_EQ(l.ports[3].ifname, "bond1");
    EXPECT_EQ(l.ports[3].name, "lag3");
}

TEST(LinuxPorts, HostWithoutEthernetHasOnlyTheTrunkSlots)
{
    PortLayout l;
    std::string err;
    ASSERT_TRUE(resolve_ports({}, {}, {loopback()}, l, err)) << err;
    EXPECT_EQ(l.phys, 0u);
    EXPECT_EQ(l.ports.size(), kTrunkSlots);
}

// An interface that does not exist yet (booting, a module still loading) is a port all the
// same, from an argument, a port entry or a trunk entry alike.
TEST(LinuxPorts, NamedInterfacesThatDoNotExistYetArePorts)
{
    PortLayout l;
    std::string err;
    ASSERT_TRUE(resolve_ports({}, {{"eth0", std::nullopt}, {"swp9", "ge9"}}, host(), l, err)) << err;
    ASSERT_EQ(l.phys, 2u);
    EXPECT_EQ(l.ports[1].ifname, "swp9");
    EXPECT_EQ(l.ports[1].name, "ge9");

    LinuxPlatformConfig cfg;
    PortConfig pc;
    pc.interface = "swp10";
    cfg.ports = {pc};
    cfg.trunks = {{2, "bond7", std::nullopt}};
    ASSERT_TRUE(resolve_ports(cfg, {}, host(), l, err)) << err;
    ASSERT_EQ(l.phys, 1u);
    EXPECT_EQ(l.ports[0].ifname, "swp10");
    EXPECT_EQ(l.ports[l.phys + 1].ifname, "bond7");
}

struct BadCase {
    const char* name;
    LinuxPlatformConfig cfg;
    std::vector<InterfaceArg> args;
    const char* message;
};

std::vector<BadCase> bad_cases()
{
    std::vector<BadCase> v;
    v.push_back({"empty_interface_name", {}, {{"", std::nullopt}}, "bad interface name \"\""});
    v.push_back({"long_interface_name", {}, {{"abcdefghijklmnop", std::nullopt}},
                 "bad interface name \"abcdefghijklmnop\""});
    v.push_back({"same_name_twice", {}, {{"eth0", "x"}, {"eth1", "x"}}, "two ports are named \"x\""});
    v.push_back({"name_of_32", {}, {{"eth0", std::string(32, 'n')}},
                 "must have 1 to 31 characters"});
    v.push_back({"port_named_like_a_trunk_slot", {}, {{"eth0", "trunk3"}}, "two ports are named \"trunk3\""});
    LinuxPlatformConfig t0;
    t0.trunks = {{0, "bond0", std::nullopt}};
    v.push_back({"trunk_0", t0, {}, "trunk 0 out of range (1 to 8)"});
    LinuxPlatformConfig t9;
    t9.trunks = {{9, "bond0", std::nullopt}};
    v.push_back({"trunk_9", t9, {}, "trunk 9 out of range (1 to 8)"});
    return v;
}

TEST(LinuxPorts, RefusedConfigurationsSayWhy)
{
    for (const BadCase& c : bad_cases()) {
        PortLayout l;
        std::string err;
        EXPECT_FALSE(resolve_ports(c.cfg, c.args, host(), l, err)) << c.name;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    }
}

TEST(LinuxPorts, AtMostSixtyFourPhysicalPorts)
{
    std::vector<IfInfo> many;
    for (uint32_t i = 0; i < 65; ++i)
        many.push_back(fake_link(10 + i, "e" + std::to_string(i)));
    PortLayout l;
    std::string err;
    EXPECT_FALSE(resolve_ports({}, {}, many, l, err));
    EXPECT_EQ(err, "too many ports: 65 (at most 64 interfaces, plus the 8 trunk slots)");
    many.pop_back();
    EXPECT_TRUE(resolve_ports({}, {}, many, l, err)) << err;
    EXPECT_EQ(l.phys, 64u);
}

// ---------------------------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------------------------
PortLayout two_ports()
{
    PortLayout l;
    std::string err;
    EXPECT_TRUE(resolve_ports({}, {{"eth0", "ge1"}, {"eth1", "ge2"}}, host(), l, err)) << err;
    return l;
}

TEST(LinuxTables, WithoutVlansEveryPortIsAnUntaggedMemberOfTheDefaultVlan)
{
    LinuxPlatformConfig cfg;
    cfg.default_vid = 7;
    const PortLayout l = two_ports();
    SwitchTables t;
    std::string err;
    ASSERT_TRUE(resolve_tables(cfg, l, t, err)) << err;
    ASSERT_EQ(t.vlans.size(), 1u);
    EXPECT_EQ(t.vlans[7].name, "default");
    EXPECT_EQ(t.vlans[7].membership, std::vector<uint8_t>(l.ports.size(), RSD_VLAN_MEMBERSHIP_UNTAGGED));
    for (uint32_t d : t.mirror_dest)
        EXPECT_EQ(d, kNoMirrorDest);
}

TEST(LinuxTables, VlanMembersByPortOrInterfaceName)
{
    LinuxPlatformConfig cfg;
    VlanConfig v;
    v.vid = 20;
    v.members = {"ge1"};
    v.untagged = {"eth1"};   // an interface name finds its port too
    VlanConfig w;
    w.vid = 30;
    w.name = "voice";
    cfg.vlans = {v, w};
    cfg.mirrors = {{2, "ge2"}};
    const PortLayout l = two_ports();
    SwitchTables t;
    std::string err;
    ASSERT_TRUE(resolve_tables(cfg, l, t, err)) << err;
    EXPECT_EQ(t.vlans[20].name, "VLAN0020");
    EXPECT_EQ(t.vlans[20].membership[0], RSD_VLAN_MEMBERSHIP_TAGGED);
    EXPECT_EQ(t.vlans[20].membership[1], RSD_VLAN_MEMBERSHIP_UNTAGGED);
    EXPECT_EQ(t.vlans[20].membership[2], RSD_VLAN_MEMBERSHIP_NONE);
    EXPECT_EQ(t.vlans[30].name, "voice");
    EXPECT_EQ(t.vlans.count(1), 0u) << "with VLAN configuration the default VLAN is not made up";
    EXPECT_EQ(t.mirror_dest[2], 1u);
    EXPECT_EQ(t.mirror_dest[0], kNoMirrorDest);
}

TEST(LinuxTables, RefusedTablesSayWhy)
{
    struct Case {
        const char* name;
        LinuxPlatformConfig cfg;
        const char* message;
    };
    std::vector<Case> cases(4);
    cases[0] = {"unknown_member", {}, "vlan 5: no port named \"ge9\" in members"};
    cases[0].cfg.vlans = {VlanConfig{5, std::nullopt, {"ge9"}, {}, {}, {}}};
    cases[1] = {"unknown_untagged", {}, "vlan 5: no port named \"x\" in untagged"};
    cases[1].cfg.vlans = {VlanConfig{5, std::nullopt, {}, {"x"}, {}, {}}};
    cases[2] = {"mirror_group_4", {}, "mirror group 4 out of range (0 to 3)"};
    cases[2].cfg.mirrors = {{4, "ge1"}};
    cases[3] = {"mirror_to_nowhere", {}, "mirror group 1: no port named \"ge7\""};
    cases[3].cfg.mirrors = {{1, "ge7"}};
    const PortLayout l = two_ports();
    for (const Case& c : cases) {
        SwitchTables t;
        std::string err;
        EXPECT_FALSE(resolve_tables(c.cfg, l, t, err)) << c.name;
        EXPECT_EQ(err, c.message) << c.name;
    }
}

}  // namespace
