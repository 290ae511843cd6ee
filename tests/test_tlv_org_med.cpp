// LLDP-MED codecs, through frame reception: Capabilities and its place among the LLDP-MED TLVs,
// Network Policy with the voice decision, Location Identification, Extended Power-via-MDI and the
// seven inventory TLVs.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "proto/lldp/proto_lldp.h"
#include "support/frame_builder.h"
#include "support/rx_tlv_case.h"
#include "support/sim_fixture.h"

using namespace fb;

namespace {

Bytes tia(uint8_t sub, const Bytes& info) { return org_tlv(LLDP_OUI_TIA, sub, info); }
Bytes med_caps(uint16_t capa = 0x003f, uint8_t device_type = 3) { return tia(1, u16(capa) + Bytes{device_type}); }
// The policy word: U, T, X, VLAN ID (12 bits), priority (3 bits), DSCP (6 bits).
Bytes policy_word(bool unknown, bool tagged, uint16_t vid, uint8_t prio, uint8_t dscp)
{
    uint32_t w = (uint32_t(unknown) << 23) | (uint32_t(tagged) << 22) | (uint32_t(vid & 0xFFF) << 9) |
                 (uint32_t(prio & 7) << 6) | (dscp & 0x3F);
    return {uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)};
}
Bytes policy(uint8_t app, uint16_t vid, bool unknown = false, bool tagged = true, uint8_t prio = 5, uint8_t dscp = 46)
{
    return tia(2, Bytes{app} + policy_word(unknown, tagged, vid, prio, dscp));
}
Bytes location(uint8_t format, const Bytes& data) { return tia(3, Bytes{format} + data); }
Bytes ext_power(uint8_t info, uint16_t value) { return tia(4, Bytes{info} + u16(value)); }
Bytes inventory(uint8_t sub, const Bytes& s) { return tia(sub, s); }
Bytes inventory(uint8_t sub, std::string_view s) { return tia(sub, text(s)); }

using MedCase = TlvCase;

class MedTlv : public TlvCaseTest<MedCase> {};

TEST_P(MedTlv, StoresOrRefuses)
{
    const MedCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(receive_case(c));
    // One refused TLV, one report: the check that refuses it decides alone.
    expect_one_report_at_most(c);
}

// ---------------------------------------------------------------------------------------------
// Capabilities and its order rule
// ---------------------------------------------------------------------------------------------

