#include "cli/render_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "api/l2g_hex.h"
#include "cli/render.h"
#include "cmdlang/civic.h"
#include "cmdlang/cmdlang.h"

namespace l2g::ctl {

std::string printable(std::string_view s)
{
    std::string o;
    o.reserve(s.size());
    for (size_t k = 0; k < s.size();) {
        if (const size_t n = cmdlang::text_char_len(s, k)) {
            o.append(s.substr(k, n));
            k += n;
            continue;
        }
        // Stray octets and controls (C1 ones included, which some terminals obey) one by one.
        char h[5];
        std::snprintf(h, sizeof h, "\\x%02x", static_cast<unsigned char>(s[k]));
        o += h;
        ++k;
    }
    return o;
}

namespace {

// Characters on the screen: UTF-8 continuation octets take no column.
size_t columns(std::string_view s)
{
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string cut(const std::string& s, size_t max)
{
    if (columns(s) <= max)
        return s;
    std::string o;
    size_t n = 0;
    for (size_t k = 0; k < s.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        if ((c & 0xC0) != 0x80 && ++n > max - 3)
            break;
        o += s[k];
    }
    return o + "...";
}

}  // namespace

thread_local bool Table::cut_ = false;

void Table::write(std::ostream& out) const
{
    std::vector<size_t> width(cols_.size());
    std::vector<std::vector<std::string>> cells;
    for (size_t c = 0; c < cols_.size(); ++c)
        width[c] = columns(cols_[c].title);
    for (const auto& r : rows_) {
        std::vector<std::string> line;
        for (size_t c = 0; c < cols_.size(); ++c) {
            std::string v = c < r.size() ? printable(r[c]) : "";
            if (cut_)
                v = cut(v, cols_[c].max);
            width[c] = std::max(width[c], columns(v));
            line.push_back(std::move(v));
        }
        cells.push_back(std::move(line));
    }
    auto emit = [&](const std::vector<std::string>& line) {
        std::string s;
        for (size_t c = 0; c < line.size(); ++c) {
            s += line[c];
            if (c + 1 < line.size())
                s += std::string(width[c] - columns(line[c]) + 2, ' ');
        }
        out << s << "\n";
    };
    std::vector<std::string> titles;
    for (const auto& c : cols_)
        titles.push_back(c.title);
    emit(titles);
    for (const auto& line : cells)
        emit(line);
}

namespace {

// Hex text "AA:BB:..." from the views back to octets.
std::vector<uint8_t> octets_of(const std::string& s)
{
    std::vector<uint8_t> o;
    unsigned v = 0;
    int digits = 0;
    for (char c : s) {
        int d = l2g_hex_digit(c);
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

// Coordinates as latitude, longitude, altitude and datum where the record has them decoded, else
// the octets as they are.
std::string coordinates_words(const Json& j, const char* hex_key)
{
    const auto it = j.find("coordinates");
    if (it == j.end() || !it->is_object())
        return str(j, hex_key);
    cmdlang::Coordinates c;
    c.latitude = it->value("latitude", 0.0);
    c.longitude = it->value("longitude", 0.0);
    c.altitude = it->value("altitude", 0.0);
    c.altitude_type = it->value("altitude_type", uint8_t(0));
    c.datum = it->value("datum", uint8_t(0));
    return cmdlang::coordinates_text(c);
}

std::string elin_words(const std::vector<uint8_t>& elin)
{
    std::string s(elin.begin(), elin.end());
    if (!s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
        return s;
    return "";
}

}  // namespace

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

namespace {

// Seconds as "42s", "5m07s", "1h02m", "3d04h".
std::string age_text(uint64_t s)
{
    char b[32];
    if (s < 60)
        std::snprintf(b, sizeof b, "%us", unsigned(s));
    else if (s < 3600)
        std::snprintf(b, sizeof b, "%um%02us", unsigned(s / 60), unsigned(s % 60));
    else if (s < 86400)
        std::snprintf(b, sizeof b, "%uh%02um", unsigned(s / 3600), unsigned(s % 3600 / 60));
    else
        std::snprintf(b, sizeof b, "%llud%02uh", static_cast<unsigned long long>(s / 86400), unsigned(s % 86400 / 3600));
    return b;
}

// Tenths of a watt as "5.0 W".
std::string watts(uint64_t tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " W"; }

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
        // Long values go on over further lines under the value column, so that nothing passes
        // column 80. A line ends after the last comma or semicolon, or at the last blank, that
        // fits: a word is cut only when it alone is longer than the line.
        std::string rest = printable(value);
        const size_t room = kWidth - kValueColumn;
        size_t first = l.size() < kWidth - 20 ? kWidth - l.size() : room;
        while (columns(rest) > first) {
            const size_t fit = cut_point(rest, first);
            size_t end = fit, next = fit;
            for (size_t k = fit; k > 0; --k) {
                if (rest[k] == ' ') {
                    end = k;
                    next = k + 1;
                    break;
                }
                if (rest[k - 1] == ',' || rest[k - 1] == ';') {
                    end = next = k;
                    break;
                }
            }
            while (end > 0 && rest[end - 1] == ' ')
                --end;
            while (next < rest.size() && rest[next] == ' ')
                ++next;
            out_ << l << rest.substr(0, end) << "\n";
            rest = rest.substr(next);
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
    if (!local && e.contains("age"))
        d.line("Known for", age_text(num(e, "age")));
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
        // The support, state and pair fields are the PSE's; a PD sends them as they are.
        const bool pse = num(e, "power_port_class") != 0;
        const std::string who = pse ? "PSE " : "";
        d.line("Power port class", str(e, "power_port_class_str"));
        d.line(who + "MDI power", str(e, "power_mdi_support_str") + ", " + str(e, "power_mdi_enabled_str"));
        d.line(who + "pair control", str(e, "power_pair_control_str"));
        d.line(who + "power pair", str(e, "power_pair_str"));
        d.line("Power class", str(e, "power_class_str"));
        if (num(e, "power_ext_valid") == 1) {
            d.line("Power type", str(e, "power_type_str"));
            d.line("Power source", str(e, "power_source_str"));
            d.line("Power priority", str(e, "power_priority_str"));
            d.line("PD requested power", watts(num(e, "power_pd_requested")));
            d.line("PSE allocated power", watts(num(e, "power_pse_allocated")));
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
        d.line("Coordinates", coordinates_words(m, "coord_str"));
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
        // A PD's value is the power it asks for, a PSE's the power it can give.
        const bool pd = (num(m, "power_type") & 1) == 1;
        d.line(pd ? "Requested power" : "Available power", watts(num(m, "power_value")));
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
            where += "coordinate " + coordinates_words(loc, "coord");
        if (num(loc, "civic_len")) {
            const std::string w = civic_words(octets_of(str(loc, "civic")));
            where += (where.empty() ? "" : "; ") + std::string("civic ") + (w.empty() ? str(loc, "civic") : w);
        }
        if (num(loc, "elin_len"))
            where += (where.empty() ? "" : "; ") + std::string("ELIN ") + str(loc, "elin");
        d.line("Location", where.empty() ? "none" : where);
    }
    if (e.contains("med_neighbor"))
        d.line("LLDP-MED neighbor", num(e, "med_neighbor") == 1 ? "yes" : "no");
    if (e.contains("voice_neighbor"))
        d.line("Voice endpoint", num(e, "voice_neighbor") == 1 ? "yes" : "no");
    if (e.contains("tx_timer"))
        d.line("Timers", "tx " + std::to_string(num(e, "tx_timer")) + " s, reinit " +
                             std::to_string(num(e, "reinit_timer")) + " s, tx delay " +
                             std::to_string(num(e, "tx_delay_timer")) + " s, fast start " +
                             std::to_string(num(e, "fast_start_count")));
}

}  // namespace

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
        << " deletes, " << num(st, "rem_tables_drops") << " drops, " << num(st, "rem_tables_ageouts") << " ageouts\n";
    // Frames the kernel dropped before the agent saw them, of all ports together; left out where
    // the daemon has no count.
    if (st.contains("rx_frames_dropped") && st["rx_frames_dropped"].is_number())
        out << "Received frames the kernel dropped (all ports): " << st["rx_frames_dropped"].dump() << "\n";
    out << "\n";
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

void mismatches_text(std::ostream& out, const Json& all)
{
    if (all.empty()) {
        out << "No mismatches.\n";
        return;
    }
    Table t({{"Port", 8}, {"Mismatch", 18}, {"Port has", 18}, {"Neighbor sends", 18}, {"Since", 20}});
    for (auto it = all.begin(); it != all.end(); ++it) {
        for (const Json& m : it.value()) {
            std::string what = str(m, "kind_text");
            if (num(m, "vlan_id"))
                what += " of VLAN " + std::to_string(num(m, "vlan_id"));
            const std::time_t since = std::time_t(num(m, "since"));
            std::tm tm{};
            char when[32] = "";
            if (gmtime_r(&since, &tm))
                std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &tm);
            t.row({it.key(), what, str(m, "local"), str(m, "neighbor"), when});
        }
    }
    t.write(out);
}

void change_time_text(std::ostream& out, uint64_t t)
{
    if (t == 0)
        out << "The neighbor table has not changed since the agent started.\n";
    else
        out << "The neighbor table last changed at " << t / 100 << "." << (t % 100 < 10 ? "0" : "") << t % 100
            << " s of system uptime (" << t << ").\n";
}

namespace {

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

}  // namespace

void neighbors_text(std::ostream& out, const Json& all, bool detail)
{
    if (all.empty()) {
        out << "No neighbors.\n";
        return;
    }
    if (!detail) {
        // At most 68 characters of cells and 12 of gaps: 80 columns whatever the neighbor sent.
        Table t({{"Port", 8}, {"Chassis ID", 17}, {"Port ID", 10}, {"System name", 10}, {"Capabilities", 12}, {"TTL", 5},
                 {"Age", 6}});
        for (auto it = all.begin(); it != all.end(); ++it) {
            const Json& n = it.value();
            t.row({it.key(), str(n, "chassis_id_str"), str(n, "port_id_str"), str(n, "sys_name"),
                   str(n, "enabled_capa_str"), std::to_string(num(n, "ttl")), n.contains("age") ? age_text(num(n, "age")) : "-"});
        }
        t.write(out);
        return;
    }
    bool first = true;
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (!first)
            out << "\n";
        first = false;
        out << "Neighbor on " << printable(it.key()) << "\n";
        entry_detail(out, it.value(), false);
        if (it.value().contains("med"))
            med_detail(out, it.value()["med"]);
    }
}

void local_text(std::ostream& out, const Json& all)
{
    bool first = true;
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (!first)
            out << "\n";
        first = false;
        out << "Local port " << printable(it.key()) << "\n";
        entry_detail(out, it.value(), true);
        if (it.value().contains("med"))
            med_detail(out, it.value()["med"]);
    }
}

void config_text(std::ostream& out, const Json& c, const Json& pol, bool have_record)
{
    Detail d(out, 0);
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
    out << "\nNetwork policies: " << (n ? std::to_string(n) + " of 32 slots in use" : "none") << "\n";
    if (n)
        t.write(out);
}

void get_text(std::ostream& out, const Json& doc, uint32_t code)
{
    if (doc.contains("config")) {
        const Json& cfg = doc["config"];
        Detail d(out, 0);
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
            t.write(out);
        }
    }
    if (doc.contains("lldp_remote_table_change_time"))
        change_time_text(out, num(doc, "lldp_remote_table_change_time"));
    if (doc.contains("statistics"))
        statistics_text(out, doc["statistics"]);
    if (doc.contains("overload"))
        overload_text(out, doc["overload"]);
    if (doc.contains("ports"))
        ports_text(out, doc["ports"]);
    for (const char* key : {"local", "neighbors"}) {
        if (!doc.contains(key))
            continue;
        const Json& all = doc[key];
        const bool local = key[0] == 'l';
        if (all.empty())
            out << (code == SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET ? "No LLDP-MED neighbors.\n" : "No neighbors.\n");
        bool first = true;
        for (auto it = all.begin(); it != all.end(); ++it) {
            if (!first)
                out << "\n";
            first = false;
            out << (local ? "Local port " : "Neighbor on ") << printable(it.key()) << "\n";
            const Json& v = it.value();
            if (v.contains("chassis_id_str"))
                entry_detail(out, v, local);
            if (!v.contains("med"))
                continue;
            if (num(v["med"], "capa_valid") != 1 && num(v["med"], "tlv_present") == 0)
                Detail(out).line("LLDP-MED", "none");
            else
                med_detail(out, v["med"]);
        }
    }
}

}  // namespace l2g::ctl
