// The formatter: write requests back to the command lines that recreate them, for showing the
// running configuration.
#include "cmdlang/cmdlang.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "cmdlang/civic.h"
#include "cmdlang/cmdlang_internal.h"

namespace l2g::cmdlang {

using namespace detail;

namespace {

std::string raw_line(const Request& r)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", r.code);
    std::string s = std::string("raw ") + code;
    // The octets that are not zero, in runs, so that the line stays short.
    size_t k = 0;
    while (k < r.block.size()) {
        if (r.block[k] == 0) {
            ++k;
            continue;
        }
        size_t j = k;
        while (j < r.block.size() && (r.block[j] != 0 || (j + 1 < r.block.size() && r.block[j + 1] != 0)))
            ++j;
        s += " --hex " + std::to_string(k) + "=";
        for (size_t q = k; q < j; ++q) {
            char h[3];
            std::snprintf(h, sizeof h, "%02x", r.block[q]);
            s += h;
        }
        k = j;
    }
    return s;
}

std::string flag_list(const uint8_t* flags, const char* const* names, size_t n)
{
    std::string s;
    size_t on = 0;
    for (size_t k = 0; k < n; ++k)
        if (flags[k] == 1) {
            if (!s.empty())
                s += ',';
            s += names[k];
            ++on;
        }
    if (on == 0)
        return "none";
    if (on == n)
        return "all";
    return s;
}

bool flags_plain(const uint8_t* flags, size_t n)
{
    for (size_t k = 0; k < n; ++k)
        if (flags[k] > 1)
            return false;
    return true;
}

std::string text_at(const Block& b, uint32_t off)
{
    const char* p = reinterpret_cast<const char*>(b.data() + off);
    return std::string(p, strnlen(p, b.size() - off));
}

std::string hex(const uint8_t* p, size_t n)
{
    std::string s;
    for (size_t k = 0; k < n; ++k) {
        char h[3];
        std::snprintf(h, sizeof h, "%02x", p[k]);
        s += h;
    }
    return s;
}

// The words of one request, or empty when the language has none for it (the request then goes
// out as a raw line). Each result is checked by parsing it back, so it never says something
// else than the request.
std::string words_of(const Request& r, const PortResolver& ports)
{
    const Block& b = r.block;
    const uint32_t v32 = get_u32(b, 0);
    const uint32_t port = get_u32(b, SKI_LLDP_OFF_PORT);
    auto port_word = [&](uint32_t p) { return quote_word(ports.name(p)); };
    switch (r.code) {
    case SKI_LLDP_ENABLE_SET:
        return v32 <= 1 ? std::string("configure lldp ") + (v32 ? "on" : "off") : "";
    case SKI_LLDP_PORT_SET: {
        const char* m = mode_name(b[SKI_LLDP_OFF_MODE]);
        return m ? "configure port " + port_word(get_u32(b, SKI_LLDP_OFF_MODE_PORT)) + " mode " + m : "";
    }
    case SKI_LLDP_HOLDTIME_SET:
        return "configure lldp hold-multiplier " + std::to_string(b[0]);
    case SKI_LLDP_TX_INTERVAL_SET:
        return "configure lldp tx-interval " + std::to_string(v32);
    case SKI_LLDP_REINIT_DELAY_SET:
        return "configure lldp reinit-delay " + std::to_string(b[0]);
    case SKI_LLDP_STATISTICS_CLEAR:
        return "clear statistics";
    case SKI_LLDP_DISABLE_ACTION_SET: {
        const char* a = disable_action_name(v32);
        return a ? std::string("configure lldp disable-action ") + a : "";
    }
    case SKI_LLDP_PORT_TLV_SEL_SET:
    case SKI_LLDP_PORT_MED_TLV_SEL_SET: {
        const bool med = r.code == SKI_LLDP_PORT_MED_TLV_SEL_SET;
        const size_t n = med ? kMedTlvNames.size() : kTlvNames.size();
        const uint8_t* f = b.data() + SKI_LLDP_OFF_PORT_DATA;
        if (!flags_plain(f, n))
            return "";
        return "configure port " + port_word(port) + (med ? " med-tlvs " : " tlvs ") +
               flag_list(f, med ? kMedTlvNames.data() : kTlvNames.data(), n);
    }
    case SKI_LLDP_PORT_TLV_PVID_ENABLE_SET:
    case SKI_LLDP_PORT_MED_ENABLE_SET: {
        const uint32_t v = get_u32(b, SKI_LLDP_OFF_PORT_DATA);
        if (v > 1)
            return "";
        return "configure port " + port_word(port) +
               (r.code == SKI_LLDP_PORT_MED_ENABLE_SET ? " med " : " pvid-tlv ") + (v ? "on" : "off");
    }
    case SKI_LLDP_PORT_TLV_VLANMASK_SET: {
        std::vector<uint32_t> vlans;
        for (uint32_t v = 0; v < 4096; ++v)
            if (get_u32(b, SKI_LLDP_OFF_PORT_DATA + 4 * (v / 32)) & (1u << (v % 32))) {
                if (v == 0 || v > kVlanMax)
                    return "";
                vlans.push_back(v);
            }
        return "configure port " + port_word(port) + " vlan-names " + (vlans.empty() ? "none" : format_number_list(vlans));
    }
    case SKI_LLDP_TX_DELAY_SET:
        return "configure lldp tx-delay " + std::to_string(get_u16(b, 0));
    case SKI_LLDP_MED_FAST_REPEAT_COUNT_SET:
        return "configure med fast-start-count " + std::to_string(b[0]);
    case SKI_LLDP_MED_NETWORK_POLICY_SET: {
        lldp_med_policy_t p;
        std::memcpy(&p, b.data() + SKI_LLDP_OFF_INDEX_DATA, sizeof p);
        std::string s = "configure med policy " + std::to_string(v32);
        if (p.valid != 1)
            return s + " none";
        const char* a = app_name(p.app_type);
        if (!a)
            return "";
        s += std::string(" application ") + a + " vlan " + std::to_string(p.vlan_id) + " priority " +
             std::to_string(p.priority) + " dscp " + std::to_string(p.dscp) + (p.tagged == 1 ? " tagged" : " untagged");
        return s;
    }
    case SKI_LLDP_MED_NETWORK_POLICY_AUTO_SET:
        return v32 <= 1 ? std::string("configure med auto-voice-policy ") + (v32 ? "on" : "off") : "";
    case SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET: {
        const uint32_t bits = get_u32(b, SKI_LLDP_OFF_PORT_DATA);
        std::vector<uint32_t> slots;
        for (uint32_t k = 0; k < 32; ++k)
            if (bits & (1u << k))
                slots.push_back(k);
        return "configure port " + port_word(port) + " med-policies " + (slots.empty() ? "none" : format_number_list(slots));
    }
    case SKI_LLDP_PORT_MED_LOCATION_SET: {
        lldp_med_location_t loc;
        std::memcpy(&loc, b.data() + SKI_LLDP_OFF_PORT_DATA, sizeof loc);
        std::string s = "configure port " + port_word(port) + " location";
        if (loc.coord_len == 0 && loc.civic_len == 0 && loc.elin_len == 0)
            return s + " none";
        if (loc.coord_len != 0) {
            if (loc.coord_len != LLDP_MED_COORD_MAX)
                return "";
            s += " coordinate " + hex(loc.coord, loc.coord_len);
        }
        if (loc.civic_len != 0) {
            CivicAddress a;
            if (loc.civic_len > LLDP_MED_CIVIC_MAX || !civic_decode(loc.civic, loc.civic_len, a))
                return "";
            s += " civic what " + std::to_string(a.what) + " " + quote_word(a.country);
            for (const auto& e : a.elements) {
                const char* name = civic_type_name(e.type);
                s += " " + (name ? std::string(name) : std::to_string(e.type)) + " " + quote_word(e.value);
            }
        }
        if (loc.elin_len != 0) {
            if (loc.elin_len > LLDP_MED_ELIN_MAX)
                return "";
            const std::string digits(reinterpret_cast<const char*>(loc.elin), loc.elin_len);
            const bool plain = digits.size() >= 10 &&
                               std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); });
            s += " elin " + (plain ? digits : "0x" + hex(loc.elin, loc.elin_len));
        }
        return s;
    }
    case SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR:
        return b[SKI_LLDP_OFF_REMOTE_IDX] == 0 ? "clear neighbors " + port_word(port) : "";
    case SKI_LLDP_MED_INVENTORY_SET:
    case SKI_LLDP_NALVO_SET: {
        const bool inv = r.code == SKI_LLDP_MED_INVENTORY_SET;
        const char* key = inv ? inventory_key(v32) : proprietary_key(v32);
        if (!key)
            return "";
        return std::string(inv ? "configure med inventory " : "configure proprietary ") + key + " " +
               quote_word(text_at(b, SKI_LLDP_OFF_INDEX_DATA));
    }
    default:
        return "";
    }
}

