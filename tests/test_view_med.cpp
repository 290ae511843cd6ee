// LLDP-MED information views: the texts and presence flags of each table for a neighbor and for
// the local port, the policy octets, the location texts, and stored lengths that do not fit.
#include <algorithm>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "proto/lldp/proto_lldp.h"
#include "support/test_view_support.h"

namespace {

std::unique_ptr<display_med_entry_t> med_view() { return zeroed_record<display_med_entry_t>(); }

void expect_all_terminated(const display_med_entry_t& d)
{
    EXPECT_TRUE(field_terminated(d.power_type_str));
    EXPECT_TRUE(field_terminated(d.power_source_str));
    EXPECT_TRUE(field_terminated(d.power_priority_str));
    EXPECT_TRUE(field_terminated(d.capa_str));
    EXPECT_TRUE(field_terminated(d.device_type_str));
    for (const auto& p : d.policy) {
        EXPECT_TRUE(field_terminated(p.app_type_str));
        EXPECT_TRUE(field_terminated(p.policy_str));
        EXPECT_TRUE(field_terminated(p.tag_str));
    }
    for (const auto& i : d.inventory)
        EXPECT_TRUE(field_terminated(i.value));
    EXPECT_TRUE(field_terminated(d.coord_str));
    EXPECT_TRUE(field_terminated(d.civic_str));
    EXPECT_TRUE(field_terminated(d.elin_str));
}

// "%02X" pairs joined by colons.
std::string hex_colon(const uint8_t* o, size_t n)
{
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02X", o[i]);
        s += (i ? ":" : "") + std::string(b);
    }
    return s;
}

class MedRemoteView : public ViewFixture {
protected:
    std::unique_ptr<display_med_entry_t> get(uint32_t port)
    {
        auto d = med_view();
        std::memset(d.get(), 0x3C, sizeof *d);
        EXPECT_EQ(lldp_portMedRemoteEntryInfo_get(port, 0, d.get()), 0u);
        return d;
    }
};

// ---------------------------------------------------------------------------------------------
// Neighbor view
// ---------------------------------------------------------------------------------------------

TEST_F(MedRemoteView, SlotNotInUseGivesAllZeroView)
{
    auto d = get(2);
    EXPECT_TRUE(all_zero(d.get(), sizeof *d));
}

TEST_F(MedRemoteView, RefusesNullPortBeyondNAndOtherSlots)
{
    EXPECT_EQ(lldp_portMedRemoteEntryInfo_get(0, 0, nullptr), SYS_ERR_NULL_POINTER);
    neighbor(6);
    auto d = med_view();
    std::memset(d.get(), 0x3C, sizeof *d);
    // A refused call leaves the caller's record as it was.
    const auto filled = [&] {
        const auto* o = reinterpret_cast<const uint8_t*>(d.get());
        return std::all_of(o, o + sizeof *d, [](uint8_t c) { return c == 0x3C; });
    };
    EXPECT_EQ(lldp_portMedRemoteEntryInfo_get(28, 0, d.get()), SYS_ERR_PORT_ID);
    EXPECT_TRUE(filled());
    EXPECT_EQ(lldp_portMedRemoteEntryInfo_get(5, 1, d.get()), SYS_ERR_INPUT);
    EXPECT_TRUE(filled());
}

TEST_F(MedRemoteView, NeighborWithoutMedDataHoldsOnlyItsPort)
{
    neighbor(7);
    auto d = get(7);
    EXPECT_EQ(d->port, 7u);
    d->port = 0;
    EXPECT_TRUE(all_zero(d.get(), sizeof *d));
}

TEST_F(MedRemoteView, VoicePhone)
{
    lldp_remote_entry_t& r = neighbor(3);
    r.med_capa = {1, 0x0033, 3};
    r.policy[0] = {1, 1, {0x40, 0xC8, 0x2E}};
    r.policy[1] = {1, 2, {0x40, 0xC8, 0x2E}};
    r.ext_power = {1, 0x50, 130};
    r.med_inventory[4] = {1, "phones inc"};

    auto d = get(3);
    EXPECT_EQ(d->port, 3u);
    EXPECT_EQ(d->capa_valid, 1);
    EXPECT_EQ(d->capa, 0x0033);
    EXPECT_EQ(field_text(d->capa_str), "Capabilities, Network Policy, Extended PD, Inventory");
    EXPECT_EQ(d->device_type, 3);
    EXPECT_EQ(field_text(d->device_type_str), "Endpoint Class 3");
    EXPECT_EQ(d->tlv_present, 0x01 | 0x02 | 0x10 | 0x20);
    EXPECT_EQ(d->policy[0].valid, 1);
    EXPECT_EQ(field_text(d->policy[0].app_type_str), "Voice");
    EXPECT_EQ(field_text(d->policy[1].app_type_str), "Voice Signaling");
    EXPECT_EQ(d->policy[2].valid, 0);
    EXPECT_EQ(d->ext_power_valid, 1);
    EXPECT_EQ(field_text(d->power_type_str), "Power Device");
    EXPECT_EQ(field_text(d->power_source_str), "PSE");
    EXPECT_EQ(field_text(d->power_priority_str), "Unknown");
    EXPECT_EQ(d->power_value, 130u);
    EXPECT_EQ(d->inventory[4].valid, 1);
    EXPECT_EQ(field_text(d->inventory[4].value), "phones inc");
    EXPECT_EQ(d->coord_valid + d->civic_valid + d->elin_valid, 0);
}

