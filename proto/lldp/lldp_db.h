// Neighbor table: the neighbor record with every section the codecs fill, the table itself,
// the statistics block and the operations that store, remove and clear neighbors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "api/lldp_display.h"
#include "api/lldp_records.h"
#include "proto/lldp/lldp_state.h"

// ---------------------------------------------------------------------------------------------
// Section types of the neighbor record
// ---------------------------------------------------------------------------------------------

constexpr uint32_t LLDP_TLV_STR_MAX = 512;       // printable IDs and long texts: 512 + NUL
constexpr uint32_t LLDP_SYS_NAME_MAX = 64;       // system name: 64 + NUL
constexpr uint32_t LLDP_MGMT_ADDR_NUM = 2;       // management addresses kept per neighbor
constexpr uint32_t LLDP_MGMT_ADDR_MAX = 16;      // octets of one management address
constexpr uint32_t LLDP_VLAN_NAME_MAX = 32;      // VLAN name: 32 + NUL
constexpr uint32_t LLDP_MED_INVENTORY_MAX = 64;  // inventory string: 64 + NUL
constexpr uint32_t LLDP_MED_REMOTE_POLICY_NUM = 8;

// Chassis ID, Port ID and System Capabilities.
struct lldp_tlv_info_t {
    uint32_t ip_addr;        // network-address subtype, IPv4: the address, host order
    uint16_t len;            // the TLV length L
    uint16_t sys_capa;       // System Capabilities only
    uint16_t enabled_capa;   // System Capabilities only
    uint8_t type;            // TLV type; non-zero = filled
    uint8_t subtype;         // ID subtype
    uint8_t mac[6];          // MAC-address subtype
    char str[LLDP_TLV_STR_MAX + 1];  // printable ID, NUL-terminated
};
static_assert(offsetof(lldp_tlv_info_t, type) == 10);
static_assert(offsetof(lldp_tlv_info_t, str) == 18);

struct lldp_mgmt_addr_t {
    uint8_t valid;           // 1 = slot used
    uint8_t addr_len;        // S - 1: 4 (IPv4) or 16 (IPv6)
    uint8_t subtype;         // address family: 1 IPv4, 2 IPv6
    uint8_t addr[LLDP_MGMT_ADDR_MAX];  // address octets, network order; the rest stays 0
    uint8_t if_subtype;      // interface numbering subtype
    uint32_t if_number;      // interface number, host order
};

// One node of a neighbor's VLAN-name list. The first node lives inside the record; further
// nodes come from osal_alloc and are owned by the list (lldp_vlanNameTlv_free releases them).
struct lldp_vlan_name_t {
    uint8_t valid;           // 1 = node in use
    uint16_t vid;            // VLAN ID
    uint8_t len;             // name length from the TLV, clamped to 32
    char name[LLDP_VLAN_NAME_MAX + 1];  // NUL-terminated
    lldp_vlan_name_t* next;  // next node or nullptr
};

// IEEE 802.3 MAC/PHY Configuration/Status.
struct lldp_mac_phy_t {
    uint8_t valid;
    uint8_t autoneg;           // auto-negotiation support/status octet
    uint16_t pmd_autoneg_cap;  // PMD auto-negotiation advertised capability
    uint16_t mau_type;         // operational MAU type
};

// IEEE 802.3 Link Aggregation.
struct lldp_link_agg_t {
    uint8_t valid;
    uint8_t status;          // aggregation status octet
    uint32_t port_id;        // aggregated port ID
};

// IEEE 802.3 Maximum Frame Size.
struct lldp_max_frame_t {
    uint8_t valid;
    uint16_t size;
};

// IEEE 802.3 Power via MDI. Its ten octets are compared whole to decide whether the board must
// hear of a new power request, so the layout has no padding.
struct lldp_power_t {
    uint8_t valid;
    uint8_t mdi_support;     // MDI power support octet
    uint8_t pse_pair;        // PSE power pair
    uint8_t power_class;     // power class
    uint8_t ext_valid;       // 1 = the TLV carried the 802.3at extension (L >= 12)
    uint8_t type_src_prio;   // power type (7-6), source (5-4), priority (3-0)
    uint16_t pd_requested;   // PD requested power, 0.1 W
    uint16_t pse_allocated;  // PSE allocated power, 0.1 W
};
static_assert(sizeof(lldp_power_t) == 10);
static_assert(offsetof(lldp_power_t, pd_requested) == 6);

// LLDP-MED inventory string, slot = subtype - 5.
struct lldp_med_inventory_t {
    uint8_t valid;
    char value[LLDP_MED_INVENTORY_MAX + 1];
};

// LLDP-MED Capabilities.
struct lldp_med_capa_t {
    uint8_t valid;
    uint16_t capa;           // capabilities bit map as received
    uint8_t device_type;     // 0 undefined, 1-3 endpoint class I-III, 4 network connectivity
};