std::vector<MedCase> capa_cases()
{
    const char* kMismatch = "  Error: LLDP-MED Capabilities TLV length mismatch";
    const char* kOrder = "Out of order (LLDP-MED Capabilities is not first LLDP-MED TLV)";
    auto capa_is = [](uint8_t valid, uint16_t capa, uint8_t type) {
        return [=](const lldp_remote_entry_t& e) {
            EXPECT_EQ(e.med_capa.valid, valid);
            EXPECT_EQ(e.med_capa.capa, capa);
            EXPECT_EQ(e.med_capa.device_type, type);
        };
    };
    return {
        {"stored", med_caps(0x0033, 3), 0, 0, nullptr, nullptr, capa_is(1, 0x0033, 3)},
        {"network_connectivity", med_caps(0x000f, 4), 0, 0, nullptr, nullptr, capa_is(1, 0x000f, 4)},
        {"values_as_received", med_caps(0xffff, 0xff), 0, 0, nullptr, nullptr, capa_is(1, 0xffff, 0xff)},
        {"len8", tia(1, hex("003f0300")), 1, 0, kMismatch, nullptr, capa_is(0, 0, 0)},
        {"len6", tia(1, hex("003f")), 1, 0, kMismatch, nullptr, capa_is(0, 0, 0)},
        {"after_policy_out_of_order", policy(1, 100) + med_caps(), 1, 0, nullptr, kOrder,
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.med_capa.valid, 0);
             EXPECT_EQ(e.policy[0].valid, 1);
         }},
        {"second_capabilities", med_caps(0x0001, 1) + med_caps(0x0033, 3), 1, 0, nullptr, kOrder,
         capa_is(1, 0x0001, 1)},
        // The length is judged before the place: a bad length after an accepted LLDP-MED TLV is a
        // length mismatch, not out of order.
        {"len8_after_policy_length_decides", policy(1, 100) + tia(1, hex("003f0300")), 1, 0, kMismatch, nullptr,
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.med_capa.valid, 0);
             EXPECT_EQ(e.policy[0].valid, 1);
         }},
        {"after_inventory_out_of_order", inventory(9, "maker") + med_caps(), 1, 0, nullptr, kOrder,
         capa_is(0, 0, 0)},
        // Only accepted LLDP-MED TLVs count: a discarded one leaves the Capabilities TLV first.
        {"after_discarded_policy", tia(2, hex("01 40c96e 00")) + med_caps(), 1, 0,
         "  Error: LLDP-MED Network Policy TLV length mismatch", nullptr, capa_is(1, 0x003f, 3)},
        {"after_unknown_application", policy(9, 100) + med_caps(), 1, 1, nullptr, "Unknown Application Type 9",
         capa_is(1, 0x003f, 3)},
        {"after_unrecognized_tia_subtype", tia(12, hex("00")) + med_caps(), 0, 1, nullptr, nullptr,
         capa_is(1, 0x003f, 3)},
        {"after_other_ouis", org_tlv(LLDP_OUI_DOT3, 4, u16(1518)) + org_tlv(LLDP_OUI_DOT1, 1, u16(1)) + med_caps(), 0,
         0, nullptr, nullptr, capa_is(1, 0x003f, 3)},
        // The other LLDP-MED TLVs need no Capabilities TLV before them.
        {"policy_without_capabilities", policy(2, 200), 0, 0, nullptr, nullptr,
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.med_capa.valid, 0);
             EXPECT_EQ(e.policy[0].valid, 1);
             EXPECT_EQ(e.policy[0].app_type, 2);
         }},
    };
}
INSTANTIATE_TEST_SUITE_P(Capabilities, MedTlv, ::testing::ValuesIn(capa_cases()), case_name);

// The flag itself: set by an accepted LLDP-MED TLV, never by a refused one or another OUI.
TEST_F(RxFixture, MedFlagFollowsAcceptedMedTlvsOnly)
{
    struct Step {
        Bytes tlv;
        bool med_after;
    };
    const Step steps[] = {
        {org_tlv(LLDP_OUI_DOT3, 4, u16(1518)), false},
        {tia(2, hex("01 40c96e 00")), false},   // refused: length
        {policy(0, 1), false},                  // refused: application type
        {tia(13, hex("00")), false},            // unrecognised
        {inventory(5, "hw"), true},
        {inventory(5, "again"), true},          // refused (the whole LLDPDU), flag stays
    };
    lldp_tlv_ctx_t ctx{};
    ctx.port = kPort;
    ctx.tlv_idx = 3;
    auto rec = std::make_unique<lldp_remote_entry_t>();
    std::memset(static_cast<void*>(rec.get()), 0, sizeof *rec);
    for (const Step& s : steps) {
        ctx.tlv = s.tlv.data();
        ctx.remain_len = uint32_t(s.tlv.size());
        {
            LLDP_LOCK();
            lldp_tlv_hndlr(&ctx, rec.get());
        }
        EXPECT_EQ((ctx.flags & LLDP_TLV_FLAG_MED) != 0, s.med_after) << to_hex(s.tlv);
        ctx.tlv_idx++;
    }
}

// ---------------------------------------------------------------------------------------------
// Network Policy
// ---------------------------------------------------------------------------------------------

