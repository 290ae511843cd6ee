/* The agent's own configuration records as management reads and writes them: TLV selections,
 * network policies, the port location, the VLAN mask, the whole port record, the statistics
 * block and the TLV overload report. Fixed layouts, host byte order; the checks below pin every
 * field management relies on. */
#ifndef L2G_API_LLDP_RECORDS_H
#define L2G_API_LLDP_RECORDS_H

#include "api/l2g_api.h"

/* ---- sizes of the tables behind the records ---- */
#define LLDP_PORT_SLOTS 72u       /* the largest switch served: logical ports 0..71 */
#define LLDP_MED_POLICY_NUM 32u   /* network policy slots 0..31 */
#define LLDP_STR_LEN 64u          /* inventory and proprietary strings: 63 characters and a NUL */

/* Port mode codes (SKI_LLDP_PORT_SET / _GET). */
#define LLDP_PORT_MODE_RX ((uint8_t)1)
#define LLDP_PORT_MODE_TX ((uint8_t)2)
#define LLDP_PORT_MODE_TXRX ((uint8_t)3)
#define LLDP_PORT_MODE_DISABLE ((uint8_t)4)

/* ---- optional TLVs a port sends: one octet each, 1 = sent ---- */
typedef struct lldp_tlv_sel_t {
    uint8_t port_desc;        /* 0 */
    uint8_t sys_name;         /* 1 */
    uint8_t sys_desc;         /* 2 */
    uint8_t sys_capa;         /* 3 */
    uint8_t mac_phy;          /* 4 */
    uint8_t link_agg;         /* 5 */
    uint8_t max_frame_size;   /* 6 */
    uint8_t mgmt_addr;        /* 7 */
} lldp_tlv_sel_t;
L2G_STATIC_ASSERT(sizeof(lldp_tlv_sel_t) == 8, "lldp_tlv_sel_t");
L2G_RECORD_CHECK(lldp_tlv_sel_t);

typedef struct lldp_med_tlv_sel_t {
    uint8_t network_policy;   /* 0 */
    uint8_t location;         /* 1 */
    uint8_t ext_power;        /* 2 */
    uint8_t inventory;        /* 3 */
} lldp_med_tlv_sel_t;
L2G_STATIC_ASSERT(sizeof(lldp_med_tlv_sel_t) == 4, "lldp_med_tlv_sel_t");
L2G_RECORD_CHECK(lldp_med_tlv_sel_t);

/* ---- a port's own location (the neighbor record's location section without `valid`) ---- */
#define LLDP_MED_COORD_MAX 16u
#define LLDP_MED_CIVIC_MAX 160u
#define LLDP_MED_ELIN_MAX 25u
#pragma pack(push, 1)
typedef struct lldp_med_location_t {
    uint8_t coord_len;     /* 0: octets used in coord (at most 16) */
    uint8_t coord[16];     /* 1 */
    uint8_t pad0;          /* 17 */
    uint16_t civic_len;    /* 18: at most 160 */
    uint8_t civic[162];    /* 20 */
    uint16_t elin_len;     /* 182: at most 25 */
    uint8_t elin[26];      /* 184 */
} lldp_med_location_t;
#pragma pack(pop)
L2G_STATIC_ASSERT(sizeof(lldp_med_location_t) == 210, "lldp_med_location_t");
L2G_STATIC_ASSERT(offsetof(lldp_med_location_t, coord) == 1, "lldp_med_location_t.coord");
L2G_STATIC_ASSERT(offsetof(lldp_med_location_t, civic_len) == 18, "lldp_med_location_t.civic_len");
L2G_STATIC_ASSERT(offsetof(lldp_med_location_t, civic) == 20, "lldp_med_location_t.civic");
L2G_STATIC_ASSERT(offsetof(lldp_med_location_t, elin_len) == 182, "lldp_med_location_t.elin_len");
L2G_STATIC_ASSERT(offsetof(lldp_med_location_t, elin) == 184, "lldp_med_location_t.elin");
L2G_RECORD_CHECK(lldp_med_location_t);

