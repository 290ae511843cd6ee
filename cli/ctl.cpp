#include "cli/ctl.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <map>
#include <thread>

#include "cmdlang/civic.h"
#include "cli/status.h"
#include "proto/lldp/lldp_config.h"

namespace l2g::ctl {

std::atomic<bool> g_stop{false};

namespace {

void on_signal(int) { g_stop = true; }

constexpr uint32_t kMaxPorts = LLDP_PORT_SLOTS;

template <class T>
T record_at(const Block& b, uint32_t off)
{
    static_assert(std::is_trivially_copyable_v<T>);
    T v{};
    std::memcpy(&v, b.data() + off, sizeof v);
    return v;
}
uint32_t u32_at(const Block& b, uint32_t off) { return record_at<uint32_t>(b, off); }

Block port_block(uint32_t port, uint32_t off = SKI_LLDP_OFF_PORT)
{
    Block b{};
    std::memcpy(b.data() + off, &port, 4);
    return b;
}

std::string utc_now()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Hex text "AA:BB:..." from the views back to octets.
std::vector<uint8_t> octets_of(const std::string& s)
{
    std::vector<uint8_t> o;
    unsigned v = 0;
    int digits = 0;
    for (char c : s) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) {
            digits = 0;
            v = 0;
            continue;
        }
        v = v * 16 + unsigned(d);
        if (++digits == 2) {
            o.push_back(static_cast<uint8_t>(v));
            digits = 0;
            v = 0;
        }
    }
    return o;
}

// A civic address LCI in words: "US, city Bonn, floor 3".
std::string civic_words(const std::vector<uint8_t>& lci)
{
    cmdlang::CivicAddress a;
    if (!cmdlang::civic_decode(lci.data(), lci.size(), a))
        return "";
    std::string s = a.country;
    for (const auto& e : a.elements) {
        const char* n = cmdlang::civic_type_name(e.type);
        s += ", " + (n ? std::string(n) : "type " + std::to_string(e.type)) + " " + e.value;
    }
    return s;
}

std::string elin_words(const std::vector<uint8_t>& elin)
{
    std::string s(elin.begin(), elin.end());
    if (!s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
        return s;
    return "";
}

std::string str(const Json& j, const char* key)
{
    auto it = j.find(key);
    if (it == j.end())
        return "";
    if (it->is_string())
        return it->get<std::string>();
    return it->dump();
}
uint64_t num(const Json& j, const char* key)
{
    auto it = j.find(key);
    return it != j.end() && it->is_number_unsigned() ? it->get<uint64_t>() : 0;
}

// Indented "Label: value" lines, skipping empty values.
class Detail {
public:
    explicit Detail(std::ostream& out, int indent = 2) : out_(out), indent_(indent) {}
    void line(const std::string& label, const std::string& value)
    {
        if (value.empty())
            return;
        std::string l = std::string(size_t(indent_), ' ') + label + ":";
        if (l.size() < kValueColumn)
            l += std::string(kValueColumn - l.size(), ' ');
        else
            l += ' ';
        // Long values go on over further lines under the value column, broken at blanks where
        // there are any, so that nothing passes column 80.
        std::string rest = printable(value);
        const size_t room = kWidth - kValueColumn;
        size_t first = l.size() < kWidth - 20 ? kWidth - l.size() : room;
        while (columns(rest) > first) {
            size_t cut = cut_point(rest, first);
            size_t brk = rest.rfind(' ', cut);
            if (brk != std::string::npos && brk > 0 && brk >= cut / 2)
                cut = brk;
            out_ << l << rest.substr(0, cut) << "\n";
            rest = rest.substr(cut < rest.size() && rest[cut] == ' ' ? cut + 1 : cut);
            l = std::string(kValueColumn, ' ');
            first = room;
        }
        out_ << l << rest << "\n";
    }

private:
    static constexpr size_t kValueColumn = 24;
    static constexpr size_t kWidth = 80;
    // Screen columns of UTF-8 text, and the octet offset at which `n` columns end.
    static size_t columns(const std::string& s)
    {
        size_t n = 0;
        for (unsigned char c : s)
            n += (c & 0xC0) != 0x80;
        return n;
    }
    static size_t cut_point(const std::string& s, size_t n)
    {
        size_t cols = 0;
        for (size_t k = 0; k < s.size(); ++k) {
            if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80 && cols++ == n)
                return k;
        }
        return s.size();
    }

public:

private:
    std::ostream& out_;
    int indent_;
};

// The local view leaves the port ID subtype's name empty; its number still tells it.
std::string port_subtype_name(const Json& e)
{
    const std::string s = str(e, "port_subtype_str");
    if (!s.empty())
        return s;
    const char* names[] = {"", "Interface alias", "Port component", "MAC address", "Network address",
                           "Interface name", "Circuit ID", "Locally assigned"};
    const uint64_t t = num(e, "port_subtype");
    return t < std::size(names) ? names[t] : "";
}

// `local`: the switch's own advertisement, whose TTL is what it sends, not what is left.
void entry_detail(std::ostream& out, const Json& e, bool local)
{
    Detail d(out);
    const std::string cs = str(e, "chassis_subtype_str");
    d.line("Chassis ID", str(e, "chassis_id_str") + (cs.empty() ? "" : " (" + cs + ")"));
    const std::string ps = port_subtype_name(e);
    d.line("Port ID", str(e, "port_id_str") + (ps.empty() ? "" : " (" + ps + ")"));
    d.line("Time to live", std::to_string(num(e, "ttl")) + (local ? " s" : " s left"));
    d.line("Port description", str(e, "port_desc"));
    d.line("System name", str(e, "sys_name"));
    d.line("System description", str(e, "sys_desc"));
    if (num(e, "sys_capa") || num(e, "enabled_capa")) {
        d.line("Capabilities", str(e, "sys_capa_str"));
        d.line("Enabled capabilities", str(e, "enabled_capa_str"));
    }
    if (num(e, "mgmt_addr_len"))
        d.line("Management address", str(e, "mgmt_addr_str") +
                                         (num(e, "mgmt_if_number") ? " (interface " + std::to_string(num(e, "mgmt_if_number")) + ")" : ""));
    if (num(e, "mac_phy_valid") == 1) {
        d.line("Auto-negotiation", std::string(num(e, "autoneg_support") == 1 ? "supported" : "not supported") +
                                       (num(e, "autoneg_enabled") == 1 ? ", enabled" : ", disabled"));
        d.line("Advertised", str(e, "autoneg_cap_str"));
        d.line("MAU type", str(e, "mau_type_str"));
    }
    if (num(e, "max_frame_valid") == 1)
        d.line("Maximum frame size", std::to_string(num(e, "max_frame_size")));
    if (num(e, "link_agg_valid") == 1) {
        d.line("Link aggregation", str(e, "link_agg_capability_str") + ", " + str(e, "link_agg_status_str"));
        if (num(e, "link_agg_port_id"))
            d.line("Aggregated port ID", std::to_string(num(e, "link_agg_port_id")));
    }
    if (num(e, "pvid_valid") == 1)
        d.line("Port VLAN ID", std::to_string(num(e, "pvid")));
    d.line("VLAN names", str(e, "vlan_names"));
    if (num(e, "power_valid") == 1) {
        d.line("Power port class", str(e, "power_port_class_str"));
        d.line("PSE MDI power", str(e, "power_mdi_support_str") + ", " + str(e, "power_mdi_enabled_str"));
        d.line("PSE pair control", str(e, "power_pair_control_str"));
        d.line("PSE power pair", str(e, "power_pair_str"));
        d.line("Power class", str(e, "power_class_str"));
        if (num(e, "power_ext_valid") == 1) {
            d.line("Power type", str(e, "power_type_str"));
            d.line("Power source", str(e, "power_source_str"));
            d.line("Power priority", str(e, "power_priority_str"));
            d.line("PD requested power", std::to_string(num(e, "power_pd_requested")) + " x 0.1 W");
            d.line("PSE allocated power", std::to_string(num(e, "power_pse_allocated")) + " x 0.1 W");
        }
    }
}

