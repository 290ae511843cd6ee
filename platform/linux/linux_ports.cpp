// Port resolution: configuration and interface list in, logical ports and tables out.
#include "platform/linux/linux_ports.h"

#include <net/if.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace l2g {

namespace {

// Where a value of the platform file was given, ahead of a message about it: "LINE: key KEY: ";
// empty for what did not come from the file.
std::string at(uint32_t line, const std::string& key)
{
    return line ? std::to_string(line) + ": key " + key + ": " : "";
}
template <typename T>
std::string key_of(const char* table, const std::vector<T>& all, const T& one, const char* key)
{
    return std::string(table) + "[" + std::to_string(&one - all.data()) + "]." + key;
}
uint32_t line_at(const std::vector<uint32_t>& lines, size_t i) { return i < lines.size() ? lines[i] : 0; }

// A name as quoted in a message: cut where it would swamp the message.
std::string shown(const std::string& s) { return s.size() <= 40 ? s : s.substr(0, 40) + "..."; }

}  // namespace

bool resolve_ports(const LinuxPlatformConfig& cfg, const std::vector<InterfaceArg>& ifargs,
                   const std::vector<IfInfo>& links, PortLayout& out, std::string& err)
{
    std::vector<PortSpec>& ports = out.ports;
    ports.clear();
    auto cfg_for = [&](const std::string& ifname) -> PortConfig {
        for (const auto& pc : cfg.ports)
            if (pc.interface == ifname)
                return pc;
        PortConfig pc;
        pc.interface = ifname;
        return pc;
    };

    std::vector<PortConfig> chosen;
    if (!ifargs.empty()) {
        for (const auto& a : ifargs) {
            PortConfig pc = cfg_for(a.interface);
            if (a.name)
                pc.name = a.name;
            chosen.push_back(pc);
        }
    } else if (!cfg.ports.empty()) {
        chosen = cfg.ports;
    } else {
        std::vector<IfInfo> eth;
        for (const auto& l : links)
            if (l.is_plain_ethernet())
                eth.push_back(l);
        std::sort(eth.begin(), eth.end(), [](const IfInfo& a, const IfInfo& b) { return a.index < b.index; });
        for (const auto& l : eth)
            chosen.push_back(cfg_for(l.name));
    }
    if (chosen.size() > kMaxPhysicalPorts) {
        err = "too many ports: " + std::to_string(chosen.size()) + " (at most 64 interfaces, plus the 8 trunk slots)";
        return false;
    }
    for (const auto& pc : chosen) {
        if (pc.interface.empty() || pc.interface.size() >= IFNAMSIZ) {
            err = at(pc.line, "port.interface") + "bad interface name \"" + shown(pc.interface) + "\"";
            return false;
        }
        PortSpec p;
        p.ifname = pc.interface;
        p.name = pc.name.value_or(pc.interface);
        p.cfg = pc;
        ports.push_back(p);
    }
    out.phys = static_cast<uint32_t>(ports.size());

    // Trunk slots: the configured bonds, else the host's bonds in index order.
    std::vector<std::string> slot_if(kTrunkSlots);
    std::vector<std::optional<std::string>> slot_name(kTrunkSlots);
    if (!cfg.trunks.empty()) {
        for (const auto& t : cfg.trunks) {
            if (t.trunk < 1 || t.trunk > kTrunkSlots) {
                err = "trunk " + std::to_string(t.trunk) + " out of range (1 to 8)";
                return false;
            }
            slot_if[t.trunk - 1] = t.interface;
            slot_name[t.trunk - 1] = t.name;
        }
    } else {
        std::vector<IfInfo> bonds;
        for (const auto& l : links)
            if (l.kind == "bond")
                bonds.push_back(l);
        std::sort(bonds.begin(), bonds.end(), [](const IfInfo& a, const IfInfo& b) { return a.index < b.index; });
        for (size_t i = 0; i < bonds.size() && i < kTrunkSlots; ++i)
            slot_if[i] = bonds[i].name;
    }
    for (uint32_t i = 0; i < kTrunkSlots; ++i) {
        PortSpec p;
        p.trunk_slot = true;
        p.ifname = slot_if[i];
        p.name = slot_name[i].value_or(slot_if[i].empty() ? "trunk" + std::to_string(i + 1) : slot_if[i]);
        p.cfg.interface = slot_if[i];
        ports.push_back(p);
    }
    for (size_t i = 0; i < ports.size(); ++i) {
        if (ports[i].name.empty() || ports[i].name.size() > 31) {
            err = "port name \"" + shown(ports[i].name) + "\" must have 1 to 31 characters";
            return false;
        }
        for (size_t j = 0; j < i; ++j)
            if (ports[j].name == ports[i].name) {
                err = "two ports are named \"" + ports[i].name + "\"";
                return false;
            }
    }
    return true;
}

