// rtnetlink access for the Linux backend: one-shot dumps of links and IPv4 addresses, and a
// monitor socket for their changes. Parsing is libmnl's; this file only picks the attributes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/linux/linux_config.h"

struct mnl_socket;

namespace l2g {

struct IfInfo {
    uint32_t index = 0;
    uint16_t type = 0;        // ARPHRD_*
    uint32_t flags = 0;       // IFF_*
    uint32_t mtu = 0;
    uint32_t master = 0;      // ifindex of the bond or bridge it is enslaved to, 0 = none
    bool has_mac = false;
    MacAddr mac{};
    std::string name;
    std::string alias;
    std::string kind;         // link kind ("veth", "bond", ...); empty for plain devices

    bool link_up() const;
    // A device that counts as an Ethernet port by default: Ethernet framing, not loopback, and
    // not a bridge, bond, VLAN device, tunnel or other virtual kind (veth counts).
    bool is_plain_ethernet() const;
};

struct AddrInfo {
    uint32_t index = 0;
    uint32_t addr = 0;        // host order
    uint8_t prefix_len = 0;
};

class Rtnl {
public:
    Rtnl() = default;
    ~Rtnl();
    Rtnl(const Rtnl&) = delete;
    Rtnl& operator=(const Rtnl&) = delete;

    static bool dump_links(std::vector<IfInfo>& out, std::string& err);
    static bool dump_addrs(std::vector<AddrInfo>& out, std::string& err);

    // Subscribes to link and IPv4 address changes.
    bool open_monitor(std::string& err);
    int monitor_fd() const;

    // Reads what is queued on the monitor socket without blocking. `overrun` is set when the
    // kernel dropped notifications (the caller should dump again).
    using LinkFn = std::function<void(bool added, const IfInfo&)>;
    using AddrFn = std::function<void(bool added, const AddrInfo&)>;
    bool read_monitor(const LinkFn& on_link, const AddrFn& on_addr, bool& overrun);

private:
    mnl_socket* mon_ = nullptr;
};

}  // namespace l2g