void med_detail(std::ostream& out, const Json& m)
{
    if (num(m, "capa_valid") != 1 && num(m, "tlv_present") == 0)
        return;
    out << "  LLDP-MED\n";
    Detail d(out, 4);
    d.line("Device type", str(m, "device_type_str"));
    d.line("Capabilities", str(m, "capa_str"));
    for (const auto& p : m["policy"]) {
        std::string v = str(p, "app_type_str") + ": VLAN " + std::to_string(num(p, "vlan_id")) + " (" + str(p, "tag_str") +
                        "), priority " + std::to_string(num(p, "priority")) + ", DSCP " + std::to_string(num(p, "dscp"));
        if (str(p, "policy_str") != "Defined")
            v += ", " + str(p, "policy_str");
        d.line("Network policy", v);
    }
    if (num(m, "coord_valid") == 1)
        d.line("Coordinates", str(m, "coord_str"));
    if (num(m, "civic_valid") == 1) {
        const std::string w = civic_words(octets_of(str(m, "civic_str")));
        d.line("Civic address", w.empty() ? str(m, "civic_str") : w);
    }
    if (num(m, "elin_valid") == 1) {
        const std::string w = elin_words(octets_of(str(m, "elin_str")));
        d.line("ELIN", w.empty() ? str(m, "elin_str") : w);
    }
    if (num(m, "ext_power_valid") == 1) {
        d.line("Power type", str(m, "power_type_str"));
        d.line("Power source", str(m, "power_source_str"));
        d.line("Power priority", str(m, "power_priority_str"));
        const uint64_t v = num(m, "power_value");
        d.line("Power value", std::to_string(v / 10) + "." + std::to_string(v % 10) + " W");
    }
    for (auto it = m["inventory"].begin(); it != m["inventory"].end(); ++it) {
        std::string label = it.key();
        std::replace(label.begin(), label.end(), '-', ' ');
        label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
        d.line(label, it->get<std::string>());
    }
}

// The record's flags in record order, named as the command language names them.
template <class Names>
std::string flag_names(const Json& sel, const Names& names)
{
    std::string s;
    size_t k = 0;
    for (auto f = sel.begin(); f != sel.end() && k < names.size(); ++f, ++k)
        if (f.value() == 1)
            s += (s.empty() ? "" : ",") + std::string(names[k]);
    return s;
}

// A port's settings, as many of them as the object holds: the whole port record for show port,
// one field of it for get.
void port_detail(std::ostream& out, const Json& e)
{
    Detail d(out);
    if (e.contains("mode"))
        d.line("Mode", str(e, "mode"));
    if (e.contains("link_status"))
        d.line("Link", num(e, "link_status") == 1 ? "up" : "down");
    if (e.contains("tlv_sel")) {
        const std::string tlvs = flag_names(e["tlv_sel"], cmdlang::kTlvNames);
        d.line("TLVs", tlvs.empty() ? "none" : tlvs);
    }
    if (e.contains("tlv_pvid_enable"))
        d.line("PVID TLV", num(e, "tlv_pvid_enable") == 1 ? "on" : "off");
    if (e.contains("tlv_vlan_mask"))
        d.line("VLAN names", str(e, "tlv_vlan_mask").empty() ? "none" : str(e, "tlv_vlan_mask"));
    if (e.contains("med_enable"))
        d.line("LLDP-MED", num(e, "med_enable") == 1 ? "on" : "off");
    if (e.contains("med_tlv_sel")) {
        const std::string med = flag_names(e["med_tlv_sel"], cmdlang::kMedTlvNames);
        d.line("LLDP-MED TLVs", med.empty() ? "none" : med);
    }
    if (e.contains("med_policy_bind")) {
        std::vector<uint32_t> slots;
        for (uint32_t k = 0; k < 32; ++k)
            if (num(e, "med_policy_bind") & (1u << k))
                slots.push_back(k);
        d.line("Policy slots", slots.empty() ? "none" : cmdlang::format_number_list(slots));
    }
    if (e.contains("med_location")) {
        const Json& loc = e["med_location"];
        std::string where;
        if (num(loc, "coord_len"))
            where += "coordinate " + str(loc, "coord");
        if (num(loc, "civic_len")) {
            const std::string w = civic_words(octets_of(str(loc, "civic")));
            where += (where.empty() ? "" : "; ") + std::string("civic ") + (w.empty() ? str(loc, "civic") : w);
        }
        if (num(loc, "elin_len"))
            where += (where.empty() ? "" : "; ") + std::string("ELIN ") + str(loc, "elin");
        d.line("Location", where.empty() ? "none" : where);
    }
    if (e.contains("med_neighbor"))
        d.line("Neighbor", std::string(num(e, "med_neighbor") == 1 ? "LLDP-MED" : "-") +
                               (num(e, "voice_neighbor") == 1 ? ", voice endpoint" : ""));
    if (e.contains("tx_timer"))
        d.line("Timers", "tx " + std::to_string(num(e, "tx_timer")) + " s, reinit " +
                             std::to_string(num(e, "reinit_timer")) + " s, tx delay " +
                             std::to_string(num(e, "tx_delay_timer")) + " s, fast start " +
                             std::to_string(num(e, "fast_start_count")));
}

// Blocks of "Port NAME" and its settings, a blank line apart.
void ports_text(std::ostream& out, const Json& all)
{
    bool first = true;
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (!first)
            out << "\n";
        first = false;
        out << "Port " << printable(it.key()) << "\n";
        port_detail(out, it.value());
    }
}

void statistics_text(std::ostream& out, const Json& st)
{
    out << "Neighbor table: " << num(st, "rem_tables_inserts") << " inserts, " << num(st, "rem_tables_deletes")
        << " deletes, " << num(st, "rem_tables_drops") << " drops, " << num(st, "rem_tables_ageouts") << " ageouts\n\n";
    Table t({{"Port", 8}, {"TX", 10}, {"RX", 10}, {"RX discard", 10}, {"RX error", 8}, {"TLV discard", 11},
             {"TLV unknown", 11}, {"Ageout", 6}});
    const Json& per = st["ports"];
    for (auto it = per.begin(); it != per.end(); ++it) {
        const Json& c = it.value();
        t.row({it.key(), std::to_string(num(c, "tx_frames_total")), std::to_string(num(c, "rx_frames_total")),
               std::to_string(num(c, "rx_frames_discarded")), std::to_string(num(c, "rx_frames_errors")),
               std::to_string(num(c, "rx_tlvs_discarded")), std::to_string(num(c, "rx_tlvs_unrecognized")),
               std::to_string(num(c, "rx_ageouts"))});
    }
    t.write(out);
}