// ---------------------------------------------------------------------------------------------
// Extended power
// ---------------------------------------------------------------------------------------------

TEST(MedPowerText, PowerDeviceOctet50)
{
    auto d = med_view();
    lldp_ext_power_t s{1, 0x50, 130};
    ASSERT_EQ(display_power(d.get(), &s), 0u);
    EXPECT_EQ(d->ext_power_valid, 1);
    EXPECT_EQ(d->power_type, 1);
    EXPECT_EQ(d->power_source, 1);
    EXPECT_EQ(d->power_priority, 0);
    EXPECT_EQ(field_text(d->power_type_str), "Power Device");
    EXPECT_EQ(field_text(d->power_source_str), "PSE");
    EXPECT_EQ(field_text(d->power_priority_str), "Unknown");
    EXPECT_EQ(d->power_value, 130u);
    EXPECT_EQ(d->tlv_present, 0x10);
}

struct MedPowerCase {
    uint8_t info;
    const char *type, *source, *priority;
    uint16_t present;
};
const MedPowerCase kMedPower[] = {
    {0x00, "Power Sourcing Entity", "Unknown", "Unknown", 0x08},
    {0x11, "Power Sourcing Entity", "Primary Power Source", "Critical", 0x08},
    {0x22, "Power Sourcing Entity", "Backup Power Source", "High", 0x08},
    {0x33, "Power Sourcing Entity", "Reserved", "Low", 0x08},
    {0xB4, "Power Sourcing Entity", "Reserved", "", 0x08},                 // type 2, source 3, priority 4
    {0x40, "Power Device", "Unknown", "Unknown", 0x10},
    {0x61, "Power Device", "Local", "Critical", 0x10},
    {0x73, "Power Device", "PSE and Local", "Low", 0x10},
    {0xDF, "Power Device", "PSE", "", 0x10},                               // type 3, priority 15
};

class MedPowerText : public ::testing::TestWithParam<MedPowerCase> {};

TEST_P(MedPowerText, TypeSourcePriority)
{
    const MedPowerCase& c = GetParam();
    auto d = med_view();
    lldp_ext_power_t s{1, c.info, 65535};
    display_power(d.get(), &s);
    EXPECT_EQ(d->power_type, c.info >> 6);
    EXPECT_EQ(d->power_source, (c.info >> 4) & 3);
    EXPECT_EQ(d->power_priority, c.info & 15);
    EXPECT_EQ(field_text(d->power_type_str), c.type);
    EXPECT_EQ(field_text(d->power_source_str), c.source);
    EXPECT_EQ(field_text(d->power_priority_str), c.priority);
    EXPECT_EQ(d->tlv_present, c.present);
    EXPECT_EQ(d->power_value, 65535u);
}

INSTANTIATE_TEST_SUITE_P(Octets, MedPowerText, ::testing::ValuesIn(kMedPower));

TEST(MedPowerText, AbsentSectionKeepsOnlyTheDecodedNumbers)
{
    auto d = med_view();
    lldp_ext_power_t s{0, 0x73, 130};
    display_power(d.get(), &s);
    EXPECT_EQ(d->ext_power_valid, 0);
    EXPECT_EQ(d->power_type, 1);
    EXPECT_EQ(d->power_source, 3);
    EXPECT_EQ(d->power_priority, 3);
    EXPECT_EQ(field_text(d->power_type_str), "");
    EXPECT_EQ(d->power_value, 0u);
    EXPECT_EQ(d->tlv_present, 0);
}

// ---------------------------------------------------------------------------------------------
// Capabilities and device type
// ---------------------------------------------------------------------------------------------

