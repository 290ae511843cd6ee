// One fuzz input as one management command through the command multiplexer, registered as the
// command handler of the simulated switch; shared by the libFuzzer target and the unit test that
// replays the corpus.
//
// Input layout:
//   octet 0     command: below 215, the code of row (octet % 43) of the command table; otherwise
//               the raw code of octets 1-4 (little endian), so unknown codes occur too
//   octets 1-4  raw code
//   octet 5     setup: bit 0 agent enabled, bit 1 neighbors present, bit 2 the neighbors carry
//               VLAN names (chained nodes), bit 3 a timer tick after the command, bits 4-5 the
//               switch's port count (28, 72, 8, 52), bit 6 receive enabled on every port
//   octet 6     which of eight candidate ports get a neighbor (bit i: kFuzzMuxNeighborPorts[i])
//   octet 7     faults: bit 0 no block for the command, bit 1 copy-in fails, bit 2 copy-back fails;
//               bits 3-4 mix in neighbors at their limits (long raw IDs and texts, network
//               addresses, more VLAN names than a view holds)
//   octets 8-   the parameter block; octets past the input keep a position-dependent background
//
// Besides what the sanitizers catch, the run fails when the command wrote outside its result
// (read commands), wrote the caller's block at all (write commands, unknown codes, failed reads),
// returned a result other than a direct call of the operation gives, changed the agent's state
// on a failed or unknown command, did not store what a successful write command carried, left a
// memory block or frame behind, or left a string slot without its NUL.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_agent_reset.h"
#include "platform/sim/sim_switch.h"
#include "proto/lldp/proto_lldp.h"
#include "ski/ski_lldp.h"

inline constexpr uint32_t kFuzzMuxPorts = 28;
inline constexpr uint32_t kFuzzMuxHeader = 8;
inline constexpr uint32_t kFuzzMuxNeighborPorts[8] = {0, 1, 5, 7, 12, 19, 20, 27};

namespace fuzz_mux {

// The command of the input being run, named in every failure report.
inline char* context()
{
    static char text[96];
    return text;
}
inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_mux: %s\n", context());
    fuzz_fail("fuzz_mux", what);
}

// ---- neighbors ------------------------------------------------------------------------------

class Frame {
public:
    Frame()
    {
        const uint8_t head[14] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E, 0x02, 0x00, 0x00, 0x00, 0x77, 0x01, 0x88, 0xCC};
        f_.assign(head, head + 14);
    }
    Frame& tlv(uint8_t type, const std::vector<uint8_t>& v)
    {
        f_.push_back(uint8_t(type << 1 | (v.size() >> 8)));
        f_.push_back(uint8_t(v.size()));
        f_.insert(f_.end(), v.begin(), v.end());
        return *this;
    }
    Frame& text(uint8_t type, const std::string& s) { return tlv(type, std::vector<uint8_t>(s.begin(), s.end())); }
    Frame& org(uint32_t oui, uint8_t sub, std::vector<uint8_t> v)
    {
        v.insert(v.begin(), {uint8_t(oui >> 16), uint8_t(oui >> 8), uint8_t(oui), sub});
        return tlv(127, v);
    }
    const std::vector<uint8_t>& octets() const { return f_; }

private:
    std::vector<uint8_t> f_;
};

// Text of n octets of every value but 0, so that the views meet unprintable octets too.
inline std::string odd_text(size_t n, uint8_t seed)
{
    std::string t(n, '\0');
    for (size_t i = 0; i < n; ++i)
        t[i] = char(uint8_t(seed + i * 37) | 1);
    return t;
}

