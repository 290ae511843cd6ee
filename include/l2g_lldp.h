/*
 * l2g_lldp: the operations the LLDP agent exports to other modules, with C linkage, and the
 * records they take.
 *
 * From C this header is self-contained: it defines the records with the same layout the agent
 * uses (multi-octet numbers in host byte order, text fields NUL-terminated within their size),
 * the configuration-change event any module may dispatch (notifier type 0, event 4), the
 * neighbor notices the agent dispatches (type 0, events 1 and 2), and the command codes and
 * block size of the management multiplexer (command family 20).
 *
 * From C++ the agent's own headers define the records; this header then only gives the
 * exported operations their C linkage. The agent's state header includes it first, so every
 * translation unit of the agent sees the C linkage before any other declaration.
 *
 * Every operation returns 0 or a status code: 19 value out of range, 29 port out of range,
 * 596 missing pointer; lldp_init returns the first failing platform code or 0xFFFFFFFF.
 */
#ifndef L2G_LLDP_H
#define L2G_LLDP_H

#ifdef __cplusplus
#include <cstdint>
struct lldp_port_entry_t;
struct lldp_statistic_t;
struct display_entry_t;
extern "C" {
#else
#include <stddef.h>
#include <stdint.h>

/* ---- status codes ---- */
#define L2G_LLDP_OK 0u
#define L2G_LLDP_ERR_INPUT 19u
#define L2G_LLDP_ERR_PORT_ID 29u
#define L2G_LLDP_ERR_NULL_POINTER 596u

/* ---- per-port record (784 octets) ---- */
typedef struct lldp_tlv_sel_t {
    uint8_t port_desc;
    uint8_t sys_name;
    uint8_t sys_desc;
    uint8_t sys_capa;
    uint8_t mac_phy;
    uint8_t link_agg;
    uint8_t max_frame_size;
    uint8_t mgmt_addr;
} lldp_tlv_sel_t;

typedef struct lldp_med_tlv_sel_t {
    uint8_t network_policy;
    uint8_t location;
    uint8_t ext_power;
    uint8_t inventory;
} lldp_med_tlv_sel_t;

#pragma pack(push, 1)
typedef struct lldp_med_location_t {
    uint8_t coord_len;    /* at most 16 */
    uint8_t coord[16];
    uint8_t pad0;
    uint16_t civic_len;   /* at most 160 */
    uint8_t civic[162];
    uint16_t elin_len;    /* at most 25 */
    uint8_t elin[26];
} lldp_med_location_t;
#pragma pack(pop)

typedef struct lldp_port_entry_t {
    uint32_t tx_enable;
    uint32_t rx_enable;
    uint32_t med_enable;
    uint8_t med_neighbor;
    uint8_t voice_neighbor;
    uint8_t reserved0[6];
    lldp_tlv_sel_t tlv_sel;
    uint32_t tlv_pvid_enable;
    uint32_t tlv_vlan_mask[128];   /* VLAN v: bit (v % 32) of word (v / 32) */
    lldp_med_tlv_sel_t med_tlv_sel;
    uint32_t med_policy_bind;
    lldp_med_location_t med_location;
    uint8_t pad0[6];
    uint32_t tx_timer;
    uint32_t link_status;
    uint8_t reinit_timer;
    uint8_t pad1;
    uint16_t tx_delay_timer;
    uint8_t fast_start_count;
    uint8_t pad2[3];
} lldp_port_entry_t;

/* ---- statistics block (2032 octets) ---- */
typedef struct lldp_port_statistic_t {
    uint32_t tx_frames_total;
    uint32_t rx_frames_total;
    uint32_t rx_frames_discarded;
    uint32_t rx_frames_errors;
    uint32_t rx_tlvs_discarded;
    uint32_t rx_tlvs_unrecognized;
    uint32_t rx_ageouts;
} lldp_port_statistic_t;

typedef struct lldp_statistic_t {
    uint32_t rem_tables_inserts;
    uint32_t rem_tables_deletes;
    uint32_t rem_tables_drops;
    uint32_t rem_tables_ageouts;
    lldp_port_statistic_t port[72];
} lldp_statistic_t;

/* ---- neighbor view (3836 octets) ---- */
typedef struct display_entry_t {
    uint8_t reserved0[4];
    uint32_t port;
    uint16_t chassis_subtype;
    char chassis_subtype_str[32];
    uint8_t chassis_mac[6];
    char chassis_id_str[514];
    uint16_t port_subtype;
    char port_subtype_str[32];
    char port_id_str[514];
    char port_desc[512];
    char sys_name[65];
    char sys_desc[513];
    uint16_t sys_capa;
    char sys_capa_str[128];
    uint16_t enabled_capa;
    char enabled_capa_str[128];
    uint8_t mgmt_addr_len;
    uint8_t mgmt_addr_subtype;
    char mgmt_addr_str[47];
    uint8_t mgmt_if_subtype;
    uint8_t pad0[2];
    uint32_t mgmt_if_number;
    uint8_t max_frame_valid;
    uint8_t pad1;
    uint16_t max_frame_size;
    uint8_t mac_phy_valid;
    uint8_t autoneg_support;
    uint8_t autoneg_enabled;
    char autoneg_cap_str[512];
    char mau_type_str[33];
    uint8_t power_valid;
    uint8_t pad2;
    uint8_t power_port_class;
    char power_port_class_str[9];
    uint8_t power_mdi_support;
    char power_mdi_support_str[17];
    uint8_t power_mdi_enabled;
    char power_mdi_enabled_str[17];
    uint8_t power_pair_control;
    char power_pair_control_str[17];
    uint8_t power_pair;
    char power_pair_str[9];
    uint8_t power_class;
    char power_class_str[9];
    uint8_t power_ext_valid;
    uint8_t power_type;
    char power_type_str[32];
    uint8_t power_source;
    char power_source_str[32];
    uint8_t power_priority;
    char power_priority_str[16];
    uint16_t power_pd_requested;
    uint16_t power_pse_allocated;
    uint8_t pad3[2];
    uint8_t link_agg_valid;
    char link_agg_capability_str[32];
    char link_agg_status_str[35];
    uint32_t link_agg_port_id;
    uint8_t pvid_valid;
    uint8_t pad4;
    uint16_t pvid;
    char vlan_names[512];
    uint16_t ttl;
    uint8_t pad5[2];
} display_entry_t;

/* ---- configuration-change event (12 octets): notifier type 0, event 4 ---- */
typedef struct lldp_change_event_t {
    uint8_t all_ports;   /* 1 = every non-trunk port; otherwise only `port` */
    uint8_t pad0[3];     /* zero */
    uint32_t port;
    uint32_t kind;       /* LLDP_CHANGE_* */
} lldp_change_event_t;

enum {
    LLDP_CHANGE_SYS_NAME = 0,
    LLDP_CHANGE_SYS_DESC = 1,
    LLDP_CHANGE_PORT_DESC = 2,
    LLDP_CHANGE_MGMT_ADDR = 3,
    LLDP_CHANGE_LINK_AGG = 4,
    LLDP_CHANGE_MAX_FRAME_SIZE = 5,
    LLDP_CHANGE_MED_EXT_POWER = 6,
    LLDP_CHANGE_PVID = 7,
    LLDP_CHANGE_ANY = 8,
    LLDP_CHANGE_MED_POLICY_BIND = 9,
    LLDP_CHANGE_MED_INVENTORY = 10,
    LLDP_CHANGE_MED_LOCATION = 11,
    LLDP_CHANGE_MED_POLICY_AUTO = 12,
    LLDP_CHANGE_VOICE_VLAN = 13,
    LLDP_CHANGE_PORT_TLV_SEL = 14,
    LLDP_CHANGE_PORT_MED = 15
};

/* ---- neighbor notices: notifier type 0, events 1 (voice endpoint appears) and 2 (leaves) ---- */
typedef struct lldp_neighbor_notice_t {
    uint32_t event;
    uint32_t port;
} lldp_neighbor_notice_t;
enum { LLDP_NOTICE_VOICE_APPEAR = 1, LLDP_NOTICE_VOICE_LEAVE = 2 };

/* ---- management multiplexer: family 20, a 3844-octet block per command ---- */
#define SKI_LLDP_FAMILY 20u
#define SKI_LLDP_PARAM_SIZE 3844u
enum {
    SKI_LLDP_ENABLE_SET = 0x5001,
    SKI_LLDP_PORT_SET = 0x5002,
    SKI_LLDP_HOLDTIME_SET = 0x5003,
    SKI_LLDP_TX_INTERVAL_SET = 0x5004,
    SKI_LLDP_REINIT_DELAY_SET = 0x5005,
    SKI_LLDP_STATISTICS_CLEAR = 0x5006,
    SKI_LLDP_DISABLE_ACTION_SET = 0x5007,
    SKI_LLDP_PORT_TLV_SEL_SET = 0x5008,
    SKI_LLDP_PORT_TLV_PVID_ENABLE_SET = 0x5009,
    SKI_LLDP_PORT_TLV_VLANMASK_SET = 0x500A,
    SKI_LLDP_TX_DELAY_SET = 0x500B,
    SKI_LLDP_MED_FAST_REPEAT_COUNT_SET = 0x500C,
    SKI_LLDP_MED_NETWORK_POLICY_SET = 0x500D,
    SKI_LLDP_MED_NETWORK_POLICY_AUTO_SET = 0x500E,
    SKI_LLDP_PORT_MED_TLV_SEL_SET = 0x500F,
    SKI_LLDP_PORT_MED_ENABLE_SET = 0x5010,
    SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET = 0x5011,
    SKI_LLDP_PORT_MED_LOCATION_SET = 0x5012,
    SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR = 0x5013,
    SKI_LLDP_MED_INVENTORY_SET = 0x5014,
    SKI_LLDP_NALVO_SET = 0x5015,
    SKI_LLDP_ENABLE_GET = 0x5201,
    SKI_LLDP_PORT_GET = 0x5202,
    SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET = 0x5203,
    SKI_LLDP_PORT_MED_LOCAL_ENTRY_INFO_GET = 0x5204,
    SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET = 0x5205,
    SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET = 0x5206,
    SKI_LLDP_PORT_TLV_OVERLOAD_GET = 0x5207,
    SKI_LLDP_STATISTIC_GET = 0x5208,
    SKI_LLDP_PORT_ENTRY_GET = 0x5209,
    SKI_LLDP_DISABLE_ACTION_GET = 0x520A,
    SKI_LLDP_PORT_TLV_SEL_GET = 0x520B,
    SKI_LLDP_PORT_TLV_PVID_ENABLE_GET = 0x520C,
    SKI_LLDP_PORT_TLV_VLANMASK_GET = 0x520D,
    SKI_LLDP_TX_DELAY_GET = 0x520E,
    SKI_LLDP_MED_FAST_REPEAT_COUNT_GET = 0x520F,
    SKI_LLDP_MED_NETWORK_POLICY_GET = 0x5210,
    SKI_LLDP_MED_NETWORK_POLICY_AUTO_GET = 0x5211,
    SKI_LLDP_PORT_MED_TLV_SEL_GET = 0x5212,
    SKI_LLDP_PORT_MED_ENABLE_GET = 0x5213,
    SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_GET = 0x5214,
    SKI_LLDP_PORT_MED_LOCATION_GET = 0x5215,
    SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET = 0x5216
};
/* Results of the multiplexer itself, besides the operation's status. */
#define SKI_LLDP_ERR_UNKNOWN_CMD (-1)   /* code in neither range; nothing ran */
#define SKI_LLDP_ERR_NO_BLOCK (-12)     /* no kernel block; nothing ran */
#define SKI_LLDP_ERR_COPY_IN (-14)      /* caller's block not readable; nothing ran */

/* The layouts above are the agent's; a compiler that lays them out otherwise is refused. */
_Static_assert(sizeof(lldp_med_location_t) == 210, "lldp_med_location_t");
_Static_assert(sizeof(lldp_port_entry_t) == 784, "lldp_port_entry_t");
_Static_assert(offsetof(lldp_port_entry_t, med_location) == 552, "lldp_port_entry_t.med_location");
_Static_assert(offsetof(lldp_port_entry_t, tx_timer) == 768, "lldp_port_entry_t.tx_timer");
_Static_assert(offsetof(lldp_port_entry_t, fast_start_count) == 780, "lldp_port_entry_t.fast_start_count");
_Static_assert(sizeof(lldp_statistic_t) == 2032, "lldp_statistic_t");
_Static_assert(sizeof(display_entry_t) == 3836, "display_entry_t");
_Static_assert(offsetof(display_entry_t, vlan_names) == 3320, "display_entry_t.vlan_names");
_Static_assert(offsetof(display_entry_t, ttl) == 3832, "display_entry_t.ttl");
_Static_assert(sizeof(lldp_change_event_t) == 12, "lldp_change_event_t");
_Static_assert(offsetof(lldp_change_event_t, kind) == 8, "lldp_change_event_t.kind");
#endif /* __cplusplus */

/* ---- engine start and stop ---- */
uint32_t lldp_init(void);
uint32_t lldp_exit(void);

/* ---- global switch and port mode (1 receive, 2 transmit, 3 both, 4 disabled) ---- */
uint32_t lldp_enable_set(uint32_t enable);
uint32_t lldp_enable_get(uint32_t* enable);
uint32_t lldp_port_set(uint32_t port, uint8_t mode);
uint32_t lldp_port_get(uint32_t port, uint8_t* mode);
uint32_t lldp_portEntry_get(uint32_t port, lldp_port_entry_t* entry);

/* ---- timers (hold time and reinit delay: low eight bits) ---- */
uint32_t lldp_tx_interval_set(uint32_t seconds);
uint32_t lldp_holdtime_set(uint32_t multiplier);
uint32_t lldp_reinit_delay_set(uint32_t seconds);

/* ---- statistics and the neighbor view ---- */
uint32_t lldp_statistics_clear(void);
uint32_t lldp_statistic_get(lldp_statistic_t* stat);
uint32_t lldp_portRemoteEntryInfo_get(uint32_t port, uint8_t idx, display_entry_t* d);

#ifdef __cplusplus
}
#endif

#endif /* L2G_LLDP_H */
