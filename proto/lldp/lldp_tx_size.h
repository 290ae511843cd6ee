// The size of every TLV the switch sends, in octets of LLDPDU (header included), and the
// lengths of the values they carry. Frame assembly charges its size budget with these and the
// TLV overload report adds them up, so the two always agree on what a TLV costs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "proto/lldp/lldp_state.h"
#include "proto/lldp/lldp_wire.h"
#include "proto/lldp/tlv_writer.h"

namespace lldp_tx {

using namespace lldp_wire;

constexpr uint32_t kFrameMax = 1518;         // the one frame buffer of a build
constexpr uint32_t kEthHeader = 14;
constexpr uint32_t kPortNameBuf = 33;        // the platform writes at most 32 octets
constexpr uint32_t kPortDescBuf = 128;
constexpr uint32_t kVlanNameBuf = 40;
constexpr uint32_t kNalvoBuf = 128;
constexpr uint32_t kVlanMax = 4094;

// A flag or enable field counts as set only when it holds exactly 1.
constexpr bool is_set(uint32_t v) { return v == 1; }

// Length of a NUL-terminated text that may lack its NUL within `cap` octets.
inline uint32_t bounded_len(const char* s, size_t cap) { return uint32_t(strnlen(s, cap)); }

// A text TLV carries at most 511 octets: a longer string is cut, and what is sent is charged.
constexpr uint32_t text_len(uint32_t n) { return n > TlvWriter::kMaxLength ? TlvWriter::kMaxLength : n; }

constexpr int32_t tlv_size(uint32_t length) { return int32_t(length) + 2; }

// Size budget of one LLDPDU from the maximum frame size M.
constexpr int32_t budget_limit(uint32_t max_frame) { return max_frame < 1519 ? int32_t(max_frame) - 30 : 1488; }

// Chassis ID (9), Port ID (L + 3), TTL (4) and the End of LLDPDU TLV (2).
constexpr int32_t mandatory_size(uint32_t name_len) { return int32_t(name_len) + 18; }

// Basic optional TLVs.
constexpr int32_t text_tlv_size(uint32_t n) { return tlv_size(text_len(n)); }
constexpr int32_t kSysCapaSize = tlv_size(kSysCapaLen);
constexpr int32_t mgmt_addr_size(bool ipv4) { return tlv_size(ipv4 ? kMgmtAddrLenIpv4 : kMgmtAddrLenMac); }

// LLDP-MED.
constexpr int32_t kMedCapaSize = tlv_size(kMedCapaLen);
constexpr int32_t kMedPolicySize = tlv_size(kMedPolicyLen);
constexpr int32_t kMedExtPowerSize = tlv_size(kMedExtPowerLen);
constexpr uint32_t location_tlv_len(uint32_t n) { return n + kMedLocationLenMin; }
constexpr int32_t location_tlv_size(uint32_t n) { return tlv_size(location_tlv_len(n)); }
constexpr uint32_t inventory_tlv_len(uint32_t n) { return n + kMedInventoryLenMin; }
constexpr int32_t inventory_tlv_size(uint32_t n) { return tlv_size(inventory_tlv_len(n)); }

// IEEE 802.3.
constexpr int32_t kDot3PowerSize = tlv_size(kDot3PowerLen);
constexpr int32_t kDot3MacPhySize = tlv_size(kDot3MacPhyLen);
constexpr int32_t kDot3LinkAggSize = tlv_size(kDot3LinkAggLen);
constexpr int32_t kDot3MaxFrameSize = tlv_size(kDot3MaxFrameLen);

// IEEE 802.1.
constexpr int32_t kDot1PvidSize = tlv_size(kDot1PvidLen);
constexpr uint32_t vlan_name_tlv_len(uint32_t n) { return n + kDot1VlanNameLenMin; }
constexpr int32_t vlan_name_tlv_size(uint32_t n) { return tlv_size(vlan_name_tlv_len(n)); }

// Proprietary TLV: its one-octet string length caps the string at 255 octets.
constexpr uint32_t nalvo_str_len(uint32_t n) { return n > 255 ? 255 : n; }
constexpr uint32_t nalvo_tlv_len(uint32_t n) { return nalvo_str_len(n) + kNalvoLenMin; }
constexpr int32_t nalvo_tlv_size(uint32_t n) { return tlv_size(nalvo_tlv_len(n)); }

// The three location formats in the order they are sent, with the octets each may use. A
// length beyond its field (the setter stores what it is given) is cut to the field, so the
// TLV never carries the octets of the neighbouring field.
enum class LocFormat : uint8_t { Coord = 1, Civic = 2, Elin = 3 };
struct LocationPart {
    LocFormat format;
    uint32_t len;
    const uint8_t* data;
};
inline LocationPart location_part(const lldp_med_location_t& loc, LocFormat f)
{
    auto cut = [](uint32_t n, uint32_t max) { return n > max ? max : n; };
    switch (f) {
    case LocFormat::Coord:
        return {f, cut(loc.coord_len, LLDP_MED_COORD_MAX), loc.coord};
    case LocFormat::Civic:
        return {f, cut(loc.civic_len, LLDP_MED_CIVIC_MAX), loc.civic};
    case LocFormat::Elin:
    default:
        return {LocFormat::Elin, cut(loc.elin_len, LLDP_MED_ELIN_MAX), loc.elin};
    }
}
constexpr LocFormat kLocFormats[] = {LocFormat::Coord, LocFormat::Civic, LocFormat::Elin};

// Sum of the Location Identification TLVs of a port's location.
inline int32_t location_size(const lldp_med_location_t& loc)
{
    int32_t s = 0;
    for (LocFormat f : kLocFormats) {
        LocationPart p = location_part(loc, f);
        if (p.len != 0)
            s += location_tlv_size(p.len);
    }
    return s;
}

// The slot a bound policy occupies when it is advertised.
inline bool policy_bound(uint32_t bind, uint32_t slot)
{
    return ((bind >> slot) & 1u) != 0 && is_set(lldp_med_policy[slot].valid);
}

constexpr uint32_t kInventoryFirst = kMedSubInventoryFirst;
constexpr uint32_t kInventoryLast = kMedSubInventoryLast;
inline uint32_t inventory_len(uint32_t subtype) { return bounded_len(lldp_med_inventory[subtype], LLDP_STR_LEN); }

// VLAN set of a port: VLAN v is in it when bit (v mod 32) of word (v / 32) is 1.
inline bool vlan_in_mask(const uint32_t (&mask)[128], uint32_t v) { return ((mask[v / 32] >> (v % 32)) & 1u) != 0; }
constexpr bool vlan_member(uint32_t membership) { return platform_vlan_is_member(membership); }
// The VLAN Name TLV carries the name's length in one octet, so only its low eight bits count.
inline uint32_t vlan_name_len(const char* buf) { return bounded_len(buf, kVlanNameBuf) & 0xFF; }

// The LLDP-MED capabilities the switch claims on a port: capabilities always, then one bit per
// selected TLV family (network policy, location, extended power as PSE, inventory).
constexpr uint16_t med_capa_map(const lldp_med_tlv_sel_t& sel)
{
    return uint16_t(1 | (is_set(sel.network_policy) << 1) | (is_set(sel.location) << 2) | (is_set(sel.ext_power) << 3) |
                    (is_set(sel.inventory) << 5));
}

// The Link Aggregation status and aggregated port ID of a port from its trunk index.
constexpr uint32_t kTrunkNone = RSD_TRUNK_NONE;
struct LinkAgg {
    uint8_t status;      // 1 capable, not aggregated; 3 capable and aggregated
    uint32_t port_id;    // trunk + 1, or 0
};
constexpr LinkAgg link_agg_of(uint32_t trunk)
{
    return trunk == kTrunkNone ? LinkAgg{1, 0} : LinkAgg{3, trunk + 1};
}

// Maximum frame size M of a port, from the per-port service on chips that keep it per port.
inline uint32_t max_frame_size_read(uint32_t port)
{
    uint32_t m = 0;
    if (sys_dev_chipFamilyId_ret(0) == CHIP_FAMILY_PORT_FRAME_SIZE)
        rsd_switch_portMaxFrameSize_get(port, &m);
    else
        rsd_switch_maxFrameSize_get(&m);
    return m;
}

// The port's user-facing name (Port ID), L octets without NUL.
inline uint32_t port_name_read(uint32_t port, char (&buf)[kPortNameBuf])
{
    std::memset(buf, 0, sizeof buf);
    sys_port_lPort2uStr(port, 0, buf);
    buf[kPortNameBuf - 1] = '\0';
    return bounded_len(buf, kPortNameBuf - 1);
}

}  // namespace lldp_tx
