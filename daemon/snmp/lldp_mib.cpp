#include "daemon/snmp/lldp_mib.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>

#include "api/l2g_hex.h"
#include "proto/lldp/lldp_config.h"

namespace l2g::snmp {

// ---------------------------------------------------------------------------------------------
// OIDs
// ---------------------------------------------------------------------------------------------
int oid_compare(const Oid& a, const Oid& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string oid_text(const Oid& o)
{
    std::string s;
    for (uint32_t x : o)
        s += "." + std::to_string(x);
    return s;
}

Oid oid_parse(const std::string& text)
{
    Oid o;
    size_t i = text.size() > 0 && text[0] == '.' ? 1 : 0;
    while (i < text.size()) {
        size_t j = i;
        uint64_t v = 0;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9' && v <= 0xFFFFFFFFu)
            v = v * 10 + uint64_t(text[j++] - '0');
        if (j == i || v > 0xFFFFFFFFu || (j < text.size() && text[j] != '.'))
            return {};
        o.push_back(uint32_t(v));
        i = j + 1;
        if (j + 1 == text.size())
            return {};   // a trailing dot
    }
    return o;
}

std::string bits_octets(uint32_t map, unsigned nbits)
{
    std::string out((nbits + 7) / 8, '\0');
    for (unsigned i = 0; i < nbits && i < 32; ++i)
        if (map & (1u << i))
            out[i / 8] = char(uint8_t(out[i / 8]) | (0x80u >> (i % 8)));
    return out;
}

namespace {

Oid operator+(Oid a, const Oid& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Oid kLldpObjects = oid_parse("1.0.8802.1.1.2.1");
const Oid kDot1 = oid_parse("1.0.8802.1.1.2.1.5.32962.1");
const Oid kDot3 = oid_parse("1.0.8802.1.1.2.1.5.4623.1");
const Oid kMed = oid_parse("1.0.8802.1.1.2.1.5.4795.1");

}  // namespace

const Oid kLldpMib = oid_parse("1.0.8802.1.1.2");
const Oid kRemTablesChange = oid_parse("1.0.8802.1.1.2.0.0.1");
const Oid kMedTopologyChange = oid_parse("1.0.8802.1.1.2.1.5.4795.0.1");

const Var* Snapshot::get(const Oid& oid) const
{
    auto it = std::lower_bound(vars_.begin(), vars_.end(), oid,
                               [](const Var& v, const Oid& o) { return oid_compare(v.oid, o) < 0; });
    return it != vars_.end() && oid_compare(it->oid, oid) == 0 ? &*it : nullptr;
}

const Var* Snapshot::next(const Oid& oid) const
{
    auto it = std::upper_bound(vars_.begin(), vars_.end(), oid,
                               [](const Oid& o, const Var& v) { return oid_compare(o, v.oid) < 0; });
    return it != vars_.end() ? &*it : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Values from the records
// ---------------------------------------------------------------------------------------------
namespace {

constexpr int64_t kTrue = 1;
constexpr int64_t kFalse = 2;
int64_t truth(bool b) { return b ? kTrue : kFalse; }

template <size_t N>
std::string text(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// "00:11:22:33:44:55" (any of ':' '-' ' ' between pairs) to its octets; empty when not such a text.
std::string mac_octets(std::string_view s)
{
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        if (i + 1 >= s.size() || l2g_hex_digit(s[i]) < 0 || l2g_hex_digit(s[i + 1]) < 0)
            return {};
        out.push_back(char(l2g_hex_digit(s[i]) * 16 + l2g_hex_digit(s[i + 1])));
        i += 2;
        if (i < s.size()) {
            if (s[i] != ':' && s[i] != '-' && s[i] != ' ')
                return {};
            ++i;
        }
    }
    return out.size() == 6 ? out : std::string();
}

// An address text as its family number and octets (the management address index form).
bool address_octets(const std::string& s, uint8_t& family, std::string& octets)
{
    uint8_t buf[16];
    if (inet_pton(AF_INET, s.c_str(), buf) == 1) {
        family = 1;
        octets.assign(reinterpret_cast<char*>(buf), 4);
        return true;
    }
    if (inet_pton(AF_INET6, s.c_str(), buf) == 1) {
        family = 2;
        octets.assign(reinterpret_cast<char*>(buf), 16);
        return true;
    }
    return false;
}

// A chassis or port ID as the octets the TLV carried: the MAC subtype as six octets, the network
// address subtype as family and address, every other subtype as its text.
std::string id_octets(uint16_t subtype, uint16_t mac_subtype, uint16_t net_subtype, const uint8_t* mac,
                      const std::string& str)
{
    if (subtype == mac_subtype) {
        if (mac != nullptr)
            return std::string(reinterpret_cast<const char*>(mac), 6);
        std::string m = mac_octets(str);
        return m.empty() ? str : m;
    }
    if (subtype == net_subtype) {
        uint8_t family = 0;
        std::string a;
        if (address_octets(str, family, a))
            return std::string(1, char(family)) + a;
    }
    return str;
}

// Advertised auto-negotiation capabilities back from the view's text (api/lldp_display.h).
uint16_t autoneg_bits(std::string_view s)
{
    uint16_t bits = 0;
    while (!s.empty()) {
        size_t best = 0;
        uint16_t bit = 0;
        for (unsigned i = 0; i < LLDP_AUTONEG_CAP_NUM; ++i) {
            std::string_view t = lldp_autoneg_cap_text[i];
            if (t.size() > best && s.substr(0, t.size()) == t &&
                (s.size() == t.size() || s.substr(t.size(), 2) == ", ")) {
                best = t.size();
                bit = static_cast<uint16_t>(0x8000u >> i);
            }
        }
        if (best == 0)
            break;   // a text the view does not write: stop rather than guess
        bits |= bit;
        s.remove_prefix(std::min(s.size(), best + 2));
    }
    return bits;
}

int64_t mau_type(const std::string& s)
{
    for (uint32_t i = 0; i <= 40; ++i)
        if (s == lldp_mauType_str(i))
            return i;
    return 0;
}

// VLAN names back from the view's text "1(default),10(voice)" (a trailing "..." marks a cut).
std::vector<std::pair<uint16_t, std::string>> vlan_list(const std::string& s)
{
    std::vector<std::pair<uint16_t, std::string>> out;
    size_t i = 0;
    while (i < s.size()) {
        size_t open = s.find('(', i);
        if (open == std::string::npos)
            break;
        std::string vid = s.substr(i, open - i);
        if (vid.empty() || vid.size() > 4 || vid.find_first_not_of("0123456789") != std::string::npos)
            break;
        // The name ends at the ")," of the next piece, or at the last ')' of the text.
        size_t close = s.find("),", open);
        size_t end_piece;
        if (close == std::string::npos) {
            close = s.rfind(')');
            if (close == std::string::npos || close < open)
                break;
            end_piece = s.size();
        } else {
            end_piece = close + 2;
        }
        out.emplace_back(uint16_t(std::stoul(vid)), s.substr(open + 1, close - open - 1));
        i = end_piece;
    }
    return out;
}

size_t hex_text_octets(const char* str, size_t max)
{
    size_t n = strnlen(str, max);
    return n == 0 ? 0 : (n + 1) / 3;
}

uint64_t digest(const void* p, size_t n, uint64_t h)
{
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

// The AdminStatus numbers of the agent's port modes.
int64_t admin_status(uint8_t mode)
{
    switch (mode) {
    case LLDP_PORT_MODE_TX: return 1;
    case LLDP_PORT_MODE_RX: return 2;
    case LLDP_PORT_MODE_TXRX: return 3;
    default: return 4;
    }
}

bool is_zero(const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    return std::all_of(b, b + n, [](uint8_t x) { return x == 0; });
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The tables: one row per column
// ---------------------------------------------------------------------------------------------
namespace {

// The agent-wide values of one snapshot.
struct Globals {
    uint32_t tx_interval = 30, hold = 4, reinit = 2;
    uint16_t tx_delay = 2;
    uint8_t fast_repeat = 3;
    uint32_t notification_interval = 5;
    uint32_t change_time = 0;
    lldp_statistic_t stat{};
    std::string inventory[LLDP_MED_INVENTORY_NUM];
    bool have_inventory = false;
};

struct BuildState {
    Globals g;
    const std::vector<PortRecords>* ports = nullptr;
    const std::map<uint32_t, bool>* notify = nullptr;
    const std::map<uint32_t, bool>* med_notify = nullptr;
    const PortRecords* first = nullptr;   // the port whose local view gives the agent-wide local data
    std::vector<std::vector<std::pair<uint16_t, std::string>>> loc_vlans, rem_vlans;
};

struct Ctx {
    const BuildState& b;
    const PortRecords* p;
    size_t i;    // port position in b.ports
    int sub;     // policy row, location subtype, VLAN position
};

enum class Rows {
    kScalar,      // .0
    kLocPort,     // .port
    kRem,         // .timeMark.port.remIndex
    kLocMgmt,     // .subtype.len.addr
    kRemMgmt,     // .timeMark.port.remIndex.subtype.len.addr
    kLocVlan,     // .port.vid
    kRemVlan,     // .timeMark.port.remIndex.vid
    kLocPolicy,   // .port.len.appTypeBits
    kRemPolicy,   // .timeMark.port.remIndex.len.appTypeBits
    kLocLocation, // .port.subtype
    kRemLocation, // .timeMark.port.remIndex.subtype
};

enum class Write {
    kNone,
    kTxInterval,
    kHold,
    kReinit,
    kTxDelay,
    kNotificationInterval,
    kAdminStatus,
    kNotificationEnable,
    kTlvsTx,
    kPvidTx,
    kVlanNameTx,
    kDot3TlvsTx,
    kMedTlvsTx,
    kMedNotificationEnable,
};

using Getter = std::optional<Value> (*)(const Ctx&);

struct Column {
    const Oid* base;
    const char* path;   // below base
    Rows rows;
    Getter get;
    Write write = Write::kNone;
};

using V = std::optional<Value>;
V I(int64_t v) { return Value::integer(v); }
V S(std::string s) { return Value::string(std::move(s)); }
V G(uint32_t v) { return Value::gauge(v); }
V C(uint32_t v) { return Value::counter(v); }

const display_entry_t& L(const Ctx& c) { return c.p->local; }
const display_entry_t& R(const Ctx& c) { return c.p->remote; }
const display_med_entry_t& LM(const Ctx& c) { return c.p->local_med; }
const display_med_entry_t& RM(const Ctx& c) { return c.p->remote_med; }
const lldp_port_statistic_t& ST(const Ctx& c) { return c.b.g.stat.port[c.p->port]; }
const display_entry_t& FL(const Ctx& c) { return c.b.first->local; }
const lldp_mgmt_addr_view_t& RA(const Ctx& c) { return c.p->remote_mgmt[size_t(c.sub)]; }

std::string chassis_of(const display_entry_t& d)
{
    return id_octets(d.chassis_subtype, 4, 5, d.chassis_subtype == 4 ? d.chassis_mac : nullptr, text(d.chassis_id_str));
}
std::string port_id_of(const display_entry_t& d) { return id_octets(d.port_subtype, 3, 4, nullptr, text(d.port_id_str)); }
std::string agg_status(const display_entry_t& d)
{
    std::string cap = text(d.link_agg_capability_str), st = text(d.link_agg_status_str);
    uint32_t map = (cap == "Capable of being aggregated" ? 1u : 0u) | (st == "Currently in aggregation" ? 2u : 0u);
    return bits_octets(map, 2);
}
std::string autoneg_octets(const display_entry_t& d)
{
    uint16_t b = autoneg_bits(text(d.autoneg_cap_str));
    return std::string{char(b >> 8), char(b & 0xFF)};
}
std::string location_octets(const display_med_entry_t& m, int subtype)
{
    switch (subtype) {
    case 2: return std::string(reinterpret_cast<const char*>(m.coord), hex_text_octets(m.coord_str, sizeof m.coord_str));
    case 3: return std::string(reinterpret_cast<const char*>(m.civic), hex_text_octets(m.civic_str, sizeof m.civic_str));
    default: return std::string(reinterpret_cast<const char*>(m.elin), hex_text_octets(m.elin_str, sizeof m.elin_str));
    }
}
// Priorities and power sources: the MIB numbers from 1, unknown first.
int64_t from_one(uint8_t v, uint8_t max) { return v <= max ? v + 1 : 1; }
const display_med_policy_t& LP(const Ctx& c) { return c.p->local_med.policy[c.sub]; }
const display_med_policy_t& RP(const Ctx& c) { return c.p->remote_med.policy[c.sub]; }
int64_t bool_of(const std::map<uint32_t, bool>* m, uint32_t n)
{
    auto it = m->find(n);
    return truth(it != m->end() && it->second);
}
std::string port_list(const Ctx& c, bool (*member)(const PortRecords&))
{
    std::string out;
    for (const auto& p : *c.b.ports) {
        if (!member(p) || p.number == 0 || p.number > 4096)
            continue;
        size_t octet = (p.number - 1) / 8;
        if (out.size() <= octet)
            out.resize(octet + 1, '\0');
        out[octet] = char(uint8_t(out[octet]) | (0x80u >> ((p.number - 1) % 8)));
    }
    return out;
}
// lldpXdot3PortConfigTLVsTxEnable: MAC/PHY, power via MDI (sent where the port has power data;
// no selection of its own), link aggregation, maximum frame size.
uint32_t dot3_tlvs(const lldp_tlv_sel_t& s, const display_entry_t& local)
{
    return (s.mac_phy == 1) | (local.power_valid ? 2 : 0) | (s.link_agg == 1) << 2 | (s.max_frame_size == 1) << 3;
}
// lldpXMedPortConfigTLVsTxEnable: capabilities (LLDP-MED on the port), network policy, location,
// extended power as a PSE, never as a PD, inventory.
uint32_t med_tlvs(const lldp_port_entry_t& e)
{
    const lldp_med_tlv_sel_t& m = e.med_tlv_sel;
    return (e.med_enable != 0) | (m.network_policy == 1) << 1 | (m.location == 1) << 2 | (m.ext_power == 1) << 3 |
           (m.inventory == 1) << 5;
}
bool has_mgmt(const display_entry_t& d)
{
    uint8_t f;
    std::string a;
    return address_octets(text(d.mgmt_addr_str), f, a);
}

// The order within this list does not matter: the values are sorted by OID once built.
const Column kColumns[] = {
    // ---- lldpConfiguration
    {&kLldpObjects, "1.1", Rows::kScalar, [](const Ctx& c) { return I(c.b.g.tx_interval); }, Write::kTxInterval},
    {&kLldpObjects, "1.2", Rows::kScalar, [](const Ctx& c) { return I(c.b.g.hold); }, Write::kHold},
    {&kLldpObjects, "1.3", Rows::kScalar, [](const Ctx& c) { return I(c.b.g.reinit); }, Write::kReinit},
    {&kLldpObjects, "1.4", Rows::kScalar, [](const Ctx& c) { return I(c.b.g.tx_delay); }, Write::kTxDelay},
    {&kLldpObjects, "1.5", Rows::kScalar, [](const Ctx& c) { return I(c.b.g.notification_interval); },
     Write::kNotificationInterval},
    {&kLldpObjects, "1.6.1.2", Rows::kLocPort, [](const Ctx& c) { return I(admin_status(c.p->mode)); }, Write::kAdminStatus},
    {&kLldpObjects, "1.6.1.3", Rows::kLocPort, [](const Ctx& c) { return I(bool_of(c.b.notify, c.p->number)); },
     Write::kNotificationEnable},
    {&kLldpObjects, "1.6.1.4", Rows::kLocPort,
     [](const Ctx& c) {
         const lldp_tlv_sel_t& s = c.p->entry.tlv_sel;
         return S(bits_octets((s.port_desc == 1) | (s.sys_name == 1) << 1 | (s.sys_desc == 1) << 2 | (s.sys_capa == 1) << 3, 4));
     },
     Write::kTlvsTx},
    {&kLldpObjects, "1.7.1.1", Rows::kLocMgmt,
     [](const Ctx& c) { return S(port_list(c, [](const PortRecords& p) { return p.entry.tlv_sel.mgmt_addr == 1; })); }},
    // ---- lldpStatistics
    {&kLldpObjects, "2.1", Rows::kScalar, [](const Ctx& c) { return V(Value::ticks(c.b.g.change_time)); }},
    {&kLldpObjects, "2.2", Rows::kScalar, [](const Ctx& c) { return G(c.b.g.stat.rem_tables_inserts); }},
    {&kLldpObjects, "2.3", Rows::kScalar, [](const Ctx& c) { return G(c.b.g.stat.rem_tables_deletes); }},
    {&kLldpObjects, "2.4", Rows::kScalar, [](const Ctx& c) { return G(c.b.g.stat.rem_tables_drops); }},
    {&kLldpObjects, "2.5", Rows::kScalar, [](const Ctx& c) { return G(c.b.g.stat.rem_tables_ageouts); }},
    {&kLldpObjects, "2.6.1.2", Rows::kLocPort, [](const Ctx& c) { return C(ST(c).tx_frames_total); }},
    {&kLldpObjects, "2.7.1.2", Rows::kLocPort, [](const Ctx& c) { return C(ST(c).rx_frames_discarded); }},
    {&kLldpObjects, "2.7.1.3", Rows::kLocPort, [](const Ctx& c) { return C(ST(c).rx_frames_errors); }},
    {&kLldpObjects, "2.7.1.4", Rows::kLocPort, [](const Ctx& c) { return C(ST(c).rx_frames_total); }},
    {&kLldpObjects, "2.7.1.5", Rows::kLocPort, [](const Ctx& c) { return C(ST(c).rx_tlvs_discarded); }},
    {&kLldpObjects, "2.7.1.6", Rows::kLocPort, [](const Ctx& c) { return C(ST(c).rx_tlvs_unrecognized); }},
    {&kLldpObjects, "2.7.1.7", Rows::kLocPort, [](const Ctx& c) { return G(ST(c).rx_ageouts); }},
    // ---- lldpLocalSystemData
    {&kLldpObjects, "3.1", Rows::kScalar, [](const Ctx& c) { return I(FL(c).chassis_subtype); }},
    {&kLldpObjects, "3.2", Rows::kScalar, [](const Ctx& c) { return S(chassis_of(FL(c))); }},
    {&kLldpObjects, "3.3", Rows::kScalar, [](const Ctx& c) { return S(text(FL(c).sys_name)); }},
    {&kLldpObjects, "3.4", Rows::kScalar, [](const Ctx& c) { return S(text(FL(c).sys_desc)); }},
    {&kLldpObjects, "3.5", Rows::kScalar, [](const Ctx& c) { return S(bits_octets(FL(c).sys_capa, 8)); }},
    {&kLldpObjects, "3.6", Rows::kScalar, [](const Ctx& c) { return S(bits_octets(FL(c).enabled_capa, 8)); }},
    {&kLldpObjects, "3.7.1.2", Rows::kLocPort, [](const Ctx& c) { return I(L(c).port_subtype); }},
    {&kLldpObjects, "3.7.1.3", Rows::kLocPort, [](const Ctx& c) { return S(port_id_of(L(c))); }},
    {&kLldpObjects, "3.7.1.4", Rows::kLocPort, [](const Ctx& c) { return S(text(L(c).port_desc)); }},
    {&kLldpObjects, "3.8.1.3", Rows::kLocMgmt, [](const Ctx& c) { return I(FL(c).mgmt_addr_len); }},
    {&kLldpObjects, "3.8.1.4", Rows::kLocMgmt, [](const Ctx& c) { return I(FL(c).mgmt_if_subtype); }},
    {&kLldpObjects, "3.8.1.5", Rows::kLocMgmt, [](const Ctx& c) { return I(FL(c).mgmt_if_number); }},
    {&kLldpObjects, "3.8.1.6", Rows::kLocMgmt, [](const Ctx&) { return V(Value::object({0, 0})); }},
    // ---- lldpRemoteSystemsData
    {&kLldpObjects, "4.1.1.4", Rows::kRem, [](const Ctx& c) { return I(R(c).chassis_subtype); }},
    {&kLldpObjects, "4.1.1.5", Rows::kRem, [](const Ctx& c) { return S(chassis_of(R(c))); }},
    {&kLldpObjects, "4.1.1.6", Rows::kRem, [](const Ctx& c) { return I(R(c).port_subtype); }},
    {&kLldpObjects, "4.1.1.7", Rows::kRem, [](const Ctx& c) { return S(port_id_of(R(c))); }},
    {&kLldpObjects, "4.1.1.8", Rows::kRem, [](const Ctx& c) { return S(text(R(c).port_desc)); }},
    {&kLldpObjects, "4.1.1.9", Rows::kRem, [](const Ctx& c) { return S(text(R(c).sys_name)); }},
    {&kLldpObjects, "4.1.1.10", Rows::kRem, [](const Ctx& c) { return S(text(R(c).sys_desc)); }},
    {&kLldpObjects, "4.1.1.11", Rows::kRem, [](const Ctx& c) { return S(bits_octets(R(c).sys_capa, 8)); }},
    {&kLldpObjects, "4.1.1.12", Rows::kRem, [](const Ctx& c) { return S(bits_octets(R(c).enabled_capa, 8)); }},
    {&kLldpObjects, "4.2.1.3", Rows::kRemMgmt, [](const Ctx& c) { return I(RA(c).if_subtype); }},
    {&kLldpObjects, "4.2.1.4", Rows::kRemMgmt, [](const Ctx& c) { return I(RA(c).if_number); }},
    {&kLldpObjects, "4.2.1.5", Rows::kRemMgmt, [](const Ctx&) { return V(Value::object({0, 0})); }},
    // ---- IEEE 802.1 extension
    {&kDot1, "1.1.1.1", Rows::kLocPort, [](const Ctx& c) { return I(truth(c.p->entry.tlv_pvid_enable == 1)); }, Write::kPvidTx},
    {&kDot1, "1.2.1.1", Rows::kLocVlan, [](const Ctx&) { return I(kTrue); }, Write::kVlanNameTx},
    {&kDot1, "2.1.1.1", Rows::kLocPort, [](const Ctx& c) { return I(L(c).pvid_valid ? L(c).pvid : 0); }},
    {&kDot1, "2.3.1.2", Rows::kLocVlan, [](const Ctx& c) { return S(c.b.loc_vlans[c.i][c.sub].second); }},
    {&kDot1, "3.1.1.1", Rows::kRem, [](const Ctx& c) { return R(c).pvid_valid ? I(R(c).pvid) : V(); }},
    {&kDot1, "3.3.1.2", Rows::kRemVlan, [](const Ctx& c) { return S(c.b.rem_vlans[c.i][c.sub].second); }},
    // ---- IEEE 802.3 extension
    {&kDot3, "1.1.1.1", Rows::kLocPort,
     [](const Ctx& c) {
         const lldp_tlv_sel_t& s = c.p->entry.tlv_sel;
         return S(bits_octets(dot3_tlvs(s, L(c)), 4));
     },
     Write::kDot3TlvsTx},
    {&kDot3, "2.1.1.1", Rows::kLocPort, [](const Ctx& c) { return L(c).mac_phy_valid ? I(truth(L(c).autoneg_support)) : V(); }},
    {&kDot3, "2.1.1.2", Rows::kLocPort, [](const Ctx& c) { return L(c).mac_phy_valid ? I(truth(L(c).autoneg_enabled)) : V(); }},
    {&kDot3, "2.1.1.3", Rows::kLocPort, [](const Ctx& c) { return L(c).mac_phy_valid ? S(autoneg_octets(L(c))) : V(); }},
    {&kDot3, "2.1.1.4", Rows::kLocPort, [](const Ctx& c) { return L(c).mac_phy_valid ? I(mau_type(text(L(c).mau_type_str))) : V(); }},
    {&kDot3, "2.2.1.1", Rows::kLocPort, [](const Ctx& c) { return L(c).power_valid ? I(L(c).power_port_class ? 1 : 2) : V(); }},
    {&kDot3, "2.2.1.2", Rows::kLocPort, [](const Ctx& c) { return L(c).power_valid ? I(truth(L(c).power_mdi_support)) : V(); }},
    {&kDot3, "2.2.1.3", Rows::kLocPort, [](const Ctx& c) { return L(c).power_valid ? I(truth(L(c).power_mdi_enabled)) : V(); }},
    {&kDot3, "2.2.1.4", Rows::kLocPort, [](const Ctx& c) { return L(c).power_valid ? I(truth(L(c).power_pair_control)) : V(); }},
    {&kDot3, "2.2.1.5", Rows::kLocPort, [](const Ctx& c) { return L(c).power_valid ? I(L(c).power_pair) : V(); }},
    {&kDot3, "2.2.1.6", Rows::kLocPort, [](const Ctx& c) { return L(c).power_valid ? I(L(c).power_class) : V(); }},
    {&kDot3, "2.3.1.1", Rows::kLocPort, [](const Ctx& c) { return L(c).link_agg_valid ? S(agg_status(L(c))) : V(); }},
    {&kDot3, "2.3.1.2", Rows::kLocPort, [](const Ctx& c) { return L(c).link_agg_valid ? I(L(c).link_agg_port_id) : V(); }},
    {&kDot3, "2.4.1.1", Rows::kLocPort, [](const Ctx& c) { return L(c).max_frame_valid ? I(L(c).max_frame_size) : V(); }},
    {&kDot3, "3.1.1.1", Rows::kRem, [](const Ctx& c) { return R(c).mac_phy_valid ? I(truth(R(c).autoneg_support)) : V(); }},
    {&kDot3, "3.1.1.2", Rows::kRem, [](const Ctx& c) { return R(c).mac_phy_valid ? I(truth(R(c).autoneg_enabled)) : V(); }},
    {&kDot3, "3.1.1.3", Rows::kRem, [](const Ctx& c) { return R(c).mac_phy_valid ? S(autoneg_octets(R(c))) : V(); }},
    {&kDot3, "3.1.1.4", Rows::kRem, [](const Ctx& c) { return R(c).mac_phy_valid ? I(mau_type(text(R(c).mau_type_str))) : V(); }},
    {&kDot3, "3.2.1.1", Rows::kRem, [](const Ctx& c) { return R(c).power_valid ? I(R(c).power_port_class ? 1 : 2) : V(); }},
    {&kDot3, "3.2.1.2", Rows::kRem, [](const Ctx& c) { return R(c).power_valid ? I(truth(R(c).power_mdi_support)) : V(); }},
    {&kDot3, "3.2.1.3", Rows::kRem, [](const Ctx& c) { return R(c).power_valid ? I(truth(R(c).power_mdi_enabled)) : V(); }},
    {&kDot3, "3.2.1.4", Rows::kRem, [](const Ctx& c) { return R(c).power_valid ? I(truth(R(c).power_pair_control)) : V(); }},
    {&kDot3, "3.2.1.5", Rows::kRem, [](const Ctx& c) { return R(c).power_valid ? I(R(c).power_pair) : V(); }},
    {&kDot3, "3.2.1.6", Rows::kRem, [](const Ctx& c) { return R(c).power_valid ? I(R(c).power_class) : V(); }},
    {&kDot3, "3.3.1.1", Rows::kRem, [](const Ctx& c) { return R(c).link_agg_valid ? S(agg_status(R(c))) : V(); }},
    {&kDot3, "3.3.1.2", Rows::kRem, [](const Ctx& c) { return R(c).link_agg_valid ? I(R(c).link_agg_port_id) : V(); }},
    {&kDot3, "3.4.1.1", Rows::kRem, [](const Ctx& c) { return R(c).max_frame_valid ? I(R(c).max_frame_size) : V(); }},
    // ---- LLDP-MED extension
    {&kMed, "1.1", Rows::kScalar, [](const Ctx&) { return I(4); }},   // network connectivity device
    {&kMed, "1.2.1.1", Rows::kLocPort, [](const Ctx&) { return S(bits_octets(0x2F, 6)); }},
    {&kMed, "1.2.1.2", Rows::kLocPort, [](const Ctx& c) { return S(bits_octets(med_tlvs(c.p->entry), 6)); }, Write::kMedTlvsTx},
    {&kMed, "1.2.1.3", Rows::kLocPort, [](const Ctx& c) { return I(bool_of(c.b.med_notify, c.p->number)); },
     Write::kMedNotificationEnable},
    {&kMed, "1.3", Rows::kScalar, [](const Ctx& c) { return G(c.b.g.fast_repeat); }},
    {&kMed, "2.1.1.2", Rows::kLocPolicy, [](const Ctx& c) { return I(LP(c).vlan_id); }},
    {&kMed, "2.1.1.3", Rows::kLocPolicy, [](const Ctx& c) { return I(LP(c).priority); }},
    {&kMed, "2.1.1.4", Rows::kLocPolicy, [](const Ctx& c) { return I(LP(c).dscp); }},
    {&kMed, "2.1.1.5", Rows::kLocPolicy, [](const Ctx& c) { return I(truth(text(LP(c).policy_str) == "Unknown Policy")); }},
    {&kMed, "2.1.1.6", Rows::kLocPolicy, [](const Ctx& c) { return I(truth(text(LP(c).tag_str) == "Tagged VLAN")); }},
    {&kMed, "2.2", Rows::kScalar, [](const Ctx& c) { return S(c.b.g.inventory[0]); }},
    {&kMed, "2.3", Rows::kScalar, [](const Ctx& c) { return S(c.b.g.inventory[1]); }},
    {&kMed, "2.4", Rows::kScalar, [](const Ctx& c) { return S(c.b.g.inventory[2]); }},
    {&kMed, "2.5", Rows::kScalar, [](const Ctx& c) { return S(c.b.g.inventory[3]); }},
    {&kMed, "2.6", Rows::kScalar, [](const Ctx& c) { return S(c.b.g.inventory[4]); }},
    {&kMed, "2.7", Rows::kScalar, [](const Ctx& c) { return S(c.b.g.inventory[5]); }},
    {&kMed, "2.8", Rows::kScalar, [](const Ctx& c) { return S(c.b.g.inventory[6]); }},
    {&kMed, "2.9.1.2", Rows::kLocLocation, [](const Ctx& c) { return S(location_octets(LM(c), c.sub)); }},
    {&kMed, "2.10", Rows::kScalar,
     [](const Ctx& c) {
         for (const auto& p : *c.b.ports)
             if (p.local_med.tlv_present & LLDP_MED_PRESENT_EXT_PSE)
                 return I(2);   // a power sourcing device
         return I(4);           // none
     }},
    {&kMed, "2.11.1.1", Rows::kLocPort, [](const Ctx& c) { return LM(c).tlv_present & LLDP_MED_PRESENT_EXT_PSE ? G(LM(c).power_value) : V(); }},
    {&kMed, "2.11.1.2", Rows::kLocPort,
     [](const Ctx& c) { return LM(c).tlv_present & LLDP_MED_PRESENT_EXT_PSE ? I(from_one(LM(c).power_priority, 3)) : V(); }},
    {&kMed, "2.12", Rows::kScalar,
     [](const Ctx& c) {
         for (const auto& p : *c.b.ports)
             if (p.local_med.tlv_present & LLDP_MED_PRESENT_EXT_PSE)
                 return I(from_one(p.local_med.power_source, 2));
         return I(1);
     }},
    {&kMed, "3.1.1.1", Rows::kRem, [](const Ctx& c) { return RM(c).capa_valid ? S(bits_octets(RM(c).capa, 6)) : V(); }},
    {&kMed, "3.1.1.2", Rows::kRem, [](const Ctx& c) { return RM(c).capa_valid ? S(bits_octets(RM(c).tlv_present & 0x3F, 6)) : V(); }},
    {&kMed, "3.1.1.3", Rows::kRem, [](const Ctx& c) { return RM(c).capa_valid ? I(RM(c).device_type) : V(); }},
    {&kMed, "3.2.1.2", Rows::kRemPolicy, [](const Ctx& c) { return I(RP(c).vlan_id); }},
    {&kMed, "3.2.1.3", Rows::kRemPolicy, [](const Ctx& c) { return I(RP(c).priority); }},
    {&kMed, "3.2.1.4", Rows::kRemPolicy, [](const Ctx& c) { return I(RP(c).dscp); }},
    {&kMed, "3.2.1.5", Rows::kRemPolicy, [](const Ctx& c) { return I(truth(text(RP(c).policy_str) == "Unknown Policy")); }},
    {&kMed, "3.2.1.6", Rows::kRemPolicy, [](const Ctx& c) { return I(truth(text(RP(c).tag_str) == "Tagged VLAN")); }},
    {&kMed, "3.3.1.1", Rows::kRem, [](const Ctx& c) { return RM(c).tlv_present & LLDP_MED_PRESENT_INVENTORY ? S(text(RM(c).inventory[0].value)) : V(); }},
    {&kMed, "3.3.1.2", Rows::kRem, [](const Ctx& c) { return RM(c).tlv_present & LLDP_MED_PRESENT_INVENTORY ? S(text(RM(c).inventory[1].value)) : V(); }},
    {&kMed, "3.3.1.3", Rows::kRem, [](const Ctx& c) { return RM(c).tlv_present & LLDP_MED_PRESENT_INVENTORY ? S(text(RM(c).inventory[2].value)) : V(); }},
    {&kMed, "3.3.1.4", Rows::kRem, [](const Ctx& c) { return RM(c).tlv_present & LLDP_MED_PRESENT_INVENTORY ? S(text(RM(c).inventory[3].value)) : V(); }},
    {&kMed, "3.3.1.5", Rows::kRem, [](const Ctx& c) { return RM(c).tlv_present & LLDP_MED_PRESENT_INVENTORY ? S(text(RM(c).inventory[4].value)) : V(); }},
    {&kMed, "3.3.1.6", Rows::kRem, [](const Ctx& c) { return RM(c).tlv_present & LLDP_MED_PRESENT_INVENTORY ? S(text(RM(c).inventory[5].value)) : V(); }},
    {&kMed, "3.3.1.7", Rows::kRem, [](const Ctx& c) { return RM(c).tlv_present & LLDP_MED_PRESENT_INVENTORY ? S(text(RM(c).inventory[6].value)) : V(); }},
    {&kMed, "3.4.1.2", Rows::kRemLocation, [](const Ctx& c) { return S(location_octets(RM(c), c.sub)); }},
    {&kMed, "3.5.1.1", Rows::kRem,
     [](const Ctx& c) {
         if (RM(c).tlv_present & LLDP_MED_PRESENT_EXT_PSE)
             return I(2);
         return RM(c).tlv_present & LLDP_MED_PRESENT_EXT_PD ? I(3) : V();
     }},
    {&kMed, "3.6.1.1", Rows::kRem, [](const Ctx& c) { return RM(c).tlv_present & LLDP_MED_PRESENT_EXT_PSE ? G(RM(c).power_value) : V(); }},
    {&kMed, "3.6.1.2", Rows::kRem, [](const Ctx& c) { return RM(c).tlv_present & LLDP_MED_PRESENT_EXT_PSE ? I(from_one(RM(c).power_source, 2)) : V(); }},
    {&kMed, "3.6.1.3", Rows::kRem, [](const Ctx& c) { return RM(c).tlv_present & LLDP_MED_PRESENT_EXT_PSE ? I(from_one(RM(c).power_priority, 3)) : V(); }},
    {&kMed, "3.7.1.1", Rows::kRem, [](const Ctx& c) { return RM(c).tlv_present & LLDP_MED_PRESENT_EXT_PD ? G(RM(c).power_value) : V(); }},
    {&kMed, "3.7.1.2", Rows::kRem, [](const Ctx& c) { return RM(c).tlv_present & LLDP_MED_PRESENT_EXT_PD ? I(from_one(RM(c).power_source, 3)) : V(); }},
    {&kMed, "3.7.1.3", Rows::kRem, [](const Ctx& c) { return RM(c).tlv_present & LLDP_MED_PRESENT_EXT_PD ? I(from_one(RM(c).power_priority, 3)) : V(); }},
};

struct ColumnOid {
    Oid oid;
    const Column* col;
};
const std::vector<ColumnOid>& column_oids()
{
    static const std::vector<ColumnOid> v = [] {
        std::vector<ColumnOid> out;
        for (const Column& c : kColumns)
            out.push_back({*c.base + oid_parse(c.path), &c});
        return out;
    }();
    return v;
}

Oid rem_index(const PortRecords& p) { return {p.time_mark, p.number, 1}; }
Oid octets_index(const std::string& s)
{
    Oid o{uint32_t(s.size())};
    for (char ch : s)
        o.push_back(uint8_t(ch));
    return o;
}
Oid mgmt_index(const display_entry_t& d)
{
    uint8_t family = 0;
    std::string a;
    address_octets(text(d.mgmt_addr_str), family, a);
    return Oid{family} + octets_index(a);
}
Oid policy_index(uint8_t app) { return octets_index(bits_octets(1u << (app & 31), app + 1u)); }
const int kLocationSubtypes[] = {2, 3, 4};
bool has_location(const display_med_entry_t& m, int subtype)
{
    return subtype == 2 ? m.coord_valid : subtype == 3 ? m.civic_valid : m.elin_valid;
}

// Every (index, context) of a row kind.
template <class Fn>
void for_rows(const BuildState& b, Rows rows, Fn&& fn)
{
    const auto& ports = *b.ports;
    switch (rows) {
    case Rows::kScalar:
        if (b.first != nullptr)
            fn(Oid{0}, Ctx{b, b.first, 0, 0});
        break;
    case Rows::kLocMgmt:
        if (b.first != nullptr && has_mgmt(b.first->local))
            fn(mgmt_index(b.first->local), Ctx{b, b.first, 0, 0});
        break;
    default:
        for (size_t i = 0; i < ports.size(); ++i) {
            const PortRecords& p = ports[i];
            Ctx c{b, &p, i, 0};
            switch (rows) {
            case Rows::kLocPort: fn(Oid{p.number}, c); break;
            case Rows::kRem:
                if (p.has_remote)
                    fn(rem_index(p), c);
                break;
            case Rows::kRemMgmt: {
                if (!p.has_remote)
                    break;
                std::set<Oid> seen;   // the same address twice is one row
                for (size_t k = 0; k < p.remote_mgmt.size(); ++k) {
                    const lldp_mgmt_addr_view_t& a = p.remote_mgmt[k];
                    Oid idx = Oid{a.subtype} + octets_index(std::string(reinterpret_cast<const char*>(a.addr), a.addr_len));
                    if (seen.insert(idx).second)
                        fn(rem_index(p) + idx, Ctx{b, &p, i, int(k)});
                }
                break;
            }
            case Rows::kLocVlan:
                for (size_t k = 0; k < b.loc_vlans[i].size(); ++k)
                    fn(Oid{p.number, b.loc_vlans[i][k].first}, Ctx{b, &p, i, int(k)});
                break;
            case Rows::kRemVlan:
                if (p.has_remote)
                    for (size_t k = 0; k < b.rem_vlans[i].size(); ++k)
                        fn(rem_index(p) + Oid{b.rem_vlans[i][k].first}, Ctx{b, &p, i, int(k)});
                break;
            case Rows::kLocPolicy:
            case Rows::kRemPolicy: {
                const bool rem = rows == Rows::kRemPolicy;
                if (rem && !p.has_remote)
                    break;
                const display_med_entry_t& m = rem ? p.remote_med : p.local_med;
                std::set<uint8_t> seen;   // one row per application type
                for (int k = 0; k < int(LLDP_MED_VIEW_POLICY_NUM); ++k) {
                    const display_med_policy_t& pol = m.policy[k];
                    if (!pol.valid || pol.app_type < 1 || pol.app_type > 8 || !seen.insert(pol.app_type).second)
                        continue;
                    fn((rem ? rem_index(p) : Oid{p.number}) + policy_index(pol.app_type), Ctx{b, &p, i, k});
                }
                break;
            }
            case Rows::kLocLocation:
            case Rows::kRemLocation: {
                const bool rem = rows == Rows::kRemLocation;
                if (rem && !p.has_remote)
                    break;
                const display_med_entry_t& m = rem ? p.remote_med : p.local_med;
                for (int st : kLocationSubtypes)
                    if (has_location(m, st))
                        fn((rem ? rem_index(p) : Oid{p.number}) + Oid{uint32_t(st)}, Ctx{b, &p, i, st});
                break;
            }
            default: break;
            }
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Snapshots
// ---------------------------------------------------------------------------------------------
LldpMib::LldpMib(Source source) : src_(std::move(source))
{
    if (!src_.write)
        src_.write = [this](uint32_t code, ski_lldp_param_t& b, const std::string&) { return src_.command(code, b); };
    if (!src_.port_number)
        src_.port_number = [](uint32_t port) { return port + 1; };
    if (!src_.mgmt_addrs)
        src_.mgmt_addrs = [](uint32_t port, lldp_mgmt_addr_view_t* out, uint32_t max, uint32_t* count) {
            return lldp_portRemoteMgmtAddr_get(port, 0, out, max, count);
        };
}

bool LldpMib::read_change_time(uint32_t& t)
{
    ski_lldp_param_t b{};
    if (src_.command(SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET, b) != 0)
        return false;
    ski_lldp_param_read(b, SKI_LLDP_OFF_VALUE, t);
    return true;
}

uint64_t LldpMib::table_key()
{
    // The change time, and the table counters for changes within one tick of that time.
    ski_lldp_param_t b{};
    uint32_t ct = 0;
    if (!read_change_time(ct) || src_.command(SKI_LLDP_STATISTIC_GET, b) != 0)
        return 0;
    uint32_t c[4] = {};
    ski_lldp_param_read(b, SKI_LLDP_OFF_STATISTIC, c);
    return digest(c, sizeof c, digest(&ct, sizeof ct, 1469598103934665603ull));
}

std::shared_ptr<const Snapshot> LldpMib::snapshot(uint64_t now_ms)
{
    const uint64_t key = table_key();
    if (cache_ && now_ms >= cache_->taken_ms() && now_ms - cache_->taken_ms() < kCacheMs && key != 0 &&
        key == cache_->key_)
        return cache_;
    cache_ = build(now_ms);
    cache_->key_ = key;
    return cache_;
}

std::shared_ptr<Snapshot> LldpMib::build(uint64_t now_ms)
{
    auto snap = std::make_shared<Snapshot>();
    snap->taken_ms_ = now_ms;
    BuildState b;
    Globals& g = b.g;
    ski_lldp_param_t blk{};
    auto run = [&](uint32_t code, auto fill) {
        std::memset(&blk, 0, sizeof blk);
        fill();
        return src_.command(code, blk);
    };

    uint32_t ct = 0;
    read_change_time(ct);
    snap->change_time = ct;
    g.change_time = ct;
    if (run(SKI_LLDP_STATISTIC_GET, [] {}) == 0)
        ski_lldp_param_read(blk, SKI_LLDP_OFF_STATISTIC, g.stat);
    if (run(SKI_LLDP_TX_DELAY_GET, [] {}) == 0)
        ski_lldp_param_read(blk, SKI_LLDP_OFF_VALUE, g.tx_delay);
    if (run(SKI_LLDP_MED_FAST_REPEAT_COUNT_GET, [] {}) == 0)
        ski_lldp_param_read(blk, SKI_LLDP_OFF_VALUE, g.fast_repeat);
    g.notification_interval = notification_interval_;
    // The values without a read command, as the daemon applied them (start values otherwise).
    if (src_.applied) {
        for (const auto& [code, block] : src_.applied()) {
            uint32_t v32 = 0;
            ski_lldp_param_read(block, 0, v32);
            if (code == SKI_LLDP_TX_INTERVAL_SET)
                g.tx_interval = v32;
            else if (code == SKI_LLDP_HOLDTIME_SET)
                g.hold = block.octets[0];
            else if (code == SKI_LLDP_REINIT_DELAY_SET)
                g.reinit = block.octets[0];
            else if (code == SKI_LLDP_MED_INVENTORY_SET && v32 >= 5 && v32 < 5 + LLDP_MED_INVENTORY_NUM) {
                const char* s = reinterpret_cast<const char*>(block.octets + SKI_LLDP_OFF_INDEX_DATA);
                g.inventory[v32 - 5] = std::string(s, strnlen(s, LLDP_STR_LEN - 1));
            }
        }
    }

    std::vector<PortRecords> ports;
    for (uint32_t p = 0; p < LLDP_PORT_SLOTS; ++p) {
        uint8_t mode = 0;
        if (run(SKI_LLDP_PORT_GET, [&] { ski_lldp_param_write(blk, SKI_LLDP_OFF_MODE_PORT, p); }) != 0)
            break;   // past the last port
        ski_lldp_param_read(blk, SKI_LLDP_OFF_MODE, mode);
        const uint32_t number = src_.port_number(p);
        if (number == 0)
            continue;
        PortRecords r;
        r.port = p;
        r.number = number;
        r.mode = mode;
        auto at_port = [&] { ski_lldp_param_write(blk, SKI_LLDP_OFF_PORT, p); };
        if (run(SKI_LLDP_PORT_ENTRY_GET, at_port) == 0)
            ski_lldp_param_read(blk, SKI_LLDP_OFF_PORT_DATA, r.entry);
        if (run(SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET, at_port) == 0)
            ski_lldp_param_read(blk, SKI_LLDP_OFF_LOCAL_VIEW, r.local);
        if (run(SKI_LLDP_PORT_MED_LOCAL_ENTRY_INFO_GET, at_port) == 0)
            ski_lldp_param_read(blk, SKI_LLDP_OFF_LOCAL_VIEW, r.local_med);
        if (run(SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET, at_port) == 0) {
            ski_lldp_param_read(blk, SKI_LLDP_OFF_REMOTE_VIEW, r.remote);
            // A neighbor whose time to live is over (a shutdown LLDPDU, or aged) is gone for the
            // manager at once, although the agent drops its record only at its next timer tick.
            r.has_remote = !is_zero(&r.remote, sizeof r.remote) && r.remote.ttl != 0;
        }
        if (r.has_remote && run(SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET, at_port) == 0)
            ski_lldp_param_read(blk, SKI_LLDP_OFF_REMOTE_VIEW, r.remote_med);
        if (r.has_remote) {
            lldp_mgmt_addr_view_t addrs[LLDP_MGMT_ADDR_NUM] = {};
            uint32_t n = 0;
            if (src_.mgmt_addrs(p, addrs, LLDP_MGMT_ADDR_NUM, &n) == 0)
                r.remote_mgmt.assign(addrs, addrs + std::min<uint32_t>(n, LLDP_MGMT_ADDR_NUM));
        }
        ports.push_back(r);
    }

    // Time marks: the change time at which this content of the neighbor was first seen. The
    // countdown of its time to live is no change.
    std::map<uint32_t, std::pair<uint64_t, uint32_t>> marks;
    for (PortRecords& r : ports) {
        if (!r.has_remote)
            continue;
        display_entry_t d = r.remote;
        d.ttl = 0;
        uint64_t h = digest(&d, sizeof d, 1469598103934665603ull);
        h = digest(&r.remote_med, sizeof r.remote_med, h);
        for (const lldp_mgmt_addr_view_t& a : r.remote_mgmt)
            h = digest(&a, sizeof a, h);
        auto it = marks_.find(r.number);
        r.time_mark = it != marks_.end() && it->second.first == h ? it->second.second : g.change_time;
        marks[r.number] = {h, r.time_mark};
    }
    marks_ = std::move(marks);
    ports_ = std::move(ports);

    b.ports = &ports_;
    b.notify = &notify_;
    b.med_notify = &med_notify_;
    b.first = ports_.empty() ? nullptr : &ports_[0];
    for (const PortRecords& r : ports_) {
        b.loc_vlans.push_back(vlan_list(text(r.local.vlan_names)));
        b.rem_vlans.push_back(r.has_remote ? vlan_list(text(r.remote.vlan_names)) : decltype(b.rem_vlans)::value_type{});
        if (!g.have_inventory && (r.local_med.inventory[0].valid || r.local_med.inventory[6].valid)) {
            g.have_inventory = true;
            for (uint32_t k = 0; k < LLDP_MED_INVENTORY_NUM; ++k)
                g.inventory[k] = text(r.local_med.inventory[k].value);
        }
    }

    for (const ColumnOid& co : column_oids()) {
        for_rows(b, co.col->rows, [&](const Oid& index, const Ctx& c) {
            if (auto v = co.col->get(c))
                snap->vars_.push_back({co.oid + index, std::move(*v)});
        });
    }
    std::sort(snap->vars_.begin(), snap->vars_.end(),
              [](const Var& a, const Var& b2) { return oid_compare(a.oid, b2.oid) < 0; });
    return snap;
}

// ---------------------------------------------------------------------------------------------
// SET
// ---------------------------------------------------------------------------------------------
int LldpMib::check_set(const Oid& oid, const Value& value) { return set_one(oid, value, nullptr, 0); }

int LldpMib::apply_set(const Oid& oid, const Value& value, const std::string& client, uint64_t now_ms)
{
    int r = set_one(oid, value, &client, now_ms);
    cache_.reset();   // the next read sees what was written
    return r;
}

int LldpMib::set_one(const Oid& oid, const Value& value, const std::string* client, uint64_t now_ms)
{
    // The column: the longest column OID that prefixes oid.
    const ColumnOid* found = nullptr;
    for (const ColumnOid& co : column_oids())
        if (oid.size() > co.oid.size() && std::equal(co.oid.begin(), co.oid.end(), oid.begin()))
            found = &co;
    if (found == nullptr || found->col->write == Write::kNone)
        return kNotWritable;
    const Column& col = *found->col;
    const Oid index(oid.begin() + long(found->oid.size()), oid.end());

    auto refuse = [&](int status, const std::string& why) {
        if (client != nullptr && src_.audit)
            src_.audit("audit: refused " + *client + " set " + oid_text(oid) + ": " + why);
        return status;
    };

    // The instance: .0 for a scalar, a port number of a served port for a table.
    uint32_t port = 0, number = 0;
    const PortRecords* rec = nullptr;
    if (col.rows == Rows::kScalar) {
        if (index != Oid{0})
            return refuse(kNoCreation, "no such instance");
    } else {
        // A port row, or a port's VLAN row (port, VLAN ID).
        const size_t want = col.write == Write::kVlanNameTx ? 2 : 1;
        if (index.size() != want)
            return refuse(kNoCreation, "no such instance");
        number = index[0];
        if (ports_.empty())
            snapshot(now_ms);
        auto it = std::find_if(ports_.begin(), ports_.end(), [&](const PortRecords& p) { return p.number == number; });
        if (it == ports_.end())
            return refuse(kNoCreation, "no port numbered " + std::to_string(number));
        port = it->port;
        rec = &*it;
        if (want == 2) {
            const auto vlans = vlan_list(text(it->local.vlan_names));
            if (std::none_of(vlans.begin(), vlans.end(), [&](const auto& v) { return v.first == index[1]; }))
                return refuse(kNoCreation, "no VLAN " + std::to_string(index[1]) + " on port " + std::to_string(number));
        }
    }

    // Type, then length, then range.
    const bool is_bits = col.write == Write::kTlvsTx || col.write == Write::kDot3TlvsTx || col.write == Write::kMedTlvsTx;
    if (value.type != (is_bits ? Asn::kOctets : Asn::kInteger))
        return refuse(kWrongType, "wrong type");
    if (is_bits && value.octets.size() > 1)
        return refuse(kWrongLength, "wrong length");
    struct Range {
        int64_t lo, hi;
    };
    Range range{0, 0};
    switch (col.write) {
    // The agent's own ranges (those of the command language).
    case Write::kTxInterval: range = {1, 32768}; break;
    case Write::kHold: range = {1, 255}; break;
    case Write::kReinit: range = {0, 255}; break;
    case Write::kTxDelay: range = {0, 65535}; break;
    case Write::kNotificationInterval: range = {5, 3600}; break;
    case Write::kAdminStatus: range = {1, 4}; break;
    case Write::kNotificationEnable:
    case Write::kMedNotificationEnable:
    case Write::kPvidTx:
    case Write::kVlanNameTx: range = {1, 2}; break;
    case Write::kTlvsTx:
    case Write::kDot3TlvsTx: range = {0, 0xF0}; break;
    case Write::kMedTlvsTx: range = {0, 0xFC}; break;
    case Write::kNone: break;
    }
    int64_t v = is_bits ? (value.octets.empty() ? 0 : uint8_t(value.octets[0])) : value.num;
    if (v < range.lo || v > range.hi || (is_bits && (v & ~range.hi)))
        return refuse(kWrongValue, "value " + std::to_string(v) + " out of range");
    // The bits no selection holds stay as they are: power via MDI; LLDP-MED capabilities (the
    // port's LLDP-MED, switched by its own command) and extended power as a PD.
    if (col.write == Write::kDot3TlvsTx && (uint32_t(v) & 0x40) != (bits_octets(dot3_tlvs(rec->entry.tlv_sel, rec->local), 4)[0] & 0x40u))
        return refuse(kWrongValue, "the power via MDI bit follows the port's power data");
    if (col.write == Write::kMedTlvsTx && ((uint32_t(v) & 0x08) || bool(v & 0x80) != (rec->entry.med_enable != 0)))
        return refuse(kWrongValue, "the capabilities and extendedPD bits are not selections");
    if (client == nullptr)
        return kNoError;

    // Through the multiplexer's write commands, audited like a socket write.
    ski_lldp_param_t blk{};
    auto write = [&](uint32_t code) {
        int32_t r = src_.write(code, blk, *client);
        if (r == 0)
            return int(kNoError);
        return r == int32_t(SYS_ERR_INPUT) ? int(kWrongValue) : int(kCommitFailed);
    };
    auto own_setting = [&](const char* what) {
        if (src_.audit)
            src_.audit("audit: " + *client + " set " + what + " " + oid_text(index) + " to " + std::to_string(v));
        return int(kNoError);
    };
    switch (col.write) {
    case Write::kTxInterval:
        ski_lldp_param_write(blk, SKI_LLDP_OFF_VALUE, uint32_t(v));
        return write(SKI_LLDP_TX_INTERVAL_SET);
    case Write::kHold:
        ski_lldp_param_write(blk, SKI_LLDP_OFF_VALUE, uint8_t(v));
        return write(SKI_LLDP_HOLDTIME_SET);
    case Write::kReinit:
        ski_lldp_param_write(blk, SKI_LLDP_OFF_VALUE, uint8_t(v));
        return write(SKI_LLDP_REINIT_DELAY_SET);
    case Write::kTxDelay:
        ski_lldp_param_write(blk, SKI_LLDP_OFF_VALUE, uint16_t(v));
        return write(SKI_LLDP_TX_DELAY_SET);
    case Write::kNotificationInterval:
        notification_interval_ = uint32_t(v);
        return own_setting("lldpNotificationInterval");
    case Write::kAdminStatus: {
        const uint8_t modes[] = {0, LLDP_PORT_MODE_TX, LLDP_PORT_MODE_RX, LLDP_PORT_MODE_TXRX, LLDP_PORT_MODE_DISABLE};
        ski_lldp_param_write(blk, SKI_LLDP_OFF_MODE, modes[v]);
        ski_lldp_param_write(blk, SKI_LLDP_OFF_MODE_PORT, port);
        return write(SKI_LLDP_PORT_SET);
    }
    case Write::kNotificationEnable:
        notify_[number] = v == kTrue;
        return own_setting("lldpPortConfigNotificationEnable");
    case Write::kMedNotificationEnable:
        med_notify_[number] = v == kTrue;
        return own_setting("lldpXMedPortConfigNotifEnable");
    case Write::kPvidTx:
        ski_lldp_param_write(blk, SKI_LLDP_OFF_PORT, port);
        ski_lldp_param_write(blk, SKI_LLDP_OFF_PORT_DATA, uint32_t(v == kTrue ? 1 : 0));
        return write(SKI_LLDP_PORT_TLV_PVID_ENABLE_SET);
    case Write::kTlvsTx: {
        // The other four selections stay as they are.
        ski_lldp_param_write(blk, SKI_LLDP_OFF_PORT, port);
        if (src_.command(SKI_LLDP_PORT_TLV_SEL_GET, blk) != 0)
            return kCommitFailed;
        lldp_tlv_sel_t sel{};
        ski_lldp_param_read(blk, SKI_LLDP_OFF_PORT_DATA, sel);
        sel.port_desc = (v & 0x80) ? 1 : 0;
        sel.sys_name = (v & 0x40) ? 1 : 0;
        sel.sys_desc = (v & 0x20) ? 1 : 0;
        sel.sys_capa = (v & 0x10) ? 1 : 0;
        std::memset(&blk, 0, sizeof blk);
        ski_lldp_param_write(blk, SKI_LLDP_OFF_PORT, port);
        ski_lldp_param_write(blk, SKI_LLDP_OFF_PORT_DATA, sel);
        return write(SKI_LLDP_PORT_TLV_SEL_SET);
    }
    case Write::kDot3TlvsTx: {
        // The basic selections stay as they are.
        ski_lldp_param_write(blk, SKI_LLDP_OFF_PORT, port);
        if (src_.command(SKI_LLDP_PORT_TLV_SEL_GET, blk) != 0)
            return kCommitFailed;
        lldp_tlv_sel_t sel{};
        ski_lldp_param_read(blk, SKI_LLDP_OFF_PORT_DATA, sel);
        sel.mac_phy = (v & 0x80) ? 1 : 0;
        sel.link_agg = (v & 0x20) ? 1 : 0;
        sel.max_frame_size = (v & 0x10) ? 1 : 0;
        std::memset(&blk, 0, sizeof blk);
        ski_lldp_param_write(blk, SKI_LLDP_OFF_PORT, port);
        ski_lldp_param_write(blk, SKI_LLDP_OFF_PORT_DATA, sel);
        return write(SKI_LLDP_PORT_TLV_SEL_SET);
    }
    case Write::kMedTlvsTx: {
        lldp_med_tlv_sel_t sel{};
        sel.network_policy = (v & 0x40) ? 1 : 0;
        sel.location = (v & 0x20) ? 1 : 0;
        sel.ext_power = (v & 0x10) ? 1 : 0;
        sel.inventory = (v & 0x04) ? 1 : 0;
        ski_lldp_param_write(blk, SKI_LLDP_OFF_PORT, port);
        ski_lldp_param_write(blk, SKI_LLDP_OFF_PORT_DATA, sel);
        return write(SKI_LLDP_PORT_MED_TLV_SEL_SET);
    }
    case Write::kVlanNameTx: {
        // The port's other VLANs stay as they are.
        ski_lldp_param_write(blk, SKI_LLDP_OFF_PORT, port);
        if (src_.command(SKI_LLDP_PORT_TLV_VLANMASK_GET, blk) != 0)
            return kCommitFailed;
        lldp_vlan_mask_t mask{};
        ski_lldp_param_read(blk, SKI_LLDP_OFF_PORT_DATA, mask);
        const uint32_t vid = index[1];
        if (v == kTrue)
            mask.word[vid / 32] |= 1u << (vid % 32);
        else
            mask.word[vid / 32] &= ~(1u << (vid % 32));
        std::memset(&blk, 0, sizeof blk);
        ski_lldp_param_write(blk, SKI_LLDP_OFF_PORT, port);
        ski_lldp_param_write(blk, SKI_LLDP_OFF_PORT_DATA, mask);
        return write(SKI_LLDP_PORT_TLV_VLANMASK_SET);
    }
    case Write::kNone: break;
    }
    return kNotWritable;
}

// ---------------------------------------------------------------------------------------------
// Notifications
// ---------------------------------------------------------------------------------------------
std::vector<Notification> LldpMib::poll(uint64_t now_ms)
{
    std::vector<Notification> out;
    const uint64_t key = table_key();
    if (key == 0)
        return out;
    if (!polled_ || key != polled_key_) {
        // Which ports changed: compare the neighbors with those of the last poll.
        std::map<uint32_t, uint64_t> before;
        for (const auto& [n, m] : marks_)
            before[n] = m.first;
        const bool first = !polled_;
        auto snap = snapshot(now_ms);
        polled_ = true;
        polled_key_ = key;
        std::set<uint32_t> changed;
        for (const auto& [n, h] : before) {
            auto it = marks_.find(n);
            if (it == marks_.end() || it->second.first != h)
                changed.insert(n);
        }
        for (const auto& [n, m] : marks_)
            if (!before.count(n))
                changed.insert(n);
        for (const PortRecords& p : ports_) {
            const bool med = p.has_remote && p.remote_med.capa_valid;
            const bool was = was_med_[p.number];
            was_med_[p.number] = med;
            if (first)
                continue;
            if (changed.count(p.number) && notify_[p.number])
                change_pending_ = true;
            if (med && !was && med_notify_[p.number]) {
                Notification n{kMedTopologyChange, {}};
                for (const char* col : {"1.0.8802.1.1.2.1.4.1.1.4", "1.0.8802.1.1.2.1.4.1.1.5",
                                        "1.0.8802.1.1.2.1.5.4795.1.3.1.1.3"})
                    if (const Var* v = snap->get(oid_parse(col) + rem_index(p)))
                        n.vars.push_back(*v);
                out.push_back(std::move(n));
            }
        }
    }
    if (change_pending_ && (!sent_any_ || now_ms - last_sent_ms_ >= uint64_t(notification_interval_) * 1000)) {
        auto snap = snapshot(now_ms);
        Notification n{kRemTablesChange, {}};
        for (const char* col : {"1.0.8802.1.1.2.1.2.2.0", "1.0.8802.1.1.2.1.2.3.0", "1.0.8802.1.1.2.1.2.4.0",
                                "1.0.8802.1.1.2.1.2.5.0"})
            if (const Var* v = snap->get(oid_parse(col)))
                n.vars.push_back(*v);
        out.push_back(std::move(n));
        change_pending_ = false;
        sent_any_ = true;
        last_sent_ms_ = now_ms;
    }
    return out;
}

}  // namespace l2g::snmp