/* ---- one network policy slot ---- */
typedef struct lldp_med_policy_t {
    uint8_t valid;         /* 0 */
    uint8_t pad0[3];       /* 1 */
    uint32_t app_type;     /* 4: 1..8, 1 = voice */
    uint8_t opaque[32];    /* 8: stored and returned unchanged */
    uint32_t vlan_id;      /* 40 */
    uint8_t tagged;        /* 44 */
    uint8_t priority;      /* 45 */
    uint8_t dscp;          /* 46 */
    uint8_t pad1;          /* 47 */
} lldp_med_policy_t;
L2G_STATIC_ASSERT(sizeof(lldp_med_policy_t) == 48, "lldp_med_policy_t");
L2G_STATIC_ASSERT(offsetof(lldp_med_policy_t, valid) == 0, "lldp_med_policy_t.valid");
L2G_STATIC_ASSERT(offsetof(lldp_med_policy_t, app_type) == 4, "lldp_med_policy_t.app_type");
L2G_STATIC_ASSERT(offsetof(lldp_med_policy_t, opaque) == 8, "lldp_med_policy_t.opaque");
L2G_STATIC_ASSERT(offsetof(lldp_med_policy_t, vlan_id) == 40, "lldp_med_policy_t.vlan_id");
L2G_STATIC_ASSERT(offsetof(lldp_med_policy_t, tagged) == 44, "lldp_med_policy_t.tagged");
L2G_STATIC_ASSERT(offsetof(lldp_med_policy_t, priority) == 45, "lldp_med_policy_t.priority");
L2G_STATIC_ASSERT(offsetof(lldp_med_policy_t, dscp) == 46, "lldp_med_policy_t.dscp");
L2G_RECORD_CHECK(lldp_med_policy_t);

/* ---- the VLAN set of a port's VLAN Name TLVs: VLAN v is bit (v % 32) of word (v / 32) ---- */
typedef struct lldp_vlan_mask_t {
    uint32_t word[128];
} lldp_vlan_mask_t;
L2G_STATIC_ASSERT(sizeof(lldp_vlan_mask_t) == 512, "lldp_vlan_mask_t");
L2G_RECORD_CHECK(lldp_vlan_mask_t);

/* ---- the whole port record ---- */
typedef struct lldp_port_entry_t {
    uint32_t tx_enable;                 /* 0 */
    uint32_t rx_enable;                 /* 4 */
    uint32_t med_enable;                /* 8 */
    uint8_t med_neighbor;               /* 12 */
    uint8_t voice_neighbor;             /* 13 */
    uint8_t reserved0[6];               /* 14 */
    lldp_tlv_sel_t tlv_sel;             /* 20 */
    uint32_t tlv_pvid_enable;           /* 28 */
    uint32_t tlv_vlan_mask[128];        /* 32: as lldp_vlan_mask_t */
    lldp_med_tlv_sel_t med_tlv_sel;     /* 544 */
    uint32_t med_policy_bind;           /* 548: bit i = policy slot i */
    lldp_med_location_t med_location;   /* 552 */
    uint8_t pad0[6];                    /* 762 */
    uint32_t tx_timer;                  /* 768 */
    uint32_t link_status;               /* 772 */
    uint8_t reinit_timer;               /* 776 */
    uint8_t pad1;                       /* 777 */
    uint16_t tx_delay_timer;            /* 778 */
    uint8_t fast_start_count;           /* 780 */
    uint8_t pad2[3];                    /* 781 */
} lldp_port_entry_t;
L2G_STATIC_ASSERT(sizeof(lldp_port_entry_t) == 784, "lldp_port_entry_t");
L2G_STATIC_ASSERT(offsetof(lldp_port_entry_t, tx_enable) == 0, "lldp_port_entry_t.tx_enable");
L2G_STATIC_ASSERT(offsetof(lldp_port_entry_t, rx_enable) == 4, "lldp_port_entry_t.rx_enable");
L2G_STATIC_ASSERT(offsetof(lldp_port_entry_t, med_enable) == 8, "lldp_port_entry_t.med_enable");
L2G_STATIC_ASSERT(offsetof(lldp_port_entry_t, med_neighbor) == 12, "lldp_port_entry_t.med_neighbor");
L2G_STATIC_ASSERT(offsetof(lldp_port_entry_t, voice_neighbor) == 13, "lldp_port_entry_t.voice_neighbor");
L2G_STATIC_ASSERT(offsetof(lldp_port_entry_t, reserved0) == 14, "lldp_port_entry_t.reserved0");
L2G_STATIC_ASSERT(offsetof(lldp_port_entry_t, tlv_sel) == 20, "lldp_port_entry_t.tlv_sel");
L2G_STATIC_ASSERT(offsetof(lldp_port_entry_t, tlv_sel) + offsetof(lldp_tlv_sel_t, max_frame_size) == 26,
                  "lldp_port_entry_t.tlv_sel.max_frame_size");
L2G_STATIC_ASSERT(offsetof(lldp_port_entry_t, tlv_sel) + offsetof(lldp_tlv_sel_t, mgmt_addr) == 27,
                  "lldp_port_entry_t.tlv_sel.mgmt_addr");
