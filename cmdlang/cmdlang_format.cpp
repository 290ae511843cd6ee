// The formatter: write requests back to the command lines that recreate them, for showing the
// running configuration.
#include "cmdlang/cmdlang.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>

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

// The words that name a request's command: its group, the port where configure port takes it,
// its word, then the port or slot where the others take one ("clear neighbors ge1",
// "configure med policy 3"). A string index is named by its key, with the argument.
std::string lead(const ski_lldp_cmd_t& c, const Block& b, const PortResolver& ports)
{
    const std::string group = c.cli_group;
    const std::string target = c.target == SKI_LLDP_TARGET_PORT   ? quote_word(ports.name(target_of(b, c)))
                               : c.target == SKI_LLDP_TARGET_SLOT ? std::to_string(target_of(b, c))
                                                                  : "";
    if (group == "configure port")
        return group + " " + target + " " + first_word(c);
    return group + " " + first_word(c) + (target.empty() ? "" : " " + target);
}

std::optional<std::string> location_words(const lldp_med_location_t& loc)
{
    if (loc.coord_len == 0 && loc.civic_len == 0 && loc.elin_len == 0)
        return " none";
    std::string s;
    if (loc.coord_len != 0) {
        if (loc.coord_len != LLDP_MED_COORD_MAX)
            return std::nullopt;
        s += " coordinate " + hex(loc.coord, loc.coord_len);
    }
    if (loc.civic_len != 0) {
        CivicAddress a;
        if (loc.civic_len > LLDP_MED_CIVIC_MAX || !civic_decode(loc.civic, loc.civic_len, a))
            return std::nullopt;
        s += " civic what " + std::to_string(a.what) + " " + quote_word(a.country);
        for (const auto& e : a.elements) {
            const char* name = civic_type_name(e.type);
            s += " " + (name ? std::string(name) : std::to_string(e.type)) + " " + quote_word(e.value);
        }
    }
    if (loc.elin_len != 0) {
        if (loc.elin_len > LLDP_MED_ELIN_MAX)
            return std::nullopt;
        const std::string digits(reinterpret_cast<const char*>(loc.elin), loc.elin_len);
        const bool plain = digits.size() >= 10 &&
                           std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); });
        s += " elin " + (plain ? digits : "0x" + hex(loc.elin, loc.elin_len));
    }
    return s;
}