struct MedCapaCase {
    uint16_t capa;
    const char* text;
};
const MedCapaCase kMedCapa[] = {
    {0x0000, ""},
    {0x0001, "Capabilities"},
    {0x0002, "Network Policy"},
    {0x0004, "Location"},
    {0x0008, "Extended PSE"},
    {0x0010, "Extended PD"},
    {0x0020, "Inventory"},
    {0x0040, ""},
    {0xFFC0, ""},
    {0x002F, "Capabilities, Network Policy, Location, Extended PSE, Inventory"},
    {0xFFFF, "Capabilities, Network Policy, Location, Extended PSE, Extended PD, Inventory"},
};

class MedCapaText : public ::testing::TestWithParam<MedCapaCase> {};

TEST_P(MedCapaText, Bits)
{
    auto d = med_view();
    lldp_med_capa_t s{1, GetParam().capa, 4};
    display_medCapa(d.get(), &s);
    EXPECT_EQ(d->capa_valid, 1);
    EXPECT_EQ(d->capa, GetParam().capa);
    EXPECT_EQ(field_text(d->capa_str), GetParam().text);
    EXPECT_EQ(d->tlv_present, 0x01);
}

INSTANTIATE_TEST_SUITE_P(Bits, MedCapaText, ::testing::ValuesIn(kMedCapa));

TEST(MedCapaText, DeviceTypes)
{
    const char* texts[] = {"Type Not Defined", "Endpoint Class 1", "Endpoint Class 2", "Endpoint Class 3",
                           "Network Connectivity", "Reserved", "Reserved", "Reserved"};
    for (uint8_t t = 0; t < 8; ++t) {
        auto d = med_view();
        lldp_med_capa_t s{1, 1, t};
        display_medCapa(d.get(), &s);
        EXPECT_EQ(d->device_type, t);
        EXPECT_EQ(field_text(d->device_type_str), texts[t]);
    }
    auto d = med_view();
    lldp_med_capa_t s{1, 1, 255};
    display_medCapa(d.get(), &s);
    EXPECT_EQ(field_text(d->device_type_str), "Reserved");
}

TEST(MedCapaText, AbsentSectionKeepsTheNumbersOnly)
{
    auto d = med_view();
    lldp_med_capa_t s{0, 0x21, 3};
    display_medCapa(d.get(), &s);
    EXPECT_EQ(d->capa_valid, 0);
    EXPECT_EQ(d->capa, 0x21);
    EXPECT_EQ(d->device_type, 3);
    EXPECT_EQ(field_text(d->capa_str), "");
    EXPECT_EQ(field_text(d->device_type_str), "");
    EXPECT_EQ(d->tlv_present, 0);
}

// ---------------------------------------------------------------------------------------------
// Network policy
// ---------------------------------------------------------------------------------------------

struct PolicyCase {
    uint8_t octets[3];
    const char *policy, *tag;
    uint32_t vid;
    uint8_t priority;
    uint16_t dscp;
};
const PolicyCase kPolicies[] = {
    {{0x40, 0xC8, 0x2E}, "Defined", "Tagged VLAN", 100, 0, 46},
    {{0x80, 0x00, 0x00}, "Unknown Policy", "Untagged VLAN", 0, 0, 0},
    {{0x40, 0xC9, 0x6E}, "Defined", "Tagged VLAN", 100, 5, 46},
    {{0x1F, 0xFF, 0xFF}, "Defined", "Untagged VLAN", 4095, 7, 63},
    {{0xE0, 0x02, 0x80}, "Unknown Policy", "Tagged VLAN", 1, 2, 0},   // X bit set, ignored
    {{0x00, 0x00, 0x3F}, "Defined", "Untagged VLAN", 0, 0, 63},
};