std::vector<MedCase> policy_cases()
{
    const char* kMismatch = "  Error: LLDP-MED Network Policy TLV length mismatch";
    auto no_policy = [](const lldp_remote_entry_t& e) {
        for (const auto& p : e.policy)
            EXPECT_EQ(p.valid, 0);
    };
    std::vector<MedCase> v = {
        {"stored_as_received", policy(1, 100, false, true, 5, 46), 0, 0, nullptr, nullptr,
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.policy[0].valid, 1);
             EXPECT_EQ(e.policy[0].app_type, 1);
             EXPECT_EQ(Bytes(e.policy[0].data, e.policy[0].data + 3), hex("40c96e"));
             EXPECT_EQ(e.policy[1].valid, 0);
         }},
        {"reserved_and_unknown_bits_kept", tia(2, hex("08 ffffff")), 0, 0, nullptr, nullptr,
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.policy[0].app_type, 8);
             EXPECT_EQ(Bytes(e.policy[0].data, e.policy[0].data + 3), hex("ffffff"));
         }},
        {"len7", tia(2, hex("01 40c9")), 1, 0, kMismatch, nullptr, no_policy},
        {"len9", tia(2, hex("01 40c96e 00")), 1, 0, kMismatch, nullptr, no_policy},
        {"app0_unknown", policy(0, 100), 1, 1, nullptr, "Unknown Application Type 0", no_policy},
        {"app9_unknown", policy(9, 100), 1, 1, nullptr, "Unknown Application Type 9", no_policy},
        {"app255_unknown", policy(255, 100), 1, 1, nullptr, "Unknown Application Type 255", no_policy},
        // The length is judged before the application type: not counted as unrecognised.
        {"len7_app0_length_decides", tia(2, hex("00 40c9")), 1, 0, kMismatch, nullptr, no_policy},
        {"len9_app9_length_decides", tia(2, hex("09 40c96e 00")), 1, 0, kMismatch, nullptr, no_policy},
        {"same_application_twice", policy(1, 100) + policy(1, 200), 0, 0, nullptr, nullptr,
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.policy[0].app_type, 1);
             EXPECT_EQ(e.policy[1].app_type, 1);
             EXPECT_EQ(Bytes(e.policy[1].data, e.policy[1].data + 3), policy_word(false, true, 200, 5, 46));
         }},
    };
    // Nine valid policies: eight slots in arrival order; the ninth accepted without a report.
    Bytes nine;
    for (uint8_t app = 1; app <= 8; ++app)
        nine = nine + policy(app, uint16_t(10 * app));
    nine = nine + policy(1, 100);
    v.push_back({"nine_policies_eight_kept", nine, 0, 0, nullptr, nullptr, [](const lldp_remote_entry_t& e) {
                     for (uint8_t i = 0; i < 8; ++i) {
                         EXPECT_EQ(e.policy[i].valid, 1);
                         EXPECT_EQ(e.policy[i].app_type, i + 1);
                         EXPECT_EQ(Bytes(e.policy[i].data, e.policy[i].data + 3),
                                   policy_word(false, true, uint16_t(10 * (i + 1)), 5, 46));
                     }
                 }});
    return v;
}
INSTANTIATE_TEST_SUITE_P(NetworkPolicy, MedTlv, ::testing::ValuesIn(policy_cases()), case_name);

// The voice decision, against the platform's voice VLAN settings.
struct VoiceCase {
    const char* name;
    uint32_t voice_state, voice_vid, default_vid;
    Bytes policies;
    uint8_t voice_device;
};
void PrintTo(const VoiceCase& c, std::ostream* os) { *os << c.name; }
class VoiceDecision : public RxFixtureP<VoiceCase> {};