// The octets of a request that its command reads; the rest are ignored by the agent.
size_t used_octets(uint32_t code)
{
    switch (code) {
    case SKI_LLDP_ENABLE_SET:
    case SKI_LLDP_TX_INTERVAL_SET:
    case SKI_LLDP_DISABLE_ACTION_SET:
    case SKI_LLDP_MED_NETWORK_POLICY_AUTO_SET:
        return 4;
    case SKI_LLDP_HOLDTIME_SET:
    case SKI_LLDP_REINIT_DELAY_SET:
    case SKI_LLDP_MED_FAST_REPEAT_COUNT_SET:
        return 1;
    case SKI_LLDP_TX_DELAY_SET:
        return 2;
    case SKI_LLDP_STATISTICS_CLEAR:
        return 0;
    case SKI_LLDP_PORT_SET:
    case SKI_LLDP_PORT_TLV_PVID_ENABLE_SET:
    case SKI_LLDP_PORT_MED_ENABLE_SET:
    case SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET:
        return 8;
    case SKI_LLDP_PORT_TLV_SEL_SET:
        return 12;
    case SKI_LLDP_PORT_MED_TLV_SEL_SET:
        return 8;
    case SKI_LLDP_PORT_TLV_VLANMASK_SET:
        return 4 + 512;
    case SKI_LLDP_MED_NETWORK_POLICY_SET:
        return 4 + 48;
    case SKI_LLDP_PORT_MED_LOCATION_SET:
        return 4 + 210;
    case SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR:
        return 5;
    default:
        return SKI_LLDP_PARAM_SIZE;
    }
}

bool same_effect(const Request& a, const Request& b)
{
    if (a.code != b.code)
        return false;
    if (a.code == SKI_LLDP_MED_INVENTORY_SET || a.code == SKI_LLDP_NALVO_SET)
        return get_u32(a.block, 0) == get_u32(b.block, 0) && text_at(a.block, 4) == text_at(b.block, 4);
    const size_t n = used_octets(a.code);
    return std::equal(a.block.begin(), a.block.begin() + n, b.block.begin());
}

}  // namespace

std::string format_request(const Request& r, const PortResolver& ports)
{
    std::string s = words_of(r, ports);
    if (!s.empty()) {
        ParseResult back;
        ParseError e;
        if (parse_line(s, ports, back, e) && back.requests.size() == 1 && same_effect(back.requests[0], r))
            return s;
    }
    return raw_line(r);
}

}  // namespace l2g::cmdlang