// Neighbors whose fields reach the limits of their records and views.
inline std::vector<uint8_t> unusual_neighbor_frame(uint32_t port, uint32_t variant)
{
    Frame f;
    if (variant == 1) {
        // Raw IDs and texts at their largest.
        f.text(1, std::string("\x07", 1) + odd_text(255, uint8_t(port)));
        f.text(2, std::string("\x05", 1) + odd_text(255, 3));
        f.tlv(3, {0x00, 0x78});
        f.text(4, odd_text(511, 5));
        f.text(5, odd_text(100, 7));
        f.text(6, odd_text(511, 9));
        f.tlv(7, {0xFF, 0xFF, 0xFF, 0xFF});
    } else if (variant == 2) {
        // Network addresses: IPv4 chassis, IPv6 port, both management address forms.
        f.tlv(1, {5, 1, 10, 0, 0, uint8_t(port)});
        std::vector<uint8_t> pid = {4, 2};
        for (uint8_t i = 0; i < 16; ++i)
            pid.push_back(uint8_t(i == 0 ? 0xFE : i == 1 ? 0x80 : i * 17));
        f.tlv(2, pid);
        f.tlv(3, {0xFF, 0xFF});
        f.tlv(8, {5, 1, 192, 168, 1, uint8_t(port), 2, 0, 0, 0, 9, 0});
        std::vector<uint8_t> v6 = {17, 2};
        for (uint8_t i = 0; i < 16; ++i)
            v6.push_back(uint8_t(0x20 + i));
        v6.insert(v6.end(), {3, 0, 0, 0, 1, 0});
        f.tlv(8, v6);
        f.org(LLDP_OUI_DOT3, 2, {0x0F, 0x01, 0x05, 0x51, 0x00, 0xFF, 0x00, 0xEE});
        f.org(LLDP_OUI_DOT3, 3, {0x03, 0x00, 0x00, 0x00, 0x07});
    } else {
        // More VLAN names than the view's text holds.
        f.tlv(1, {4, 0x02, 0x00, 0x00, 0x00, 0x20, uint8_t(port)});
        f.text(2, std::string("\x07", 1) + "vlans-" + std::to_string(port));
        f.tlv(3, {0x00, 0x78});
        for (uint16_t v = 100; v < 140; ++v) {
            std::vector<uint8_t> b = {uint8_t(v >> 8), uint8_t(v), 32};
            const std::string name = odd_text(32, uint8_t(v));
            b.insert(b.end(), name.begin(), name.end());
            f.org(LLDP_OUI_DOT1, 3, b);
        }
    }
    f.tlv(0, {});
    return f.octets();
}

// An LLDP-MED voice endpoint with most TLV families, so that every view has something to show.
inline std::vector<uint8_t> neighbor_frame(uint32_t port, bool vlan_names)
{
    const std::string id = "peer-" + std::to_string(port);
    Frame f;
    f.tlv(1, {4, 0x02, 0x00, 0x00, 0x00, 0x10, uint8_t(port)});
    f.text(2, std::string("\x07", 1) + id);
    f.tlv(3, {0x00, 0x78});
    f.text(4, "uplink of " + id);
    f.text(5, "phone-" + std::to_string(port) + "-with-a-name-that-fills-most-of-its-sixty-four-octets");
    f.text(6, "IP phone, firmware 1.2.3");
    f.tlv(7, {0x00, 0x24, 0x00, 0x24});
    f.tlv(8, {5, 1, 10, 0, 0, uint8_t(port), 2, 0, 0, 0, 7, 0});
    f.org(LLDP_OUI_DOT1, 1, {0x00, 0x0A});
    if (vlan_names)
        for (uint8_t v = 10; v < 13; ++v) {
            std::vector<uint8_t> b = {0x00, v, 9};
            for (char c : std::string("voice-v") + char('0' + v / 10) + char('0' + v % 10))
                b.push_back(uint8_t(c));
            f.org(LLDP_OUI_DOT1, 3, b);
        }
    f.org(LLDP_OUI_DOT3, 1, {0x03, 0x6C, 0x00, 0x00, 0x10});
    f.org(LLDP_OUI_DOT3, 4, {0x05, 0xEE});
    f.org(LLDP_OUI_TIA, 1, {0x00, 0x33, 0x03});
    f.org(LLDP_OUI_TIA, 2, {0x01, 0x40, 0xC8, 0x2E});   // voice, tagged, VLAN 100
    f.org(LLDP_OUI_TIA, 4, {0x51, 0x00, 0x40});
    f.org(LLDP_OUI_TIA, 5, {'r', 'e', 'v', '2'});
    f.org(LLDP_OUI_TIA, 9, {'m', 'a', 'k', 'e', 'r'});
    f.tlv(0, {});
    return f.octets();
}

inline void receive(uint32_t port, const std::vector<uint8_t>& octets)
{
    drv_nic_pkt_t* pkt = nullptr;
    if (rsd_nic_pkt_alloc(uint32_t(octets.size()), &pkt) != 0 || pkt == nullptr)
        fail("no packet");
    std::memcpy(pkt->data, octets.data(), octets.size());
    pkt->length = uint32_t(octets.size());
    pkt->tail = pkt->data + octets.size();
    pkt->rx_port = port;
    if (lldp_pkt_rx(pkt) != 0)
        fail("lldp_pkt_rx did not return 0");
}