TEST_P(VoiceDecision, MarksOnlyAVoicePolicyOnTheVoiceVlan)
{
    const VoiceCase& c = GetParam();
    sim_.set_voice_vlan(c.voice_state, c.voice_vid, voice_vlan_qos_t{});
    sim_.set_default_vid(c.default_vid);
    rx_pdu(mandatory() + med_caps() + c.policies + end_tlv());
    lldp_remote_entry_t e = neighbor(kPort);
    ASSERT_EQ(e.chassis_id.type, 1);
    EXPECT_EQ(e.voice_device, c.voice_device);
    EXPECT_EQ(e.policy[0].valid, 1) << "policies are stored whatever the decision";
    EXPECT_GT(sim_.calls(SimSwitch::Svc::VoiceVid), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    NetworkPolicy, VoiceDecision,
    ::testing::Values(VoiceCase{"voice_on_voice_vlan", 1, 100, 1, policy(1, 100), 1},
                      VoiceCase{"voice_signaling_not_voice", 1, 100, 1, policy(2, 100), 0},
                      VoiceCase{"voice_on_default_vlan", 1, 100, 1, policy(1, 1), 0},
                      VoiceCase{"voice_on_other_vlan", 1, 100, 1, policy(1, 101), 0},
                      VoiceCase{"voice_vlan_is_default_vlan", 1, 100, 100, policy(1, 100), 0},
                      VoiceCase{"feature_disabled", 0, 100, 1, policy(1, 100), 0},
                      VoiceCase{"feature_state_2", 2, 100, 1, policy(1, 100), 0},
                      VoiceCase{"unknown_flag_still_counts", 1, 100, 1, policy(1, 100, true, false, 0, 0), 1},
                      VoiceCase{"priority_and_dscp_ignored", 1, 100, 1, policy(1, 100, false, true, 7, 63), 1},
                      VoiceCase{"second_policy_marks", 1, 100, 1, policy(2, 100) + policy(1, 100), 1},
                      VoiceCase{"marked_once_stays", 1, 100, 1, policy(1, 100) + policy(1, 5), 1},
                      VoiceCase{"ninth_policy_is_not_judged", 1, 100, 1,
                                policy(2, 1) + policy(2, 2) + policy(2, 3) + policy(2, 4) + policy(2, 5) +
                                    policy(2, 6) + policy(2, 7) + policy(2, 8) + policy(1, 100),
                                0},
                      VoiceCase{"vid_4095", 1, 4095, 1, policy(1, 4095), 1}),
    case_name);

// A failed read of the voice VLAN settings marks nothing (the values read stay 0).
TEST_F(RxFixture, VoiceSettingsUnreadableMarkNothing)
{
    sim_.set_voice_vlan(1, 100, voice_vlan_qos_t{});
    sim_.set_default_vid(1);
    sim_.fail(SimSwitch::Svc::VoiceState);
    rx_pdu(mandatory() + med_caps() + policy(1, 100) + end_tlv());
    EXPECT_EQ(neighbor(kPort).voice_device, 0);
    EXPECT_EQ(neighbor(kPort).policy[0].valid, 1);
}

// ---------------------------------------------------------------------------------------------
// Location Identification and Extended Power-via-MDI
// ---------------------------------------------------------------------------------------------

std::vector<MedCase> location_cases()
{
    const char* kShort = "  Error: LLDP-MED Location Identification TLV too short";
    auto empty = [](const lldp_remote_entry_t& e) {
        lldp_remote_location_t zero{};
        EXPECT_EQ(std::memcmp(&e.location, &zero, sizeof zero), 0);
    };
    auto coord = [](uint8_t n, Bytes data) {
        return [=](const lldp_remote_entry_t& e) {
            EXPECT_EQ(e.location.valid, 1);
            EXPECT_EQ(e.location.coord_len, n);
            EXPECT_EQ(Bytes(e.location.coord, e.location.coord + n), Bytes(data.begin(), data.begin() + n));
            EXPECT_EQ(uint16_t(e.location.civic_len), 0);
            EXPECT_EQ(uint16_t(e.location.elin_len), 0);
        };
    };
    auto civic = [](uint16_t n, Bytes data) {
        return [=](const lldp_remote_entry_t& e) {
            EXPECT_EQ(e.location.valid, 1);
            EXPECT_EQ(uint16_t(e.location.civic_len), n);
            EXPECT_EQ(Bytes(e.location.civic, e.location.civic + n), Bytes(data.begin(), data.begin() + n));
            EXPECT_EQ(e.location.civic[160], 0);
            EXPECT_EQ(e.location.coord_len, 0);
        };
    };
    auto elin = [](uint16_t n, Bytes data) {
        return [=](const lldp_remote_entry_t& e) {
            EXPECT_EQ(e.location.valid, 1);
            EXPECT_EQ(uint16_t(e.location.elin_len), n);
            EXPECT_EQ(Bytes(e.location.elin, e.location.elin + n), Bytes(data.begin(), data.begin() + n));
            EXPECT_EQ(e.location.elin[n], 0) << "a zero octet follows the digits";
        };
    };
    const Bytes d300 = filled(300, 'A');
    return {
        {"len4_too_short_before_format", tia(3, Bytes{}), 1, 0, kShort, nullptr, empty},
        {"format0_unknown", location(0, filled(20)), 1, 1, nullptr, "Unknown Location Data Format 0", empty},
        {"format4_unknown", location(4, filled(20)), 1, 1, nullptr, "Unknown Location Data Format 4", empty},
        {"format255_len5_unknown", location(255, Bytes{}), 1, 1, nullptr, "Unknown Location Data Format 255", empty},
        {"coord_len20_short", location(1, filled(15)), 1, 0, kShort, nullptr, empty},
        {"coord_len21", location(1, filled(16)), 0, 0, nullptr, nullptr, coord(16, filled(16))},
        {"coord_len30_first16", location(1, filled(25)), 0, 0, nullptr, nullptr, coord(16, filled(25))},
        {"civic_len10_short", location(2, filled(5)), 1, 0, kShort, nullptr, empty},
        {"civic_len11", location(2, filled(6)), 0, 0, nullptr, nullptr, civic(6, filled(6))},
        {"civic_len300_first160", location(2, Bytes(d300.begin(), d300.begin() + 295)), 0, 0, nullptr, nullptr,
         civic(160, d300)},
        {"elin_len14_short", location(3, text("123456789")), 1, 0, kShort, nullptr, empty},
        {"elin_len15", location(3, text("1234567890")), 0, 0, nullptr, nullptr, elin(10, text("1234567890"))},
        {"elin_len40_first25", location(3, filled(35, '0')), 0, 0, nullptr, nullptr, elin(25, filled(35, '0'))},
        {"all_three_formats", location(1, filled(16)) + location(2, filled(6, 'A')) + location(3, text("911")),
         1, 0, kShort, nullptr,   // ELIN 911 is too short (L = 8); the other two are kept
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.location.coord_len, 16);
             EXPECT_EQ(uint16_t(e.location.civic_len), 6);
             EXPECT_EQ(uint16_t(e.location.elin_len), 0);
         }},
        {"all_three_formats_kept",
         location(1, filled(16)) + location(2, filled(6, 'A')) + location(3, text("0000000911")), 0, 0, nullptr,
         nullptr,
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.location.valid, 1);
             EXPECT_EQ(Bytes(e.location.coord, e.location.coord + 16), filled(16));
             EXPECT_EQ(Bytes(e.location.civic, e.location.civic + 6), filled(6, 'A'));
             EXPECT_EQ(Bytes(e.location.elin, e.location.elin + 10), text("0000000911"));
         }},
        // A second TLV of one format replaces the length and overwrites the first octets.
        {"same_format_twice", location(2, filled(10, 'a')) + location(2, filled(6, 'A')), 0, 0, nullptr, nullptr,
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(uint16_t(e.location.civic_len), 6);
             EXPECT_EQ(Bytes(e.location.civic, e.location.civic + 10), filled(6, 'A') + text("ghij"));
         }},
    };
}
INSTANTIATE_TEST_SUITE_P(Location, MedTlv, ::testing::ValuesIn(location_cases()), case_name);