// What follows the command's words, with its leading blank (nothing for a command without an
// argument); std::nullopt when the language has no words for the argument. Records have one form
// each; numbers are the command's own.
std::optional<std::string> argument_words(const ski_lldp_cmd_t& c, const Block& b)
{
    const uint8_t* arg = b.data() + c.in_off;
    switch (c.in_kind) {
    case SKI_LLDP_REC_TLV_SEL:
    case SKI_LLDP_REC_MED_TLV_SEL: {
        const bool med = c.in_kind == SKI_LLDP_REC_MED_TLV_SEL;
        const size_t n = med ? kMedTlvNames.size() : kTlvNames.size();
        if (!flags_plain(arg, n))
            return std::nullopt;
        return " " + flag_list(arg, med ? kMedTlvNames.data() : kTlvNames.data(), n);
    }
    case SKI_LLDP_REC_VLAN_MASK: {
        std::vector<uint32_t> vlans;
        for (uint32_t v = 0; v < 4096; ++v)
            if (get_u32(b, c.in_off + 4 * (v / 32)) & (1u << (v % 32))) {
                if (v == 0 || v > kVlanMax)
                    return std::nullopt;
                vlans.push_back(v);
            }
        return " " + (vlans.empty() ? std::string("none") : format_number_list(vlans));
    }
    case SKI_LLDP_REC_MED_POLICY: {
        lldp_med_policy_t p;
        std::memcpy(&p, arg, sizeof p);
        if (p.valid != 1)
            return " none";
        const char* a = app_name(p.app_type);
        if (!a)
            return std::nullopt;
        return std::string(" application ") + a + " vlan " + std::to_string(p.vlan_id) + " priority " +
               std::to_string(p.priority) + " dscp " + std::to_string(p.dscp) + (p.tagged == 1 ? " tagged" : " untagged");
    }
    case SKI_LLDP_REC_MED_LOCATION: {
        lldp_med_location_t loc;
        std::memcpy(&loc, arg, sizeof loc);
        return location_words(loc);
    }
    case SKI_LLDP_REC_STRING: {
        const uint32_t index = target_of(b, c);
        const char* key = c.code == SKI_LLDP_NALVO_SET ? proprietary_key(index) : inventory_key(index);
        return key ? std::string(" ") + key + " " + quote_word(text_at(b, c.in_off)) : std::optional<std::string>();
    }
    default:
        break;
    }
    const uint32_t v = value_of(b, c);
    switch (c.code) {
    case SKI_LLDP_PORT_SET: {
        const char* m = mode_name(v);
        return m ? std::string(" ") + m : std::optional<std::string>();
    }
    case SKI_LLDP_DISABLE_ACTION_SET: {
        const char* a = disable_action_name(v);
        return a ? std::string(" ") + a : std::optional<std::string>();
    }
    case SKI_LLDP_PORT_TLV_PVID_ENABLE_SET:
    case SKI_LLDP_PORT_MED_ENABLE_SET:
    case SKI_LLDP_MED_NETWORK_POLICY_AUTO_SET:
        return v <= 1 ? std::optional<std::string>(v ? " on" : " off") : std::nullopt;
    case SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET: {
        std::vector<uint32_t> slots;
        for (uint32_t k = 0; k < 32; ++k)
            if (v & (1u << k))
                slots.push_back(k);
        return " " + (slots.empty() ? std::string("none") : format_number_list(slots));
    }
    case SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR:
        return v == 0 ? std::optional<std::string>("") : std::nullopt;
    case SKI_LLDP_HOLDTIME_SET:
    case SKI_LLDP_TX_INTERVAL_SET:
    case SKI_LLDP_REINIT_DELAY_SET:
    case SKI_LLDP_TX_DELAY_SET:
    case SKI_LLDP_MED_FAST_REPEAT_COUNT_SET:
        return " " + std::to_string(v);
    default:
        return c.in_kind == SKI_LLDP_REC_NONE ? std::optional<std::string>("") : std::nullopt;
    }
}

// The words of one request, or empty when the language has none for it (the request then goes
// out as a raw line). Each result is checked by parsing it back, so it never says something
// else than the request.
std::string words_of(const Request& r, const PortResolver& ports)
{
    const ski_lldp_cmd_t* c = ski_lldp_cmd_find(r.code);
    if (!c || c->dir != SKI_LLDP_DIR_WRITE)
        return "";
    if (c->code == SKI_LLDP_ENABLE_SET) {
        // The word is the value: configure lldp on, configure lldp off.
        const uint32_t v = value_of(r.block, *c);
        return v <= 1 ? std::string(c->cli_group) + (v ? " on" : " off") : "";
    }
    const std::optional<std::string> arg = argument_words(*c, r.block);
    return arg ? lead(*c, r.block, ports) + *arg : "";
}

// Whether two requests ask the same of the agent: the same octets from the start of the block
// to the end of the last field the command reads (target or argument), a string up to its NUL.
// Any other octet is ignored by the agent.
bool same_effect(const Request& a, const Request& b)
{
    if (a.code != b.code)
        return false;
    const ski_lldp_cmd_t* c = ski_lldp_cmd_find(a.code);
    if (!c)
        return a.block == b.block;
    if (c->in_kind == SKI_LLDP_REC_STRING)
        return target_of(a.block, *c) == target_of(b.block, *c) && text_at(a.block, c->in_off) == text_at(b.block, c->in_off);
    const uint32_t target_end = c->target == SKI_LLDP_TARGET_AGENT ? 0 : c->target_off + SKI_LLDP_TARGET_SIZE;
    const size_t n = std::max(target_end, c->in_off + c->in_size);
    return std::equal(a.block.begin(), a.block.begin() + n, b.block.begin());
}

}  // namespace

std::string format_request(const Request& r, const PortResolver& ports)
{
    if (r.kind == RequestKind::kSystem)
        return std::string("configure system ") + system_field_name(r.field) + " " +
               (r.set ? quote_word(r.text) : std::string("default"));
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