// ---- the agent's state, for "nothing changed" ---------------------------------------------

inline std::vector<uint8_t> state_image()
{
    std::vector<uint8_t> s;
    auto add = [&s](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        s.insert(s.end(), b, b + n);
    };
    LLDP_LOCK();
    add(&lldp_enable, sizeof lldp_enable);
    add(&lldp_disable_action, sizeof lldp_disable_action);
    add(&lldp_ttl, sizeof lldp_ttl);
    add(&lldp_tx_interval, sizeof lldp_tx_interval);
    add(&lldp_holdtime, sizeof lldp_holdtime);
    add(&lldp_tx_delay, sizeof lldp_tx_delay);
    add(&lldp_reinit_delay, sizeof lldp_reinit_delay);
    add(&lldp_med_fast_repeat_count, sizeof lldp_med_fast_repeat_count);
    add(&lldp_med_policy_auto, sizeof lldp_med_policy_auto);
    add(lldp_med_policy, sizeof lldp_med_policy);
    add(lldp_med_inventory, sizeof lldp_med_inventory);
    add(lldp_nalvo_info, sizeof lldp_nalvo_info);
    add(lldp_send_now, sizeof lldp_send_now);
    add(lldp_port_entry, sizeof lldp_port_entry);
    add(lldp_db, sizeof lldp_db);
    add(&lldp_statistic, sizeof lldp_statistic);
    add(&lldp_remote_table_change_time, sizeof lldp_remote_table_change_time);
    return s;
}

inline bool has_nul(const char* s, size_t room) { return std::memchr(s, 0, room) != nullptr; }

inline void check_strings()
{
    LLDP_LOCK();
    for (const auto& s : lldp_med_inventory)
        if (!has_nul(s, LLDP_STR_LEN))
            fail("an inventory string slot lost its NUL");
    for (const auto& s : lldp_nalvo_info)
        if (!has_nul(s, LLDP_STR_LEN))
            fail("a proprietary string slot lost its NUL");
    for (const auto& e : lldp_db) {
        if (!has_nul(e.chassis_id.str, sizeof e.chassis_id.str) || !has_nul(e.port_id.str, sizeof e.port_id.str) ||
            !has_nul(e.port_desc, sizeof e.port_desc) || !has_nul(e.sys_name, sizeof e.sys_name) ||
            !has_nul(e.sys_desc, sizeof e.sys_desc))
            fail("a neighbor text lost its NUL");
        for (const auto& inv : e.med_inventory)
            if (!has_nul(inv.value, sizeof inv.value))
                fail("a neighbor inventory text lost its NUL");
        for (const lldp_vlan_name_t* n = &e.vlan_name; n != nullptr; n = n->next)
            if (!has_nul(n->name, sizeof n->name))
                fail("a neighbor VLAN name lost its NUL");
    }
}

// ---- read commands: where each writes, and the operation called directly ----------------------

struct ReadRow {
    uint32_t code;
    uint32_t off, len;                  // the result the command writes into the block
    uint32_t (*direct)(uint8_t* blk);   // the operation with the arguments at their offsets
};

template <class T>
T arg(const uint8_t* blk, uint32_t off)
{
    T v;
    std::memcpy(&v, blk + off, sizeof v);
    return v;
}
template <class T>
T* out(uint8_t* blk, uint32_t off)
{
    return reinterpret_cast<T*>(blk + off);
}