class PolicyText : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(PolicyText, Octets)
{
    const PolicyCase& c = GetParam();
    lldp_med_remote_policy_t slots[8] = {};
    slots[5] = {1, 6, {c.octets[0], c.octets[1], c.octets[2]}};
    auto d = med_view();
    ASSERT_EQ(display_networkPolicy(d.get(), slots), 0u);
    const display_med_policy_t& row = d->policy[5];
    EXPECT_EQ(row.valid, 1);
    EXPECT_EQ(row.app_type, 6);
    EXPECT_EQ(field_text(row.app_type_str), "Video Conferencing");
    EXPECT_EQ(field_text(row.policy_str), c.policy);
    EXPECT_EQ(field_text(row.tag_str), c.tag);
    EXPECT_EQ(row.vlan_id, c.vid);
    EXPECT_EQ(row.priority, c.priority);
    EXPECT_EQ(row.dscp, c.dscp);
    EXPECT_EQ(row.pad0, 0);
    EXPECT_EQ(d->tlv_present, 0x02);
    for (int i = 0; i < 8; ++i) {
        if (i != 5) {
            EXPECT_TRUE(all_zero(&d->policy[i], sizeof d->policy[i])) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Octets, PolicyText, ::testing::ValuesIn(kPolicies));

TEST(PolicyText, ApplicationTypes)
{
    const char* texts[] = {"", "Voice", "Voice Signaling", "Guest Voice", "Guest Voice Signaling", "Softphone Voice",
                           "Video Conferencing", "Streaming Video", "Video Signaling", ""};
    for (uint8_t a = 0; a < 10; ++a) {
        lldp_med_remote_policy_t slots[8] = {};
        slots[0] = {1, a, {0x40, 0x02, 0x00}};
        auto d = med_view();
        display_networkPolicy(d.get(), slots);
        EXPECT_EQ(d->policy[0].app_type, a);
        EXPECT_EQ(field_text(d->policy[0].app_type_str), texts[a]) << int(a);
    }
    lldp_med_remote_policy_t slots[8] = {};
    slots[0] = {1, 255, {}};
    auto d = med_view();
    display_networkPolicy(d.get(), slots);
    EXPECT_EQ(field_text(d->policy[0].app_type_str), "");
}

TEST(PolicyText, NoValidSlotLeavesThePresenceBitClear)
{
    lldp_med_remote_policy_t slots[8] = {};
    slots[2] = {0, 1, {0x40, 0xC8, 0x2E}};
    auto d = med_view();
    display_networkPolicy(d.get(), slots);
    EXPECT_EQ(d->tlv_present, 0);
    EXPECT_TRUE(all_zero(d->policy, sizeof d->policy));
}

// ---------------------------------------------------------------------------------------------
// Inventory
// ---------------------------------------------------------------------------------------------

TEST_F(MedRemoteView, InventoryAbsentLeavesBitClearAndCopiesTheRows)
{
    lldp_remote_entry_t& r = neighbor(1);
    std::strcpy(r.med_inventory[2].value, "stale");   // copied whatever its flag
    auto d = get(1);
    EXPECT_EQ(d->tlv_present & 0x20, 0);
    EXPECT_EQ(d->inventory[2].valid, 0);
    EXPECT_EQ(field_text(d->inventory[2].value), "stale");
}

TEST_F(MedRemoteView, EachInventoryRowSetsThePresenceBit)
{
    for (uint32_t i = 0; i < 7; ++i) {
        lldp_remote_entry_t& r = neighbor(1);
        r.med_inventory[i].valid = 1;
        std::snprintf(r.med_inventory[i].value, sizeof r.med_inventory[i].value, "row%u", i);
        auto d = get(1);
        EXPECT_EQ(d->tlv_present, 0x20) << i;
        EXPECT_EQ(d->inventory[i].valid, 1);
        EXPECT_EQ(field_text(d->inventory[i].value), "row" + std::to_string(i));
    }
}

TEST_F(MedRemoteView, InventoryWithoutNulIsCutToItsField)
{
    lldp_remote_entry_t& r = neighbor(1);
    for (auto& inv : r.med_inventory) {
        inv.valid = 1;
        std::memset(inv.value, 'i', sizeof inv.value);
    }
    auto d = get(1);
    for (const auto& row : d->inventory)
        EXPECT_EQ(field_text(row.value), std::string(64, 'i'));
    expect_all_terminated(*d);
}

// ---------------------------------------------------------------------------------------------
// Location
// ---------------------------------------------------------------------------------------------

lldp_remote_location_t full_location()
{
    lldp_remote_location_t s{};
    s.valid = 1;
    s.coord_len = 16;
    for (int i = 0; i < 16; ++i)
        s.coord[i] = uint8_t(0xA0 + i);
    s.pad0 = 0x77;
    s.civic_len = 160;
    for (int i = 0; i < 162; ++i)
        s.civic[i] = uint8_t(i);
    s.elin_len = 25;
    for (int i = 0; i < 26; ++i)
        s.elin[i] = uint8_t('0' + i % 10);
    return s;
}

TEST(LocationText, EveryFormatAtItsLongest)
{
    lldp_remote_location_t s = full_location();
    auto d = med_view();
    ASSERT_EQ(display_location(d.get(), &s), 0u);
    EXPECT_EQ(d->tlv_present, 0x04);
    EXPECT_EQ(d->coord_valid, 1);
    EXPECT_EQ(std::memcmp(d->coord, s.coord, 16), 0);
    EXPECT_EQ(d->coord[16], 0x77) << "the octet after the 16 travels along";
    EXPECT_EQ(field_text(d->coord_str), hex_colon(s.coord, 16));
    EXPECT_EQ(field_text(d->coord_str).size(), 47u);
    EXPECT_EQ(field_text(d->coord_str).substr(0, 9), "A0:A1:A2:");
    EXPECT_EQ(d->civic_valid, 1);
    EXPECT_EQ(std::memcmp(d->civic, s.civic, 161), 0);
    EXPECT_EQ(field_text(d->civic_str), hex_colon(s.civic, 160));
    EXPECT_EQ(field_text(d->civic_str).size(), 479u);
    EXPECT_EQ(d->elin_valid, 1);
    EXPECT_EQ(std::memcmp(d->elin, s.elin, 26), 0);
    EXPECT_EQ(field_text(d->elin_str), hex_colon(s.elin, 25));
    EXPECT_EQ(field_text(d->elin_str).size(), 74u);
}

TEST(LocationText, OnlyFormatsWithALength)
{
    lldp_remote_location_t s = full_location();
    s.coord_len = 0;
    s.elin_len = 0;
    s.civic_len = 2;
    auto d = med_view();
    display_location(d.get(), &s);
    EXPECT_EQ(d->coord_valid, 0);
    EXPECT_EQ(d->elin_valid, 0);
    EXPECT_EQ(d->civic_valid, 1);
    EXPECT_EQ(field_text(d->civic_str), "00:01");
    EXPECT_TRUE(all_zero(d->coord, sizeof d->coord));
    EXPECT_EQ(field_text(d->coord_str), "");
    EXPECT_EQ(field_text(d->elin_str), "");
    EXPECT_EQ(d->tlv_present, 0x04);

    // A location with no format at all still counts as present.
    s.civic_len = 0;
    d = med_view();
    display_location(d.get(), &s);
    EXPECT_EQ(d->tlv_present, 0x04);
    EXPECT_EQ(d->civic_valid, 0);
}

TEST(LocationText, AbsentSectionWritesNothing)
{
    lldp_remote_location_t s = full_location();
    s.valid = 0;
    auto d = med_view();
    display_location(d.get(), &s);
    EXPECT_TRUE(all_zero(d.get(), sizeof *d));
}

TEST(LocationText, HostileLengthsAreCutToEachFormat)
{
    lldp_remote_location_t s = full_location();
    s.coord_len = 255;
    s.civic_len = 65535;
    s.elin_len = 1000;
    auto d = med_view();
    display_location(d.get(), &s);
    EXPECT_EQ(field_text(d->coord_str), hex_colon(s.coord, 16));
    EXPECT_EQ(field_text(d->civic_str), hex_colon(s.civic, 160));
    EXPECT_EQ(field_text(d->elin_str), hex_colon(s.elin, 25));
    expect_all_terminated(*d);
}

TEST_F(MedRemoteView, NeighborLocation)
{
    lldp_remote_entry_t& r = neighbor(8);
    r.location = full_location();
    r.location.coord_len = 0;
    r.location.civic_len = 0;
    auto d = get(8);
    EXPECT_EQ(d->tlv_present, 0x04);
    EXPECT_EQ(d->elin_valid, 1);
    EXPECT_EQ(field_text(d->elin_str), hex_colon(r.location.elin, 25));
}

TEST_F(MedRemoteView, RandomRecordsGiveTerminatedTexts)
{
    std::mt19937 rng(1057);
    auto d = med_view();
    for (int round = 0; round < 300; ++round) {
        random_neighbor(11, rng);
        ASSERT_EQ(lldp_portMedRemoteEntryInfo_get(11, 0, d.get()), 0u);
        SCOPED_TRACE(round);
        expect_all_terminated(*d);
        EXPECT_LE(field_text(d->coord_str).size(), 47u);
        EXPECT_LE(field_text(d->civic_str).size(), 479u);
        EXPECT_LE(field_text(d->elin_str).size(), 74u);
    }
    LLDP_LOCK();
    std::memset(static_cast<void*>(&lldp_db[11]), 0, sizeof lldp_db[11]);
}

// ---------------------------------------------------------------------------------------------
// Local view
// ---------------------------------------------------------------------------------------------

class MedLocalView : public ViewFixture {
protected:
    std::unique_ptr<display_med_entry_t> get(uint32_t port)
    {
        auto d = med_view();
        std::memset(d.get(), 0x3C, sizeof *d);
        EXPECT_EQ(lldp_portMedLocalEntryInfo_get(port, d.get()), 0u);
        return d;
    }
    static void med(uint32_t port, lldp_med_tlv_sel_t sel)
    {
        LLDP_LOCK();
        lldp_port_entry[port].med_enable = 1;
        lldp_port_entry[port].med_tlv_sel = sel;
    }
    static void policy(uint32_t slot, uint32_t app, uint32_t vid, uint8_t tagged, uint8_t prio, uint8_t dscp)
    {
        LLDP_LOCK();
        lldp_med_policy_t& p = lldp_med_policy[slot];
        p = {};
        p.valid = 1;
        p.app_type = app;
        p.vlan_id = vid;
        p.tagged = tagged;
        p.priority = prio;
        p.dscp = dscp;
    }
    static void bind(uint32_t port, uint32_t slots)
    {
        LLDP_LOCK();
        lldp_port_entry[port].med_policy_bind = slots;
    }
};

TEST_F(MedLocalView, WithoutMedOnlyThePort)
{
    for (uint32_t enable : {0u, 2u}) {
        {
            LLDP_LOCK();
            lldp_port_entry[4].med_enable = enable;
            lldp_port_entry[4].med_tlv_sel = {1, 1, 1, 1};
        }
        auto d = get(4);
        EXPECT_EQ(d->port, 4u);
        d->port = 0;
        EXPECT_TRUE(all_zero(d.get(), sizeof *d)) << enable;
    }
}

TEST_F(MedLocalView, RefusesNullAndPortBeyondN)
{
    EXPECT_EQ(lldp_portMedLocalEntryInfo_get(0, nullptr), SYS_ERR_NULL_POINTER);
    auto d = med_view();
    std::memset(d.get(), 0x3C, sizeof *d);
    EXPECT_EQ(lldp_portMedLocalEntryInfo_get(28, d.get()), SYS_ERR_PORT_ID);
    const auto* o = reinterpret_cast<const uint8_t*>(d.get());
    EXPECT_TRUE(std::all_of(o, o + sizeof *d, [](uint8_t c) { return c == 0x3C; }));
}

TEST_F(MedLocalView, NoSelectionGivesCapabilitiesOnly)
{
    med(2, {0, 0, 0, 0});
    auto d = get(2);
    EXPECT_EQ(d->capa_valid, 1);
    EXPECT_EQ(d->capa, 1);
    EXPECT_EQ(field_text(d->capa_str), "Capabilities");
    EXPECT_EQ(d->device_type, 4);
    EXPECT_EQ(field_text(d->device_type_str), "Network Connectivity");
    EXPECT_EQ(d->tlv_present, 0x01);
    EXPECT_EQ(d->ext_power_valid, 0);
    EXPECT_TRUE(all_zero(d->policy, sizeof d->policy));
    EXPECT_TRUE(all_zero(d->inventory, sizeof d->inventory));
    EXPECT_EQ(d->coord_valid + d->civic_valid + d->elin_valid, 0);
}

TEST_F(MedLocalView, CapabilityMapFollowsTheSelection)
{
    struct {
        lldp_med_tlv_sel_t sel;
        uint16_t capa;
        const char* text;
    } cases[] = {
        {{1, 1, 1, 1}, 0x2F, "Capabilities, Network Policy, Location, Extended PSE, Inventory"},
        {{1, 0, 0, 0}, 0x03, "Capabilities, Network Policy"},
        {{0, 1, 0, 0}, 0x05, "Capabilities, Location"},
        {{0, 0, 1, 0}, 0x09, "Capabilities, Extended PSE"},
        {{0, 0, 0, 1}, 0x21, "Capabilities, Inventory"},
        {{2, 3, 255, 2}, 0x01, "Capabilities"},   // only 1 counts as selected
    };
    for (const auto& c : cases) {
        med(0, c.sel);
        auto d = get(0);
        EXPECT_EQ(d->capa, c.capa);
        EXPECT_EQ(field_text(d->capa_str), c.text);
    }
}

TEST_F(MedLocalView, AutomaticVoicePolicyWhateverTheBinding)
{
    med(1, {1, 0, 0, 0});
    policy(0, 2, 300, 1, 3, 24);
    bind(1, 0x1);
    {
        LLDP_LOCK();
        lldp_med_policy_auto = 1;
    }
    sim_.set_voice_vlan(0, 100, {6, 46});   // its state is not looked at
    auto d = get(1);
    const display_med_policy_t& row = d->policy[0];
    EXPECT_EQ(row.valid, 1);
    EXPECT_EQ(row.app_type, 1);
    EXPECT_EQ(field_text(row.app_type_str), "Voice");
    EXPECT_EQ(field_text(row.policy_str), "Defined");
    EXPECT_EQ(field_text(row.tag_str), "Tagged VLAN");
    EXPECT_EQ(row.vlan_id, 100u);
    EXPECT_EQ(row.priority, 6);
    EXPECT_EQ(row.dscp, 46);
    EXPECT_EQ(d->policy[1].valid, 0);
    EXPECT_EQ(d->tlv_present, 0x03);
}

TEST_F(MedLocalView, AutomaticPolicyCutsOversizedPlatformValues)
{
    med(1, {1, 0, 0, 0});
    {
        LLDP_LOCK();
        lldp_med_policy_auto = 1;
    }
    sim_.set_voice_vlan(1, 0x1064, {13, 0x7F});   // 12, 3 and 6 bits are kept
    const display_med_policy_t row = get(1)->policy[0];
    EXPECT_EQ(row.vlan_id, 0x064u);
    EXPECT_EQ(row.priority, 5);
    EXPECT_EQ(row.dscp, 0x3F);
    EXPECT_EQ(field_text(row.policy_str), "Defined");
    EXPECT_EQ(field_text(row.tag_str), "Tagged VLAN");
}

TEST_F(MedLocalView, BoundPoliciesInSlotOrder)
{
    med(3, {1, 0, 0, 0});
    policy(9, 0x106, 2000, 0, 4, 34);   // app type: its low eight bits
    policy(2, 1, 100, 1, 5, 46);
    policy(4, 2, 101, 1, 3, 24);         // not bound
    policy(5, 3, 102, 1, 3, 24);
    {
        LLDP_LOCK();
        lldp_med_policy[5].valid = 2;    // bound but not valid
    }
    bind(3, (1u << 9) | (1u << 2) | (1u << 5));
    auto d = get(3);
    EXPECT_EQ(d->policy[0].app_type, 1);
    EXPECT_EQ(d->policy[0].vlan_id, 100u);
    EXPECT_EQ(d->policy[0].priority, 5);
    EXPECT_EQ(d->policy[0].dscp, 46);
    EXPECT_EQ(field_text(d->policy[0].tag_str), "Tagged VLAN");
    EXPECT_EQ(d->policy[1].app_type, 6);
    EXPECT_EQ(field_text(d->policy[1].app_type_str), "Video Conferencing");
    EXPECT_EQ(d->policy[1].vlan_id, 2000u);
    EXPECT_EQ(d->policy[1].priority, 4);
    EXPECT_EQ(d->policy[1].dscp, 34);
    EXPECT_EQ(field_text(d->policy[1].tag_str), "Untagged VLAN");
    EXPECT_EQ(field_text(d->policy[1].policy_str), "Defined");
    EXPECT_EQ(d->policy[2].valid, 0);
    EXPECT_EQ(d->tlv_present, 0x03);
}

TEST_F(MedLocalView, MoreThanEightBoundPoliciesShowTheFirstEight)
{
    med(0, {1, 0, 0, 0});
    for (uint32_t s = 20; s < 32; ++s)
        policy(s, 1 + s % 8, 1000 + s, 1, 1, 10);
    bind(0, 0xFFF00000u);
    auto d = get(0);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(d->policy[i].valid, 1);
        EXPECT_EQ(d->policy[i].vlan_id, 1020u + i) << "row " << i;
    }
    expect_all_terminated(*d);
}

TEST_F(MedLocalView, PolicyNotSelectedOrNothingBound)
{
    med(0, {0, 0, 0, 0});
    policy(0, 1, 100, 1, 5, 46);
    bind(0, 1);
    EXPECT_EQ(get(0)->tlv_present, 0x01);
    med(0, {1, 0, 0, 0});
    bind(0, 0);
    auto d = get(0);
    EXPECT_EQ(d->tlv_present, 0x01);
    EXPECT_TRUE(all_zero(d->policy, sizeof d->policy));
}

TEST_F(MedLocalView, ExtendedPowerFromTheBoard)
{
    med(5, {0, 0, 1, 0});
    board_poe_l2data_t rec{};
    rec.power = 0x10096;   // low 16 bits: 150
    rec.priority = 2;
    rec.source = 1;
    rec.type = 4;          // AND 3: a Power Sourcing Entity
    sim_.set_poe_record(5, rec);
    auto d = get(5);
    EXPECT_EQ(d->ext_power_valid, 1);
    EXPECT_EQ(d->power_type, 0);
    EXPECT_EQ(field_text(d->power_type_str), "Power Sourcing Entity");
    EXPECT_EQ(field_text(d->power_source_str), "Primary Power Source");
    EXPECT_EQ(field_text(d->power_priority_str), "High");
    EXPECT_EQ(d->power_value, 150u);
    EXPECT_EQ(d->tlv_present, 0x01 | 0x08);
}

TEST_F(MedLocalView, InventoryRowsAllValidWithoutThePresenceBit)
{
    med(0, {0, 0, 0, 1});
    {
        LLDP_LOCK();
        std::strcpy(lldp_med_inventory[5], "HW 1.0");
        std::strcpy(lldp_med_inventory[9], "maker");
        std::memset(lldp_med_inventory[11], 'a', 63);
        std::strcpy(lldp_med_inventory[4], "slot 4 is not shown");
    }
    auto d = get(0);
    for (const auto& row : d->inventory)
        EXPECT_EQ(row.valid, 1);
    EXPECT_EQ(field_text(d->inventory[0].value), "HW 1.0");
    EXPECT_EQ(field_text(d->inventory[1].value), "");
    EXPECT_EQ(field_text(d->inventory[4].value), "maker");
    EXPECT_EQ(field_text(d->inventory[6].value), std::string(63, 'a'));
    EXPECT_EQ(d->tlv_present, 0x01);
}

TEST_F(MedLocalView, InventorySlotWithoutNulIsCut)
{
    med(0, {0, 0, 0, 1});
    {
        LLDP_LOCK();
        std::memset(lldp_med_inventory, 'z', sizeof lldp_med_inventory);
    }
    auto d = get(0);
    for (const auto& row : d->inventory)
        EXPECT_EQ(field_text(row.value), std::string(64, 'z'));
    expect_all_terminated(*d);
}

TEST_F(MedLocalView, OwnLocation)
{
    med(7, {0, 1, 0, 0});
    lldp_remote_location_t full = full_location();
    {
        LLDP_LOCK();
        std::memcpy(&lldp_port_entry[7].med_location, reinterpret_cast<const uint8_t*>(&full) + 1,
                    sizeof(lldp_med_location_t));
        lldp_port_entry[7].med_location.civic_len = 0;
    }
    auto d = get(7);
    EXPECT_EQ(d->tlv_present, 0x01 | 0x04);
    EXPECT_EQ(d->coord_valid, 1);
    EXPECT_EQ(field_text(d->coord_str), hex_colon(full.coord, 16));
    EXPECT_EQ(d->civic_valid, 0);
    EXPECT_EQ(d->elin_valid, 1);
    EXPECT_EQ(field_text(d->elin_str), hex_colon(full.elin, 25));
}

TEST_F(MedLocalView, OwnLocationWithHostileLengths)
{
    med(7, {0, 1, 0, 0});
    lldp_remote_location_t full = full_location();
    {
        LLDP_LOCK();
        lldp_med_location_t& loc = lldp_port_entry[7].med_location;
        std::memcpy(&loc, reinterpret_cast<const uint8_t*>(&full) + 1, sizeof loc);
        loc.coord_len = 200;
        loc.civic_len = 4000;
        loc.elin_len = 300;
    }
    auto d = get(7);
    EXPECT_EQ(field_text(d->coord_str), hex_colon(full.coord, 16));
    EXPECT_EQ(field_text(d->civic_str), hex_colon(full.civic, 160));
    EXPECT_EQ(field_text(d->elin_str), hex_colon(full.elin, 25));
    expect_all_terminated(*d);
}

TEST_F(MedLocalView, EverythingSelected)
{
    med(2, {1, 1, 1, 1});
    policy(0, 1, 100, 1, 5, 46);
    bind(2, 1);
    lldp_remote_location_t full = full_location();
    {
        LLDP_LOCK();
        std::memcpy(&lldp_port_entry[2].med_location, reinterpret_cast<const uint8_t*>(&full) + 1,
                    sizeof(lldp_med_location_t));
    }
    auto d = get(2);
    EXPECT_EQ(d->capa, 0x2F);
    EXPECT_EQ(d->tlv_present, 0x01 | 0x02 | 0x04 | 0x08);
    EXPECT_EQ(d->policy[0].vlan_id, 100u);
    EXPECT_EQ(d->coord_valid + d->civic_valid + d->elin_valid, 3);
    EXPECT_EQ(d->inventory[6].valid, 1);
    EXPECT_TRUE(all_zero(d->reserved0, sizeof d->reserved0));
    EXPECT_EQ(d->pad0, 0);
    expect_all_terminated(*d);
}

}  // namespace
