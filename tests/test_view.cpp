// Neighbor and local information views: every text table, the VLAN-name text, the management
// address, the local view's platform data, and texts that must stay within their fields whatever
// lengths are stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "proto/lldp/proto_lldp.h"
#include "support/test_view_support.h"

namespace {

// Every text field of the record, for the "stays within its field" checks.
std::vector<std::pair<const char*, bool>> terminated_fields(const display_entry_t& d)
{
#define F(name) {#name, field_terminated(d.name)}
    return {F(chassis_subtype_str), F(chassis_id_str), F(port_subtype_str), F(port_id_str), F(port_desc),
            F(sys_name), F(sys_desc), F(sys_capa_str), F(enabled_capa_str), F(mgmt_addr_str), F(autoneg_cap_str),
            F(mau_type_str), F(power_port_class_str), F(power_mdi_support_str), F(power_mdi_enabled_str),
            F(power_pair_control_str), F(power_pair_str), F(power_class_str), F(power_type_str),
            F(power_source_str), F(power_priority_str), F(link_agg_capability_str), F(link_agg_status_str),
            F(vlan_names)};
#undef F
}

void expect_all_terminated(const display_entry_t& d)
{
    for (const auto& [name, ok] : terminated_fields(d))
        EXPECT_TRUE(ok) << name << " has no NUL within its field";
}

// Records are big; keep them off the stack of the test body.
std::unique_ptr<display_entry_t> view() { return zeroed_record<display_entry_t>(); }

class RemoteView : public ViewFixture {
protected:
    std::unique_ptr<display_entry_t> get(uint32_t port)
    {
        auto d = view();
        EXPECT_EQ(lldp_portRemoteEntryInfo_get(port, 0, d.get()), 0u);
        return d;
    }
};

// ---------------------------------------------------------------------------------------------
// Record layout and entry checks
// ---------------------------------------------------------------------------------------------

TEST_F(RemoteView, SlotNotInUseGivesAllZeroView)
{
    auto d = view();
    std::memset(d.get(), 0xA5, sizeof *d);
    EXPECT_EQ(lldp_portRemoteEntryInfo_get(3, 0, d.get()), 0u);
    EXPECT_TRUE(all_zero(d.get(), sizeof *d));
}

bool all_octets(const void* p, size_t n, uint8_t v)
{
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != v)
            return false;
    return true;
}

TEST_F(RemoteView, RefusesNullPortBeyondNAndOtherSlots)
{
    EXPECT_EQ(lldp_portRemoteEntryInfo_get(0, 0, nullptr), SYS_ERR_NULL_POINTER);
    neighbor(27);
    auto d = view();
    // A refused call writes nothing: the caller's octets stay as they were.
    std::memset(d.get(), 0xA5, sizeof *d);
    EXPECT_EQ(lldp_portRemoteEntryInfo_get(28, 0, d.get()), SYS_ERR_PORT_ID);   // N = 28
    EXPECT_TRUE(all_octets(d.get(), sizeof *d, 0xA5));
    EXPECT_EQ(lldp_portRemoteEntryInfo_get(200, 0, d.get()), SYS_ERR_PORT_ID);
    EXPECT_TRUE(all_octets(d.get(), sizeof *d, 0xA5));
    // idx 1 would be the next port's neighbor.
    neighbor(5);
    EXPECT_EQ(lldp_portRemoteEntryInfo_get(4, 1, d.get()), SYS_ERR_INPUT);
    EXPECT_TRUE(all_octets(d.get(), sizeof *d, 0xA5));
    EXPECT_EQ(lldp_portRemoteEntryInfo_get(27, 0, d.get()), 0u);
    EXPECT_EQ(d->chassis_subtype, 4);
}

TEST_F(RemoteView, FullNeighbor)
{
    lldp_remote_entry_t& r = neighbor(6);
    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::memcpy(r.chassis_id.mac, mac, 6);
    std::strcpy(r.chassis_id.str, "ignored for the MAC subtype");
    r.port_id.subtype = 5;
    std::strcpy(r.port_id.str, "ge-0/0/7");
    r.ttl = 120;
    r.ttl_left = 93;
    r.capa.sys_capa = 0x0014;
    r.capa.enabled_capa = 0x0004;
    std::strcpy(r.port_desc, "uplink to core");
    std::strcpy(r.sys_name, "core-1");
    std::strcpy(r.sys_desc, "core router");
    r.max_frame = {1, 9216};
    r.pvid_valid = 1;
    r.pvid = 10;

    auto d = get(6);
    EXPECT_EQ(d->port, 6u);
    EXPECT_EQ(d->ttl, 93) << "seconds left, not the TTL received";
    EXPECT_EQ(d->chassis_subtype, 4);
    EXPECT_EQ(field_text(d->chassis_subtype_str), "MAC address");
    EXPECT_EQ(std::memcmp(d->chassis_mac, mac, 6), 0);
    EXPECT_EQ(field_text(d->chassis_id_str), "00:11:22:33:44:55");
    EXPECT_EQ(d->port_subtype, 5);
    EXPECT_EQ(field_text(d->port_subtype_str), "Interface name");
    EXPECT_EQ(field_text(d->port_id_str), "ge-0/0/7");
    EXPECT_EQ(d->sys_capa, 0x0014);
    EXPECT_EQ(field_text(d->sys_capa_str), "Bridge, Router");
    EXPECT_EQ(d->enabled_capa, 0x0004);
    EXPECT_EQ(field_text(d->enabled_capa_str), "Bridge");
    EXPECT_EQ(field_text(d->port_desc), "uplink to core");
    EXPECT_EQ(field_text(d->sys_name), "core-1");
    EXPECT_EQ(field_text(d->sys_desc), "core router");
    EXPECT_EQ(d->max_frame_valid, 1);
    EXPECT_EQ(d->max_frame_size, 9216);
    EXPECT_EQ(d->pvid_valid, 1);
    EXPECT_EQ(d->pvid, 10);
    EXPECT_EQ(d->mac_phy_valid, 0);
    EXPECT_EQ(d->power_valid, 0);
    EXPECT_EQ(d->link_agg_valid, 0);
    EXPECT_EQ(field_text(d->vlan_names), "");
    EXPECT_EQ(d->mgmt_addr_len, 0);

    bool logged = false;
    for (const auto& l : sim_.debug_lines())
        if (l.func == "lldp_portRemoteEntryInfo_get" && l.text == "display_entry_t size=3836\n" && l.level == 5)
            logged = true;
    EXPECT_TRUE(logged);
}

TEST_F(RemoteView, PadAndReservedOctetsStayZero)
{
    lldp_remote_entry_t& r = neighbor(1);
    r.mgmt_addr[0] = {1, 4, 1, {10, 0, 0, 1}, 2, 77};
    r.max_frame = {1, 1522};
    r.power = {1, 0x0F, 1, 1, 1, 0x5A, 100, 90};
    r.pvid_valid = 1;
    r.pvid = 2;
    auto d = get(1);
    EXPECT_TRUE(all_zero(d->reserved0, sizeof d->reserved0));
    EXPECT_TRUE(all_zero(d->pad0, sizeof d->pad0));
    EXPECT_EQ(d->pad1, 0);
    EXPECT_EQ(d->pad2, 0);
    EXPECT_TRUE(all_zero(d->pad3, sizeof d->pad3));
    EXPECT_EQ(d->pad4, 0);
    EXPECT_TRUE(all_zero(d->pad5, sizeof d->pad5));
}

