// Port resolution of the Linux backend: which interfaces are the logical ports, what the trunk
// slots map to, and the VLAN and mirror tables, as pure functions of the configuration and the
// host's interface list (no system call), so that every rule has a unit test.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/linux/linux_config.h"
#include "platform/linux/linux_netlink.h"

namespace l2g {

// One logical port as configured.
struct PortSpec {
    std::string ifname;        // empty: a trunk slot without a bond
    std::string name;          // user-facing
    PortConfig cfg;
    bool trunk_slot = false;
};

// The logical ports: `phys` physical ports, then the kTrunkSlots trunk slots.
struct PortLayout {
    std::vector<PortSpec> ports;
    uint32_t phys = 0;
};

// Picks the physical ports, in this order of precedence: the --interface arguments (in their
// order; a port entry of the platform file for the same interface gives the rest of its
// configuration), the platform file's ports (in file order), or every plain Ethernet interface
// of the host by interface index. Then the trunk slots: the platform file's trunks, else the
// host's bonding interfaces by index, at most kTrunkSlots; a slot without a bond is named
// "trunkN". An interface that is named (argument, port or trunk entry) but missing from `links`
// is a port all the same, its link down until the interface appears. False with a message when
// a name is bad or twice, or there are more than kMaxPhysicalPorts ports.
bool resolve_ports(const LinuxPlatformConfig& cfg, const std::vector<InterfaceArg>& ifargs,
                   const std::vector<IfInfo>& links, PortLayout& out, std::string& err);

// The port of a user-facing name, else of an interface name; -1 when none.
int find_port_by_name(const PortLayout& layout, const std::string& name);

struct VlanEntry {
    std::string name;
    std::vector<uint8_t> membership;   // per logical port: RSD_VLAN_MEMBERSHIP_*
};

struct SwitchTables {
    std::map<uint32_t, VlanEntry> vlans;
    uint32_t mirror_dest[4] = {kNoMirrorDest, kNoMirrorDest, kNoMirrorDest, kNoMirrorDest};
};

// The VLAN table (without VLAN configuration: every port an untagged member of the default
// VLAN, named "default"), the mirror destinations, and the range check of the ports' trunks.
bool resolve_tables(const LinuxPlatformConfig& cfg, const PortLayout& layout, SwitchTables& out, std::string& err);

}  // namespace l2g
