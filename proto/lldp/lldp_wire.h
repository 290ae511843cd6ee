// The LLDPDU's wire facts that both directions share: the OUIs and subtypes of the
// organizationally specific TLVs, the fixed information-string lengths, and the packing of the
// LLDP-MED network policy word and of the power type/source/priority octet. Reception checks and
// unpacks with these, transmission packs and sizes with them, and the views unpack with them.
// Only the standard library: nothing here knows the agent's state.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Organizationally specific TLVs (type 127): the 3-octet OUI, then a 1-octet subtype
// ---------------------------------------------------------------------------------------------
constexpr uint32_t LLDP_OUI_DOT1 = 0x0080C2;   // IEEE 802.1
constexpr uint32_t LLDP_OUI_DOT3 = 0x00120F;   // IEEE 802.3
constexpr uint32_t LLDP_OUI_TIA = 0x0012BB;    // ANSI/TIA-1057 LLDP-MED
constexpr uint32_t LLDP_OUI_NALVO = 0x024B9D;  // the switch's own proprietary TLV
constexpr uint32_t LLDP_ORG_HDR_LEN = 4;       // OUI and subtype

namespace lldp_wire {

// An OUI as the three octets that follow the TLV header.
struct Oui {
    uint8_t octets[3];
};
constexpr Oui oui_octets(uint32_t oui) { return {{uint8_t(oui >> 16), uint8_t(oui >> 8), uint8_t(oui)}}; }
constexpr Oui kOuiDot1 = oui_octets(LLDP_OUI_DOT1);
constexpr Oui kOuiDot3 = oui_octets(LLDP_OUI_DOT3);
constexpr Oui kOuiMed = oui_octets(LLDP_OUI_TIA);
constexpr Oui kOuiNalvo = oui_octets(LLDP_OUI_NALVO);
static_assert(kOuiMed.octets[0] == 0x00 && kOuiMed.octets[1] == 0x12 && kOuiMed.octets[2] == 0xBB);
static_assert(kOuiNalvo.octets[0] == 0x02 && kOuiNalvo.octets[1] == 0x4B && kOuiNalvo.octets[2] == 0x9D);

// IEEE 802.1 subtypes.
constexpr uint8_t kDot1SubPvid = 1;
constexpr uint8_t kDot1SubVlanName = 3;
// IEEE 802.3 subtypes.
constexpr uint8_t kDot3SubMacPhy = 1;
constexpr uint8_t kDot3SubPower = 2;
constexpr uint8_t kDot3SubLinkAgg = 3;
constexpr uint8_t kDot3SubMaxFrame = 4;
// LLDP-MED subtypes; the seven inventory strings are subtypes 5 (hardware revision) to 11
// (asset ID), in the order of the neighbor record's inventory slots.
constexpr uint8_t kMedSubCapa = 1;
constexpr uint8_t kMedSubPolicy = 2;
constexpr uint8_t kMedSubLocation = 3;
constexpr uint8_t kMedSubExtPower = 4;
constexpr uint8_t kMedSubInventoryFirst = 5;
constexpr uint8_t kMedSubInventoryLast = 11;
// Proprietary subtypes, in the order the switch sends them.
constexpr uint8_t kNalvoSubtypes[] = {2, 3, 4, 5, 7};
constexpr uint8_t kNalvoSubManagementUrl = 5;
constexpr uint8_t kNalvoSubLocation = 7;

// ---------------------------------------------------------------------------------------------
// Fixed information-string lengths (the TLV length field; header not included)
// ---------------------------------------------------------------------------------------------
constexpr uint32_t kTtlLen = 2;
constexpr uint32_t kSysCapaLen = 4;
constexpr uint32_t kMgmtAddrLenIpv4 = 12;   // the forms the switch sends
constexpr uint32_t kMgmtAddrLenMac = 14;
constexpr uint32_t kDot1PvidLen = 6;
constexpr uint32_t kDot1VlanNameLenMin = 7;  // + the name's length
constexpr uint32_t kDot3MacPhyLen = 9;
constexpr uint32_t kDot3PowerBasicLen = 7;
constexpr uint32_t kDot3PowerLen = 12;       // with the type/source/priority extension
constexpr uint32_t kDot3LinkAggLen = 9;
constexpr uint32_t kDot3MaxFrameLen = 6;
constexpr uint32_t kMedCapaLen = 7;
constexpr uint32_t kMedPolicyLen = 8;
constexpr uint32_t kMedLocationLenMin = 5;   // + the location data
constexpr uint32_t kMedExtPowerLen = 7;
constexpr uint32_t kMedInventoryLenMin = 4;  // + the string
constexpr uint32_t kNalvoLenMin = 5;         // + the string

// System capabilities: the switch is a bridge, and claims and enables only that.
constexpr uint16_t kCapaBridge = 0x0004;

// LLDP-MED device type of the switch.
constexpr uint8_t kMedDeviceNetworkConnectivity = 4;
constexpr uint8_t kMedAppVoice = 1;

// ---------------------------------------------------------------------------------------------
// LLDP-MED network policy: three octets after the application type, from the most significant
// bit: U (policy unknown), T (tagged), X (reserved), VLAN ID (12 bits), layer 2 priority (3),
// DSCP (6). Packing cuts every value to its width.
// ---------------------------------------------------------------------------------------------
struct MedPolicyBits {
    bool unknown;
    bool tagged;
    uint32_t vlan_id;
    uint8_t priority;
    uint8_t dscp;
};

// The 24-bit policy word of a known policy (U = 0, X = 0).
constexpr uint32_t med_policy_pack(uint32_t tagged, uint32_t vid, uint32_t prio, uint32_t dscp)
{
    return ((tagged & 0x1) << 22) | ((vid & 0xFFF) << 9) | ((prio & 0x7) << 6) | (dscp & 0x3F);
}

// The same word as the three octets of the wire, most significant first.
constexpr void med_policy_octets(uint8_t (&out)[3], uint32_t word)
{
    out[0] = uint8_t(word >> 16);
    out[1] = uint8_t(word >> 8);
    out[2] = uint8_t(word);
}

constexpr uint32_t med_policy_vid(const uint8_t (&data)[3])
{
    return (uint32_t(data[0] & 0x1Fu) << 7) | (uint32_t(data[1]) >> 1);
}

constexpr MedPolicyBits med_policy_unpack(const uint8_t (&data)[3])
{
    return {(data[0] & 0x80) != 0, (data[0] & 0x40) != 0, med_policy_vid(data),
            uint8_t((data[1] & 0x01) * 4 + data[2] / 64), uint8_t(data[2] & 0x3F)};
}

static_assert(med_policy_pack(1, 100, 5, 46) == 0x40C96E);
static_assert(med_policy_vid({0x20, 0xC8, 0x00}) == 100 && med_policy_vid({0x1F, 0xFE, 0x00}) == 4095);
static_assert(med_policy_unpack({0x40, 0xC9, 0x6E}).priority == 5 && med_policy_unpack({0x40, 0xC9, 0x6E}).dscp == 46);

// ---------------------------------------------------------------------------------------------
// Power type (bits 7-6), power source (5-4) and power priority (3-0) in one octet: the LLDP-MED
// Extended Power-via-MDI TLV and the IEEE 802.3 Power via MDI extension share it.
// ---------------------------------------------------------------------------------------------
constexpr uint8_t power_octet_pack(uint32_t type, uint32_t source, uint32_t priority)
{
    return uint8_t(((type & 0x3) << 6) | ((source & 0x3) << 4) | (priority & 0xF));
}
constexpr uint8_t power_octet_type(uint8_t octet) { return (octet >> 6) & 0x03; }
constexpr uint8_t power_octet_source(uint8_t octet) { return (octet >> 4) & 0x03; }
constexpr uint8_t power_octet_priority(uint8_t octet) { return octet & 0x0F; }
static_assert(power_octet_pack(1, 1, 0) == 0x50 && power_octet_source(0x50) == 1 && power_octet_type(0x50) == 1);

}  // namespace lldp_wire
