// The command multiplexer, driven through the simulated command channel with a caller block:
// every command code with its arguments at their offsets and widths, what it returns, what it
// changes and which octets of the caller's block come back changed.
#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "ski/ski_lldp.h"
#include "support/frame_builder.h"
#include "support/test_config_support.h"

using namespace cfgt;

namespace {

constexpr uint32_t kN = 28;

// A caller block: every octet starts as a position-dependent background value, so an octet that
// the multiplexer writes by mistake shows.
struct Blk {
    ski_lldp_param_t p;
    Blk()
    {
        for (uint32_t i = 0; i < SKI_LLDP_PARAM_SIZE; ++i)
            p.octets[i] = uint8_t(i * 13 + 7);
    }
    template <class T>
    Blk& put(uint32_t off, const T& v)
    {
        EXPECT_TRUE(ski_lldp_param_write(p, off, v));
        return *this;
    }
    Blk& put_bytes(uint32_t off, std::initializer_list<uint8_t> b)
    {
        std::copy(b.begin(), b.end(), p.octets + off);
        return *this;
    }
    template <class T>
    T get(uint32_t off) const
    {
        T v{};
        EXPECT_TRUE(ski_lldp_param_read(p, off, v));
        return v;
    }
    std::vector<uint8_t> range(uint32_t off, uint32_t len) const
    {
        return std::vector<uint8_t>(p.octets + off, p.octets + off + len);
    }
};

template <class T>
std::vector<uint8_t> bytes_of(const T& v)
{
    const auto* b = reinterpret_cast<const uint8_t*>(&v);
    return std::vector<uint8_t>(b, b + sizeof v);
}

template <class T>
T patterned(uint8_t seed)
{
    T v;
    auto* b = reinterpret_cast<uint8_t*>(&v);
    for (size_t i = 0; i < sizeof v; ++i)
        b[i] = uint8_t(seed + i * 3);
    return v;
}

lldp_med_location_t a_location()
{
    lldp_med_location_t l{};
    l.coord_len = 16;
    for (uint8_t i = 0; i < 16; ++i)
        l.coord[i] = uint8_t(0x40 + i);
    l.civic_len = 6;
    std::memcpy(l.civic, "\x00\x02US\x01\x02", 6);
    l.elin_len = 10;
    std::memcpy(l.elin, "5551234567", 10);
    return l;
}

lldp_med_policy_t a_policy(uint8_t valid = 1, uint32_t app = 1)
{
    lldp_med_policy_t p = patterned<lldp_med_policy_t>(0x31);
    p.valid = valid;
    p.app_type = app;
    return p;
}

void a_neighbor_on(uint32_t port)
{
    fb::enable_rx(port);
    ASSERT_EQ(fb::rx(port, fb::Frame()
                               .mandatory(120, "gi0/7")
                               .add(fb::sys_name("peer-7"))
                               .add(fb::mgmt_ipv4(0xC0A80107))
                               .end()
                               .build()),
              0u);
    ASSERT_NE(fb::neighbor(port).chassis_id.type, 0);
}

struct MuxCase {
    std::string name;
    uint32_t code;
    std::function<void(Blk&)> args;
    std::function<void()> arrange;   // agent state before the command
    uint32_t result;
    // Read commands: the octets the command writes and what they must hold afterwards.
    uint32_t out_off = 0;
    uint32_t out_len = 0;
    std::function<std::vector<uint8_t>()> out;
    // Agent state afterwards.
    std::function<void()> check;
};

bool is_read(uint32_t code) { return ski_lldp_cmd_find(code)->dir == SKI_LLDP_DIR_READ; }

// Direct calls of the view operations into a record of their own, for comparison.
template <class Rec, class F>
std::vector<uint8_t> direct(size_t size, F f)
{
    std::vector<uint8_t> buf(size + 8, 0xCC);
    EXPECT_EQ(f(reinterpret_cast<Rec*>(buf.data())), 0u);
    buf.resize(size);
    return buf;
}

const std::vector<MuxCase>& mux_cases()
{
    static const std::vector<MuxCase> v = [] {
        std::vector<MuxCase> c;
        auto nothing = [] {};

        // ---------------- write commands ----------------
        c.push_back({"enable_on", SKI_LLDP_ENABLE_SET, [](Blk& b) { b.put<uint32_t>(0, 1); }, nothing, 0, 0, 0, {},
                     [] { LLDP_LOCK(); EXPECT_EQ(lldp_enable, 1u); }});
        c.push_back({"enable_2_refused", SKI_LLDP_ENABLE_SET, [](Blk& b) { b.put<uint32_t>(0, 2); }, nothing,
                     SYS_ERR_INPUT, 0, 0, {}, [] { LLDP_LOCK(); EXPECT_EQ(lldp_enable, 0u); }});
        // The enable value is 32 bits wide: 0x01000001 is not 1.
        c.push_back({"enable_u32_wide", SKI_LLDP_ENABLE_SET, [](Blk& b) { b.put<uint32_t>(0, 0x01000001); },
                     nothing, SYS_ERR_INPUT, 0, 0, {}, [] { LLDP_LOCK(); EXPECT_EQ(lldp_enable, 0u); }});
        c.push_back({"port_mode", SKI_LLDP_PORT_SET,
                     [](Blk& b) { b.put_bytes(0, {3, 0xAA, 0xAA, 0xAA}).put<uint32_t>(4, 6); }, nothing, 0, 0, 0, {},
                     [] {
                         EXPECT_EQ(entry(6).tx_enable, 1u);
                         EXPECT_EQ(entry(6).rx_enable, 1u);
                     }});
        c.push_back({"port_mode_bad_port", SKI_LLDP_PORT_SET,
                     [](Blk& b) { b.put_bytes(0, {3, 0, 0, 0}).put<uint32_t>(4, kN); }, nothing, SYS_ERR_PORT_ID, 0,
                     0, {}, nullptr});
        c.push_back({"holdtime", SKI_LLDP_HOLDTIME_SET, [](Blk& b) { b.put_bytes(0, {5, 1, 0, 0}); }, nothing, 0, 0,
                     0, {}, [] {
                         LLDP_LOCK();
                         EXPECT_EQ(lldp_holdtime, 5u);
                         EXPECT_EQ(lldp_ttl, 150u);
                     }});
        c.push_back({"tx_interval_u32", SKI_LLDP_TX_INTERVAL_SET, [](Blk& b) { b.put<uint32_t>(0, 0x00010020); },
                     nothing, 0, 0, 0, {}, [] {
                         LLDP_LOCK();
                         EXPECT_EQ(lldp_tx_interval, 0x00010020u);
                         EXPECT_EQ(lldp_ttl, 65535u);
                     }});
        c.push_back({"reinit_delay_u8", SKI_LLDP_REINIT_DELAY_SET, [](Blk& b) { b.put_bytes(0, {7, 9, 9, 9}); },
                     nothing, 0, 0, 0, {}, [] { LLDP_LOCK(); EXPECT_EQ(lldp_reinit_delay, 7u); }});
        c.push_back({"statistics_clear", SKI_LLDP_STATISTICS_CLEAR, [](Blk&) {},
                     [] {
                         LLDP_LOCK();
                         lldp_statistic.rem_tables_inserts = 5;
                         lldp_statistic.port[3].rx_frames_total = 9;
                     },
                     0, 0, 0, {}, [] {
                         const lldp_statistic_t zero{};
                         const lldp_statistic_t s = fb::stats();
                         EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);
                     }});
        c.push_back({"disable_action", SKI_LLDP_DISABLE_ACTION_SET, [](Blk& b) { b.put<uint32_t>(0, 0x01020304); },
                     nothing, 0, 0, 0, {}, [] { LLDP_LOCK(); EXPECT_EQ(lldp_disable_action, 0x01020304u); }});
        c.push_back({"tlv_sel", SKI_LLDP_PORT_TLV_SEL_SET,
                     [](Blk& b) { b.put<uint32_t>(0, 3).put_bytes(4, {1, 0, 1, 0, 1, 0, 1, 2}); }, nothing, 0, 0, 0, {},
                     [] {
                         const lldp_tlv_sel_t want{1, 0, 1, 0, 1, 0, 1, 2};
                         const auto e = entry(3);
                         EXPECT_EQ(std::memcmp(&e.tlv_sel, &want, 8), 0);
                         EXPECT_EQ(e.tlv_pvid_enable, 0u) << "more than 8 octets taken";
                     }});
        c.push_back({"tlv_sel_bad_port", SKI_LLDP_PORT_TLV_SEL_SET,
                     [](Blk& b) { b.put<uint32_t>(0, 0xFFFFFFFF); }, nothing, SYS_ERR_PORT_ID, 0, 0, {}, nullptr});
        c.push_back({"pvid_enable_u32", SKI_LLDP_PORT_TLV_PVID_ENABLE_SET,
                     [](Blk& b) { b.put<uint32_t>(0, 3).put<uint32_t>(4, 0x01000001); }, nothing, 0, 0, 0, {},
                     [] { EXPECT_EQ(entry(3).tlv_pvid_enable, 0x01000001u); }});
        c.push_back({"vlanmask", SKI_LLDP_PORT_TLV_VLANMASK_SET,
                     [](Blk& b) {
                         lldp_vlan_mask_t m{};
                         m.word[0] = 0x2;             // VLAN 1: a member
                         m.word[127] = 0x80000000u;   // VLAN 4095: never asked
                         b.put<uint32_t>(0, 3).put(4, m);
                     },
                     nothing, 0, 0, 0, {}, [] {
                         const auto e = entry(3);
                         EXPECT_EQ(e.tlv_vlan_mask[0], 2u);
                         EXPECT_EQ(e.tlv_vlan_mask[127], 0x80000000u);
                         EXPECT_EQ(e.tlv_vlan_mask[1], 0u);
                     }});
        c.push_back({"vlanmask_not_member", SKI_LLDP_PORT_TLV_VLANMASK_SET,
                     [](Blk& b) {
                         lldp_vlan_mask_t m{};
                         m.word[0] = 1u << 20;
                         b.put<uint32_t>(0, 3).put(4, m);
                     },
                     nothing, SYS_ERR_VLAN_NOT_MEMBER, 0, 0, {}, [] { EXPECT_EQ(entry(3).tlv_vlan_mask[0], 0u); }});
        c.push_back({"tx_delay_u16", SKI_LLDP_TX_DELAY_SET, [](Blk& b) { b.put<uint16_t>(0, 0x0102); }, nothing, 0,
                     0, 0, {}, [] { LLDP_LOCK(); EXPECT_EQ(lldp_tx_delay, 0x0102u); }});
        c.push_back({"fast_repeat_u8", SKI_LLDP_MED_FAST_REPEAT_COUNT_SET, [](Blk& b) { b.put_bytes(0, {9, 1}); },
                     nothing, 0, 0, 0, {}, [] { LLDP_LOCK(); EXPECT_EQ(lldp_med_fast_repeat_count, 9u); }});
        c.push_back({"network_policy", SKI_LLDP_MED_NETWORK_POLICY_SET,
                     [](Blk& b) { b.put<uint32_t>(0, 5).put(4, a_policy()); }, nothing, 0, 0, 0, {}, [] {
                         const lldp_med_policy_t want = a_policy();
                         LLDP_LOCK();
                         EXPECT_EQ(std::memcmp(&lldp_med_policy[5], &want, sizeof want), 0);
                     }});
        c.push_back({"network_policy_bad_index", SKI_LLDP_MED_NETWORK_POLICY_SET,
                     [](Blk& b) { b.put<uint32_t>(0, 32).put(4, a_policy()); }, nothing, SYS_ERR_INPUT, 0, 0, {},
                     nullptr});
        c.push_back({"policy_auto_u32", SKI_LLDP_MED_NETWORK_POLICY_AUTO_SET,
                     [](Blk& b) { b.put<uint32_t>(0, 0x100); }, nothing, 0, 0, 0, {},
                     [] { LLDP_LOCK(); EXPECT_EQ(lldp_med_policy_auto, 0x100u); }});
        c.push_back({"med_tlv_sel", SKI_LLDP_PORT_MED_TLV_SEL_SET,
                     [](Blk& b) { b.put<uint32_t>(0, 3).put_bytes(4, {1, 2, 3, 4}); }, nothing, 0, 0, 0, {}, [] {
                         const auto e = entry(3);
                         EXPECT_EQ(e.med_tlv_sel.network_policy, 1u);
                         EXPECT_EQ(e.med_tlv_sel.inventory, 4u);
                         EXPECT_EQ(e.med_policy_bind, 0u) << "more than 4 octets taken";
                     }});
        c.push_back({"med_enable_u32", SKI_LLDP_PORT_MED_ENABLE_SET,
                     [](Blk& b) { b.put<uint32_t>(0, 3).put<uint32_t>(4, 0x01000001); }, nothing, 0, 0, 0, {},
                     [] { EXPECT_EQ(entry(3).med_enable, 0x01000001u); }});
        c.push_back({"policy_bind", SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET,
                     [](Blk& b) { b.put<uint32_t>(0, 3).put<uint32_t>(4, 0x4); },
                     [] { lldp_medNetworkPolicy_set(2, a_policy()); }, 0, 0, 0, {},
                     [] { EXPECT_EQ(entry(3).med_policy_bind, 4u); }});
        c.push_back({"policy_bind_invalid", SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET,
                     [](Blk& b) { b.put<uint32_t>(0, 3).put<uint32_t>(4, 0x8); }, nothing, SYS_ERR_MED_POLICY_INVALID,
                     0, 0, {}, [] { EXPECT_EQ(entry(3).med_policy_bind, 0u); }});
        c.push_back({"location", SKI_LLDP_PORT_MED_LOCATION_SET,
                     [](Blk& b) { b.put<uint32_t>(0, 3).put(4, a_location()); }, nothing, 0, 0, 0, {}, [] {
                         const auto want = a_location();
                         const auto e = entry(3);
                         EXPECT_EQ(std::memcmp(&e.med_location, &want, sizeof want), 0);
                     }});
        c.push_back({"location_elin_too_long", SKI_LLDP_PORT_MED_LOCATION_SET,
                     [](Blk& b) {
                         auto l = a_location();
                         l.elin_len = 26;
                         b.put<uint32_t>(0, 3).put(4, l);
                     },
                     nothing, SYS_ERR_INPUT, 0, 0, {}, [] { EXPECT_EQ(entry(3).med_location.coord_len, 0u); }});
        c.push_back({"remote_clear_idx_u8", SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR,
                     [](Blk& b) { b.put<uint32_t>(0, 3).put_bytes(4, {0, 1, 1, 1}); }, [] { a_neighbor_on(3); }, 0, 0,
                     0, {}, [] { EXPECT_EQ(fb::neighbor(3).ttl_left, 0u); }});
        c.push_back({"remote_clear_idx_1", SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR,
                     [](Blk& b) { b.put<uint32_t>(0, 3).put_bytes(4, {1, 0, 0, 0}); }, [] { a_neighbor_on(3); },
                     SYS_ERR_INPUT, 0, 0, {}, [] { EXPECT_NE(fb::neighbor(3).ttl_left, 0u); }});
        c.push_back({"inventory", SKI_LLDP_MED_INVENTORY_SET,
                     [](Blk& b) {
                         b.put<uint32_t>(0, 7);
                         std::memcpy(b.p.octets + 4, "sw-1.0", 7);
                     },
                     nothing, 0, 0, 0, {}, [] { LLDP_LOCK(); EXPECT_STREQ(lldp_med_inventory[7], "sw-1.0"); }});
        c.push_back({"inventory_without_nul", SKI_LLDP_MED_INVENTORY_SET,
                     [](Blk& b) {
                         b.put<uint32_t>(0, 8);
                         std::memset(b.p.octets + 4, 'A', SKI_LLDP_PARAM_SIZE - 4);
                     },
                     nothing, 0, 0, 0, {},
                     [] { LLDP_LOCK(); EXPECT_EQ(std::string(lldp_med_inventory[8]), std::string(63, 'A')); }});
        c.push_back({"inventory_bad_index", SKI_LLDP_MED_INVENTORY_SET,
                     [](Blk& b) { b.put<uint32_t>(0, 12).put_bytes(4, {'x', 0}); }, nothing, SYS_ERR_INPUT, 0, 0, {},
                     nullptr});
        c.push_back({"nalvo", SKI_LLDP_NALVO_SET,
                     [](Blk& b) {
                         b.put<uint32_t>(0, 3);
                         std::memcpy(b.p.octets + 4, "fw 7.2", 7);
                     },
                     nothing, 0, 0, 0, {}, [] { LLDP_LOCK(); EXPECT_STREQ(lldp_nalvo_info[3], "fw 7.2"); }});
        c.push_back({"nalvo_without_nul", SKI_LLDP_NALVO_SET,
                     [](Blk& b) {
                         b.put<uint32_t>(0, 4);
                         std::memset(b.p.octets + 4, 'B', SKI_LLDP_PARAM_SIZE - 4);
                     },
                     nothing, 0, 0, 0, {},
                     [] { LLDP_LOCK(); EXPECT_EQ(std::string(lldp_nalvo_info[4]), std::string(63, 'B')); }});

        // ---------------- read commands ----------------
        c.push_back({"enable", SKI_LLDP_ENABLE_GET, [](Blk&) {}, [] { LLDP_LOCK(); lldp_enable = 1; }, 0, 0, 4,
                     [] { return bytes_of(uint32_t(1)); }, nullptr});
        c.push_back({"port_mode", SKI_LLDP_PORT_GET, [](Blk& b) { b.put<uint32_t>(4, 6); },
                     [] { with_entry(6, [](lldp_port_entry_t& e) { e.tx_enable = 1; }); }, 0, 0, 1,
                     [] { return std::vector<uint8_t>{2}; }, nullptr});
        c.push_back({"port_mode_bad_port", SKI_LLDP_PORT_GET, [](Blk& b) { b.put<uint32_t>(4, kN); }, nothing,
                     SYS_ERR_PORT_ID, 0, 0, {}, nullptr});
        c.push_back({"local_view", SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET, [](Blk& b) { b.put<uint32_t>(0, 5); },
                     [] { lldp_portTlvSel_set(5, lldp_tlv_sel_t{1, 1, 1, 1, 1, 1, 1, 1}); }, 0, 4,
                     SKI_LLDP_SIZE_DISPLAY_ENTRY, [] {
                         return direct<display_entry_t>(SKI_LLDP_SIZE_DISPLAY_ENTRY, [](display_entry_t* d) {
                             return lldp_portLocalEntryInfo_get(5, d);
                         });
                     },
                     nullptr});
        c.push_back({"med_local_view", SKI_LLDP_PORT_MED_LOCAL_ENTRY_INFO_GET, [](Blk& b) { b.put<uint32_t>(0, 5); },
                     [] {
                         lldp_portMedEnable_set(5, 1);
                         lldp_portMedLocation_set(5, a_location());
                     },
                     0, 4, SKI_LLDP_SIZE_DISPLAY_MED_ENTRY, [] {
                         return direct<display_med_entry_t>(SKI_LLDP_SIZE_DISPLAY_MED_ENTRY,
                                                            [](display_med_entry_t* d) {
                                                                return lldp_portMedLocalEntryInfo_get(5, d);
                                                            });
                     },
                     nullptr});
        c.push_back({"remote_view_no_neighbor", SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET,
                     [](Blk& b) { b.put<uint32_t>(0, 5).put_bytes(4, {0, 0x11, 0x22, 0x33}); }, nothing, 0, 8,
                     SKI_LLDP_SIZE_DISPLAY_ENTRY,
                     [] { return std::vector<uint8_t>(SKI_LLDP_SIZE_DISPLAY_ENTRY, 0); }, nullptr});
        c.push_back({"remote_view", SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET,
                     [](Blk& b) { b.put<uint32_t>(0, 5).put_bytes(4, {0, 0x11, 0x22, 0x33}); },
                     [] { a_neighbor_on(5); }, 0, 8, SKI_LLDP_SIZE_DISPLAY_ENTRY, [] {
                         auto v = direct<display_entry_t>(SKI_LLDP_SIZE_DISPLAY_ENTRY, [](display_entry_t* d) {
                             return lldp_portRemoteEntryInfo_get(5, 0, d);
                         });
                         EXPECT_NE(v, std::vector<uint8_t>(v.size(), 0)) << "the neighbor view is empty";
                         return v;
                     },
                     nullptr});
        // A refused view gives the caller its own octets back, like every failed read.
        c.push_back({"remote_view_bad_port", SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET,
                     [](Blk& b) { b.put<uint32_t>(0, kN).put_bytes(4, {0, 0x11, 0x22, 0x33}); }, nothing,
                     SYS_ERR_PORT_ID, 0, 0, {}, nullptr});
        c.push_back({"remote_view_idx_1", SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET,
                     [](Blk& b) { b.put<uint32_t>(0, 5).put_bytes(4, {1, 0x11, 0x22, 0x33}); },
                     [] { a_neighbor_on(6); }, SYS_ERR_INPUT, 0, 0, {}, nullptr});
        c.push_back({"local_view_bad_port", SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET,
                     [](Blk& b) { b.put<uint32_t>(0, kN); }, nothing, SYS_ERR_PORT_ID, 0, 0, {}, nullptr});
        c.push_back({"med_remote_view", SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET,
                     [](Blk& b) { b.put<uint32_t>(0, 5).put_bytes(4, {0, 0x11, 0x22, 0x33}); },
                     [] { a_neighbor_on(5); }, 0, 8, SKI_LLDP_SIZE_DISPLAY_MED_ENTRY, [] {
                         return direct<display_med_entry_t>(SKI_LLDP_SIZE_DISPLAY_MED_ENTRY,
                                                            [](display_med_entry_t* d) {
                                                                return lldp_portMedRemoteEntryInfo_get(5, 0, d);
                                                            });
                     },
                     nullptr});
        c.push_back({"overload", SKI_LLDP_PORT_TLV_OVERLOAD_GET, [](Blk& b) { b.put<uint32_t>(0, 5); },
                     [] { lldp_portTlvSel_set(5, lldp_tlv_sel_t{1, 1, 1, 1, 1, 1, 1, 1}); }, 0, 4,
                     SKI_LLDP_SIZE_TLV_OVERLOAD, [] {
                         return direct<lldp_tlv_overload_t>(SKI_LLDP_SIZE_TLV_OVERLOAD, [](lldp_tlv_overload_t* o) {
                             return lldp_portTlvOverload_get(5, o);
                         });
                     },
                     nullptr});
        c.push_back({"statistic", SKI_LLDP_STATISTIC_GET, [](Blk&) {},
                     [] { LLDP_LOCK(); lldp_statistic = patterned<lldp_statistic_t>(0x21); }, 0, 0,
                     SKI_LLDP_SIZE_STATISTIC, [] { return bytes_of(patterned<lldp_statistic_t>(0x21)); }, nullptr});
        c.push_back({"port_entry", SKI_LLDP_PORT_ENTRY_GET, [](Blk& b) { b.put<uint32_t>(0, 5); },
                     [] { with_entry(5, [](lldp_port_entry_t& e) { e = patterned<lldp_port_entry_t>(0x61); }); }, 0,
                     4, SKI_LLDP_SIZE_PORT_ENTRY, [] { return bytes_of(patterned<lldp_port_entry_t>(0x61)); },
                     nullptr});
        c.push_back({"port_entry_bad_port", SKI_LLDP_PORT_ENTRY_GET, [](Blk& b) { b.put<uint32_t>(0, kN); }, nothing,
                     SYS_ERR_PORT_ID, 0, 0, {}, nullptr});
        c.push_back({"disable_action", SKI_LLDP_DISABLE_ACTION_GET, [](Blk&) {},
                     [] { LLDP_LOCK(); lldp_disable_action = 0x0A0B0C0D; }, 0, 0, 4,
                     [] { return bytes_of(uint32_t(0x0A0B0C0D)); }, nullptr});
        c.push_back({"tlv_sel", SKI_LLDP_PORT_TLV_SEL_GET, [](Blk& b) { b.put<uint32_t>(0, 5); },
                     [] { lldp_portTlvSel_set(5, lldp_tlv_sel_t{1, 2, 3, 4, 5, 6, 7, 8}); }, 0, 4, 8,
                     [] { return std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}; }, nullptr});
        c.push_back({"pvid_enable", SKI_LLDP_PORT_TLV_PVID_ENABLE_GET, [](Blk& b) { b.put<uint32_t>(0, 5); },
                     [] { lldp_portTlvPvidEnable_set(5, 0x01020304); }, 0, 4, 4,
                     [] { return bytes_of(uint32_t(0x01020304)); }, nullptr});
        c.push_back({"vlanmask", SKI_LLDP_PORT_TLV_VLANMASK_GET, [](Blk& b) { b.put<uint32_t>(0, 5); },
                     [] { with_entry(5, [](lldp_port_entry_t& e) { e.tlv_vlan_mask[3] = 0x12345678; }); }, 0, 4, 512,
                     [] {
                         lldp_vlan_mask_t m{};
                         m.word[3] = 0x12345678;
                         return bytes_of(m);
                     },
                     nullptr});
        c.push_back({"tx_delay", SKI_LLDP_TX_DELAY_GET, [](Blk&) {}, [] { lldp_tx_delay_set(0xBEEF); }, 0, 0, 2,
                     [] { return bytes_of(uint16_t(0xBEEF)); }, nullptr});
        c.push_back({"fast_repeat", SKI_LLDP_MED_FAST_REPEAT_COUNT_GET, [](Blk&) {},
                     [] { lldp_medFastRepeatCount_set(0xA5); }, 0, 0, 1, [] { return std::vector<uint8_t>{0xA5}; },
                     nullptr});
        c.push_back({"network_policy", SKI_LLDP_MED_NETWORK_POLICY_GET, [](Blk& b) { b.put<uint32_t>(0, 9); },
                     [] { lldp_medNetworkPolicy_set(9, a_policy()); }, 0, 4, 48, [] { return bytes_of(a_policy()); },
                     nullptr});
        c.push_back({"network_policy_bad_index", SKI_LLDP_MED_NETWORK_POLICY_GET,
                     [](Blk& b) { b.put<uint32_t>(0, 32); }, nothing, SYS_ERR_INPUT, 0, 0, {}, nullptr});
        c.push_back({"policy_auto", SKI_LLDP_MED_NETWORK_POLICY_AUTO_GET, [](Blk&) {},
                     [] { lldp_medNetworkPolicyAuto_set(0x11223344); }, 0, 0, 4,
                     [] { return bytes_of(uint32_t(0x11223344)); }, nullptr});
        c.push_back({"med_tlv_sel", SKI_LLDP_PORT_MED_TLV_SEL_GET, [](Blk& b) { b.put<uint32_t>(0, 5); },
                     [] { lldp_portMedTlvSel_set(5, lldp_med_tlv_sel_t{9, 8, 7, 6}); }, 0, 4, 4,
                     [] { return std::vector<uint8_t>{9, 8, 7, 6}; }, nullptr});
        c.push_back({"med_enable", SKI_LLDP_PORT_MED_ENABLE_GET, [](Blk& b) { b.put<uint32_t>(0, 5); },
                     [] { lldp_portMedEnable_set(5, 0x55667788); }, 0, 4, 4,
                     [] { return bytes_of(uint32_t(0x55667788)); }, nullptr});
        c.push_back({"policy_bind", SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_GET, [](Blk& b) { b.put<uint32_t>(0, 5); },
                     [] { with_entry(5, [](lldp_port_entry_t& e) { e.med_policy_bind = 0x80000001u; }); }, 0, 4, 4,
                     [] { return bytes_of(uint32_t(0x80000001u)); }, nullptr});
        c.push_back({"location", SKI_LLDP_PORT_MED_LOCATION_GET, [](Blk& b) { b.put<uint32_t>(0, 5); },
                     [] { lldp_portMedLocation_set(5, a_location()); }, 0, 4, 210,
                     [] { return bytes_of(a_location()); }, nullptr});
        c.push_back({"location_bad_port", SKI_LLDP_PORT_MED_LOCATION_GET, [](Blk& b) { b.put<uint32_t>(0, 999); },
                     nothing, SYS_ERR_PORT_ID, 0, 0, {}, nullptr});
        c.push_back({"change_time", SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET, [](Blk&) {},
                     [] { LLDP_LOCK(); lldp_remote_table_change_time = 0x01020304; }, 0, 0, 4,
                     [] { return bytes_of(uint32_t(0x01020304)); }, nullptr});
        return c;
    }();
    return v;
}

