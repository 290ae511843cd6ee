#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "proto/lldp/lldp_state.h"

// TLV overload report of one port: how many octets each group of TLVs takes with the port's
// current selections, the room the frame gives and which groups do not fit. Crosses to user
// space whole; sizes are whole TLVs (header included), each flag one octet and three zero ones.
struct lldp_tlv_overload_t {
    int32_t mandatory_size;      // 0: Chassis ID, Port ID, TTL, End of LLDPDU
    uint8_t mandatory_over;      // 4
    uint8_t pad0[3];
    int32_t med_capa_size;       // 8
    uint8_t med_capa_over;       // 12
    uint8_t pad1[3];
    int32_t med_location_size;   // 16
    uint8_t med_location_over;   // 20
    uint8_t pad2[3];
    int32_t med_policy_size;     // 24
    uint8_t med_policy_over;     // 28
    uint8_t pad3[3];
    int32_t med_ext_power_size;  // 32
    uint8_t med_ext_power_over;  // 36
    uint8_t pad4[3];
    int32_t dot3_size;           // 40: MAC/PHY, Link Aggregation, Maximum Frame Size
    uint8_t dot3_over;           // 44
    uint8_t pad5[3];
    int32_t basic_size;          // 48: Port Description .. Management Address
    uint8_t basic_over;          // 52
    uint8_t pad6[3];
    int32_t med_inventory_size;  // 56
    uint8_t med_inventory_over;  // 60
    uint8_t pad7[3];
    int32_t dot1_size;           // 64: Port VLAN ID and VLAN Name
    uint8_t dot1_over;           // 68
    uint8_t pad8[3];
    uint8_t over;                // 72: 1 = at least one group flagged
    uint8_t pad9[3];
    int32_t limit;               // 76: octets available for the LLDPDU
    int32_t total;               // 80: sum of all group sizes
    int32_t remain;              // 84: limit - total; negative when the LLDPDU does not fit
};
static_assert(sizeof(lldp_tlv_overload_t) == 88);
static_assert(offsetof(lldp_tlv_overload_t, mandatory_over) == 4);
static_assert(offsetof(lldp_tlv_overload_t, med_capa_size) == 8);
static_assert(offsetof(lldp_tlv_overload_t, med_location_size) == 16);
static_assert(offsetof(lldp_tlv_overload_t, med_policy_size) == 24);
static_assert(offsetof(lldp_tlv_overload_t, med_ext_power_size) == 32);
static_assert(offsetof(lldp_tlv_overload_t, dot3_size) == 40);
static_assert(offsetof(lldp_tlv_overload_t, basic_size) == 48);
static_assert(offsetof(lldp_tlv_overload_t, med_inventory_size) == 56);
static_assert(offsetof(lldp_tlv_overload_t, dot1_size) == 64);
static_assert(offsetof(lldp_tlv_overload_t, dot1_over) == 68);
static_assert(offsetof(lldp_tlv_overload_t, over) == 72);
static_assert(offsetof(lldp_tlv_overload_t, limit) == 76);
static_assert(offsetof(lldp_tlv_overload_t, total) == 80);
static_assert(offsetof(lldp_tlv_overload_t, remain) == 84);
static_assert(std::is_trivially_copyable_v<lldp_tlv_overload_t>);

// Which optional TLVs of a port's LLDPDU fit into the frame. Always 0.
uint32_t lldp_portTlvOverload_get(uint32_t port, lldp_tlv_overload_t* o);