inline const ReadRow kReadRows[] = {
    {SKI_LLDP_ENABLE_GET, 0, 4, [](uint8_t* b) { return lldp_enable_get(out<uint32_t>(b, 0)); }},
    {SKI_LLDP_PORT_GET, 0, 1, [](uint8_t* b) { return lldp_port_get(arg<uint32_t>(b, 4), out<uint8_t>(b, 0)); }},
    {SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET, 4, 3836,
     [](uint8_t* b) { return lldp_portLocalEntryInfo_get(arg<uint32_t>(b, 0), out<display_entry_t>(b, 4)); }},
    {SKI_LLDP_PORT_MED_LOCAL_ENTRY_INFO_GET, 4, 2728,
     [](uint8_t* b) { return lldp_portMedLocalEntryInfo_get(arg<uint32_t>(b, 0), out<display_med_entry_t>(b, 4)); }},
    {SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET, 8, 3836,
     [](uint8_t* b) {
         return lldp_portRemoteEntryInfo_get(arg<uint32_t>(b, 0), arg<uint8_t>(b, 4), out<display_entry_t>(b, 8));
     }},
    {SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET, 8, 2728,
     [](uint8_t* b) {
         return lldp_portMedRemoteEntryInfo_get(arg<uint32_t>(b, 0), arg<uint8_t>(b, 4),
                                                out<display_med_entry_t>(b, 8));
     }},
    {SKI_LLDP_PORT_TLV_OVERLOAD_GET, 4, 88,
     [](uint8_t* b) { return lldp_portTlvOverload_get(arg<uint32_t>(b, 0), out<lldp_tlv_overload_t>(b, 4)); }},
    {SKI_LLDP_STATISTIC_GET, 0, 2032, [](uint8_t* b) { return lldp_statistic_get(out<lldp_statistic_t>(b, 0)); }},
    {SKI_LLDP_PORT_ENTRY_GET, 4, 784,
     [](uint8_t* b) { return lldp_portEntry_get(arg<uint32_t>(b, 0), out<lldp_port_entry_t>(b, 4)); }},
    {SKI_LLDP_DISABLE_ACTION_GET, 0, 4, [](uint8_t* b) { return lldp_disableAction_get(out<uint32_t>(b, 0)); }},
    {SKI_LLDP_PORT_TLV_SEL_GET, 4, 8,
     [](uint8_t* b) { return lldp_portTlvSel_get(arg<uint32_t>(b, 0), out<lldp_tlv_sel_t>(b, 4)); }},
    {SKI_LLDP_PORT_TLV_PVID_ENABLE_GET, 4, 4,
     [](uint8_t* b) { return lldp_portTlvPvidEnable_get(arg<uint32_t>(b, 0), out<uint32_t>(b, 4)); }},
    {SKI_LLDP_PORT_TLV_VLANMASK_GET, 4, 512,
     [](uint8_t* b) { return lldp_portTlvVlanmask_get(arg<uint32_t>(b, 0), out<lldp_vlan_mask_t>(b, 4)); }},
    {SKI_LLDP_TX_DELAY_GET, 0, 2, [](uint8_t* b) { return lldp_tx_delay_get(out<uint16_t>(b, 0)); }},
    {SKI_LLDP_MED_FAST_REPEAT_COUNT_GET, 0, 1,
     [](uint8_t* b) { return lldp_medFastRepeatCount_get(out<uint8_t>(b, 0)); }},
    {SKI_LLDP_MED_NETWORK_POLICY_GET, 4, 48,
     [](uint8_t* b) { return lldp_medNetworkPolicy_get(arg<uint32_t>(b, 0), out<lldp_med_policy_t>(b, 4)); }},
    {SKI_LLDP_MED_NETWORK_POLICY_AUTO_GET, 0, 4,
     [](uint8_t* b) { return lldp_medNetworkPolicyAuto_get(out<uint32_t>(b, 0)); }},
    {SKI_LLDP_PORT_MED_TLV_SEL_GET, 4, 4,
     [](uint8_t* b) { return lldp_portMedTlvSel_get(arg<uint32_t>(b, 0), out<lldp_med_tlv_sel_t>(b, 4)); }},
    {SKI_LLDP_PORT_MED_ENABLE_GET, 4, 4,
     [](uint8_t* b) { return lldp_portMedEnable_get(arg<uint32_t>(b, 0), out<uint32_t>(b, 4)); }},
    {SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_GET, 4, 4,
     [](uint8_t* b) { return lldp_portMedNetworkPolicyBind_get(arg<uint32_t>(b, 0), out<uint32_t>(b, 4)); }},
    {SKI_LLDP_PORT_MED_LOCATION_GET, 4, 210,
     [](uint8_t* b) { return lldp_portMedLocation_get(arg<uint32_t>(b, 0), out<lldp_med_location_t>(b, 4)); }},
    {SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET, 0, 4,
     [](uint8_t* b) { return lldp_remoteTableChangeTime_get(out<uint32_t>(b, 0)); }},
};
static_assert(sizeof(kReadRows) / sizeof(kReadRows[0]) == 22);

inline const ReadRow* read_row(uint32_t code)
{
    for (const ReadRow& r : kReadRows)
        if (r.code == code)
            return &r;
    return nullptr;
}