void overload_text(std::ostream& out, const Json& all)
{
    const std::pair<const char*, const char*> groups[] = {
        {"mandatory", "Mandatory TLVs"},      {"basic", "Basic TLVs"},
        {"dot1", "IEEE 802.1 TLVs"},          {"dot3", "IEEE 802.3 TLVs"},
        {"med_capa", "LLDP-MED capabilities"}, {"med_policy", "LLDP-MED network policy"},
        {"med_location", "LLDP-MED location"}, {"med_ext_power", "LLDP-MED extended power"},
        {"med_inventory", "LLDP-MED inventory"},
    };
    bool first = true;
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (!first)
            out << "\n";
        first = false;
        const Json& o = it.value();
        out << "Port " << printable(it.key()) << "\n";
        Table t({{"  TLV group", 26}, {"Octets", 6}, {"Fits", 4}});
        for (const auto& [key, label] : groups) {
            const Json& size = o[std::string(key) + "_size"];
            t.row({std::string("  ") + label, size.dump(), o[std::string(key) + "_over"] == 1 ? "no" : "yes"});
        }
        t.write(out);
        out << "  Limit " << o["limit"].dump() << ", total " << o["total"].dump() << ", remaining "
            << o["remain"].dump() << (num(o, "over") == 1 ? " (some TLVs are left out)" : "") << "\n";
    }
}

void change_time_text(std::ostream& out, uint64_t t)
{
    if (t == 0)
        out << "The neighbor table has not changed since the agent started.\n";
    else
        out << "The neighbor table last changed at " << t / 100 << "." << (t % 100 < 10 ? "0" : "") << t % 100
            << " s of system uptime (" << t << ").\n";
}

// One agent-wide value of the config object, labelled as show config labels it.
void config_line(Detail& d, const Json& c, const char* key)
{
    if (!c.contains(key))
        return;
    const std::string k = key;
    if (k == "lldp_enable") {
        d.line("Agent", num(c, key) == 1 ? "on" : "off");
    } else if (k == "lldp_disable_action") {
        const char* a = cmdlang::disable_action_name(static_cast<uint32_t>(num(c, key)));
        d.line("Disable action", a ? a : std::to_string(num(c, key)));
    } else if (k == "lldp_tx_delay") {
        d.line("Transmit delay", std::to_string(num(c, key)) + " s");
    } else if (k == "lldp_med_fast_repeat_count") {
        d.line("Fast start count", std::to_string(num(c, key)));
    } else if (k == "lldp_med_policy_auto") {
        d.line("Auto voice policy", num(c, key) == 1 ? "on" : "off");
    }
}

// What a neighbor is, for watch and comparisons: everything but the time left.
Json identity(const Json& entry)
{
    Json j = entry;
    j.erase("ttl");
    return j;
}

// Shortens the per-port lines of a running configuration: a port's settings on one line, then
// ports with the same settings on one line ("configure port ge1,ge2 mode rxtx tlvs all").
// Returns the lines unchanged unless the short form parses to the same requests.
std::vector<std::string> group_port_lines(const std::vector<std::string>& lines, const cmdlang::PortResolver& ports)
{
    const std::string head = "configure port ";
    auto split = [&](const std::string& l, std::string& port, std::string& rest) {
        if (l.rfind(head, 0) != 0)
            return false;
        const size_t sp = l.find(' ', head.size());
        if (sp == std::string::npos)
            return false;
        port = l.substr(head.size(), sp - head.size());
        rest = l.substr(sp + 1);
        // Names that need quotes or hold commas stay on lines of their own.
        return port.find_first_of(",\"'\\") == std::string::npos;
    };
    // One line per port, in the order the ports first appear.
    std::vector<std::string> merged;
    std::string last_port;
    for (const auto& l : lines) {
        std::string port, rest;
        if (split(l, port, rest) && !merged.empty() && port == last_port &&
            merged.back().find(" location ") == std::string::npos) {
            merged.back() += " " + rest;
            continue;
        }
        merged.push_back(l);
        last_port = split(l, port, rest) ? port : "";
    }
    // Ports with the same settings together, where the first of them stood.
    std::vector<std::string> grouped;
    std::map<std::string, size_t> at;
    for (const auto& l : merged) {
        std::string port, rest;
        if (!split(l, port, rest)) {
            grouped.push_back(l);
            continue;
        }
        auto it = at.find(rest);
        if (it == at.end()) {
            at[rest] = grouped.size();
            grouped.push_back(l);
        } else {
            std::string& g = grouped[it->second];
            g.insert(g.size() - rest.size() - 1, "," + port);
        }
    }
    auto requests = [&](const std::vector<std::string>& v, std::vector<std::pair<uint32_t, Block>>& out) {
        out.clear();
        for (const auto& l : v) {
            cmdlang::ParseResult r;
            cmdlang::ParseError e;
            if (!cmdlang::parse_line(l, ports, r, e))
                return false;
            for (const auto& q : r.requests)
                out.emplace_back(q.code, q.block);
        }
        std::sort(out.begin(), out.end());
        return true;
    };
    std::vector<std::pair<uint32_t, Block>> a, b;
    if (requests(lines, a) && requests(grouped, b) && a == b)
        return grouped;
    return lines;
}

}  // namespace