// LLDP-MED Location Identification. After `valid` the fields lie exactly as in a port's own
// lldp_med_location_t, so one can be copied into or compared with the other octet for octet.
#pragma pack(push, 1)
struct lldp_remote_location_t {
    uint8_t valid;           // 0: a Location TLV of any format was stored
    uint8_t coord_len;       // 1
    uint8_t coord[16];       // 2
    uint8_t pad0;            // 18
    uint16_t civic_len;      // 19
    uint8_t civic[162];      // 21
    uint16_t elin_len;       // 183
    uint8_t elin[26];        // 185
};
#pragma pack(pop)
static_assert(sizeof(lldp_remote_location_t) == 1 + sizeof(lldp_med_location_t));
static_assert(offsetof(lldp_remote_location_t, coord_len) == 1 + offsetof(lldp_med_location_t, coord_len));
static_assert(offsetof(lldp_remote_location_t, coord) == 1 + offsetof(lldp_med_location_t, coord));
static_assert(offsetof(lldp_remote_location_t, civic_len) == 1 + offsetof(lldp_med_location_t, civic_len));
static_assert(offsetof(lldp_remote_location_t, civic) == 1 + offsetof(lldp_med_location_t, civic));
static_assert(offsetof(lldp_remote_location_t, elin_len) == 1 + offsetof(lldp_med_location_t, elin_len));
static_assert(offsetof(lldp_remote_location_t, elin) == 1 + offsetof(lldp_med_location_t, elin));

// One received LLDP-MED network policy.
struct lldp_med_remote_policy_t {
    uint8_t valid;
    uint8_t app_type;        // application type 1-8
    uint8_t data[3];         // the three policy octets as received
};
static_assert(sizeof(lldp_med_remote_policy_t) == 5);

// LLDP-MED Extended Power-via-MDI; its four octets are compared whole like lldp_power_t.
struct lldp_ext_power_t {
    uint8_t valid;
    uint8_t info;            // power type (7-6), source (5-4), priority (3-0)
    uint16_t value;          // power value, 0.1 W
};
static_assert(sizeof(lldp_ext_power_t) == 4);

constexpr uint8_t LLDP_POWER_SRC_NONE = 0;
constexpr uint8_t LLDP_POWER_SRC_DOT3 = 1;   // IEEE 802.3 Power via MDI with extension
constexpr uint8_t LLDP_POWER_SRC_MED = 2;    // LLDP-MED Extended Power-via-MDI

// ---------------------------------------------------------------------------------------------
// The neighbor record: one per logical port. In use when chassis_id.type is not 0; a record not
// in use is all zero. Records are zeroed with memset and copied with memcpy only, so their
// padding octets stay zero and the octet-wise change test compares like with like.
// ---------------------------------------------------------------------------------------------
struct lldp_remote_entry_t {
    uint8_t port;                          // logical receive port
    lldp_tlv_info_t chassis_id;            // Chassis ID TLV
    lldp_tlv_info_t port_id;               // Port ID TLV
    uint16_t ttl_left;                     // aging countdown, seconds
    uint16_t ttl;                          // time to live as received; 0 = shutdown
    lldp_tlv_info_t capa;                  // System Capabilities: sys_capa, enabled_capa
    char port_desc[LLDP_TLV_STR_MAX + 1];
    char sys_name[LLDP_SYS_NAME_MAX + 1];
    char sys_desc[LLDP_TLV_STR_MAX + 1];
    lldp_mgmt_addr_t mgmt_addr[LLDP_MGMT_ADDR_NUM];  // in order of arrival
    lldp_mac_phy_t mac_phy;
    lldp_link_agg_t link_agg;
    lldp_max_frame_t max_frame;
    lldp_power_t power;
    lldp_med_inventory_t med_inventory[LLDP_MED_INVENTORY_NUM];
    lldp_med_capa_t med_capa;
    lldp_remote_location_t location;
    uint8_t voice_device;                  // 1 = a voice policy on the switch's voice VLAN
    lldp_med_remote_policy_t policy[LLDP_MED_REMOTE_POLICY_NUM];
    lldp_ext_power_t ext_power;
    uint8_t power_src;                     // LLDP_POWER_SRC_*
    uint8_t pvid_valid;
    uint16_t pvid;
    uint8_t vlan_name_num;                 // VLAN names in the list
    lldp_vlan_name_t vlan_name;            // first node of the VLAN-name list
};
static_assert(std::is_trivially_copyable_v<lldp_remote_entry_t>);

// ---------------------------------------------------------------------------------------------
// Statistics block counters
// ---------------------------------------------------------------------------------------------