int find_port_by_name(const PortLayout& layout, const std::string& name)
{
    const std::vector<PortSpec>& ports = layout.ports;
    for (size_t i = 0; i < ports.size(); ++i)
        if (ports[i].name == name)
            return static_cast<int>(i);
    // An interface name also finds its port.
    for (size_t i = 0; i < ports.size(); ++i)
        if (!ports[i].ifname.empty() && ports[i].ifname == name)
            return static_cast<int>(i);
    return -1;
}

bool resolve_tables(const LinuxPlatformConfig& cfg, const PortLayout& layout, SwitchTables& out, std::string& err)
{
    out = SwitchTables{};
    auto& vlans = out.vlans;
    auto& mirror_dest = out.mirror_dest;
    const size_t n = layout.ports.size();
    if (cfg.vlans.empty()) {
        // A switch without VLAN configuration: every port an untagged member of the default VLAN.
        VlanEntry v;
        v.name = "default";
        v.membership.assign(n, RSD_VLAN_MEMBERSHIP_UNTAGGED);
        vlans[cfg.default_vid] = v;
    }
    for (const auto& vc : cfg.vlans) {
        char def[16];
        std::snprintf(def, sizeof def, "VLAN%04u", vc.vid);
        VlanEntry v;
        v.name = vc.name.value_or(def);
        v.membership.assign(n, 0);
        for (size_t i = 0; i < vc.members.size(); ++i) {
            const std::string& m = vc.members[i];
            int p = find_port_by_name(layout, m);
            if (p < 0) {
                err = at(line_at(vc.member_lines, i), key_of("vlan", cfg.vlans, vc, "members")) + "vlan " +
                      std::to_string(vc.vid) + ": no port named \"" + shown(m) + "\" in members";
                return false;
            }
            v.membership[p] = RSD_VLAN_MEMBERSHIP_TAGGED;
        }
        for (size_t i = 0; i < vc.untagged.size(); ++i) {
            const std::string& m = vc.untagged[i];
            int p = find_port_by_name(layout, m);
            if (p < 0) {
                err = at(line_at(vc.untagged_lines, i), key_of("vlan", cfg.vlans, vc, "untagged")) + "vlan " +
                      std::to_string(vc.vid) + ": no port named \"" + shown(m) + "\" in untagged";
                return false;
            }
            v.membership[p] = RSD_VLAN_MEMBERSHIP_UNTAGGED;
        }
        vlans[vc.vid] = v;
    }
    for (const auto& mc : cfg.mirrors) {
        int p = find_port_by_name(layout, mc.destination);
        if (mc.group > 3) {
            err = "mirror group " + std::to_string(mc.group) + " out of range (0 to 3)";
            return false;
        }
        if (p < 0) {
            err = at(mc.line, key_of("mirror", cfg.mirrors, mc, "destination")) + "mirror group " +
                  std::to_string(mc.group) + ": no port named \"" + shown(mc.destination) + "\"";
            return false;
        }
        mirror_dest[mc.group] = static_cast<uint32_t>(p);
    }
    for (const auto& pc : cfg.ports) {
        if (pc.trunk && (*pc.trunk < 1 || *pc.trunk > kTrunkSlots)) {
            err = "port " + pc.interface + ": trunk " + std::to_string(*pc.trunk) + " out of range (1 to 8)";
            return false;
        }
    }
    return true;
}

}  // namespace l2g
