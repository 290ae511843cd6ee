// What the Linux backend cannot learn from the host, and what overrides what it learns. The
// daemon fills this from the platform file and its command line; every field that is not set
// falls back to the host's value or to the default named beside it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace l2g {

using MacAddr = std::array<uint8_t, 6>;

constexpr uint32_t kMaxPhysicalPorts = 64;
constexpr uint32_t kTrunkSlots = 8;
constexpr uint32_t kNoMirrorDest = 0xFFFFFFFFu;   // no logical port has this number

struct MacPhyConfig {
    std::optional<uint8_t> autoneg;      // the octet as sent: bit 0 supported, bit 1 enabled
    std::optional<uint16_t> advertised;  // PMD auto-negotiation capability bits
    std::optional<uint16_t> mau_type;    // operational MAU type
};

struct PortConfig {
    std::string interface;                    // kernel interface name
    std::optional<std::string> name;          // user-facing name; default: the interface name
    std::optional<std::string> description;   // default: the interface alias
    std::optional<uint32_t> pvid;             // default: default_vid
    std::optional<MacAddr> mac;               // default: the interface's address
    bool poe = false;                         // the port supplies power
    board_poe_l2data_t poe_data{};            // the board's power record of the port
    MacPhyConfig mac_phy;                     // default: from ethtool
    std::optional<uint32_t> trunk;            // 1..8; default: from bond membership
    std::optional<uint32_t> max_frame_size;   // default: [system] max_frame_size, else MTU + 18
    uint32_t line = 0;                        // where it was given (for messages)
};

struct TrunkConfig {
    uint32_t trunk = 0;                       // 1..8: logical port P + trunk - 1
    std::string interface;                    // the bonding interface
    std::optional<std::string> name;          // default: the interface name
    uint32_t line = 0;                        // of its interface (for messages)
};

struct VlanConfig {
    uint32_t vid = 0;
    std::optional<std::string> name;          // default: "VLAN" and four digits
    std::vector<std::string> members;         // port names: membership 2 (tagged)
    std::vector<std::string> untagged;        // port names: membership 3 (untagged)
    std::vector<uint32_t> member_lines;       // where each of them was given (for messages)
    std::vector<uint32_t> untagged_lines;
};

struct MirrorConfig {
    uint32_t group = 0;                       // 0..3
    std::string destination;                  // port name
    uint32_t line = 0;                        // of the destination (for messages)
};

struct SystemConfig {
    std::optional<std::string> name;          // default: the host name
    std::optional<std::string> description;   // default: the kernel's name, release, version, machine
    std::optional<std::string> location;      // default: empty
    std::optional<MacAddr> mac;               // default: the first port's address
    std::optional<std::string> mgmt_interface;
    std::optional<uint32_t> mgmt_ipv4;        // host order; wins over mgmt_interface
    std::optional<uint32_t> max_frame_size;
    uint32_t boot_message_level = 2;          // 2: report load progress on the console
};

struct VoiceVlanConfig {
    bool enabled = false;
    uint32_t vid = 0;
    uint32_t priority = 5;
    uint32_t dscp = 46;
};

struct LinuxPlatformConfig {
    SystemConfig system;
    VoiceVlanConfig voice_vlan;
    uint32_t default_vid = 1;
    std::vector<VlanConfig> vlans;    // none: every port is an untagged member of default_vid
    std::vector<PortConfig> ports;    // none: every Ethernet interface of the host
    std::vector<TrunkConfig> trunks;  // none: the host's bonding interfaces in index order
    std::vector<MirrorConfig> mirrors;
};

// --interface IF[:NAME] on the command line: these interfaces, in this order, are the ports.
struct InterfaceArg {
    std::string interface;
    std::optional<std::string> name;
};

}  // namespace l2g