// ---------------------------------------------------------------------------------------------
// Subtype names
// ---------------------------------------------------------------------------------------------

struct SubtypeCase {
    uint8_t subtype;
    const char* chassis;
    const char* port;
};
const SubtypeCase kSubtypes[] = {
    {0, "Unknown", "Unknown"},
    {1, "Unknown", "Interface alias"},
    {2, "Interface alias", "Port component"},
    {3, "Port component", "MAC address"},
    {4, "MAC address", "Network address"},
    {5, "Network address", "Interface name"},
    {6, "Interface name", "Circuit ID"},
    {7, "Locally assigned", "Locally assigned"},
    {8, "Unknown", "Unknown"},
    {255, "Unknown", "Unknown"},
};

class SubtypeNames : public ::testing::TestWithParam<SubtypeCase> {};

TEST_P(SubtypeNames, ChassisAndPortIdText)
{
    const SubtypeCase& c = GetParam();
    auto d = view();
    lldp_tlv_info_t s{};
    s.subtype = c.subtype;
    const uint8_t mac[6] = {0xAA, 0xBB, 0xCC, 0x01, 0x02, 0x03};
    std::memcpy(s.mac, mac, 6);
    std::strcpy(s.str, "id-text");

    ASSERT_EQ(display_chassis(d.get(), s), 0u);
    EXPECT_EQ(d->chassis_subtype, c.subtype);
    EXPECT_EQ(field_text(d->chassis_subtype_str), c.chassis);
    if (c.subtype == 4) {
        EXPECT_EQ(field_text(d->chassis_id_str), "AA:BB:CC:01:02:03");
        EXPECT_EQ(std::memcmp(d->chassis_mac, mac, 6), 0);
    } else {
        EXPECT_EQ(field_text(d->chassis_id_str), "id-text");
        EXPECT_TRUE(all_zero(d->chassis_mac, 6));
    }

    ASSERT_EQ(display_portid(d.get(), s), 0u);
    EXPECT_EQ(d->port_subtype, c.subtype);
    EXPECT_EQ(field_text(d->port_subtype_str), c.port);
    // The port ID's MAC is formatted but kept nowhere else.
    EXPECT_EQ(field_text(d->port_id_str), c.subtype == 3 ? "AA:BB:CC:01:02:03" : "id-text");
}

INSTANTIATE_TEST_SUITE_P(AllSubtypes, SubtypeNames, ::testing::ValuesIn(kSubtypes));