// Per-port counter positions, as taken by lldp_port_statistic_inc.
constexpr uint32_t LLDP_STAT_TX_FRAMES_TOTAL = 0;
constexpr uint32_t LLDP_STAT_RX_FRAMES_TOTAL = 1;
constexpr uint32_t LLDP_STAT_RX_FRAMES_DISCARDED = 2;
constexpr uint32_t LLDP_STAT_RX_FRAMES_ERRORS = 3;
constexpr uint32_t LLDP_STAT_RX_TLVS_DISCARDED = 4;
constexpr uint32_t LLDP_STAT_RX_TLVS_UNRECOGNIZED = 5;
constexpr uint32_t LLDP_STAT_RX_AGEOUTS = 6;
constexpr uint32_t LLDP_STAT_PORT_COUNTERS = 7;

// lldp_port_statistic_t and lldp_statistic_t are in api/lldp_records.h; the counter positions
// above must name their fields.
static_assert(sizeof(lldp_port_statistic_t) == 4 * LLDP_STAT_PORT_COUNTERS);
static_assert(offsetof(lldp_port_statistic_t, tx_frames_total) == 4 * LLDP_STAT_TX_FRAMES_TOTAL);
static_assert(offsetof(lldp_port_statistic_t, rx_frames_total) == 4 * LLDP_STAT_RX_FRAMES_TOTAL);
static_assert(offsetof(lldp_port_statistic_t, rx_frames_discarded) == 4 * LLDP_STAT_RX_FRAMES_DISCARDED);
static_assert(offsetof(lldp_port_statistic_t, rx_frames_errors) == 4 * LLDP_STAT_RX_FRAMES_ERRORS);
static_assert(offsetof(lldp_port_statistic_t, rx_tlvs_discarded) == 4 * LLDP_STAT_RX_TLVS_DISCARDED);
static_assert(offsetof(lldp_port_statistic_t, rx_tlvs_unrecognized) == 4 * LLDP_STAT_RX_TLVS_UNRECOGNIZED);
static_assert(offsetof(lldp_port_statistic_t, rx_ageouts) == 4 * LLDP_STAT_RX_AGEOUTS);


// ---------------------------------------------------------------------------------------------
// Tables (zero at start). Read and written only under LLDP_LOCK().
// ---------------------------------------------------------------------------------------------
extern lldp_remote_entry_t lldp_db[LLDP_PORT_SLOTS];
extern lldp_statistic_t lldp_statistic;
extern uint32_t lldp_remote_table_change_time;  // hundredths of a second; 0 until the first change

// Neighbor notices dispatched as notifier type 0 (data: {event, port}).
constexpr uint32_t LLDP_NOTICE_VOICE_APPEAR = 1;
constexpr uint32_t LLDP_NOTICE_VOICE_LEAVE = 2;
struct lldp_neighbor_notice_t {
    uint32_t event;
    uint32_t port;
};
static_assert(sizeof(lldp_neighbor_notice_t) == 8);

// ---------------------------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------------------------

// Receive function registered with the packet driver. Owns pkt on every path.
uint32_t lldp_pkt_rx(drv_nic_pkt_t* pkt);

// Stores scratch record s into slot port + idx, taking over s's VLAN-name list. Frame reception
// only; the caller holds LLDP_LOCK().
void _lldp_remoteEntry_insert(uint8_t port, uint8_t idx, lldp_remote_entry_t* s);
// Removes the neighbor of slot port + idx (timer tick only; the caller holds LLDP_LOCK()).
void _lldp_remoteEntry_remove(uint8_t port, uint8_t idx);

uint32_t lldp_remoteTableChangeTime_refresh();
uint32_t lldp_remoteTableChangeTime_get(uint32_t* time);

// Marks the neighbor of slot port + idx for removal at the next timer tick. Only idx 0 names a
// slot of the port; any other idx is refused with SYS_ERR_INPUT.
uint32_t lldp_portRemoteEntry_clear(uint32_t port, uint8_t idx);

uint32_t lldp_statistics_clear();
uint32_t lldp_statistic_get(lldp_statistic_t* stat);
// Adds 1 to counter `index` (LLDP_STAT_*) of port: SYS_ERR_INPUT for a port not below N, -1 for
// an index of 7 or more.
uint32_t lldp_port_statistic_inc(uint32_t port, uint32_t index);

// Marks the first node free and releases every chained node; the first node belongs to its
// record and is not released, and its `next` is left for the caller to overwrite.
uint32_t lldp_vlanNameTlv_free(lldp_vlan_name_t* first);
// Appends a VLAN name to the list whose first node is head (IEEE 802.1 VLAN Name codec).
// SYS_ERR_NULL_POINTER for a missing head or name; SYS_ERR_FAILED when no node can be
// allocated, the list then left as it was.
uint32_t lldp_vlanNameTlv_add(lldp_vlan_name_t* head, uint16_t vid, uint8_t len, const char* name);