L2G_STATIC_ASSERT(offsetof(lldp_port_entry_t, tlv_pvid_enable) == 28, "lldp_port_entry_t.tlv_pvid_enable");
L2G_STATIC_ASSERT(offsetof(lldp_port_entry_t, tlv_vlan_mask) == 32, "lldp_port_entry_t.tlv_vlan_mask");
L2G_STATIC_ASSERT(sizeof(((lldp_port_entry_t*)0)->tlv_vlan_mask) == sizeof(lldp_vlan_mask_t),
                  "lldp_port_entry_t.tlv_vlan_mask is a VLAN mask");
L2G_STATIC_ASSERT(offsetof(lldp_port_entry_t, med_tlv_sel) == 544, "lldp_port_entry_t.med_tlv_sel");
L2G_STATIC_ASSERT(offsetof(lldp_port_entry_t, med_tlv_sel) + offsetof(lldp_med_tlv_sel_t, inventory) == 547,
                  "lldp_port_entry_t.med_tlv_sel.inventory");
L2G_STATIC_ASSERT(offsetof(lldp_port_entry_t, med_policy_bind) == 548, "lldp_port_entry_t.med_policy_bind");
L2G_STATIC_ASSERT(offsetof(lldp_port_entry_t, med_location) == 552, "lldp_port_entry_t.med_location");
L2G_STATIC_ASSERT(offsetof(lldp_port_entry_t, tx_timer) == 768, "lldp_port_entry_t.tx_timer");
L2G_STATIC_ASSERT(offsetof(lldp_port_entry_t, link_status) == 772, "lldp_port_entry_t.link_status");
L2G_STATIC_ASSERT(offsetof(lldp_port_entry_t, reinit_timer) == 776, "lldp_port_entry_t.reinit_timer");
L2G_STATIC_ASSERT(offsetof(lldp_port_entry_t, tx_delay_timer) == 778, "lldp_port_entry_t.tx_delay_timer");
L2G_STATIC_ASSERT(offsetof(lldp_port_entry_t, fast_start_count) == 780, "lldp_port_entry_t.fast_start_count");
L2G_RECORD_CHECK(lldp_port_entry_t);

/* ---- statistics block (2032 octets) ---- */
typedef struct lldp_port_statistic_t {
    uint32_t tx_frames_total;       /* 0 */
    uint32_t rx_frames_total;       /* 4 */
    uint32_t rx_frames_discarded;   /* 8 */
    uint32_t rx_frames_errors;      /* 12 */
    uint32_t rx_tlvs_discarded;     /* 16 */
    uint32_t rx_tlvs_unrecognized;  /* 20 */
    uint32_t rx_ageouts;            /* 24 */
} lldp_port_statistic_t;
L2G_STATIC_ASSERT(sizeof(lldp_port_statistic_t) == 28, "lldp_port_statistic_t");
L2G_STATIC_ASSERT(offsetof(lldp_port_statistic_t, rx_frames_total) == 4, "lldp_port_statistic_t.rx_frames_total");
L2G_STATIC_ASSERT(offsetof(lldp_port_statistic_t, rx_ageouts) == 24, "lldp_port_statistic_t.rx_ageouts");
L2G_RECORD_CHECK(lldp_port_statistic_t);

typedef struct lldp_statistic_t {
    uint32_t rem_tables_inserts;    /* 0 */
    uint32_t rem_tables_deletes;    /* 4 */
    uint32_t rem_tables_drops;      /* 8 */
    uint32_t rem_tables_ageouts;    /* 12 */
    lldp_port_statistic_t port[LLDP_PORT_SLOTS];  /* 16 + 28 p */
} lldp_statistic_t;
L2G_STATIC_ASSERT(sizeof(lldp_statistic_t) == 2032, "lldp_statistic_t");
L2G_STATIC_ASSERT(offsetof(lldp_statistic_t, rem_tables_deletes) == 4, "lldp_statistic_t.rem_tables_deletes");
L2G_STATIC_ASSERT(offsetof(lldp_statistic_t, rem_tables_drops) == 8, "lldp_statistic_t.rem_tables_drops");
L2G_STATIC_ASSERT(offsetof(lldp_statistic_t, rem_tables_ageouts) == 12, "lldp_statistic_t.rem_tables_ageouts");
L2G_STATIC_ASSERT(offsetof(lldp_statistic_t, port) == 16, "lldp_statistic_t.port");
L2G_STATIC_ASSERT(offsetof(lldp_statistic_t, port[1]) == 16 + 28, "lldp_statistic_t.port[1]");
L2G_STATIC_ASSERT(offsetof(lldp_statistic_t, port[71].rx_ageouts) == 2028, "lldp_statistic_t.port[71]");
L2G_RECORD_CHECK(lldp_statistic_t);