std::vector<MedCase> ext_power_cases()
{
    const char* kMismatch = "  Error: LLDP-MED Extended Power-Via-MDI TLV length mismatch";
    return {
        {"stored", ext_power(0x52, 50), 0, 0, nullptr, nullptr,
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.ext_power.valid, 1);
             EXPECT_EQ(e.ext_power.info, 0x52);
             EXPECT_EQ(e.ext_power.value, 50);
             EXPECT_EQ(e.power_src, 2);
         }},
        {"len8", tia(4, hex("52 0032 00")), 1, 0, kMismatch, nullptr,
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.ext_power.valid, 0);
             EXPECT_EQ(e.power_src, 0);
         }},
        {"len6", tia(4, hex("52 00")), 1, 0, kMismatch, nullptr,
         [](const lldp_remote_entry_t& e) { EXPECT_EQ(e.ext_power.valid, 0); }},
        {"refused_keeps_earlier", ext_power(0x52, 50) + tia(4, hex("51 0099 00")), 1, 0, kMismatch, nullptr,
         [](const lldp_remote_entry_t& e) {
             EXPECT_EQ(e.ext_power.value, 50);
             EXPECT_EQ(e.power_src, 2);
         }},
    };
}
INSTANTIATE_TEST_SUITE_P(ExtPower, MedTlv, ::testing::ValuesIn(ext_power_cases()), case_name);

