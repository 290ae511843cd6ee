// show running-config: the configuration as the commands that recreate it.
#include "cli/ctl.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "cli/ctl_internal.h"
#include "cli/render_text.h"

namespace l2g::ctl {

namespace {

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
    lldp_med_policy_t policies[LLDP_MED_POLICY_NUM]{};
    auto policy_line = [](uint32_t k, const lldp_med_policy_t& p) {
        Block s = port_block(k, SKI_LLDP_OFF_INDEX);
        std::memcpy(s.data() + SKI_LLDP_OFF_INDEX_DATA, &p, sizeof p);
        return Request{SKI_LLDP_MED_NETWORK_POLICY_SET, s};
    };
    for (uint32_t k = 0; k < LLDP_MED_POLICY_NUM; ++k) {
        Block b = port_block(k, SKI_LLDP_OFF_INDEX);
        if (!get(SKI_LLDP_MED_NETWORK_POLICY_GET, b))
            return kExitFailed;
        const auto p = record_at<lldp_med_policy_t>(b, SKI_LLDP_OFF_INDEX_DATA);
        policies[k] = p;
        lldp_med_policy_t zero{};
        if (std::memcmp(&p, &zero, sizeof p) == 0)
            continue;
        lines.push_back(policy_line(k, p));
    }
    for (const auto& [key, b] : last_indexed)
        if (b[SKI_LLDP_OFF_INDEX_DATA] != 0)
            add(key.first, b);

    // A binding is checked against the slots only when it is made: a slot emptied or changed to
    // another slot's application afterwards stays bound. Such a binding cannot follow the
    // policies; it is written after the ports, with the slots it needs set for the moment.
    const auto bindable = [&](uint32_t bits, uint32_t* kept) {
        uint32_t apps = 0, ok = 0;
        for (uint32_t k = 0; k < LLDP_MED_POLICY_NUM; ++k) {
            if (!((bits >> k) & 1u) || policies[k].valid == 0)
                continue;
            const uint32_t app = 1u << (policies[k].app_type & 31u);
            if (!(apps & app)) {
                apps |= app;
                ok |= 1u << k;
            }
        }
        if (kept)
            *kept = ok;
        return ok == bits;
    };
    std::vector<std::pair<uint32_t, uint32_t>> late_bindings;   // port, slots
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
        if (bindable(e.med_policy_bind, nullptr))
            per_port(SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET, &e.med_policy_bind, sizeof e.med_policy_bind);
        else
            late_bindings.emplace_back(p, e.med_policy_bind);
        per_port(SKI_LLDP_PORT_MED_LOCATION_SET, &e.med_location, sizeof e.med_location);
    }
    for (const auto& [p, bits] : late_bindings) {
        uint32_t kept = 0;
        bindable(bits, &kept);
        uint32_t apps = 0;
        for (uint32_t k = 0; k < LLDP_MED_POLICY_NUM; ++k)
            if ((kept >> k) & 1u)
                apps |= 1u << (policies[k].app_type & 31u);
        // Each slot that does not pass gets an application no kept slot has (a port binds at
        // most one slot per application, so there are enough), then its own content back.
        std::vector<uint32_t> standins;
        uint32_t app = 1;
        for (uint32_t k = 0; k < LLDP_MED_POLICY_NUM; ++k) {
            if (!((bits >> k) & 1u) || ((kept >> k) & 1u))
                continue;
            while (app <= 8 && (apps & (1u << app)))
                ++app;
            if (app > 8)
                break;
            lldp_med_policy_t stand{};
            stand.valid = 1;
            stand.app_type = app;
            apps |= 1u << app;
            lines.push_back(policy_line(k, stand));
            standins.push_back(k);
        }
        Block s = port_block(p);
        std::memcpy(s.data() + SKI_LLDP_OFF_PORT_DATA, &bits, sizeof bits);
        add(SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET, s);
        for (uint32_t k : standins)
            lines.push_back(policy_line(k, policies[k]));
    }
    // The system information that overrides the host's and the platform file's, before the
    // agent goes on so that its first LLDPDU carries it. A daemon that keeps none has none.
    mgmt::SystemInfo sys{};
    if (t_.system_info(nullptr, sys)) {
        const char* texts[] = {sys.name, sys.description, sys.location};
        for (uint32_t f = 1; f <= mgmt::kSystemFieldMax; ++f) {
            if (!(sys.set_mask & (1u << (f - 1))))
                continue;
            Request q;
            q.kind = cmdlang::RequestKind::kSystem;
            q.field = static_cast<cmdlang::SystemField>(f);
            q.set = true;
            if (f <= 3) {
                const char* t = texts[f - 1];
                q.text.assign(t, strnlen(t, mgmt::kSystemTextSize));
            } else {
                const uint32_t a = sys.mgmt_ipv4;
                q.text = std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
                         std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
            }
            lines.push_back(q);
        }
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

}  // namespace l2g::ctl