/* ---- TLV overload report of one port (88 octets) ----
 * How many octets each group of TLVs takes with the port's current selections, the room the
 * frame gives and which groups do not fit. Sizes are whole TLVs (header included); each flag is
 * one octet followed by three zero ones. */
typedef struct lldp_tlv_overload_t {
    int32_t mandatory_size;      /* 0: Chassis ID, Port ID, TTL, End of LLDPDU */
    uint8_t mandatory_over;      /* 4 */
    uint8_t pad0[3];
    int32_t med_capa_size;       /* 8 */
    uint8_t med_capa_over;       /* 12 */
    uint8_t pad1[3];
    int32_t med_location_size;   /* 16 */
    uint8_t med_location_over;   /* 20 */
    uint8_t pad2[3];
    int32_t med_policy_size;     /* 24 */
    uint8_t med_policy_over;     /* 28 */
    uint8_t pad3[3];
    int32_t med_ext_power_size;  /* 32 */
    uint8_t med_ext_power_over;  /* 36 */
    uint8_t pad4[3];
    int32_t dot3_size;           /* 40: MAC/PHY, Link Aggregation, Maximum Frame Size */
    uint8_t dot3_over;           /* 44 */
    uint8_t pad5[3];
    int32_t basic_size;          /* 48: Port Description .. Management Address */
    uint8_t basic_over;          /* 52 */
    uint8_t pad6[3];
    int32_t med_inventory_size;  /* 56 */
    uint8_t med_inventory_over;  /* 60 */
    uint8_t pad7[3];
    int32_t dot1_size;           /* 64: Port VLAN ID and VLAN Name */
    uint8_t dot1_over;           /* 68 */
    uint8_t pad8[3];
    uint8_t over;                /* 72: 1 = at least one group flagged */
    uint8_t pad9[3];
    int32_t limit;               /* 76: octets available for the LLDPDU */
    int32_t total;               /* 80: sum of all group sizes */
    int32_t remain;              /* 84: limit - total; negative when the LLDPDU does not fit */
} lldp_tlv_overload_t;
L2G_STATIC_ASSERT(sizeof(lldp_tlv_overload_t) == 88, "lldp_tlv_overload_t");
L2G_STATIC_ASSERT(offsetof(lldp_tlv_overload_t, mandatory_over) == 4, "lldp_tlv_overload_t.mandatory_over");
L2G_STATIC_ASSERT(offsetof(lldp_tlv_overload_t, med_capa_size) == 8, "lldp_tlv_overload_t.med_capa_size");
L2G_STATIC_ASSERT(offsetof(lldp_tlv_overload_t, med_location_size) == 16, "lldp_tlv_overload_t.med_location_size");
L2G_STATIC_ASSERT(offsetof(lldp_tlv_overload_t, med_policy_size) == 24, "lldp_tlv_overload_t.med_policy_size");
L2G_STATIC_ASSERT(offsetof(lldp_tlv_overload_t, med_ext_power_size) == 32, "lldp_tlv_overload_t.med_ext_power_size");
L2G_STATIC_ASSERT(offsetof(lldp_tlv_overload_t, dot3_size) == 40, "lldp_tlv_overload_t.dot3_size");
L2G_STATIC_ASSERT(offsetof(lldp_tlv_overload_t, basic_size) == 48, "lldp_tlv_overload_t.basic_size");
L2G_STATIC_ASSERT(offsetof(lldp_tlv_overload_t, med_inventory_size) == 56, "lldp_tlv_overload_t.med_inventory_size");
L2G_STATIC_ASSERT(offsetof(lldp_tlv_overload_t, dot1_size) == 64, "lldp_tlv_overload_t.dot1_size");
L2G_STATIC_ASSERT(offsetof(lldp_tlv_overload_t, dot1_over) == 68, "lldp_tlv_overload_t.dot1_over");
L2G_STATIC_ASSERT(offsetof(lldp_tlv_overload_t, over) == 72, "lldp_tlv_overload_t.over");
L2G_STATIC_ASSERT(offsetof(lldp_tlv_overload_t, limit) == 76, "lldp_tlv_overload_t.limit");
L2G_STATIC_ASSERT(offsetof(lldp_tlv_overload_t, total) == 80, "lldp_tlv_overload_t.total");
L2G_STATIC_ASSERT(offsetof(lldp_tlv_overload_t, remain) == 84, "lldp_tlv_overload_t.remain");
L2G_RECORD_CHECK(lldp_tlv_overload_t);

#endif /* L2G_API_LLDP_RECORDS_H */