// ---------------------------------------------------------------------------------------------
// Inventory: seven members of one family
// ---------------------------------------------------------------------------------------------

struct InventoryMember {
    uint8_t subtype;
    const char* row;
    const char* duplicate;
};
constexpr InventoryMember kMembers[] = {
    {5, "LLDP_INVENTORY_TYPE_HARDWARE_REVISION", "More than one Hardware Revision TLV"},
    {6, "LLDP_INVENTORY_TYPE_FIRMWARE_REVISION", "More than one Firmware Revision TLV"},
    {7, "LLDP_INVENTORY_TYPE_SOFTWARE_REVISION", "More than one Software Revision TLV"},
    {8, "LLDP_INVENTORY_TYPE_SERIA_NUMBER", "More than one Serial Number TLV"},
    {9, "LLDP_INVENTORY_TYPE_MANUFACTURER", "More than one Manufacturer Name TLV"},
    {10, "LLDP_INVENTORY_TYPE_MODEL_NAME", "More than one Model Name TLV"},
    {11, "LLDP_INVENTORY_TYPE_ASSET_ID", "More than one Asset ID TLV"},
};
void PrintTo(const InventoryMember& m, std::ostream* os) { *os << int(m.subtype); }

class Inventory : public RxFixtureP<InventoryMember> {
protected:
    const lldp_med_inventory_t& slot(const lldp_remote_entry_t& e) const
    {
        return e.med_inventory[GetParam().subtype - 5];
    }
    // Every slot but this member's is empty.
    void only_own_slot(const lldp_remote_entry_t& e) const
    {
        for (uint8_t i = 0; i < 7; ++i) {
            if (i != GetParam().subtype - 5) {
                EXPECT_EQ(e.med_inventory[i].valid, 0) << int(i);
            }
        }
    }
};

TEST_P(Inventory, StoresItsString)
{
    const InventoryMember& m = GetParam();
    rx_pdu(mandatory() + inventory(m.subtype, "Rev 1.0-b") + end_tlv());
    lldp_remote_entry_t e = neighbor(kPort);
    EXPECT_EQ(slot(e).valid, 1);
    EXPECT_STREQ(slot(e).value, "Rev 1.0-b");
    only_own_slot(e);
    EXPECT_TRUE(has_debug_line(sim_, re_escape(std::string("Type 127 Length 13 (") + m.row + ")\n")));
    EXPECT_EQ(port_stats(kPort).rx_tlvs_discarded, 0u);
}

TEST_P(Inventory, EmptyLongAndNulStrings)
{
    const InventoryMember& m = GetParam();
    rx_pdu(mandatory() + inventory(m.subtype, Bytes{}) + end_tlv());
    EXPECT_EQ(slot(neighbor(kPort)).valid, 1);
    EXPECT_STREQ(slot(neighbor(kPort)).value, "");

    rx_pdu(mandatory() + inventory(m.subtype, filled(100)) + end_tlv());
    lldp_remote_entry_t e = neighbor(kPort);
    EXPECT_EQ(Bytes(e.med_inventory[m.subtype - 5].value, e.med_inventory[m.subtype - 5].value + 65),
              filled(64) + Bytes{0});

    rx_pdu(mandatory() + inventory(m.subtype, hex("41 42 00 43")) + end_tlv());
    EXPECT_STREQ(slot(neighbor(kPort)).value, "AB");
    EXPECT_FALSE(has_debug_line(sim_, ".*Error.*"));
}