TEST(DisplayFormatters, NullRecordIsRefused)
{
    lldp_tlv_info_t s{};
    EXPECT_EQ(display_chassis(nullptr, s), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(display_portid(nullptr, s), SYS_ERR_NULL_POINTER);
    EXPECT_EQ(display_cap(nullptr, s), SYS_ERR_NULL_POINTER);
}

// The section formatters refuse a missing record or a missing section, and a missing section
// leaves the record as it was.
TEST(DisplayFormatters, NullSectionOrRecordIsRefused)
{
    static const lldp_mac_phy_t mp{1, 3, 0xFFFF, 16};
    static const lldp_power_t pw{1, 0x0F, 1, 1, 1, 0x5A, 1, 1};
    static const lldp_link_agg_t la{1, 3, 7};
    static const display_pvid_t pv{1, 10};
    struct {
        const char* name;
        uint32_t (*with_record_only)(display_entry_t*);
        uint32_t (*with_section_only)();
    } rows[] = {
        {"macPhy", [](display_entry_t* d) { return display_macPhy(d, nullptr); },
         [] { return display_macPhy(nullptr, &mp); }},
        {"8023power", [](display_entry_t* d) { return display_8023power(d, nullptr); },
         [] { return display_8023power(nullptr, &pw); }},
        {"trunk", [](display_entry_t* d) { return display_trunk(d, nullptr); },
         [] { return display_trunk(nullptr, &la); }},
        {"pvid", [](display_entry_t* d) { return display_pvid(d, nullptr); },
         [] { return display_pvid(nullptr, &pv); }},
    };
    for (const auto& r : rows) {
        auto d = view();
        std::memset(d.get(), 0x3C, sizeof *d);
        EXPECT_EQ(r.with_record_only(d.get()), SYS_ERR_NULL_POINTER) << r.name;
        EXPECT_EQ(r.with_section_only(), SYS_ERR_NULL_POINTER) << r.name;
        const auto* b = reinterpret_cast<const uint8_t*>(d.get());
        EXPECT_TRUE(std::all_of(b, b + sizeof *d, [](uint8_t o) { return o == 0x3C; })) << r.name << " wrote";
    }
}

// ---------------------------------------------------------------------------------------------
// Capability texts
// ---------------------------------------------------------------------------------------------

struct CapaCase {
    uint16_t map;
    const char* text;
};
const CapaCase kCapa[] = {
    {0x0000, ""},
    {0x0001, "Other"},
    {0x0002, "Repeater"},
    {0x0004, "Bridge"},
    {0x0008, "WLAN"},
    {0x0010, "Router"},
    {0x0020, "Telephone"},
    {0x0040, "DOCSIS cable device"},
    {0x0080, "Station Only"},
    {0x0100, ""},
    {0x8000, ""},
    {0x0014, "Bridge, Router"},
    {0x0124, "Bridge, Telephone"},
    {0xFFFF, "Other, Repeater, Bridge, WLAN, Router, Telephone, DOCSIS cable device, Station Only"},
};

class CapabilityText : public ::testing::TestWithParam<CapaCase> {};

TEST_P(CapabilityText, SystemAndEnabledMaps)
{
    auto d = view();
    lldp_tlv_info_t s{};
    s.sys_capa = GetParam().map;
    s.enabled_capa = uint16_t(GetParam().map & 0x0004);
    ASSERT_EQ(display_cap(d.get(), s), 0u);
    EXPECT_EQ(d->sys_capa, GetParam().map);
    EXPECT_EQ(field_text(d->sys_capa_str), GetParam().text);
    EXPECT_EQ(d->enabled_capa, GetParam().map & 0x0004);
    EXPECT_EQ(field_text(d->enabled_capa_str), (GetParam().map & 0x0004) ? "Bridge" : "");
}

INSTANTIATE_TEST_SUITE_P(Bits, CapabilityText, ::testing::ValuesIn(kCapa));

// ---------------------------------------------------------------------------------------------
// MAC/PHY texts
// ---------------------------------------------------------------------------------------------

const CapaCase kAutoneg[] = {
    {0x8000, "Other or unknown"},
    {0x4000, "10BASE-T  half duplex"},
    {0x2000, "10BASE-T  full duplex"},
    {0x1000, "100BASE-T4"},
    {0x0800, "100BASE-TX half duplex"},
    {0x0400, "100BASE-TX full duplex"},
    {0x0200, "100BASE-T2 half duplex"},
    {0x0100, "100BASE-T2 full duplex"},
    {0x0080, "PAUSE for full-duplex links"},
    {0x0040, "Asymmetric PAUSE for full-duplex links"},
    {0x0020, "Symmetric PAUSE for full-duplex links"},
    {0x0010, "Asymmetric and Symmetric PAUSE for full-duplex links"},
    {0x0008, "1000BASE-X, -LX, -SX, -CX half duplex"},
    {0x0004, "1000BASE-X, -LX, -SX, -CX full duplex"},
    {0x0002, "1000BASE-T half duplex"},
    {0x0001, "1000BASE-T full duplex"},
    {0xC000, "Other or unknown, 10BASE-T  half duplex"},
    {0x0000, ""},
    {0x6C01, "10BASE-T  half duplex, 10BASE-T  full duplex, 100BASE-TX half duplex, 100BASE-TX full duplex, "
             "1000BASE-T full duplex"},
};

class AutonegText : public ::testing::TestWithParam<CapaCase> {};

TEST_P(AutonegText, AdvertisedCapabilities)
{
    auto d = view();
    lldp_mac_phy_t s{1, 0x03, GetParam().map, 16};
    ASSERT_EQ(display_macPhy(d.get(), &s), 0u);
    EXPECT_EQ(field_text(d->autoneg_cap_str), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Bits, AutonegText, ::testing::ValuesIn(kAutoneg));

TEST(MacPhyText, AllSixteenBitsFitTheField)
{
    auto d = view();
    lldp_mac_phy_t s{1, 0, 0xFFFF, 0};
    ASSERT_EQ(display_macPhy(d.get(), &s), 0u);
    std::string all;
    for (const CapaCase& c : kAutoneg) {
        if (__builtin_popcount(c.map) != 1)
            continue;
        all += all.empty() ? "" : ", ";
        all += c.text;
    }
    EXPECT_EQ(field_text(d->autoneg_cap_str), all);
}

TEST(MacPhyText, AutonegotiationBitsAndValidity)
{
    struct {
        uint8_t autoneg;
        uint8_t support, enabled;
    } cases[] = {{0x00, 0, 0}, {0x01, 1, 0}, {0x02, 0, 1}, {0x03, 1, 1}, {0xFC, 0, 0}, {0xFF, 1, 1}};
    for (const auto& c : cases) {
        auto d = view();
        lldp_mac_phy_t s{1, c.autoneg, 0, 30};
        display_macPhy(d.get(), &s);
        EXPECT_EQ(d->mac_phy_valid, 1);
        EXPECT_EQ(d->autoneg_support, c.support) << int(c.autoneg);
        EXPECT_EQ(d->autoneg_enabled, c.enabled) << int(c.autoneg);
    }
    auto d = view();
    lldp_mac_phy_t s{0, 0x03, 0xFFFF, 30};
    display_macPhy(d.get(), &s);
    EXPECT_TRUE(all_zero(d.get(), sizeof *d)) << "an absent MAC/PHY section writes nothing";
}

// Rows of the MAU type numbering, each written out: the ends of the table, the two texts with a
// double space, and values past the table, which have no text.
TEST(MacPhyText, MauTypeRows)
{
    struct {
        uint16_t mau;
        const char* text;
    } rows[] = {
        {0, "Other or unknown"},
        {1, "AUI"},
        {5, "10BASE-T duplex mode unknown"},
        {9, "10BROAD36"},
        {10, "10BASE-T  half duplex mode"},
        {11, "10BASE-T  full duplex mode"},
        {16, "100BASE-TX full duplex mode"},
        {22, "1000BASE-X full duplex mode"},
        {29, "1000BASE-T half duplex mode"},
        {30, "1000BASE-T full duplex mode"},
        {31, "10GBASE-X"},
        {36, "10GBASE-SR"},
        {40, "10GBASE-SW"},
        {41, ""},
        {44, ""},
        {0xFFFF, ""},
    };
    for (const auto& r : rows) {
        auto d = view();
        lldp_mac_phy_t s{1, 0, 0, r.mau};
        display_macPhy(d.get(), &s);
        EXPECT_EQ(field_text(d->mau_type_str), r.text) << "MAU type " << r.mau;
        EXPECT_EQ(std::string(lldp_mauType_str(r.mau)), r.text) << "MAU type " << r.mau;
    }
}

// ---------------------------------------------------------------------------------------------
// IEEE 802.3 Power via MDI texts
// ---------------------------------------------------------------------------------------------

TEST(PowerText, MdiSupportBits)
{
    struct {
        uint8_t bits;
        uint8_t cls, support, enabled, pairs;
        const char *cls_s, *support_s, *enabled_s, *pairs_s;
    } cases[] = {
        {0x00, 0, 0, 0, 0, "PD", "Not Supported", "Not Enabled", "Not Supported"},
        {0x01, 1, 0, 0, 0, "PSE", "Not Supported", "Not Enabled", "Not Supported"},
        {0x02, 0, 1, 0, 0, "PD", "Supported", "Not Enabled", "Not Supported"},
        {0x04, 0, 0, 1, 0, "PD", "Not Supported", "Enabled", "Not Supported"},
        {0x08, 0, 0, 0, 1, "PD", "Not Supported", "Not Enabled", "Supported"},
        {0x0F, 1, 1, 1, 1, "PSE", "Supported", "Enabled", "Supported"},
        {0xF0, 0, 0, 0, 0, "PD", "Not Supported", "Not Enabled", "Not Supported"},
    };
    for (const auto& c : cases) {
        auto d = view();
        lldp_power_t s{1, c.bits, 2, 4, 0, 0, 0, 0};
        display_8023power(d.get(), &s);
        SCOPED_TRACE(int(c.bits));
        EXPECT_EQ(d->power_valid, 1);
        EXPECT_EQ(d->power_port_class, c.cls);
        EXPECT_EQ(d->power_mdi_support, c.support);
        EXPECT_EQ(d->power_mdi_enabled, c.enabled);
        EXPECT_EQ(d->power_pair_control, c.pairs);
        EXPECT_EQ(field_text(d->power_port_class_str), c.cls_s);
        EXPECT_EQ(field_text(d->power_mdi_support_str), c.support_s);
        EXPECT_EQ(field_text(d->power_mdi_enabled_str), c.enabled_s);
        EXPECT_EQ(field_text(d->power_pair_control_str), c.pairs_s);
        EXPECT_EQ(d->power_pair, 2);
        EXPECT_EQ(field_text(d->power_pair_str), "2");
        EXPECT_EQ(d->power_class, 4);
        EXPECT_EQ(field_text(d->power_class_str), "class3");
    }
}

TEST(PowerText, ClassAndPairNumbers)
{
    struct {
        uint8_t octet;
        const char* cls;
        const char* pair;
    } cases[] = {{1, "class0", "1"}, {0, "class-1", "0"}, {5, "class4", "5"}, {255, "class254", "255"}};
    for (const auto& c : cases) {
        auto d = view();
        lldp_power_t s{1, 0, c.octet, c.octet, 0, 0, 0, 0};
        display_8023power(d.get(), &s);
        EXPECT_EQ(field_text(d->power_class_str), c.cls);
        EXPECT_EQ(field_text(d->power_pair_str), c.pair);
    }
}

TEST(PowerText, WithoutExtensionTheExtendedFieldsStayZero)
{
    auto d = view();
    lldp_power_t s{1, 0x07, 1, 1, 0, 0x5A, 255, 200};
    display_8023power(d.get(), &s);
    EXPECT_EQ(field_text(d->power_class_str), "class0");
    EXPECT_EQ(d->power_ext_valid, 0);
    EXPECT_EQ(d->power_type, 0);
    EXPECT_EQ(d->power_source, 0);
    EXPECT_EQ(d->power_priority, 0);
    EXPECT_EQ(d->power_pd_requested, 0);
    EXPECT_EQ(d->power_pse_allocated, 0);
    EXPECT_EQ(field_text(d->power_type_str), "");
    EXPECT_EQ(field_text(d->power_source_str), "");
    EXPECT_EQ(field_text(d->power_priority_str), "");
}

TEST(PowerText, AbsentSectionWritesOnlyItsFlags)
{
    auto d = view();
    lldp_power_t s{0, 0x0F, 1, 1, 1, 0x5A, 255, 200};
    display_8023power(d.get(), &s);
    EXPECT_EQ(d->power_valid, 0);
    EXPECT_EQ(d->power_ext_valid, 1);
    EXPECT_EQ(field_text(d->power_class_str), "");
    EXPECT_EQ(d->power_type, 0);
}

TEST(PowerText, TypeSourcePriorityOctet5A)
{
    auto d = view();
    lldp_power_t s{1, 0, 1, 1, 1, 0x5A, 255, 200};
    display_8023power(d.get(), &s);
    EXPECT_EQ(d->power_type, 1);
    EXPECT_EQ(field_text(d->power_type_str), "Power Device");
    EXPECT_EQ(d->power_source, 1);
    EXPECT_EQ(field_text(d->power_source_str), "PSE");
    EXPECT_EQ(d->power_priority, 10);
    EXPECT_EQ(field_text(d->power_priority_str), "");
    EXPECT_EQ(d->power_pd_requested, 255);
    EXPECT_EQ(d->power_pse_allocated, 200);
}

struct PowerCase {
    uint8_t type, source;
    const char *type_s, *source_s;
};
const PowerCase kPowerTypes[] = {
    {0, 0, "Power Sourcing Entity", "Unknown"}, {0, 1, "Power Sourcing Entity", "Primary Power Source"},
    {0, 2, "Power Sourcing Entity", "Backup Power Source"}, {0, 3, "Power Sourcing Entity", "Reserved"},
    {2, 0, "Power Sourcing Entity", "Unknown"}, {2, 1, "Power Sourcing Entity", "Primary Power Source"},
    {2, 2, "Power Sourcing Entity", "Backup Power Source"}, {2, 3, "Power Sourcing Entity", "Reserved"},
    {1, 0, "Power Device", "Unknown"}, {1, 1, "Power Device", "PSE"},
    {1, 2, "Power Device", "Local"}, {1, 3, "Power Device", "PSE and Local"},
    {3, 0, "Power Device", "Unknown"}, {3, 1, "Power Device", "PSE"},
    {3, 2, "Power Device", "Local"}, {3, 3, "Power Device", "PSE and Local"},
};

class PowerTypeText : public ::testing::TestWithParam<PowerCase> {};

TEST_P(PowerTypeText, TypeAndSourceWithEachPriority)
{
    const PowerCase& c = GetParam();
    const char* prio[16] = {"Unknown", "Critical", "High", "Low"};
    for (uint8_t p = 0; p < 16; ++p) {
        auto d = view();
        lldp_power_t s{1, 0, 1, 1, 1, uint8_t(c.type << 6 | c.source << 4 | p), 0, 0};
        display_8023power(d.get(), &s);
        EXPECT_EQ(d->power_type, c.type);
        EXPECT_EQ(d->power_source, c.source);
        EXPECT_EQ(d->power_priority, p);
        EXPECT_EQ(field_text(d->power_type_str), c.type_s);
        EXPECT_EQ(field_text(d->power_source_str), c.source_s);
        EXPECT_EQ(field_text(d->power_priority_str), prio[p] ? prio[p] : "") << "priority " << int(p);
    }
}

INSTANTIATE_TEST_SUITE_P(AllTypes, PowerTypeText, ::testing::ValuesIn(kPowerTypes));

// ---------------------------------------------------------------------------------------------
// Link aggregation and port VLAN ID
// ---------------------------------------------------------------------------------------------

TEST(TrunkText, StatusBits)
{
    struct {
        uint8_t status;
        const char *cap, *agg;
    } cases[] = {
        {0, "Not capable of being aggregated", "Not currently in aggregation"},
        {1, "Capable of being aggregated", "Not currently in aggregation"},
        {2, "Not capable of being aggregated", "Currently in aggregation"},
        {3, "Capable of being aggregated", "Currently in aggregation"},
        {0xFC, "Not capable of being aggregated", "Not currently in aggregation"},
    };
    for (const auto& c : cases) {
        auto d = view();
        lldp_link_agg_t s{1, c.status, 70000};
        display_trunk(d.get(), &s);
        EXPECT_EQ(d->link_agg_valid, 1);
        EXPECT_EQ(field_text(d->link_agg_capability_str), c.cap);
        EXPECT_EQ(field_text(d->link_agg_status_str), c.agg);
        EXPECT_EQ(d->link_agg_port_id, 70000u);
    }
    auto d = view();
    lldp_link_agg_t s{0, 3, 5};
    display_trunk(d.get(), &s);
    EXPECT_TRUE(all_zero(d.get(), sizeof *d));
}

TEST(PvidText, ValueOnlyWhenValid)
{
    auto d = view();
    display_pvid_t absent{0, 55};
    display_pvid(d.get(), &absent);
    EXPECT_EQ(d->pvid_valid, 0);
    EXPECT_EQ(d->pvid, 0);
    display_pvid_t present{1, 4094};
    display_pvid(d.get(), &present);
    EXPECT_EQ(d->pvid_valid, 1);
    EXPECT_EQ(d->pvid, 4094);
}

// ---------------------------------------------------------------------------------------------
// Management address
// ---------------------------------------------------------------------------------------------

const lldp_mgmt_addr_t kIpv4 = {1, 4, 1, {192, 168, 10, 254}, 2, 1001};
const lldp_mgmt_addr_t kIpv6 = {1, 16, 2, {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 3, 7};

TEST_F(RemoteView, Ipv4ManagementAddress)
{
    neighbor(2).mgmt_addr[0] = kIpv4;
    auto d = get(2);
    EXPECT_EQ(d->mgmt_addr_len, 4);
    EXPECT_EQ(d->mgmt_addr_subtype, 1);
    EXPECT_EQ(field_text(d->mgmt_addr_str), "192.168.10.254");
    EXPECT_EQ(d->mgmt_if_subtype, 2);
    EXPECT_EQ(d->mgmt_if_number, 1001u);
}

TEST_F(RemoteView, Ipv4ThenIpv6ShowsTheIpv6Address)
{
    lldp_remote_entry_t& r = neighbor(2);
    r.mgmt_addr[0] = kIpv4;
    r.mgmt_addr[1] = kIpv6;
    auto d = get(2);
    EXPECT_EQ(d->mgmt_addr_len, 16);
    EXPECT_EQ(d->mgmt_addr_subtype, 2);
    EXPECT_EQ(field_text(d->mgmt_addr_str), "2001:db8::1");
    EXPECT_EQ(d->mgmt_if_subtype, 3);
    EXPECT_EQ(d->mgmt_if_number, 7u);
}

TEST_F(RemoteView, Ipv6ThenIpv4ShowsTheIpv4Address)
{
    lldp_remote_entry_t& r = neighbor(2);
    r.mgmt_addr[0] = kIpv6;
    r.mgmt_addr[1] = kIpv4;
    EXPECT_EQ(field_text(get(2)->mgmt_addr_str), "192.168.10.254");
}

TEST_F(RemoteView, InvalidSlotIsSkippedAndOtherFamiliesHaveNoText)
{
    lldp_remote_entry_t& r = neighbor(2);
    r.mgmt_addr[0] = kIpv4;
    r.mgmt_addr[1] = kIpv6;
    r.mgmt_addr[1].valid = 0;
    EXPECT_EQ(field_text(get(2)->mgmt_addr_str), "192.168.10.254");

    // An address family without text (6 = IEEE 802) takes the numbers but keeps the text it had.
    r.mgmt_addr[0] = {1, 6, 6, {1, 2, 3, 4, 5, 6}, 1, 9};
    r.mgmt_addr[1] = {};
    auto d = get(2);
    EXPECT_EQ(d->mgmt_addr_len, 6);
    EXPECT_EQ(d->mgmt_addr_subtype, 6);
    EXPECT_EQ(d->mgmt_if_number, 9u);
    EXPECT_EQ(field_text(d->mgmt_addr_str), "");
    r.mgmt_addr[1] = r.mgmt_addr[0];
    r.mgmt_addr[0] = kIpv4;
    d = get(2);
    EXPECT_EQ(d->mgmt_addr_subtype, 6);
    EXPECT_EQ(field_text(d->mgmt_addr_str), "192.168.10.254");
}

TEST_F(RemoteView, LongestIpv6TextFits)
{
    lldp_mgmt_addr_t a = kIpv6;
    // No run of zero groups to shorten: all eight groups written in full.
    const uint8_t full[16] = {0xff, 0xfe, 0xfd, 0xfc, 0xfb, 0xfa, 0xf9, 0xf8,
                              0xf7, 0xf6, 0xf5, 0xf4, 0xf3, 0xf2, 0xf1, 0xf0};
    std::memcpy(a.addr, full, 16);
    neighbor(2).mgmt_addr[0] = a;
    auto d = get(2);
    EXPECT_EQ(field_text(d->mgmt_addr_str), "fffe:fdfc:fbfa:f9f8:f7f6:f5f4:f3f2:f1f0");
    EXPECT_TRUE(field_terminated(d->mgmt_addr_str));
}

// ---------------------------------------------------------------------------------------------
// VLAN-name text
// ---------------------------------------------------------------------------------------------

TEST_F(RemoteView, VlanNames)
{
    lldp_remote_entry_t& r = neighbor(4);
    add_vlan_name(r, 1, "default");
    EXPECT_EQ(field_text(get(4)->vlan_names), "1(default)");
    add_vlan_name(r, 10, "voice");
    EXPECT_EQ(field_text(get(4)->vlan_names), "1(default),10(voice)");
}

TEST_F(RemoteView, VlanNameNodesNotValidAreSkipped)
{
    lldp_remote_entry_t& r = neighbor(4);
    add_vlan_name(r, 1, "default");
    add_vlan_name(r, 10, "voice");
    add_vlan_name(r, 20, "data");
    {
        LLDP_LOCK();
        r.vlan_name.next->valid = 0;
        r.vlan_name.next->next->valid = 2;   // only 1 counts as set
    }
    EXPECT_EQ(field_text(get(4)->vlan_names), "1(default)");
    {
        LLDP_LOCK();
        r.vlan_name.valid = 0;
        r.vlan_name.next->next->valid = 1;
    }
    EXPECT_EQ(field_text(get(4)->vlan_names), "20(data)");
}

// The pieces that fit exactly below the limit of 507 characters, the next one cut.
TEST_F(RemoteView, VlanNameTruncationEndsWithDots)
{
    lldp_remote_entry_t& r = neighbor(4);
    // "1000(" + 29 x 'n' + ")," = 36 characters a piece; 14 pieces are 504 < 507, a 15th is not.
    const std::string name(29, 'n');
    std::string expect;
    for (uint16_t v = 1000; v < 1016; ++v) {
        add_vlan_name(r, v, name.c_str());
        if (v < 1014)
            expect += std::to_string(v) + "(" + name + "),";
    }
    expect.pop_back();
    expect += "...";
    auto d = get(4);
    EXPECT_EQ(field_text(d->vlan_names), expect);
    EXPECT_EQ(field_text(d->vlan_names).size(), 506u);
}

// A piece is appended only while the text stays below 507 characters: 506 is accepted, 507 not.
TEST_F(RemoteView, VlanNamePieceReachingTheLimitIsCut)
{
    const std::string name16(16, 'x');   // "1000(" + 16 + ")," = 23 characters
    struct {
        size_t last_name;                 // 16: the 22nd piece ends at 506; 17: at 507
        bool cut;
    } cases[] = {{16, false}, {17, true}};
    for (const auto& c : cases) {
        lldp_remote_entry_t& r = neighbor(4);
        for (uint16_t v = 1000; v < 1021; ++v)   // 21 pieces, 483 characters
            add_vlan_name(r, v, name16.c_str());
        add_vlan_name(r, 1021, std::string(c.last_name, 'y').c_str());
        std::string text = field_text(get(4)->vlan_names);
        SCOPED_TRACE(c.last_name);
        if (c.cut) {
            EXPECT_EQ(text.size(), 483u - 1 + 3);
            EXPECT_EQ(text.substr(text.size() - 5), "x)...");
            EXPECT_EQ(text.find('y'), std::string::npos);
        } else {
            EXPECT_EQ(text.size(), 505u);
            EXPECT_EQ(text.substr(text.size() - 2), "y)");
        }
    }
}

TEST_F(RemoteView, VlanNameTextNeverExceeds508)
{
    lldp_remote_entry_t& r = neighbor(4);
    const std::string name(32, 'z');
    for (uint16_t v = 4000; v < 4060; ++v)
        add_vlan_name(r, v, name.c_str());
    auto d = get(4);
    std::string text = field_text(d->vlan_names);
    EXPECT_LE(text.size(), 508u);
    EXPECT_EQ(text.substr(text.size() - 3), "...");
    EXPECT_NE(text[text.size() - 4], ',');
}

// A hand-made list: names without their NUL, the largest VLAN ID, a node not valid in between.
TEST(VlanNameText, HostileNodesStayWithinPiecesAndField)
{
    lldp_vlan_name_t nodes[40];
    std::memset(nodes, 0, sizeof nodes);
    for (size_t i = 0; i < std::size(nodes); ++i) {
        nodes[i].valid = i == 3 ? 0 : 1;
        nodes[i].vid = 65535;
        nodes[i].len = 255;
        std::memset(nodes[i].name, 'q', sizeof nodes[i].name);   // no NUL at all
        nodes[i].next = i + 1 < std::size(nodes) ? &nodes[i + 1] : nullptr;
    }
    auto d = view();
    ASSERT_EQ(display_vlanName(d.get(), nodes), 0u);
    std::string text = field_text(d->vlan_names);
    ASSERT_TRUE(field_terminated(d->vlan_names));
    // "65535(" + 33 x 'q' + ")," = 41 characters, the most a piece holds.
    const std::string piece = "65535(" + std::string(33, 'q') + "),";
    ASSERT_EQ(piece.size(), 41u);
    EXPECT_EQ(text.substr(0, 41), piece);
    EXPECT_EQ(text.size(), 12u * 41 - 1 + 3);
    EXPECT_EQ(text.substr(text.size() - 5), "q)...");
    EXPECT_EQ(display_vlanName(nullptr, nodes), SYS_ERR_NULL_POINTER);
}

// ---------------------------------------------------------------------------------------------
// Stored lengths that do not fit
// ---------------------------------------------------------------------------------------------

TEST_F(RemoteView, TextsWithoutNulStayWithinTheirFields)
{
    lldp_remote_entry_t& r = neighbor(9);
    r.chassis_id.subtype = 7;
    r.chassis_id.len = 0xFFFF;
    std::memset(r.chassis_id.str, 'c', sizeof r.chassis_id.str);
    r.port_id.subtype = 1;
    std::memset(r.port_id.str, 'p', sizeof r.port_id.str);
    std::memset(r.port_desc, 'd', sizeof r.port_desc);
    std::memset(r.sys_name, 'n', sizeof r.sys_name);
    std::memset(r.sys_desc, 's', sizeof r.sys_desc);
    r.capa.sys_capa = r.capa.enabled_capa = 0xFFFF;
    r.mac_phy = {1, 0xFF, 0xFFFF, 0xFFFF};
    r.power = {1, 0xFF, 0xFF, 0xFF, 1, 0xFF, 0xFFFF, 0xFFFF};
    r.link_agg = {1, 0xFF, 0xFFFFFFFF};
    r.mgmt_addr[0] = {1, 0xFF, 2, {}, 0xFF, 0xFFFFFFFF};
    std::memset(r.mgmt_addr[0].addr, 0xEE, sizeof r.mgmt_addr[0].addr);
    add_vlan_name(r, 4094, std::string(32, 'v').c_str());
    {
        LLDP_LOCK();
        std::memset(r.vlan_name.name, 'v', sizeof r.vlan_name.name);
    }

    auto d = get(9);
    expect_all_terminated(*d);
    EXPECT_EQ(field_text(d->chassis_id_str), std::string(513, 'c'));
    EXPECT_EQ(field_text(d->port_id_str), std::string(513, 'p'));
    // 512 octets of description leave room for 511 characters and the NUL.
    EXPECT_EQ(field_text(d->port_desc), std::string(511, 'd'));
    EXPECT_EQ(field_text(d->sys_name), std::string(64, 'n'));
    EXPECT_EQ(field_text(d->sys_desc), std::string(512, 's'));
    EXPECT_EQ(field_text(d->vlan_names), "4094(" + std::string(33, 'v') + ")");
    EXPECT_EQ(field_text(d->power_class_str), "class254");
    EXPECT_EQ(field_text(d->mgmt_addr_str), "eeee:eeee:eeee:eeee:eeee:eeee:eeee:eeee");
}

// Whatever octets a record holds, every text stays within its field (run under AddressSanitizer
// this also proves that nothing is read or written beyond the record and the view).
TEST_F(RemoteView, RandomRecordsGiveTerminatedTexts)
{
    std::mt19937 rng(20261222);
    auto d = view();
    for (int round = 0; round < 300; ++round) {
        lldp_remote_entry_t& r = random_neighbor(11, rng);
        if (round % 2) {
            LLDP_LOCK();
            r.mgmt_addr[round % 4 / 2].subtype = uint8_t(1 + round % 4 / 2);
        }
        ASSERT_EQ(lldp_portRemoteEntryInfo_get(11, 0, d.get()), 0u);
        SCOPED_TRACE(round);
        expect_all_terminated(*d);
        EXPECT_LE(field_text(d->vlan_names).size(), 508u);
    }
    LLDP_LOCK();
    std::memset(static_cast<void*>(&lldp_db[11]), 0, sizeof lldp_db[11]);
}

TEST_F(RemoteView, DescriptionOf511CharactersIsKeptWhole)
{
    lldp_remote_entry_t& r = neighbor(9);
    std::memset(r.port_desc, 'd', 511);
    EXPECT_EQ(field_text(get(9)->port_desc), std::string(511, 'd'));
}

// ---------------------------------------------------------------------------------------------
// Local view
// ---------------------------------------------------------------------------------------------

class LocalView : public ViewFixture {
protected:
    std::unique_ptr<display_entry_t> get(uint32_t port)
    {
        auto d = view();
        std::memset(d.get(), 0x5A, sizeof *d);
        EXPECT_EQ(lldp_portLocalEntryInfo_get(port, d.get()), 0u);
        return d;
    }
    static void vlan_mask_add(uint32_t port, uint32_t vid)
    {
        LLDP_LOCK();
        lldp_port_entry[port].tlv_vlan_mask[vid / 32] |= 1u << (vid % 32);
    }
};

TEST_F(LocalView, BasicFieldsWhateverTheSelection)
{
    sim_.set_sys_mac({0x00, 0xE0, 0x4C, 0x00, 0x00, 0x10});
    lldp_test_reset_state();   // the agent reads the switch MAC at start
    sim_.set_port_name(3, "GE4");
    sim_.set_port_descr(3, "to the printers");
    sim_.set_sys_name("access-1");
    sim_.set_sys_desc("24-port managed switch");
    sim_.set_sys_ip(0x0A000001, 0xFF000000);

    auto d = get(3);
    EXPECT_EQ(d->port, 3u);
    EXPECT_EQ(d->ttl, 120);
    EXPECT_EQ(d->chassis_subtype, 4);
    EXPECT_EQ(field_text(d->chassis_subtype_str), "MAC address");
    const uint8_t mac[6] = {0x00, 0xE0, 0x4C, 0x00, 0x00, 0x10};
    EXPECT_EQ(std::memcmp(d->chassis_mac, mac, 6), 0);
    EXPECT_EQ(field_text(d->chassis_id_str), "00:E0:4C:00:00:10");
    EXPECT_EQ(d->port_subtype, 7);
    EXPECT_EQ(field_text(d->port_subtype_str), "");
    EXPECT_EQ(field_text(d->port_id_str), "GE4");
    EXPECT_EQ(d->sys_capa, 4);
    EXPECT_EQ(d->enabled_capa, 4);
    EXPECT_EQ(field_text(d->sys_capa_str), "Bridge");
    EXPECT_EQ(field_text(d->enabled_capa_str), "Bridge");
    EXPECT_EQ(field_text(d->sys_name), "access-1");
    EXPECT_EQ(field_text(d->sys_desc), "24-port managed switch");
    EXPECT_EQ(field_text(d->port_desc), "to the printers");
    EXPECT_EQ(d->mgmt_addr_len, 5);
    EXPECT_EQ(d->mgmt_addr_subtype, 1);
    EXPECT_EQ(field_text(d->mgmt_addr_str), "10.0.0.1");
    EXPECT_EQ(d->mgmt_if_subtype, 3);
    EXPECT_EQ(d->mgmt_if_number, 0u);
    EXPECT_EQ(d->max_frame_valid, 0);
    EXPECT_EQ(d->mac_phy_valid, 0);
    EXPECT_EQ(d->link_agg_valid, 0);
    EXPECT_EQ(d->pvid_valid, 0);
    EXPECT_EQ(d->power_valid, 0);
    EXPECT_EQ(field_text(d->vlan_names), "");
    EXPECT_TRUE(all_zero(d->pad0, sizeof d->pad0));
    EXPECT_TRUE(all_zero(d->pad5, sizeof d->pad5));
    EXPECT_TRUE(all_zero(d->autoneg_cap_str, sizeof d->autoneg_cap_str));
}

TEST_F(LocalView, TimeToLiveIsTheLow16Bits)
{
    for (uint32_t ttl : {120u, 65535u, 0x10078u}) {
        {
            LLDP_LOCK();
            lldp_ttl = ttl;
        }
        EXPECT_EQ(get(0)->ttl, uint16_t(ttl));
    }
}

TEST_F(LocalView, RefusesNullAndPortBeyondN)
{
    EXPECT_EQ(lldp_portLocalEntryInfo_get(0, nullptr), SYS_ERR_NULL_POINTER);
    auto d = view();
    std::memset(d.get(), 0x5A, sizeof *d);
    EXPECT_EQ(lldp_portLocalEntryInfo_get(28, d.get()), SYS_ERR_PORT_ID);
    EXPECT_TRUE(all_octets(d.get(), sizeof *d, 0x5A)) << "a refused call wrote into the record";
    EXPECT_EQ(lldp_portLocalEntryInfo_get(0xFFFFFFFF, d.get()), SYS_ERR_PORT_ID);
    EXPECT_TRUE(all_octets(d.get(), sizeof *d, 0x5A));
}

TEST_F(LocalView, MaxFrameSizeByChipFamily)
{
    {
        LLDP_LOCK();
        lldp_port_entry[2].tlv_sel.max_frame_size = 1;
    }
    sim_.set_port_max_frame(2, 9000);
    sim_.set_max_frame(0x12345);
    auto d = get(2);
    EXPECT_EQ(d->max_frame_valid, 1);
    EXPECT_EQ(d->max_frame_size, 0x2345) << "switch-wide size, low 16 bits";
    sim_.set_chip_family(CHIP_FAMILY_PORT_FRAME_SIZE);
    EXPECT_EQ(get(2)->max_frame_size, 9000);
}

TEST_F(LocalView, MacPhyFromThePlatform)
{
    {
        LLDP_LOCK();
        lldp_port_entry[1].tlv_sel.mac_phy = 1;
    }
    sim_.set_mac_phy(1, 0x01, 0x0C00, 16);
    auto d = get(1);
    EXPECT_EQ(d->mac_phy_valid, 1);
    EXPECT_EQ(d->autoneg_support, 1);
    EXPECT_EQ(d->autoneg_enabled, 0);
    EXPECT_EQ(field_text(d->autoneg_cap_str), "100BASE-TX half duplex, 100BASE-TX full duplex");
    EXPECT_EQ(field_text(d->mau_type_str), "100BASE-TX full duplex mode");
}

TEST_F(LocalView, LinkAggregation)
{
    {
        LLDP_LOCK();
        for (uint32_t p = 0; p < 4; ++p)
            lldp_port_entry[p].tlv_sel.link_agg = 1;
    }
    sim_.set_trunk(0, 0);
    sim_.set_trunk(2, 5);
    auto d = get(0);
    EXPECT_EQ(d->link_agg_valid, 1);
    EXPECT_EQ(d->link_agg_port_id, 1u);
    EXPECT_EQ(field_text(d->link_agg_capability_str), "Capable of being aggregated");
    EXPECT_EQ(field_text(d->link_agg_status_str), "Currently in aggregation");
    d = get(1);
    EXPECT_EQ(d->link_agg_port_id, 0u);
    EXPECT_EQ(field_text(d->link_agg_capability_str), "Capable of being aggregated");
    EXPECT_EQ(field_text(d->link_agg_status_str), "Not currently in aggregation");
    EXPECT_EQ(get(2)->link_agg_port_id, 6u);
    // A lookup that fails is not taken for trunk 0.
    sim_.fail(SimSwitch::Svc::Trunk);
    d = get(0);
    EXPECT_EQ(d->link_agg_port_id, 0u);
    EXPECT_EQ(field_text(d->link_agg_status_str), "Not currently in aggregation");
}

TEST_F(LocalView, PortVlanIdWhenEnabled)
{
    sim_.set_pvid(5, 0x10007);
    EXPECT_EQ(get(5)->pvid_valid, 0);
    {
        LLDP_LOCK();
        lldp_port_entry[5].tlv_pvid_enable = 1;
    }
    auto d = get(5);
    EXPECT_EQ(d->pvid_valid, 1);
    EXPECT_EQ(d->pvid, 7);
    {
        LLDP_LOCK();
        lldp_port_entry[5].tlv_pvid_enable = 2;   // only 1 counts as set
    }
    EXPECT_EQ(get(5)->pvid_valid, 0);
}

TEST_F(LocalView, VlanNamesOnlyOfMemberVlans)
{
    vlan_mask_add(3, 1);
    vlan_mask_add(3, 20);
    sim_.set_vlan_name(20, "servers");
    EXPECT_EQ(field_text(get(3)->vlan_names), "1(default)");
    sim_.set_vlan_membership(3, 20, 3);
    sim_.set_vlan_membership(3, 30, 2);   // member, but not in the mask
    EXPECT_EQ(field_text(get(3)->vlan_names), "1(default),20(servers)");
    sim_.set_vlan_membership(3, 1, 1);
    EXPECT_EQ(field_text(get(3)->vlan_names), "20(servers)");
    auto d = view();
    ASSERT_EQ(display_localVlanName(d.get(), 3), 0u);
    EXPECT_EQ(field_text(d->vlan_names), "20(servers)");
    EXPECT_EQ(display_localVlanName(d.get(), 28), SYS_ERR_PORT_ID);
}

TEST_F(LocalView, VlanNamesAscendingOverTheWholeRange)
{
    for (uint32_t v : {4094u, 2u, 4095u, 0u, 33u}) {
        vlan_mask_add(0, v);
        sim_.set_vlan_membership(0, v, 2);
        sim_.set_vlan_name(v, "v" + std::to_string(v));
    }
    // 0 and 4095 are no VLANs.
    EXPECT_EQ(field_text(get(0)->vlan_names), "2(v2),33(v33),4094(v4094)");
}

TEST_F(LocalView, LongVlanNameIsCutToFitItsPiece)
{
    const std::string name39(39, 'L');   // the longest name the platform returns
    vlan_mask_add(0, 4094);
    sim_.set_vlan_membership(0, 4094, 2);
    sim_.set_vlan_name(4094, name39);
    sim_.set_vlan_membership(0, 1, 0);
    // A piece holds 41 characters: "4094(" and ")," leave 34 for the name.
    EXPECT_EQ(field_text(get(0)->vlan_names), "4094(" + std::string(34, 'L') + ")");

    vlan_mask_add(0, 7);
    sim_.set_vlan_membership(0, 7, 2);
    sim_.set_vlan_name(7, name39);
    EXPECT_EQ(field_text(get(0)->vlan_names),
              "7(" + std::string(37, 'L') + "),4094(" + std::string(34, 'L') + ")");
}

TEST_F(LocalView, ManyVlansEndWithDots)
{
    const std::string name(32, 'w');
    std::string expect;
    for (uint32_t v = 100; v < 200; ++v) {
        vlan_mask_add(6, v);
        sim_.set_vlan_membership(6, v, 3);
        sim_.set_vlan_name(v, name);
    }
    // "100(" + 32 + ")," = 38 a piece; 13 pieces are 494, a 14th would reach 532.
    for (uint32_t v = 100; v < 113; ++v)
        expect += std::to_string(v) + "(" + name + "),";
    expect.pop_back();
    expect += "...";
    auto d = get(6);
    EXPECT_EQ(field_text(d->vlan_names), expect);
    EXPECT_TRUE(field_terminated(d->vlan_names));
}

TEST_F(LocalView, SystemNameAndDescriptionAreCutToTheirFields)
{
    sim_.set_sys_name(std::string(300, 'N'));   // the platform keeps 193
    sim_.set_sys_desc(std::string(900, 'D'));   // and 642
    sim_.set_port_descr(0, std::string(300, 'P'));
    sim_.set_port_name(0, std::string(100, 'I'));
    auto d = get(0);
    EXPECT_EQ(field_text(d->sys_name), std::string(64, 'N'));
    EXPECT_EQ(field_text(d->sys_desc), std::string(512, 'D'));
    EXPECT_EQ(field_text(d->port_desc), std::string(127, 'P'));
    EXPECT_EQ(field_text(d->port_id_str), std::string(31, 'I'));
    expect_all_terminated(*d);
}

TEST_F(LocalView, FailedPlatformCallsLeaveZeroTexts)
{
    {
        LLDP_LOCK();
        lldp_port_entry[0].tlv_sel = {1, 1, 1, 1, 1, 1, 1, 1};
        lldp_port_entry[0].tlv_pvid_enable = 1;
    }
    vlan_mask_add(0, 1);
    for (auto s : {SimSwitch::Svc::SysInfo, SimSwitch::Svc::PortDescr, SimSwitch::Svc::PortName,
                   SimSwitch::Svc::SysIp, SimSwitch::Svc::MaxFrame, SimSwitch::Svc::MacPhy, SimSwitch::Svc::Pvid,
                   SimSwitch::Svc::VlanMember})
        sim_.fail(s);
    auto d = get(0);
    EXPECT_EQ(field_text(d->sys_name), "");
    EXPECT_EQ(field_text(d->sys_desc), "");
    EXPECT_EQ(field_text(d->port_desc), "");
    EXPECT_EQ(field_text(d->port_id_str), "");
    EXPECT_EQ(field_text(d->mgmt_addr_str), "0.0.0.0");
    EXPECT_EQ(d->max_frame_valid, 1);
    EXPECT_EQ(d->max_frame_size, 0);
    EXPECT_EQ(d->mac_phy_valid, 1);
    EXPECT_EQ(field_text(d->autoneg_cap_str), "");
    EXPECT_EQ(field_text(d->mau_type_str), "Other or unknown");
    EXPECT_EQ(d->pvid, 0);
    EXPECT_EQ(field_text(d->vlan_names), "");
    EXPECT_EQ(field_text(d->chassis_subtype_str), "MAC address");
}

TEST_F(LocalView, EverySelectionAtOnce)
{
    {
        LLDP_LOCK();
        lldp_port_entry[4].tlv_sel = {1, 1, 1, 1, 1, 1, 1, 1};
        lldp_port_entry[4].tlv_pvid_enable = 1;
    }
    vlan_mask_add(4, 1);
    sim_.set_trunk(4, 2);
    auto d = get(4);
    EXPECT_EQ(d->max_frame_valid, 1);
    EXPECT_EQ(d->max_frame_size, 1522);
    EXPECT_EQ(d->mac_phy_valid, 1);
    EXPECT_EQ(field_text(d->mau_type_str), "1000BASE-T full duplex mode");
    EXPECT_EQ(d->link_agg_port_id, 3u);
    EXPECT_EQ(d->pvid, 1);
    EXPECT_EQ(field_text(d->vlan_names), "1(default)");
    // No power, neither from the selection nor from the port's PoE.
    EXPECT_EQ(d->power_valid, 0);
    expect_all_terminated(*d);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Views built while the receive path replaces and the timer removes the neighbor
// ---------------------------------------------------------------------------------------------

namespace {

class ViewConcurrency : public ViewFixture {};

// Every piece of one view comes from one generation of the neighbor: "v(g<gen>)".
bool one_generation(const std::string& text)
{
    if (text.empty())
        return true;
    size_t at = text.find("(g");
    if (at == std::string::npos)
        return false;
    std::string gen = text.substr(at + 2, text.find(')', at) - at - 2);
    size_t n = 0;
    for (size_t p = text.find("(g"); p != std::string::npos; p = text.find("(g", p + 1)) {
        if (text.compare(p + 2, gen.size() + 1, gen + ")") != 0)
            return false;
        ++n;
    }
    return n == 6;
}

TEST_F(ViewConcurrency, ViewsWhileTheNeighborIsReplacedAndRemoved)
{
    constexpr uint32_t kPort = 3;
    constexpr int kRounds = 300;
    std::atomic<bool> done{false};
    std::atomic<int> mixed{0};

    std::thread writer([&] {
        for (int g = 0; g < kRounds; ++g) {
            auto s = std::make_unique<lldp_remote_entry_t>();
            std::memset(static_cast<void*>(s.get()), 0, sizeof *s);
            s->port = kPort;
            s->chassis_id.type = 1;
            s->chassis_id.subtype = 7;
            std::snprintf(s->chassis_id.str, sizeof s->chassis_id.str, "g%d", g);
            s->ttl = s->ttl_left = 120;
            s->med_capa = {1, 0x21, 3};
            const std::string name = "g" + std::to_string(g);
            for (uint16_t v = 1; v <= 6; ++v)
                lldp_vlanNameTlv_add(&s->vlan_name, v, uint8_t(name.size()), name.c_str());
            {
                LLDP_LOCK();
                _lldp_remoteEntry_insert(kPort, 0, s.get());
            }
            if (g % 3 == 2) {
                LLDP_LOCK();
                _lldp_remoteEntry_remove(kPort, 0);
            }
            {
                LLDP_LOCK();
                lldp_port_entry[kPort].tlv_vlan_mask[0] ^= 0x6;
                lldp_port_entry[kPort].med_enable = uint32_t(g & 1);
            }
        }
        done = true;
    });

    auto reader = [&] {
        auto d = std::make_unique<display_entry_t>();
        auto m = std::make_unique<display_med_entry_t>();
        while (!done) {
            lldp_portRemoteEntryInfo_get(kPort, 0, d.get());
            if (!one_generation(field_text(d->vlan_names)))
                mixed++;
            else if (d->chassis_subtype != 0 && field_text(d->vlan_names).find(field_text(d->chassis_id_str) + ")") ==
                                                    std::string::npos)
                mixed++;
            lldp_portMedRemoteEntryInfo_get(kPort, 0, m.get());
            lldp_portLocalEntryInfo_get(kPort, d.get());
            lldp_portMedLocalEntryInfo_get(kPort, m.get());
        }
    };
    std::thread r1(reader), r2(reader);
    writer.join();
    r1.join();
    r2.join();
    EXPECT_EQ(mixed.load(), 0) << "a view mixed two states of the neighbor";
}

}  // namespace