// ---- write commands: what a successful one must have stored --------------------------------

inline bool same(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// The string a string command carries: up to its NUL, at most 63 characters, within the block.
inline std::string block_string(const uint8_t* blk)
{
    const char* s = reinterpret_cast<const char*>(blk + SKI_LLDP_OFF_INDEX_DATA);
    size_t n = strnlen(s, SKI_LLDP_STRING_ROOM);
    return std::string(s, n > LLDP_STR_MAX ? LLDP_STR_MAX : n);
}

inline void check_stored(uint32_t code, const uint8_t* b)
{
    const uint32_t port = arg<uint32_t>(b, 0);
    const uint32_t v32 = arg<uint32_t>(b, 4);
    LLDP_LOCK();
    const lldp_port_entry_t* e = port < LLDP_PORT_SLOTS ? &lldp_port_entry[port] : nullptr;
    auto need_port = [&] {
        if (e == nullptr)
            fail("a port command beyond the table succeeded");
    };
    switch (code) {
    case SKI_LLDP_ENABLE_SET:
        if (lldp_enable != arg<uint32_t>(b, 0))
            fail("enable not stored");
        break;
    case SKI_LLDP_PORT_SET: {
        // Codes other than 1 to 4 change nothing and still succeed.
        uint8_t mode = 0;
        if (b[0] >= LLDP_PORT_MODE_RX && b[0] <= LLDP_PORT_MODE_DISABLE && (lldp_port_get(v32, &mode) != 0 || mode != b[0]))
            fail("port mode not stored");
        break;
    }
    case SKI_LLDP_HOLDTIME_SET:
        if (lldp_holdtime != b[0] || lldp_ttl != std::min<uint64_t>(uint64_t(lldp_tx_interval) * b[0], 65535))
            fail("hold time or time to live wrong");
        break;
    case SKI_LLDP_TX_INTERVAL_SET:
        if (lldp_tx_interval != arg<uint32_t>(b, 0) ||
            lldp_ttl != std::min<uint64_t>(uint64_t(lldp_tx_interval) * lldp_holdtime, 65535))
            fail("transmit interval or time to live wrong");
        break;
    case SKI_LLDP_REINIT_DELAY_SET:
        if (lldp_reinit_delay != b[0])
            fail("reinit delay not stored");
        break;
    case SKI_LLDP_STATISTICS_CLEAR: {
        const lldp_statistic_t zero{};
        if (!same(&lldp_statistic, &zero, sizeof zero))
            fail("statistics not cleared");
        break;
    }
    case SKI_LLDP_DISABLE_ACTION_SET:
        if (lldp_disable_action != arg<uint32_t>(b, 0))
            fail("disable action not stored");
        break;
    case SKI_LLDP_PORT_TLV_SEL_SET:
        need_port();
        if (!same(&e->tlv_sel, b + 4, 8))
            fail("TLV selection not stored");
        break;
    case SKI_LLDP_PORT_TLV_PVID_ENABLE_SET:
        need_port();
        if (e->tlv_pvid_enable != v32)
            fail("PVID enable not stored");
        break;
    case SKI_LLDP_PORT_TLV_VLANMASK_SET:
        need_port();
        if (!same(e->tlv_vlan_mask, b + 4, 512))
            fail("VLAN mask not stored");
        break;
    case SKI_LLDP_TX_DELAY_SET:
        if (lldp_tx_delay != arg<uint16_t>(b, 0))
            fail("transmit delay not stored");
        break;
    case SKI_LLDP_MED_FAST_REPEAT_COUNT_SET:
        if (lldp_med_fast_repeat_count != b[0])
            fail("fast repeat count not stored");
        break;
    case SKI_LLDP_MED_NETWORK_POLICY_SET:
        if (port >= LLDP_MED_POLICY_NUM)
            fail("a policy slot beyond the table was accepted");
        if (!same(&lldp_med_policy[port], b + 4, 48))
            fail("network policy not stored");
        break;
    case SKI_LLDP_MED_NETWORK_POLICY_AUTO_SET:
        if (lldp_med_policy_auto != arg<uint32_t>(b, 0))
            fail("automatic policy not stored");
        break;
    case SKI_LLDP_PORT_MED_TLV_SEL_SET:
        need_port();
        if (!same(&e->med_tlv_sel, b + 4, 4))
            fail("LLDP-MED TLV selection not stored");
        break;
    case SKI_LLDP_PORT_MED_ENABLE_SET:
        need_port();
        if (e->med_enable != v32)
            fail("LLDP-MED enable not stored");
        break;
    case SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET:
        need_port();
        if (e->med_policy_bind != v32)
            fail("policy bindings not stored");
        break;
    case SKI_LLDP_PORT_MED_LOCATION_SET:
        need_port();
        if (!same(&e->med_location, b + 4, 210))
            fail("location not stored");
        break;
    case SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR:
        need_port();
        if (lldp_db[port].ttl_left != 0)
            fail("neighbor not marked for removal");
        break;
    case SKI_LLDP_MED_INVENTORY_SET:
    case SKI_LLDP_NALVO_SET: {
        const bool inv = code == SKI_LLDP_MED_INVENTORY_SET;
        if (port >= (inv ? LLDP_MED_INVENTORY_SLOTS : LLDP_NALVO_SLOTS))
            fail("a string slot beyond the table was accepted");
        const char* slot = inv ? lldp_med_inventory[port] : lldp_nalvo_info[port];
        if (std::string(slot, strnlen(slot, LLDP_STR_LEN)) != block_string(b))
            fail("string not stored as carried");
        break;
    }
    default:
        break;
    }
}

// ---- one input ------------------------------------------------------------------------------

struct CallerBlock {
    uint8_t before[64];
    ski_lldp_param_t p;
    uint8_t after[64];
};

inline void set_port_count(SimSwitch& sim, uint32_t sel)
{
    static constexpr uint32_t kCounts[4] = {kFuzzMuxPorts, 72, 8, 52};
    sim.set_port_num(kCounts[sel & 3]);
}

}  // namespace fuzz_mux