// A second TLV of the same member makes the whole LLDPDU bad; the stored neighbor stays as it was.
TEST_P(Inventory, DuplicateDropsTheFrame)
{
    const InventoryMember& m = GetParam();
    rx_pdu(mandatory() + sys_name("before") + inventory(m.subtype, "old") + end_tlv());
    lldp_remote_entry_t before = neighbor(kPort);
    ASSERT_EQ(slot(before).valid, 1);

    rx_pdu(mandatory() + sys_name("after") + inventory(m.subtype, "one") + inventory(m.subtype, "two") + end_tlv());
    lldp_remote_entry_t after = neighbor(kPort);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_TRUE(has_debug_line(sim_, wrapped(m.duplicate))) << m.duplicate;
    EXPECT_EQ(debug_texts(sim_, "lldp_pkt_rx").back(), "bad frame\n");
    lldp_port_statistic_t s = port_stats(kPort);
    EXPECT_EQ(s.rx_frames_total, 2u);
    EXPECT_EQ(s.rx_frames_errors, 1u);
    EXPECT_EQ(s.rx_frames_discarded, 1u);
    EXPECT_EQ(s.rx_tlvs_discarded, 2u);   // the walker and frame reception each count it
    EXPECT_FALSE(has_debug_line(sim_, ".*Mandatory TLV error.*"));
}

INSTANTIATE_TEST_SUITE_P(Members, Inventory, ::testing::ValuesIn(kMembers),
                         [](const auto& info) { return std::to_string(info.param.subtype); });

TEST_F(RxFixture, InventoryMembersFillTheirOwnSlots)
{
    Bytes all;
    for (const auto& m : kMembers)
        all = all + inventory(m.subtype, "s" + std::to_string(m.subtype));
    // No Capabilities TLV: inventory is stored all the same.
    rx_pdu(mandatory() + all + end_tlv());
    lldp_remote_entry_t e = neighbor(kPort);
    EXPECT_EQ(e.med_capa.valid, 0);
    for (const auto& m : kMembers) {
        EXPECT_EQ(e.med_inventory[m.subtype - 5].valid, 1);
        EXPECT_EQ(std::string(e.med_inventory[m.subtype - 5].value), "s" + std::to_string(m.subtype));
    }
    EXPECT_FALSE(has_debug_line(sim_, ".*Error.*"));
}

// A typical LLDP-MED endpoint: every section filled, nothing refused.
TEST_F(RxFixture, MedEndpointFillsEverySection)
{
    sim_.set_voice_vlan(1, 100, voice_vlan_qos_t{});
    sim_.set_default_vid(1);
    rx_pdu(mandatory() + med_caps(0x0033, 3) + policy(1, 100) + policy(2, 100, false, true, 3, 24) +
           location(2, hex("1e 02 4445 03 06 4265726c696e")) + ext_power(0x52, 50) + inventory(5, "HW") +
           inventory(10, "Phone") + end_tlv());
    lldp_remote_entry_t e = neighbor(kPort);
    EXPECT_EQ(e.med_capa.valid, 1);
    EXPECT_EQ(e.policy[1].app_type, 2);
    EXPECT_EQ(e.voice_device, 1);
    EXPECT_EQ(uint16_t(e.location.civic_len), 12);
    EXPECT_EQ(e.power_src, 2);
    EXPECT_STREQ(e.med_inventory[5].value, "Phone");
    lldp_port_statistic_t s = port_stats(kPort);
    EXPECT_EQ(s.rx_tlvs_discarded + s.rx_tlvs_unrecognized + s.rx_frames_errors, 0u);
}

}  // namespace