void install_stop_handlers()
{
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// ------------------------------------------------------------------------------------------
// Plumbing
// ------------------------------------------------------------------------------------------
int32_t Ctl::call(uint32_t code, Block& block)
{
    int32_t result = 0;
    Block out = block;
    if (!t_.command(code, block, result, out)) {
        err_ << "l2g-lldpctl: " << t_.error() << "\n";
        throw Failure{};
    }
    block = out;
    return result;
}

const cmdlang::PortResolver& Ctl::ports()
{
    if (have_ports_)
        return ports_;
    // The local view names every port; the first port it refuses is the end of the table.
    std::vector<std::string> names;
    for (uint32_t p = 0; p < kMaxPorts; ++p) {
        Block b = port_block(p);
        if (call(SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET, b) != 0)
            break;
        auto d = record_at<display_entry_t>(b, SKI_LLDP_OFF_LOCAL_VIEW);
        names.push_back(field_text(d.port_id_str));
    }
    ports_ = cmdlang::PortTable(std::move(names));
    have_ports_ = true;
    return ports_;
}

std::string Ctl::key_of(const Json& obj, uint32_t p)
{
    // Two ports of one name would share a key and one would vanish from the document.
    std::string k = port_name(p);
    if (obj.contains(k))
        k += " (port " + std::to_string(p) + ")";
    return k;
}

void Ctl::emit(const Json& doc, const std::function<void()>& text)
{
    switch (format_) {
    case Format::kJson:
        write_json(out_, doc);
        break;
    case Format::kKeyValue:
        write_keyvalue(out_, doc);
        break;
    case Format::kText:
        text();
        break;
    }
}

int Ctl::usage(const cmdlang::ParseError& e)
{
    err_ << "l2g-lldpctl: " << e.message << "\n";
    if (!e.usage.empty())
        err_ << e.usage;
    return kExitUsage;
}

std::string Ctl::failure_sentence(const cmdlang::Request& r, int32_t result)
{
    const uint32_t port_off =
        r.code == SKI_LLDP_PORT_SET || r.code == SKI_LLDP_PORT_GET ? SKI_LLDP_OFF_MODE_PORT : SKI_LLDP_OFF_PORT;
    const std::string port = "port " + port_name(u32_at(r.block, port_off));
    switch (result) {
    case int32_t(SYS_ERR_PORT_ID):
        return port + " does not exist";
    case int32_t(SYS_ERR_VLAN_NOT_MEMBER): {
        std::vector<uint32_t> vlans;
        for (uint32_t v = 1; v <= 4094; ++v)
            if (u32_at(r.block, SKI_LLDP_OFF_PORT_DATA + 4 * (v / 32)) & (1u << (v % 32)))
                vlans.push_back(v);
        if (vlans.size() == 1)
            return port + " is not a member of VLAN " + std::to_string(vlans[0]);
        return port + " is not a member of every VLAN of " + cmdlang::format_number_list(vlans);
    }
    case int32_t(SYS_ERR_MED_POLICY_INVALID):
    case int32_t(SYS_ERR_MED_POLICY_APP_DUPLICATE): {
        // Find the slot the agent stopped at, the way it walks them.
        const uint32_t bits = u32_at(r.block, SKI_LLDP_OFF_PORT_DATA);
        std::map<uint32_t, uint32_t> seen;   // application type -> first slot
        for (uint32_t k = 0; k < 32; ++k) {
            if (!(bits & (1u << k)))
                continue;
            Block b = port_block(k, SKI_LLDP_OFF_INDEX);
            if (call(SKI_LLDP_MED_NETWORK_POLICY_GET, b) != 0)
                break;
            auto p = record_at<lldp_med_policy_t>(b, SKI_LLDP_OFF_INDEX_DATA);
            if (p.valid != 1)
                return "network policy slot " + std::to_string(k) + " holds no policy (configure med policy " +
                       std::to_string(k) + " ... first)";
            auto [it, fresh] = seen.emplace(p.app_type & 31, k);
            if (!fresh) {
                const char* app = cmdlang::app_name(p.app_type);
                return "network policy slots " + std::to_string(it->second) + " and " + std::to_string(k) +
                       " are both for application " + (app ? app : std::to_string(p.app_type)) +
                       "; a port takes one policy per application";
            }
        }
        return status_sentence(result);
    }
    case SKI_LLDP_ERR_UNKNOWN_CMD: {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04X", r.code);
        return std::string("the agent does not know command ") + code;
    }
    default:
        return status_sentence(result);
    }
}

void Ctl::report_failure(const cmdlang::Request& r, int32_t result)
{
    std::string sentence;
    try {
        sentence = failure_sentence(r, result);
    } catch (const Failure&) {
        sentence = status_sentence(result);
    }
    err_ << "error " << result << " (" << status_name(result) << "): " << sentence << "\n";
}

// ------------------------------------------------------------------------------------------
// Commands
// ------------------------------------------------------------------------------------------
int Ctl::run(const std::vector<std::string>& words)
{
    try {
        if (words.empty()) {
            err_ << cmdlang::overview();
            return kExitUsage;
        }
        const bool help = std::any_of(words.begin(), words.end(), [](const std::string& w) { return w == "--help" || w == "-h"; }) ||
                          words[0] == "help";
        if (help) {
            std::vector<std::string> rest;
            for (size_t k = 0; k < words.size(); ++k)
                if (words[k] != "--help" && words[k] != "-h" && !(k == 0 && words[k] == "help"))
                    rest.push_back(words[k]);
            out_ << cmdlang::help_text(rest);
            return kExitOk;
        }
        if (words[0] == "raw")
            return raw(words);
        if (words[0] == "show")
            return show(words);
        if (words[0] == "watch")
            return watch(words);
        if (words[0] == "get")
            return get(words);
        return write_commands(words);
    } catch (const Failure&) {
        return kExitNoDaemon;
    }
}

int Ctl::raw(const std::vector<std::string>& words)
{
    cmdlang::PortTable none;
    cmdlang::ParseResult r;
    cmdlang::ParseError e;
    if (!cmdlang::parse_words(words, none, r, e))
        return usage(e);
    const cmdlang::Request& q = r.requests.at(0);
    Block b = q.block;
    const int32_t result = call(q.code, b);
    out_ << "result " << result << "\n";
    if (q.code >= SKI_LLDP_ENABLE_GET)
        out_ << "block " << hex_text(b.data(), b.size()) << "\n";
    return kExitOk;
}

int Ctl::write_commands(const std::vector<std::string>& words)
{
    cmdlang::ParseResult r;
    cmdlang::ParseError e;
    // Only lines that name ports need the port table; the rest work on any agent.
    cmdlang::PortTable none;
    const bool needs_ports = words.size() >= 2 && ((words[0] == "configure" && (words[1] == "port" || words[1] == "ports")) ||
                                                   (words[0] == "clear" && words[1] == "neighbors"));
    if (!cmdlang::parse_words(words, needs_ports ? ports() : none, r, e))
        return usage(e);
    for (const auto& q : r.requests) {
        Block b = q.block;
        const int32_t result = call(q.code, b);
        if (result != 0) {
            report_failure(q, result);
            return kExitFailed;
        }
    }
    return kExitOk;
}

int Ctl::show(const std::vector<std::string>& words)
{
    cmdlang::ParseError e;
    if (words.size() < 2) {
        e.message = "show: what to show is missing";
        e.usage = cmdlang::help_text({"show"});
        return usage(e);
    }
    const std::string& what = words[1];
    const std::vector<std::string> topic = {"show", what};
    bool detail = false;
    std::vector<std::string> port_words;
    for (size_t k = 2; k < words.size(); ++k) {
        if (words[k] == "--detail" || words[k] == "detail" || words[k] == "details")
            detail = true;
        else
            port_words.push_back(words[k]);
    }
    // lldpcli's habit, "show neighbors ports eth0", where no port has that name.
    if (!port_words.empty() && (port_words[0] == "ports" || port_words[0] == "port") && port_words.size() > 1 &&
        !ports().find(port_words[0]))
        port_words.erase(port_words.begin());
    auto bad_word = [&](const std::string& w, const std::string& why) {
        e.word = w;
        e.message = "\"" + w + "\": " + why;
        e.usage = cmdlang::help_text(topic);
        return usage(e);
    };
    const bool takes_ports = what == "neighbors" || what == "local" || what == "statistics" || what == "port" ||
                             what == "ports" || what == "overload";
    if (!takes_ports && what != "config" && what != "change-time" && what != "running-config")
        return bad_word(what, "unknown; neighbors, local, statistics, port, config, overload, change-time or "
                              "running-config is expected");
    if (detail && what != "neighbors")
        return bad_word("--detail", "only show neighbors takes --detail");
    if (!takes_ports && !port_words.empty())
        return bad_word(port_words[0], "show " + what + " takes no ports");
    std::vector<uint32_t> list;
    if (takes_ports) {
        if (port_words.empty()) {
            if (what == "overload") {
                e.message = "show overload: the ports are missing";
                e.usage = cmdlang::help_text(topic);
                return usage(e);
            }
            const uint32_t n = ports().count();
            // Neighbors may sit on any port; the rest show the non-trunk ports by default.
            const uint32_t shown = what == "neighbors" || n <= cmdlang::kTrunkPorts ? n : n - cmdlang::kTrunkPorts;
            for (uint32_t p = 0; p < shown; ++p)
                list.push_back(p);
        } else {
            std::vector<uint32_t> all;
            for (const auto& w : port_words) {
                std::vector<uint32_t> one;
                if (!cmdlang::parse_ports(w, ports(), one, e)) {
                    e.usage = cmdlang::help_text(topic);
                    return usage(e);
                }
                all.insert(all.end(), one.begin(), one.end());
            }
            std::sort(all.begin(), all.end());
            all.erase(std::unique(all.begin(), all.end()), all.end());
            list = all;
        }
    }
    if (what == "neighbors")
        return show_neighbors(list, detail);
    if (what == "local")
        return show_local(list);
    if (what == "statistics")
        return show_statistics(list);
    if (what == "port" || what == "ports")
        return show_port(list);
    if (what == "overload")
        return show_overload(list);
    if (what == "config")
        return show_config();
    if (what == "change-time")
        return show_change_time();
    return show_running_config();
}

int Ctl::show_neighbors(const std::vector<uint32_t>& list, bool detail)
{
    Json doc;
    Json& all = doc["neighbors"] = Json::object();
    for (uint32_t p : list) {
        Block b = port_block(p);
        if (int32_t r = call(SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET, b); r != 0) {
            report_failure(cmdlang::Request{SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET, port_block(p)}, r);
            return kExitFailed;
        }
        auto d = record_at<display_entry_t>(b, SKI_LLDP_OFF_REMOTE_VIEW);
        if (!entry_present(d))
            continue;
        Json j = entry_json(d);
        Block m = port_block(p);
        if (call(SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET, m) == 0) {
            auto md = record_at<display_med_entry_t>(m, SKI_LLDP_OFF_REMOTE_VIEW);
            if (md.capa_valid == 1 || md.tlv_present != 0)
                j["med"] = med_json(md);
        }
        all[key_of(all, p)] = j;
    }
    emit(doc, [&] {
        if (all.empty()) {
            out_ << "No neighbors.\n";
            return;
        }
        if (!detail) {
            // At most 70 characters of cells and 10 of gaps: 80 columns whatever the neighbor sent.
            Table t({{"Port", 8}, {"Chassis ID", 17}, {"Port ID", 14}, {"System name", 14}, {"Capabilities", 12}, {"TTL", 5}});
            for (auto it = all.begin(); it != all.end(); ++it) {
                const Json& n = it.value();
                t.row({it.key(), str(n, "chassis_id_str"), str(n, "port_id_str"), str(n, "sys_name"),
                       str(n, "enabled_capa_str"), std::to_string(num(n, "ttl"))});
            }
            t.write(out_);
            return;
        }
        bool first = true;
        for (auto it = all.begin(); it != all.end(); ++it) {
            if (!first)
                out_ << "\n";
            first = false;
            out_ << "Neighbor on " << printable(it.key()) << "\n";
            entry_detail(out_, it.value(), false);
            if (it.value().contains("med"))
                med_detail(out_, it.value()["med"]);
        }
    });
    return kExitOk;
}

int Ctl::show_local(const std::vector<uint32_t>& list)
{
    Json doc;
    Json& all = doc["local"] = Json::object();
    for (uint32_t p : list) {
        Block b = port_block(p);
        if (int32_t r = call(SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET, b); r != 0) {
            report_failure(cmdlang::Request{SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET, port_block(p)}, r);
            return kExitFailed;
        }
        Json j = entry_json(record_at<display_entry_t>(b, SKI_LLDP_OFF_LOCAL_VIEW));
        Block m = port_block(p);
        if (call(SKI_LLDP_PORT_MED_LOCAL_ENTRY_INFO_GET, m) == 0) {
            auto md = record_at<display_med_entry_t>(m, SKI_LLDP_OFF_LOCAL_VIEW);
            if (md.capa_valid == 1 || md.tlv_present != 0)
                j["med"] = med_json(md);
        }
        all[key_of(all, p)] = j;
    }
    emit(doc, [&] {
        bool first = true;
        for (auto it = all.begin(); it != all.end(); ++it) {
            if (!first)
                out_ << "\n";
            first = false;
            out_ << "Local port " << printable(it.key()) << "\n";
            entry_detail(out_, it.value(), true);
            if (it.value().contains("med"))
                med_detail(out_, it.value()["med"]);
        }
    });
    return kExitOk;
}

int Ctl::show_statistics(const std::vector<uint32_t>& list)
{
    Block b{};
    if (int32_t r = call(SKI_LLDP_STATISTIC_GET, b); r != 0) {
        report_failure(cmdlang::Request{SKI_LLDP_STATISTIC_GET, Block{}}, r);
        return kExitFailed;
    }
    const auto s = record_at<lldp_statistic_t>(b, SKI_LLDP_OFF_STATISTIC);
    Json doc;
    Json& st = doc["statistics"] = table_counters_json(s);
    Json& per = st["ports"] = Json::object();
    for (uint32_t p : list)
        if (p < LLDP_PORT_SLOTS)
            per[key_of(per, p)] = port_counters_json(s.port[p]);
    emit(doc, [&] { statistics_text(out_, st); });
    return kExitOk;
}

int Ctl::show_port(const std::vector<uint32_t>& list)
{
    Json doc;
    Json& all = doc["ports"] = Json::object();
    for (uint32_t p : list) {
        Block b = port_block(p);
        if (int32_t r = call(SKI_LLDP_PORT_ENTRY_GET, b); r != 0) {
            report_failure(cmdlang::Request{SKI_LLDP_PORT_ENTRY_GET, port_block(p)}, r);
            return kExitFailed;
        }
        all[key_of(all, p)] = port_entry_json(record_at<lldp_port_entry_t>(b, SKI_LLDP_OFF_PORT_DATA));
    }
    emit(doc, [&] { ports_text(out_, all); });
    return kExitOk;
}

int Ctl::show_config()
{
    struct Value {
        uint32_t code;
        const char* key;
        uint32_t width;
    };
    const Value values[] = {
        {SKI_LLDP_ENABLE_GET, "lldp_enable", 4},
        {SKI_LLDP_DISABLE_ACTION_GET, "lldp_disable_action", 4},
        {SKI_LLDP_TX_DELAY_GET, "lldp_tx_delay", 2},
        {SKI_LLDP_MED_FAST_REPEAT_COUNT_GET, "lldp_med_fast_repeat_count", 1},
        {SKI_LLDP_MED_NETWORK_POLICY_AUTO_GET, "lldp_med_policy_auto", 4},
    };
    Json doc;
    Json& c = doc["config"] = Json::object();
    for (const auto& v : values) {
        Block b{};
        if (int32_t r = call(v.code, b); r != 0) {
            report_failure(cmdlang::Request{v.code, Block{}}, r);
            return kExitFailed;
        }
        c[v.key] = v.width == 4 ? u32_at(b, 0) : v.width == 2 ? record_at<uint16_t>(b, 0) : b[0];
    }
    Json pol = Json::array();
    for (uint32_t k = 0; k < LLDP_MED_POLICY_NUM; ++k) {
        Block b = port_block(k, SKI_LLDP_OFF_INDEX);
        if (int32_t r = call(SKI_LLDP_MED_NETWORK_POLICY_GET, b); r != 0) {
            report_failure(cmdlang::Request{SKI_LLDP_MED_NETWORK_POLICY_GET, Block{}}, r);
            return kExitFailed;
        }
        pol.push_back(policy_json(record_at<lldp_med_policy_t>(b, SKI_LLDP_OFF_INDEX_DATA)));
    }
    c["lldp_med_policy"] = pol;
    // The values the agent cannot report, as the daemon applied them (start values where no
    // command set them). Left out when the daemon keeps no record.
    std::vector<cmdlang::Request> record;
    const bool have_record = t_.config_record(record);
    if (have_record) {
        uint32_t interval = 30, hold = 4, reinit = 2;
        Json inv = Json::object(), prop = Json::object();
        for (const auto& r : record) {
            const uint32_t v = u32_at(r.block, 0);
            const char* p = reinterpret_cast<const char*>(r.block.data() + SKI_LLDP_OFF_INDEX_DATA);
            const std::string text(p, strnlen(p, LLDP_STR_LEN - 1));
            if (r.code == SKI_LLDP_TX_INTERVAL_SET)
                interval = v;
            else if (r.code == SKI_LLDP_HOLDTIME_SET)
                hold = r.block[0];
            else if (r.code == SKI_LLDP_REINIT_DELAY_SET)
                reinit = r.block[0];
            else if (r.code == SKI_LLDP_MED_INVENTORY_SET && cmdlang::inventory_key(v))
                inv[cmdlang::inventory_key(v)] = text;
            else if (r.code == SKI_LLDP_NALVO_SET && cmdlang::proprietary_key(v))
                prop[cmdlang::proprietary_key(v)] = text;
        }
        c["lldp_tx_interval"] = interval;
        c["lldp_holdtime"] = hold;
        c["lldp_ttl"] = std::min<uint64_t>(uint64_t(interval) * hold, 65535);
        c["lldp_reinit_delay"] = reinit;
        c["lldp_med_inventory"] = inv;
        c["lldp_nalvo_info"] = prop;
    }
    emit(doc, [&] {
        Detail d(out_, 0);
        config_line(d, c, "lldp_enable");
        if (have_record) {
            d.line("Transmit interval", std::to_string(num(c, "lldp_tx_interval")) + " s");
            d.line("Hold multiplier", std::to_string(num(c, "lldp_holdtime")) + " (time to live " +
                                          std::to_string(num(c, "lldp_ttl")) + " s)");
            d.line("Reinit delay", std::to_string(num(c, "lldp_reinit_delay")) + " s");
        }
        for (const char* key : {"lldp_disable_action", "lldp_tx_delay", "lldp_med_fast_repeat_count", "lldp_med_policy_auto"})
            config_line(d, c, key);
        Table t({{"Slot", 4}, {"Application", 22}, {"VLAN", 4}, {"Tagged", 6}, {"Priority", 8}, {"DSCP", 4}});
        size_t n = 0;
        for (size_t k = 0; k < pol.size(); ++k) {
            const Json& p = pol[k];
            if (num(p, "valid") != 1)
                continue;
            ++n;
            const std::string app = str(p, "app_type_str");
            t.row({std::to_string(k), app.empty() ? std::to_string(num(p, "app_type")) : app, std::to_string(num(p, "vlan_id")),
                   num(p, "tagged") == 1 ? "yes" : "no", std::to_string(num(p, "priority")), std::to_string(num(p, "dscp"))});
        }
        if (have_record) {
            for (const char* key : {"lldp_med_inventory", "lldp_nalvo_info"})
                for (auto it = c[key].begin(); it != c[key].end(); ++it)
                    d.line(std::string(key[5] == 'm' ? "Inventory " : "Proprietary ") + it.key(), it->get<std::string>());
        }
        out_ << "\nNetwork policies: " << (n ? std::to_string(n) + " of 32 slots in use" : "none") << "\n";
        if (n)
            t.write(out_);
    });
    return kExitOk;
}

int Ctl::show_overload(const std::vector<uint32_t>& list)
{
    Json doc;
    Json& all = doc["overload"] = Json::object();
    for (uint32_t p : list) {
        Block b = port_block(p);
        if (int32_t r = call(SKI_LLDP_PORT_TLV_OVERLOAD_GET, b); r != 0) {
            report_failure(cmdlang::Request{SKI_LLDP_PORT_TLV_OVERLOAD_GET, port_block(p)}, r);
            return kExitFailed;
        }
        all[key_of(all, p)] = overload_json(record_at<lldp_tlv_overload_t>(b, SKI_LLDP_OFF_LOCAL_VIEW));
    }
    emit(doc, [&] { overload_text(out_, all); });
    return kExitOk;
}

int Ctl::show_change_time()
{
    Block b{};
    if (int32_t r = call(SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET, b); r != 0) {
        report_failure(cmdlang::Request{SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET, Block{}}, r);
        return kExitFailed;
    }
    const uint32_t t = u32_at(b, 0);
    Json doc;
    doc["lldp_remote_table_change_time"] = t;
    emit(doc, [&] { change_time_text(out_, t); });
    return kExitOk;
}

int Ctl::show_running_config()
{
    using cmdlang::Request;
    std::vector<Request> lines;
    auto add = [&](uint32_t code, const Block& b) { lines.push_back(Request{code, b}); };
    auto get = [&](uint32_t code, Block& b) {
        if (int32_t r = call(code, b); r != 0) {
            report_failure(Request{code, b}, r);
            return false;
        }
        return true;
    };

    // What the multiplexer cannot read back comes from the daemon's record of applied
    // commands; the last command of each code and target wins, as in the record itself.
    std::vector<Request> record;
    if (!t_.config_record(record)) {
        err_ << "l2g-lldpctl: " << t_.error()
             << "; the transmit interval, hold multiplier, reinit delay and the inventory and proprietary strings "
                "are left out\n";
        record.clear();
    }
    std::map<uint32_t, Block> last_global;
    std::map<std::pair<uint32_t, uint32_t>, Block> last_indexed;
    for (const auto& r : record) {
        if (r.code == SKI_LLDP_TX_INTERVAL_SET || r.code == SKI_LLDP_HOLDTIME_SET || r.code == SKI_LLDP_REINIT_DELAY_SET)
            last_global[r.code] = r.block;
        else if (r.code == SKI_LLDP_MED_INVENTORY_SET || r.code == SKI_LLDP_NALVO_SET)
            last_indexed[{r.code, u32_at(r.block, 0)}] = r.block;
    }
    if (auto it = last_global.find(SKI_LLDP_TX_INTERVAL_SET); it != last_global.end() && u32_at(it->second, 0) != 30)
        add(it->first, it->second);
    if (auto it = last_global.find(SKI_LLDP_HOLDTIME_SET); it != last_global.end() && it->second[0] != 4)
        add(it->first, it->second);
    if (auto it = last_global.find(SKI_LLDP_REINIT_DELAY_SET); it != last_global.end() && it->second[0] != 2)
        add(it->first, it->second);

    struct Global {
        uint32_t get, set, width, start;
    };
    const Global globals[] = {
        {SKI_LLDP_DISABLE_ACTION_GET, SKI_LLDP_DISABLE_ACTION_SET, 4, 0},
        {SKI_LLDP_TX_DELAY_GET, SKI_LLDP_TX_DELAY_SET, 2, 2},
        {SKI_LLDP_MED_FAST_REPEAT_COUNT_GET, SKI_LLDP_MED_FAST_REPEAT_COUNT_SET, 1, 0},
        {SKI_LLDP_MED_NETWORK_POLICY_AUTO_GET, SKI_LLDP_MED_NETWORK_POLICY_AUTO_SET, 4, 0},
    };
    for (const auto& g : globals) {
        Block b{};
        if (!get(g.get, b))
            return kExitFailed;
        const uint32_t v = g.width == 4 ? u32_at(b, 0) : g.width == 2 ? record_at<uint16_t>(b, 0) : b[0];
        if (v == g.start)
            continue;
        Block s{};
        std::memcpy(s.data(), b.data(), g.width);
        add(g.set, s);
    }
    // Policies come before the ports that bind them: a binding is checked against the slots.
    for (uint32_t k = 0; k < LLDP_MED_POLICY_NUM; ++k) {
        Block b = port_block(k, SKI_LLDP_OFF_INDEX);
        if (!get(SKI_LLDP_MED_NETWORK_POLICY_GET, b))
            return kExitFailed;
        const auto p = record_at<lldp_med_policy_t>(b, SKI_LLDP_OFF_INDEX_DATA);
        lldp_med_policy_t zero{};
        if (std::memcmp(&p, &zero, sizeof p) == 0)
            continue;
        Block s = port_block(k, SKI_LLDP_OFF_INDEX);
        std::memcpy(s.data() + SKI_LLDP_OFF_INDEX_DATA, &p, sizeof p);
        add(SKI_LLDP_MED_NETWORK_POLICY_SET, s);
    }
    for (const auto& [key, b] : last_indexed)
        if (b[SKI_LLDP_OFF_INDEX_DATA] != 0)
            add(key.first, b);

    const uint32_t n = ports().count();
    for (uint32_t p = 0; p < n; ++p) {
        Block b = port_block(p);
        if (!get(SKI_LLDP_PORT_ENTRY_GET, b))
            return kExitFailed;
        const auto e = record_at<lldp_port_entry_t>(b, SKI_LLDP_OFF_PORT_DATA);
        const uint32_t mode = e.tx_enable == 1 ? (e.rx_enable == 1 ? 3 : 2) : (e.rx_enable == 1 ? 1 : 4);
        if (mode != 4) {
            Block s = port_block(p, SKI_LLDP_OFF_MODE_PORT);
            s[SKI_LLDP_OFF_MODE] = static_cast<uint8_t>(mode);
            add(SKI_LLDP_PORT_SET, s);
        }
        auto per_port = [&](uint32_t code, const void* data, size_t size) {
            const auto* q = static_cast<const uint8_t*>(data);
            if (std::all_of(q, q + size, [](uint8_t c) { return c == 0; }))
                return;
            Block s = port_block(p);
            std::memcpy(s.data() + SKI_LLDP_OFF_PORT_DATA, data, size);
            add(code, s);
        };
        per_port(SKI_LLDP_PORT_TLV_SEL_SET, &e.tlv_sel, sizeof e.tlv_sel);
        per_port(SKI_LLDP_PORT_TLV_PVID_ENABLE_SET, &e.tlv_pvid_enable, sizeof e.tlv_pvid_enable);
        per_port(SKI_LLDP_PORT_TLV_VLANMASK_SET, e.tlv_vlan_mask, sizeof e.tlv_vlan_mask);
        per_port(SKI_LLDP_PORT_MED_ENABLE_SET, &e.med_enable, sizeof e.med_enable);
        per_port(SKI_LLDP_PORT_MED_TLV_SEL_SET, &e.med_tlv_sel, sizeof e.med_tlv_sel);
        per_port(SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET, &e.med_policy_bind, sizeof e.med_policy_bind);
        per_port(SKI_LLDP_PORT_MED_LOCATION_SET, &e.med_location, sizeof e.med_location);
    }
    // The agent goes on last, once every port is set as it should send.
    Block en{};
    if (!get(SKI_LLDP_ENABLE_GET, en))
        return kExitFailed;
    if (u32_at(en, 0) != 0)
        add(SKI_LLDP_ENABLE_SET, en);

    std::vector<std::string> words;
    for (const auto& r : lines)
        words.push_back(cmdlang::format_request(r, ports()));
    Json doc;
    Json& text = doc["running_config"] = Json::array();
    for (const auto& l : group_port_lines(words, ports()))
        text.push_back(l);
    emit(doc, [&] {
        out_ << "# l2g-lldpd running configuration\n";
        for (const auto& l : text)
            out_ << printable(l.get<std::string>()) << "\n";
    });
    return kExitOk;
}

int Ctl::get(const std::vector<std::string>& words)
{
    const cmdlang::ReadCommand* c = words.size() >= 2 ? cmdlang::read_command(words[1]) : nullptr;
    // The port table is loaded before any request goes out, and only where ports are named or
    // the reply is per port.
    cmdlang::PortTable none;
    const bool needs_ports = c && (c->target == cmdlang::ReadTarget::kPort || c->code == SKI_LLDP_STATISTIC_GET);
    std::vector<cmdlang::Request> requests;
    cmdlang::ParseError e;
    if (!cmdlang::parse_get(words, needs_ports ? ports() : none, requests, e))
        return usage(e);
    Json doc = Json::object();
    switch (c->code) {
    case SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET:
    case SKI_LLDP_PORT_MED_LOCAL_ENTRY_INFO_GET:
        doc["local"] = Json::object();
        break;
    case SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET:
    case SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET:
        doc["neighbors"] = Json::object();
        break;
    default:
        break;
    }
    for (const auto& q : requests) {
        Block b = q.block;
        if (int32_t r = call(q.code, b); r != 0) {
            report_failure(q, r);
            return kExitFailed;
        }
        add_reply(doc, q, b);
    }
    emit(doc, [&] {
        if (doc.contains("config")) {
            const Json& cfg = doc["config"];
            Detail d(out_, 0);
            for (const char* key : {"lldp_enable", "lldp_disable_action", "lldp_tx_delay", "lldp_med_fast_repeat_count",
                                    "lldp_med_policy_auto"})
                config_line(d, cfg, key);
            if (cfg.contains("lldp_med_policy")) {
                Table t({{"Slot", 4}, {"Application", 22}, {"VLAN", 4}, {"Tagged", 6}, {"Priority", 8}, {"DSCP", 4}});
                const Json& pol = cfg["lldp_med_policy"];
                for (auto it = pol.begin(); it != pol.end(); ++it) {
                    const Json& p = it.value();
                    if (num(p, "valid") != 1) {
                        t.row({it.key(), "none", "-", "-", "-", "-"});
                        continue;
                    }
                    const std::string app = str(p, "app_type_str");
                    t.row({it.key(), app.empty() ? std::to_string(num(p, "app_type")) : app, std::to_string(num(p, "vlan_id")),
                           num(p, "tagged") == 1 ? "yes" : "no", std::to_string(num(p, "priority")),
                           std::to_string(num(p, "dscp"))});
                }
                t.write(out_);
            }
        }
        if (doc.contains("lldp_remote_table_change_time"))
            change_time_text(out_, num(doc, "lldp_remote_table_change_time"));
        if (doc.contains("statistics"))
            statistics_text(out_, doc["statistics"]);
        if (doc.contains("overload"))
            overload_text(out_, doc["overload"]);
        if (doc.contains("ports"))
            ports_text(out_, doc["ports"]);
        for (const char* key : {"local", "neighbors"}) {
            if (!doc.contains(key))
                continue;
            const Json& all = doc[key];
            const bool local = key[0] == 'l';
            if (all.empty())
                out_ << (c->code == SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET ? "No LLDP-MED neighbors.\n" : "No neighbors.\n");
            bool first = true;
            for (auto it = all.begin(); it != all.end(); ++it) {
                if (!first)
                    out_ << "\n";
                first = false;
                out_ << (local ? "Local port " : "Neighbor on ") << printable(it.key()) << "\n";
                const Json& v = it.value();
                if (v.contains("chassis_id_str"))
                    entry_detail(out_, v, local);
                if (!v.contains("med"))
                    continue;
                if (num(v["med"], "capa_valid") != 1 && num(v["med"], "tlv_present") == 0)
                    Detail(out_).line("LLDP-MED", "none");
                else
                    med_detail(out_, v["med"]);
            }
        }
    });
    return kExitOk;
}

void Ctl::add_reply(Json& doc, const cmdlang::Request& q, const Block& b)
{
    const uint32_t target = u32_at(q.block, q.code == SKI_LLDP_PORT_GET ? SKI_LLDP_OFF_MODE_PORT : SKI_LLDP_OFF_PORT);
    auto port_obj = [&](const char* top) -> Json& {
        Json& all = doc[top];
        if (!all.is_object())
            all = Json::object();
        return all[key_of(all, target)];
    };
    switch (q.code) {
    case SKI_LLDP_ENABLE_GET:
        doc["config"]["lldp_enable"] = u32_at(b, SKI_LLDP_OFF_VALUE);
        break;
    case SKI_LLDP_DISABLE_ACTION_GET:
        doc["config"]["lldp_disable_action"] = u32_at(b, SKI_LLDP_OFF_VALUE);
        break;
    case SKI_LLDP_TX_DELAY_GET:
        doc["config"]["lldp_tx_delay"] = record_at<uint16_t>(b, SKI_LLDP_OFF_VALUE);
        break;
    case SKI_LLDP_MED_FAST_REPEAT_COUNT_GET:
        doc["config"]["lldp_med_fast_repeat_count"] = b[SKI_LLDP_OFF_VALUE];
        break;
    case SKI_LLDP_MED_NETWORK_POLICY_AUTO_GET:
        doc["config"]["lldp_med_policy_auto"] = u32_at(b, SKI_LLDP_OFF_VALUE);
        break;
    case SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET:
        doc["lldp_remote_table_change_time"] = u32_at(b, SKI_LLDP_OFF_VALUE);
        break;
    case SKI_LLDP_MED_NETWORK_POLICY_GET:
        doc["config"]["lldp_med_policy"][std::to_string(u32_at(q.block, SKI_LLDP_OFF_INDEX))] =
            policy_json(record_at<lldp_med_policy_t>(b, SKI_LLDP_OFF_INDEX_DATA));
        break;
    case SKI_LLDP_STATISTIC_GET: {
        const auto s = record_at<lldp_statistic_t>(b, SKI_LLDP_OFF_STATISTIC);
        Json& st = doc["statistics"] = table_counters_json(s);
        Json& per = st["ports"] = Json::object();
        for (uint32_t p = 0; p < ports().count() && p < LLDP_PORT_SLOTS; ++p)
            per[key_of(per, p)] = port_counters_json(s.port[p]);
        break;
    }
    case SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET:
        port_obj("local") = entry_json(record_at<display_entry_t>(b, SKI_LLDP_OFF_LOCAL_VIEW));
        break;
    case SKI_LLDP_PORT_MED_LOCAL_ENTRY_INFO_GET:
        port_obj("local")["med"] = med_json(record_at<display_med_entry_t>(b, SKI_LLDP_OFF_LOCAL_VIEW));
        break;
    case SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET: {
        // An unused slot is no neighbor, as in show neighbors.
        const auto d = record_at<display_entry_t>(b, SKI_LLDP_OFF_REMOTE_VIEW);
        if (entry_present(d))
            port_obj("neighbors") = entry_json(d);
        break;
    }
    case SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET: {
        const auto m = record_at<display_med_entry_t>(b, SKI_LLDP_OFF_REMOTE_VIEW);
        if (m.capa_valid == 1 || m.tlv_present != 0)
            port_obj("neighbors")["med"] = med_json(m);
        break;
    }
    case SKI_LLDP_PORT_TLV_OVERLOAD_GET:
        port_obj("overload") = overload_json(record_at<lldp_tlv_overload_t>(b, SKI_LLDP_OFF_LOCAL_VIEW));
        break;
    case SKI_LLDP_PORT_ENTRY_GET:
        port_obj("ports") = port_entry_json(record_at<lldp_port_entry_t>(b, SKI_LLDP_OFF_PORT_DATA));
        break;
    case SKI_LLDP_PORT_GET: {
        const char* m = cmdlang::mode_name(b[SKI_LLDP_OFF_MODE]);
        Json& e = port_obj("ports");
        if (m)
            e["mode"] = m;
        else
            e["mode"] = b[SKI_LLDP_OFF_MODE];
        break;
    }
    case SKI_LLDP_PORT_TLV_SEL_GET:
        port_obj("ports")["tlv_sel"] = tlv_sel_json(record_at<lldp_tlv_sel_t>(b, SKI_LLDP_OFF_PORT_DATA));
        break;
    case SKI_LLDP_PORT_TLV_PVID_ENABLE_GET:
        port_obj("ports")["tlv_pvid_enable"] = u32_at(b, SKI_LLDP_OFF_PORT_DATA);
        break;
    case SKI_LLDP_PORT_TLV_VLANMASK_GET:
        port_obj("ports")["tlv_vlan_mask"] = vlan_mask_text(record_at<lldp_vlan_mask_t>(b, SKI_LLDP_OFF_PORT_DATA).word);
        break;
    case SKI_LLDP_PORT_MED_TLV_SEL_GET:
        port_obj("ports")["med_tlv_sel"] = med_tlv_sel_json(record_at<lldp_med_tlv_sel_t>(b, SKI_LLDP_OFF_PORT_DATA));
        break;
    case SKI_LLDP_PORT_MED_ENABLE_GET:
        port_obj("ports")["med_enable"] = u32_at(b, SKI_LLDP_OFF_PORT_DATA);
        break;
    case SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_GET:
        port_obj("ports")["med_policy_bind"] = u32_at(b, SKI_LLDP_OFF_PORT_DATA);
        break;
    case SKI_LLDP_PORT_MED_LOCATION_GET:
        port_obj("ports")["med_location"] = location_json(record_at<lldp_med_location_t>(b, SKI_LLDP_OFF_PORT_DATA));
        break;
    default:
        break;
    }
}

int Ctl::watch(const std::vector<std::string>& words)
{
    if (words.size() > 1) {
        cmdlang::ParseError e;
        e.word = words[1];
        e.message = "\"" + words[1] + "\": watch takes nothing more";
        e.usage = cmdlang::help_text({"watch"});
        return usage(e);
    }
    auto wait = sleep ? sleep : [] {
        for (int k = 0; k < 10 && !g_stop; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    // Only watch waits for an interrupt; every other command stops at the first one.
    if (!stop)
        install_stop_handlers();
    auto stopped = stop ? stop : [] { return g_stop.load(); };
    auto now = clock ? clock : utc_now;
    const uint32_t n = ports().count();
    std::map<uint32_t, Json> known;
    bool first = true;
    bool moved = false;
    uint32_t last_change = 0;
    if (format_ == Format::kText) {
        out_ << "Watching the neighbors; interrupt to stop.\n";
        out_.flush();
    }
    while (!stopped()) {
        Block c{};
        if (int32_t r = call(SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET, c); r != 0) {
            report_failure(cmdlang::Request{SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET, Block{}}, r);
            return kExitFailed;
        }
        const uint32_t change = u32_at(c, 0);
        // The change time counts hundredths: a change in the same hundredth as the last look
        // leaves it where it was. So the look after a move is taken whatever the time says.
        const bool look = first || moved || change != last_change;
        moved = first || change != last_change;
        if (look) {
            for (uint32_t p = 0; p < n; ++p) {
                Block b = port_block(p);
                if (call(SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET, b) != 0)
                    continue;
                const auto d = record_at<display_entry_t>(b, SKI_LLDP_OFF_REMOTE_VIEW);
                const char* event = nullptr;
                Json j;
                auto it = known.find(p);
                if (entry_present(d)) {
                    j = entry_json(d);
                    if (it == known.end())
                        event = "appeared";
                    else if (identity(it->second) != identity(j))
                        event = "changed";
                    known[p] = j;
                } else if (it != known.end()) {
                    event = "left";
                    j = it->second;
                    known.erase(it);
                }
                // Neighbors present when watch starts are listed as having appeared, so that
                // the output alone tells the whole table.
                if (!event)
                    continue;
                Json ev;
                ev["time"] = now();
                ev["event"] = event;
                ev["port"] = port_name(p);
                ev["neighbor"] = j;
                switch (format_) {
                case Format::kJson:
                    out_ << ev.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
                    break;
                case Format::kKeyValue:
                    write_keyvalue(out_, ev);
                    out_ << "\n";
                    break;
                case Format::kText:
                    std::string label = event;
                    label.resize(8, ' ');
                    out_ << str(ev, "time") << "  " << label << "  " << printable(port_name(p)) << ": " << printable(str(j, "chassis_id_str")) << " port "
                         << printable(str(j, "port_id_str"));
                    if (!str(j, "sys_name").empty())
                        out_ << " (" << printable(str(j, "sys_name")) << ")";
                    out_ << "\n";
                    break;
                }
                out_.flush();
            }
            last_change = change;
            first = false;
        }
        wait();
    }
    return kExitOk;
}

}  // namespace l2g::ctl