std::string case_name(size_t i)
{
    const MuxCase& c = mux_cases()[i];
    return std::string(ski_lldp_cmd_find(c.code)->name + 9) + "_" + c.name;   // without "SKI_LLDP_"
}

class MuxTest : public SimFixture {
protected:
    void SetUp() override
    {
        SimFixture::SetUp();
        ASSERT_EQ(ski_lldp_init(), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(sim_.outstanding_allocs(), 0u) << "blocks not freed";
        SimFixture::TearDown();
    }
};

class MuxWalk : public BasicSimFixture<::testing::TestWithParam<size_t>> {
protected:
    void SetUp() override
    {
        BasicSimFixture::SetUp();
        ASSERT_EQ(ski_lldp_init(), 0);
    }
};

TEST_P(MuxWalk, ReachesItsOperationWithItsArgumentsAndReturnsWhatItMay)
{
    const MuxCase& c = mux_cases()[GetParam()];
    Blk b;
    c.args(b);
    c.arrange();
    std::vector<uint8_t> want_out;
    if (c.out)
        want_out = c.out();
    const Blk sent = b;
    const uint64_t copies_back = sim_.calls(SimSwitch::Svc::CopyToUser);

    EXPECT_EQ(sim_.command(c.code, &b.p), int32_t(c.result));

    if (!is_read(c.code)) {
        EXPECT_EQ(sim_.calls(SimSwitch::Svc::CopyToUser), copies_back) << "a write command copied back";
        EXPECT_EQ(std::memcmp(b.p.octets, sent.p.octets, SKI_LLDP_PARAM_SIZE), 0) << "caller's block written";
    } else {
        EXPECT_EQ(sim_.calls(SimSwitch::Svc::CopyToUser), copies_back + 1);
        for (uint32_t i = 0; i < SKI_LLDP_PARAM_SIZE; ++i) {
            if (i >= c.out_off && i < c.out_off + c.out_len)
                continue;
            ASSERT_EQ(b.p.octets[i], sent.p.octets[i]) << "octet " << i << " outside the result changed";
        }
        if (c.out_len != 0) {
            EXPECT_EQ(b.range(c.out_off, c.out_len), want_out);
        }
    }
    if (c.check)
        c.check();
    EXPECT_EQ(sim_.outstanding_allocs(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Mux, MuxWalk, ::testing::Range<size_t>(0, mux_cases().size()),
                         [](const auto& i) { return case_name(i.param); });

TEST(MuxTable, EveryCodeIsWalked)
{
    for (const ski_lldp_cmd_t& cmd : ski_lldp_cmd_table) {
        const bool walked = std::any_of(mux_cases().begin(), mux_cases().end(),
                                        [&](const MuxCase& c) { return c.code == cmd.code; });
        EXPECT_TRUE(walked) << cmd.name;
    }
    EXPECT_EQ(SKI_LLDP_CMD_NUM, 43u);
    EXPECT_EQ(ski_lldp_cmd_find_name("SKI_LLDP_PORT_GET")->code, SKI_LLDP_PORT_GET);
    EXPECT_EQ(ski_lldp_cmd_find_name("SKI_LLDP_PORT"), nullptr);
    EXPECT_EQ(ski_lldp_cmd_find_name("SKI_LLDP_PORT_GET_"), nullptr);
}

TEST(MuxTable, WalkedResultsLieWhereTheTableSays)
{
    // The octets each walked read command changes are those of its row's result.
    for (const MuxCase& c : mux_cases()) {
        if (c.out_len == 0)
            continue;
        const ski_lldp_cmd_t* row = ski_lldp_cmd_find(c.code);
        EXPECT_EQ(row->out_off, c.out_off) << row->name << " " << c.name;
        EXPECT_EQ(row->out_size, c.out_len) << row->name << " " << c.name;
    }
}

// ---------------------------------------------------------------------------------------------
// Unknown codes, the block that cannot be had, and failed copies back
// ---------------------------------------------------------------------------------------------

TEST_F(MuxTest, UnknownCodesRunNothingAndCopyNothingBack)
{
    for (uint32_t code : {0x0u, 0x5000u, 0x5016u, 0x5200u, 0x5217u, 0x6001u, 0xFFFFFFFFu}) {
        Blk b;
        b.put<uint32_t>(0, 1);   // would enable the agent as SKI_LLDP_ENABLE_SET
        const Blk sent = b;
        const StateImage before = state_image();
        EXPECT_EQ(sim_.command(code, &b.p), SKI_LLDP_ERR_UNKNOWN_CMD) << std::hex << code;
        EXPECT_EQ(std::memcmp(b.p.octets, sent.p.octets, SKI_LLDP_PARAM_SIZE), 0);
        EXPECT_TRUE(state_image() == before);
    }
    EXPECT_EQ(sim_.calls(SimSwitch::Svc::CopyToUser), 0u);
    EXPECT_TRUE(sim_.dispatches().empty());
}

const char kCopyInMessage[] = "FATAL: ski_lldp_cmd_mux copy_from_user failed.";

TEST_F(MuxTest, NoBlockIsANamedFailureAndRunsNothing)
{
    sim_.fail_next(SimSwitch::Svc::Alloc, 1);
    Blk b;
    b.put<uint32_t>(0, 1);
    EXPECT_EQ(sim_.command(SKI_LLDP_ENABLE_SET, &b.p), SKI_LLDP_ERR_NO_BLOCK);
    EXPECT_NE(SKI_LLDP_ERR_NO_BLOCK, 0);
    EXPECT_EQ(sim_.console(), kCopyInMessage);
    EXPECT_EQ(sim_.calls(SimSwitch::Svc::CopyFromUser), 0u);
    LLDP_LOCK();
    EXPECT_EQ(lldp_enable, 0u);
}

TEST_F(MuxTest, BlockThatCannotBeCopiedInIsANamedFailureAndRunsNothing)
{
    sim_.fail_next(SimSwitch::Svc::CopyFromUser, 1);
    Blk b;
    b.put<uint32_t>(0, 1);
    const Blk sent = b;
    EXPECT_EQ(sim_.command(SKI_LLDP_ENABLE_SET, &b.p), SKI_LLDP_ERR_COPY_IN);
    EXPECT_EQ(sim_.console(), kCopyInMessage);
    {
        LLDP_LOCK();
        EXPECT_EQ(lldp_enable, 0u);
    }
    // A read command neither runs nor copies back.
    sim_.fail_next(SimSwitch::Svc::CopyFromUser, 1);
    EXPECT_EQ(sim_.command(SKI_LLDP_ENABLE_GET, &b.p), SKI_LLDP_ERR_COPY_IN);
    EXPECT_EQ(sim_.calls(SimSwitch::Svc::CopyToUser), 0u);
    EXPECT_EQ(std::memcmp(b.p.octets, sent.p.octets, SKI_LLDP_PARAM_SIZE), 0);
    EXPECT_NE(SKI_LLDP_ERR_COPY_IN, SKI_LLDP_ERR_NO_BLOCK);
    EXPECT_NE(SKI_LLDP_ERR_COPY_IN, SKI_LLDP_ERR_UNKNOWN_CMD);
}

TEST_F(MuxTest, NullCallerBlockIsACopyInFailure)
{
    EXPECT_EQ(sim_.command(SKI_LLDP_STATISTICS_CLEAR, nullptr), SKI_LLDP_ERR_COPY_IN);
    EXPECT_EQ(sim_.command(SKI_LLDP_ENABLE_GET, nullptr), SKI_LLDP_ERR_COPY_IN);
    EXPECT_EQ(sim_.command(0x5200, nullptr), SKI_LLDP_ERR_COPY_IN);
}

TEST_F(MuxTest, FailedCopyBackKeepsTheStatus)
{
    with_entry(6, [](lldp_port_entry_t& e) { e.rx_enable = 1; });
    Blk b;
    b.put<uint32_t>(4, 6);
    const Blk sent = b;
    sim_.fail_next(SimSwitch::Svc::CopyToUser, 2);
    EXPECT_EQ(sim_.command(SKI_LLDP_PORT_GET, &b.p), 0);
    b.put<uint32_t>(4, kN);
    EXPECT_EQ(sim_.command(SKI_LLDP_PORT_GET, &b.p), int32_t(SYS_ERR_PORT_ID));
    b.put<uint32_t>(4, 6);
    EXPECT_EQ(std::memcmp(b.p.octets, sent.p.octets, SKI_LLDP_PARAM_SIZE), 0);
}

TEST_F(MuxTest, InitRegistersFamilyTwentyAndPassesTheResultOn)
{
    EXPECT_EQ(sim_.ski_handler(SKI_LLDP_FAMILY), &ski_lldp_cmd_mux);
    sim_.fail_next(SimSwitch::Svc::SkiRegister, 1);
    EXPECT_EQ(ski_lldp_init(), SimSwitch::fault_code(SimSwitch::Svc::SkiRegister));
}

TEST_F(MuxTest, HoldtimeCommandStoresTheOctetAtZero)
{
    // The same edge case as the setter's, by way of the block: 0x04 then 0x01.
    Blk b;
    b.put<uint32_t>(0, 0x104);
    EXPECT_EQ(sim_.command(SKI_LLDP_HOLDTIME_SET, &b.p), 0);
    LLDP_LOCK();
    EXPECT_EQ(lldp_holdtime, 4u);
}

// ---------------------------------------------------------------------------------------------
// Whatever the block holds, nothing is written outside the tables (run under AddressSanitizer
// to see it) and every per-port command refuses a port beyond the switch.
// ---------------------------------------------------------------------------------------------

TEST_F(MuxTest, AllOnesBlockIsRefusedByEveryPortCommand)
{
    const uint32_t port_cmds[] = {
        SKI_LLDP_PORT_SET, SKI_LLDP_PORT_TLV_SEL_SET, SKI_LLDP_PORT_TLV_PVID_ENABLE_SET,
        SKI_LLDP_PORT_TLV_VLANMASK_SET, SKI_LLDP_PORT_MED_TLV_SEL_SET, SKI_LLDP_PORT_MED_ENABLE_SET,
        SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET, SKI_LLDP_PORT_MED_LOCATION_SET, SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR,
        SKI_LLDP_PORT_GET, SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET, SKI_LLDP_PORT_MED_LOCAL_ENTRY_INFO_GET,
        SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET, SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET, SKI_LLDP_PORT_TLV_OVERLOAD_GET,
        SKI_LLDP_PORT_ENTRY_GET, SKI_LLDP_PORT_TLV_SEL_GET, SKI_LLDP_PORT_TLV_PVID_ENABLE_GET,
        SKI_LLDP_PORT_TLV_VLANMASK_GET, SKI_LLDP_PORT_MED_TLV_SEL_GET, SKI_LLDP_PORT_MED_ENABLE_GET,
        SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_GET, SKI_LLDP_PORT_MED_LOCATION_GET,
        SKI_LLDP_MED_NETWORK_POLICY_SET, SKI_LLDP_MED_NETWORK_POLICY_GET, SKI_LLDP_MED_INVENTORY_SET,
        SKI_LLDP_NALVO_SET,
    };
    const StateImage before = state_image();
    for (uint32_t code : port_cmds) {
        Blk b;
        std::memset(b.p.octets, 0xFF, SKI_LLDP_PARAM_SIZE);
        const int32_t rc = sim_.command(code, &b.p);
        EXPECT_TRUE(rc == int32_t(SYS_ERR_PORT_ID) || rc == int32_t(SYS_ERR_INPUT)) << ski_lldp_cmd_find(code)->name
                                                                                     << " returned " << rc;
    }
    EXPECT_TRUE(state_image() == before);
}

TEST_F(MuxTest, RandomBlocksStayWithinTheTables)
{
    std::mt19937 rng(20261222);
    Blk b;
    for (int round = 0; round < 40; ++round) {
        for (const ski_lldp_cmd_t& cmd : ski_lldp_cmd_table) {
            for (auto& o : b.p.octets)
                o = uint8_t(rng());
            // Ports and indices near the limits, where a missing check would write past a table.
            b.put<uint32_t>(0, rng() % 80);
            b.put_bytes(4, {uint8_t(rng() % 3)});
            if (cmd.code == SKI_LLDP_PORT_SET || cmd.code == SKI_LLDP_PORT_GET)
                b.put<uint32_t>(4, rng() % 80);
            if (cmd.code == SKI_LLDP_ENABLE_SET)
                continue;   // would start sending on every port; walked above
            (void)sim_.command(cmd.code, &b.p);
        }
    }
    check_packets_ = true;
    EXPECT_EQ(sim_.outstanding_allocs(), 0u);
}

}  // namespace