// Returns the command's result (0 for an input too short to name one).
inline int32_t fuzz_mux_one(SimSwitch& sim, const uint8_t* data, size_t size)
{
    using namespace fuzz_mux;
    if (size < 1)
        return 0;
    FuzzReader in(data, size);
    const uint8_t sel = in.u8();
    const uint32_t raw = in.u32();
    const uint8_t setup = in.u8();
    const uint8_t nbr = in.u8();
    const uint8_t faults = in.u8();
    const uint32_t code = sel < 5 * SKI_LLDP_CMD_NUM ? kSkiLldpCommands[sel % SKI_LLDP_CMD_NUM].code : raw;

    sim.clear_faults();
    set_port_count(sim, setup >> 4);
    fuzz_agent_reset();
    if (sim.ski_handler(SKI_LLDP_FAMILY) == nullptr && ski_lldp_init() != 0)
        fail("command handler not registered");
    const uint32_t n = sim.port_num();

    if (setup & 0x02) {
        {
            LLDP_LOCK();
            lldp_enable = 1;
        }
        for (uint32_t i = 0; i < 8; ++i) {
            const uint32_t p = kFuzzMuxNeighborPorts[i];
            if (!(nbr & (1u << i)) || p >= n)
                continue;
            {
                LLDP_LOCK();
                lldp_port_entry[p].rx_enable = 1;
            }
            const uint32_t variant = (faults >> 3 & 3) == 0 ? 0 : ((faults >> 3 & 3) + i) % 4;
            receive(p, variant == 0 ? neighbor_frame(p, setup & 0x04) : unusual_neighbor_frame(p, variant));
            LLDP_LOCK();
            if (lldp_db[p].chassis_id.type == 0)
                fail("a neighbor of the setup was not stored");
        }
    }
    {
        LLDP_LOCK();
        lldp_enable = (setup & 0x01) ? 1 : 0;
        for (uint32_t p = 0; p < LLDP_PORT_SLOTS; ++p)
            lldp_port_entry[p].rx_enable = (setup & 0x40) ? 1 : lldp_port_entry[p].rx_enable;
    }
    sim.clear_records();

    CallerBlock cb;
    std::memset(cb.before, 0xA5, sizeof cb.before);
    std::memset(cb.after, 0x5A, sizeof cb.after);
    for (uint32_t i = 0; i < SKI_LLDP_PARAM_SIZE; ++i)
        cb.p.octets[i] = uint8_t(i * 13 + 7);
    for (uint32_t i = 0; i < SKI_LLDP_PARAM_SIZE && in.left() > 0; ++i)
        cb.p.octets[i] = in.u8();
    const ski_lldp_param_t sent = cb.p;

    const std::vector<uint8_t> image_before = state_image();
    const size_t allocs_before = sim.outstanding_allocs();
    const uint64_t copies_back = sim.calls(SimSwitch::Svc::CopyToUser);
    if (faults & 0x01)
        sim.fail_next(SimSwitch::Svc::Alloc, 1);
    if (faults & 0x02)
        sim.fail_next(SimSwitch::Svc::CopyFromUser, 1);
    if (faults & 0x04)
        sim.fail_next(SimSwitch::Svc::CopyToUser, 1);

    const int32_t rc = sim.command(code, &cb.p);
    sim.clear_faults();
    std::snprintf(context(), 96, "code 0x%x, result %d, %u ports", unsigned(code), int(rc), unsigned(n));

    for (uint8_t g : cb.before)
        if (g != 0xA5)
            fail("written before the caller's block");
    for (uint8_t g : cb.after)
        if (g != 0x5A)
            fail("written past the caller's block");
    if (sim.outstanding_allocs() > allocs_before)
        fail("the command's block was not released");

    const ski_lldp_cmd_info_t* info = ski_lldp_cmd_find(code);
    const bool ran = !(faults & 0x03);
    const bool unchanged = same(cb.p.octets, sent.octets, SKI_LLDP_PARAM_SIZE);
    if (!ran) {
        if (rc != ((faults & 0x01) ? SKI_LLDP_ERR_NO_BLOCK : SKI_LLDP_ERR_COPY_IN))
            fail("a block that could not be had gave another result");
        if (!unchanged || sim.calls(SimSwitch::Svc::CopyToUser) != copies_back)
            fail("copied back without a block");
        if (state_image() != image_before)
            fail("an operation ran without a block");
    } else if (info == nullptr) {
        if (rc != SKI_LLDP_ERR_UNKNOWN_CMD)
            fail("an unknown code did not give -1");
        if (!unchanged || sim.calls(SimSwitch::Svc::CopyToUser) != copies_back)
            fail("an unknown code wrote the caller's block");
        if (state_image() != image_before)
            fail("an unknown code changed the agent");
    } else if (info->dir == SKI_LLDP_DIR_WRITE) {
        if (!unchanged || sim.calls(SimSwitch::Svc::CopyToUser) != copies_back)
            fail("a write command wrote the caller's block");
        if (rc != 0 && state_image() != image_before)
            fail("a failed write command changed the agent");
        if (rc == 0)
            check_stored(code, sent.octets);
    } else {
        const ReadRow* row = read_row(code);
        if (row == nullptr)
            fail("a read command without its row");
        if (sim.calls(SimSwitch::Svc::CopyToUser) != copies_back + 1)
            fail("a read command was not copied back exactly once");
        if (state_image() != image_before)
            fail("a read command changed the agent");
        if (faults & 0x04) {
            if (!unchanged)
                fail("a failed copy back wrote the caller's block");
        } else {
            if (rc != 0 && !unchanged)
                fail("a failed read command wrote the caller's block");
            for (uint32_t i = 0; i < SKI_LLDP_PARAM_SIZE; ++i)
                if ((i < row->off || i >= row->off + row->len) && cb.p.octets[i] != sent.octets[i])
                    fail("a read command wrote outside its result");
            // The operation called directly with the arguments at their documented offsets.
            alignas(8) uint8_t work[SKI_LLDP_PARAM_SIZE];
            std::memcpy(work, sent.octets, SKI_LLDP_PARAM_SIZE);
            const int32_t want = int32_t(row->direct(work));
            if (want != rc)
                fail("the command's result differs from the operation's");
            if (!same(work, cb.p.octets, SKI_LLDP_PARAM_SIZE))
                fail("the command's block differs from what the operation writes");
        }
    }
    check_strings();

    if (setup & 0x08)
        lldp_timer_tick();
    if (sim.outstanding_packets() != 0)
        fail("frame neither released nor transmitted");
    if (!sim.packet_errors().empty())
        fail(sim.packet_errors().front().c_str());

    fuzz_neighbors_clear();
    if (sim.outstanding_allocs() != 0)
        fail("memory block leaked");
    if (!sim.memory_errors().empty())
        fail(sim.memory_errors().front().c_str());
    sim.clear_records();
    set_port_count(sim, 0);
    return rc;
}
