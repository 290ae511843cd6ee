/* The text views management prints: one neighbor or the local port (display_entry_t), and its
 * LLDP-MED part (display_med_entry_t). Each crosses to user space whole: the layout is fixed,
 * numbers are in host byte order, text fields are NUL-terminated within their size, and every
 * octet not written is zero. */
#ifndef L2G_API_LLDP_DISPLAY_H
#define L2G_API_LLDP_DISPLAY_H

#include "api/l2g_api.h"

#define LLDP_MED_INVENTORY_NUM 7u     /* LLDP-MED inventory subtypes 5 to 11 */
#define LLDP_MED_VIEW_POLICY_NUM 8u   /* network policy rows of the LLDP-MED view */

/* tlv_present: which LLDP-MED data the view holds (bit positions of the capabilities map). */
#define LLDP_MED_PRESENT_CAPA ((uint16_t)0x01)
#define LLDP_MED_PRESENT_POLICY ((uint16_t)0x02)
#define LLDP_MED_PRESENT_LOCATION ((uint16_t)0x04)
#define LLDP_MED_PRESENT_EXT_PSE ((uint16_t)0x08)
#define LLDP_MED_PRESENT_EXT_PD ((uint16_t)0x10)
#define LLDP_MED_PRESENT_INVENTORY ((uint16_t)0x20)

/* ---- neighbor or local view (3836 octets) ---- */
typedef struct display_entry_t {
    uint8_t reserved0[4];                 /* 0 */
    uint32_t port;                        /* 4 */
    uint16_t chassis_subtype;             /* 8 */
    char chassis_subtype_str[32];         /* 10 */
    uint8_t chassis_mac[6];               /* 42 */
    char chassis_id_str[514];             /* 48 */
    uint16_t port_subtype;                /* 562 */
    char port_subtype_str[32];            /* 564 */
    char port_id_str[514];                /* 596 */
    char port_desc[512];                  /* 1110 */
    char sys_name[65];                    /* 1622 */
    char sys_desc[513];                   /* 1687 */
    uint16_t sys_capa;                    /* 2200 */
    char sys_capa_str[128];               /* 2202 */
    uint16_t enabled_capa;                /* 2330 */
    char enabled_capa_str[128];           /* 2332 */
    uint8_t mgmt_addr_len;                /* 2460 */
    uint8_t mgmt_addr_subtype;            /* 2461 */
    char mgmt_addr_str[47];               /* 2462 */
    uint8_t mgmt_if_subtype;              /* 2509 */
    uint8_t pad0[2];                      /* 2510 */
    uint32_t mgmt_if_number;              /* 2512 */
    uint8_t max_frame_valid;              /* 2516 */
    uint8_t pad1;                         /* 2517 */
    uint16_t max_frame_size;              /* 2518 */
    uint8_t mac_phy_valid;                /* 2520 */
    uint8_t autoneg_support;              /* 2521 */
    uint8_t autoneg_enabled;              /* 2522 */
    char autoneg_cap_str[512];            /* 2523 */
    char mau_type_str[33];                /* 3035 */
    uint8_t power_valid;                  /* 3068 */
    uint8_t pad2;                         /* 3069 */
    uint8_t power_port_class;             /* 3070 */
    char power_port_class_str[9];         /* 3071 */
    uint8_t power_mdi_support;            /* 3080 */
    char power_mdi_support_str[17];       /* 3081 */
    uint8_t power_mdi_enabled;            /* 3098 */
    char power_mdi_enabled_str[17];       /* 3099 */
    uint8_t power_pair_control;           /* 3116 */
    char power_pair_control_str[17];      /* 3117 */
    uint8_t power_pair;                   /* 3134 */
    char power_pair_str[9];               /* 3135 */
    uint8_t power_class;                  /* 3144 */
    char power_class_str[9];              /* 3145 */
    uint8_t power_ext_valid;              /* 3154 */
    uint8_t power_type;                   /* 3155 */
    char power_type_str[32];              /* 3156 */
    uint8_t power_source;                 /* 3188 */
    char power_source_str[32];            /* 3189 */
    uint8_t power_priority;               /* 3221 */
    char power_priority_str[16];          /* 3222 */
    uint16_t power_pd_requested;          /* 3238 */
    uint16_t power_pse_allocated;         /* 3240 */
    uint8_t pad3[2];                      /* 3242 */
    uint8_t link_agg_valid;               /* 3244 */
    char link_agg_capability_str[32];     /* 3245 */
    char link_agg_status_str[35];         /* 3277 */
    uint32_t link_agg_port_id;            /* 3312 */
    uint8_t pvid_valid;                   /* 3316 */
    uint8_t pad4;                         /* 3317 */
    uint16_t pvid;                        /* 3318 */
    char vlan_names[512];                 /* 3320 */
    uint16_t ttl;                         /* 3832 */
    uint8_t pad5[2];                      /* 3834 */
} display_entry_t;
L2G_STATIC_ASSERT(sizeof(display_entry_t) == 3836, "display_entry_t");
L2G_STATIC_ASSERT(offsetof(display_entry_t, port) == 4, "display_entry_t.port");
L2G_STATIC_ASSERT(offsetof(display_entry_t, chassis_subtype) == 8, "display_entry_t.chassis_subtype");
L2G_STATIC_ASSERT(offsetof(display_entry_t, chassis_subtype_str) == 10, "display_entry_t.chassis_subtype_str");
L2G_STATIC_ASSERT(offsetof(display_entry_t, chassis_mac) == 42, "display_entry_t.chassis_mac");
L2G_STATIC_ASSERT(offsetof(display_entry_t, chassis_id_str) == 48, "display_entry_t.chassis_id_str");
L2G_STATIC_ASSERT(offsetof(display_entry_t, port_subtype) == 562, "display_entry_t.port_subtype");
L2G_STATIC_ASSERT(offsetof(display_entry_t, port_subtype_str) == 564, "display_entry_t.port_subtype_str");
L2G_STATIC_ASSERT(offsetof(display_entry_t, port_id_str) == 596, "display_entry_t.port_id_str");
L2G_STATIC_ASSERT(offsetof(display_entry_t, port_desc) == 1110, "display_entry_t.port_desc");
L2G_STATIC_ASSERT(offsetof(display_entry_t, sys_name) == 1622, "display_entry_t.sys_name");
L2G_STATIC_ASSERT(offsetof(display_entry_t, sys_desc) == 1687, "display_entry_t.sys_desc");
L2G_STATIC_ASSERT(offsetof(display_entry_t, sys_capa) == 2200, "display_entry_t.sys_capa");
L2G_STATIC_ASSERT(offsetof(display_entry_t, sys_capa_str) == 2202, "display_entry_t.sys_capa_str");
L2G_STATIC_ASSERT(offsetof(display_entry_t, enabled_capa) == 2330, "display_entry_t.enabled_capa");
L2G_STATIC_ASSERT(offsetof(display_entry_t, enabled_capa_str) == 2332, "display_entry_t.enabled_capa_str");
L2G_STATIC_ASSERT(offsetof(display_entry_t, mgmt_addr_len) == 2460, "display_entry_t.mgmt_addr_len");
L2G_STATIC_ASSERT(offsetof(display_entry_t, mgmt_addr_subtype) == 2461, "display_entry_t.mgmt_addr_subtype");
L2G_STATIC_ASSERT(offsetof(display_entry_t, mgmt_addr_str) == 2462, "display_entry_t.mgmt_addr_str");
L2G_STATIC_ASSERT(offsetof(display_entry_t, mgmt_if_subtype) == 2509, "display_entry_t.mgmt_if_subtype");
L2G_STATIC_ASSERT(offsetof(display_entry_t, mgmt_if_number) == 2512, "display_entry_t.mgmt_if_number");
L2G_STATIC_ASSERT(offsetof(display_entry_t, max_frame_valid) == 2516, "display_entry_t.max_frame_valid");
L2G_STATIC_ASSERT(offsetof(display_entry_t, max_frame_size) == 2518, "display_entry_t.max_frame_size");
L2G_STATIC_ASSERT(offsetof(display_entry_t, mac_phy_valid) == 2520, "display_entry_t.mac_phy_valid");
L2G_STATIC_ASSERT(offsetof(display_entry_t, autoneg_support) == 2521, "display_entry_t.autoneg_support");
L2G_STATIC_ASSERT(offsetof(display_entry_t, autoneg_enabled) == 2522, "display_entry_t.autoneg_enabled");
L2G_STATIC_ASSERT(offsetof(display_entry_t, autoneg_cap_str) == 2523, "display_entry_t.autoneg_cap_str");
L2G_STATIC_ASSERT(offsetof(display_entry_t, mau_type_str) == 3035, "display_entry_t.mau_type_str");
L2G_STATIC_ASSERT(offsetof(display_entry_t, power_valid) == 3068, "display_entry_t.power_valid");
L2G_STATIC_ASSERT(offsetof(display_entry_t, power_port_class) == 3070, "display_entry_t.power_port_class");
L2G_STATIC_ASSERT(offsetof(display_entry_t, power_port_class_str) == 3071, "display_entry_t.power_port_class_str");
L2G_STATIC_ASSERT(offsetof(display_entry_t, power_mdi_support) == 3080, "display_entry_t.power_mdi_support");
L2G_STATIC_ASSERT(offsetof(display_entry_t, power_mdi_support_str) == 3081, "display_entry_t.power_mdi_support_str");
L2G_STATIC_ASSERT(offsetof(display_entry_t, power_mdi_enabled) == 3098, "display_entry_t.power_mdi_enabled");
L2G_STATIC_ASSERT(offsetof(display_entry_t, power_mdi_enabled_str) == 3099, "display_entry_t.power_mdi_enabled_str");
L2G_STATIC_ASSERT(offsetof(display_entry_t, power_pair_control) == 3116, "display_entry_t.power_pair_control");
L2G_STATIC_ASSERT(offsetof(display_entry_t, power_pair_control_str) == 3117, "display_entry_t.power_pair_control_str");
L2G_STATIC_ASSERT(offsetof(display_entry_t, power_pair) == 3134, "display_entry_t.power_pair");
L2G_STATIC_ASSERT(offsetof(display_entry_t, power_pair_str) == 3135, "display_entry_t.power_pair_str");
L2G_STATIC_ASSERT(offsetof(display_entry_t, power_class) == 3144, "display_entry_t.power_class");
L2G_STATIC_ASSERT(offsetof(display_entry_t, power_class_str) == 3145, "display_entry_t.power_class_str");
L2G_STATIC_ASSERT(offsetof(display_entry_t, power_ext_valid) == 3154, "display_entry_t.power_ext_valid");
L2G_STATIC_ASSERT(offsetof(display_entry_t, power_type) == 3155, "display_entry_t.power_type");
L2G_STATIC_ASSERT(offsetof(display_entry_t, power_type_str) == 3156, "display_entry_t.power_type_str");
L2G_STATIC_ASSERT(offsetof(display_entry_t, power_source) == 3188, "display_entry_t.power_source");
L2G_STATIC_ASSERT(offsetof(display_entry_t, power_source_str) == 3189, "display_entry_t.power_source_str");
L2G_STATIC_ASSERT(offsetof(display_entry_t, power_priority) == 3221, "display_entry_t.power_priority");
L2G_STATIC_ASSERT(offsetof(display_entry_t, power_priority_str) == 3222, "display_entry_t.power_priority_str");
L2G_STATIC_ASSERT(offsetof(display_entry_t, power_pd_requested) == 3238, "display_entry_t.power_pd_requested");
L2G_STATIC_ASSERT(offsetof(display_entry_t, power_pse_allocated) == 3240, "display_entry_t.power_pse_allocated");
L2G_STATIC_ASSERT(offsetof(display_entry_t, link_agg_valid) == 3244, "display_entry_t.link_agg_valid");
L2G_STATIC_ASSERT(offsetof(display_entry_t, link_agg_capability_str) == 3245, "display_entry_t.link_agg_capability_str");
L2G_STATIC_ASSERT(offsetof(display_entry_t, link_agg_status_str) == 3277, "display_entry_t.link_agg_status_str");
L2G_STATIC_ASSERT(offsetof(display_entry_t, link_agg_port_id) == 3312, "display_entry_t.link_agg_port_id");
L2G_STATIC_ASSERT(offsetof(display_entry_t, pvid_valid) == 3316, "display_entry_t.pvid_valid");
L2G_STATIC_ASSERT(offsetof(display_entry_t, pvid) == 3318, "display_entry_t.pvid");
L2G_STATIC_ASSERT(offsetof(display_entry_t, vlan_names) == 3320, "display_entry_t.vlan_names");
L2G_STATIC_ASSERT(offsetof(display_entry_t, ttl) == 3832, "display_entry_t.ttl");
L2G_RECORD_CHECK(display_entry_t);

/* ---- LLDP-MED view (2728 octets) ---- */

/* One network policy row. */
typedef struct display_med_policy_t {
    uint8_t valid;              /* 0 */
    uint8_t app_type;           /* 1 */
    char app_type_str[33];      /* 2 */
    char policy_str[33];        /* 35 */
    char tag_str[32];           /* 68 */
    uint32_t vlan_id;           /* 100 */
    uint8_t priority;           /* 104 */
    uint8_t pad0;               /* 105 */
    uint16_t dscp;              /* 106 */
} display_med_policy_t;
L2G_STATIC_ASSERT(sizeof(display_med_policy_t) == 108, "display_med_policy_t");
L2G_STATIC_ASSERT(offsetof(display_med_policy_t, app_type) == 1, "display_med_policy_t.app_type");
L2G_STATIC_ASSERT(offsetof(display_med_policy_t, app_type_str) == 2, "display_med_policy_t.app_type_str");
L2G_STATIC_ASSERT(offsetof(display_med_policy_t, policy_str) == 35, "display_med_policy_t.policy_str");
L2G_STATIC_ASSERT(offsetof(display_med_policy_t, tag_str) == 68, "display_med_policy_t.tag_str");
L2G_STATIC_ASSERT(offsetof(display_med_policy_t, vlan_id) == 100, "display_med_policy_t.vlan_id");
L2G_STATIC_ASSERT(offsetof(display_med_policy_t, priority) == 104, "display_med_policy_t.priority");
L2G_STATIC_ASSERT(offsetof(display_med_policy_t, dscp) == 106, "display_med_policy_t.dscp");

/* One inventory row (LLDP-MED subtype 5 + row). */
typedef struct display_med_inventory_t {
    uint8_t valid;              /* 0 */
    char value[65];             /* 1 */
} display_med_inventory_t;
L2G_STATIC_ASSERT(sizeof(display_med_inventory_t) == 66, "display_med_inventory_t");
L2G_RECORD_CHECK(display_med_policy_t);
L2G_RECORD_CHECK(display_med_inventory_t);

/* The LLDP-MED view. */
typedef struct display_med_entry_t {
    uint8_t reserved0[4];                                    /* 0 */
    uint32_t port;                                           /* 4 */
    uint8_t ext_power_valid;                                 /* 8 */
    uint8_t power_type;                                      /* 9 */
    char power_type_str[32];                                 /* 10 */
    uint8_t power_source;                                    /* 42 */
    char power_source_str[128];                              /* 43 */
    uint8_t power_priority;                                  /* 171 */
    char power_priority_str[16];                             /* 172 */
    uint32_t power_value;                                    /* 188 */
    uint8_t capa_valid;                                      /* 192 */
    uint8_t pad0;                                            /* 193 */
    uint16_t capa;                                           /* 194 */
    char capa_str[256];                                      /* 196 */
    uint16_t tlv_present;                                    /* 452 */
    uint8_t device_type;                                     /* 454 */
    char device_type_str[33];                                /* 455 */
    display_med_policy_t policy[LLDP_MED_VIEW_POLICY_NUM];   /* 488 */
    display_med_inventory_t inventory[LLDP_MED_INVENTORY_NUM];  /* 1352 */
    uint8_t coord_valid;                                     /* 1814 */
    uint8_t coord[17];                                       /* 1815 */
    char coord_str[64];                                      /* 1832 */
    uint8_t civic_valid;                                     /* 1896 */
    uint8_t civic[161];                                      /* 1897 */
    char civic_str[512];                                     /* 2058 */
    uint8_t elin_valid;                                      /* 2570 */
    uint8_t elin[26];                                        /* 2571 */
    char elin_str[131];                                      /* 2597 */
} display_med_entry_t;
L2G_STATIC_ASSERT(sizeof(display_med_entry_t) == 2728, "display_med_entry_t");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, port) == 4, "display_med_entry_t.port");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, ext_power_valid) == 8, "display_med_entry_t.ext_power_valid");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, power_type) == 9, "display_med_entry_t.power_type");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, power_type_str) == 10, "display_med_entry_t.power_type_str");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, power_source) == 42, "display_med_entry_t.power_source");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, power_source_str) == 43, "display_med_entry_t.power_source_str");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, power_priority) == 171, "display_med_entry_t.power_priority");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, power_priority_str) == 172, "display_med_entry_t.power_priority_str");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, power_value) == 188, "display_med_entry_t.power_value");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, capa_valid) == 192, "display_med_entry_t.capa_valid");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, capa) == 194, "display_med_entry_t.capa");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, capa_str) == 196, "display_med_entry_t.capa_str");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, tlv_present) == 452, "display_med_entry_t.tlv_present");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, device_type) == 454, "display_med_entry_t.device_type");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, device_type_str) == 455, "display_med_entry_t.device_type_str");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, policy) == 488, "display_med_entry_t.policy");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, policy[1]) == 488 + 108, "display_med_entry_t.policy[1]");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, inventory) == 1352, "display_med_entry_t.inventory");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, inventory[1]) == 1352 + 66, "display_med_entry_t.inventory[1]");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, coord_valid) == 1814, "display_med_entry_t.coord_valid");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, coord) == 1815, "display_med_entry_t.coord");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, coord_str) == 1832, "display_med_entry_t.coord_str");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, civic_valid) == 1896, "display_med_entry_t.civic_valid");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, civic) == 1897, "display_med_entry_t.civic");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, civic_str) == 2058, "display_med_entry_t.civic_str");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, elin_valid) == 2570, "display_med_entry_t.elin_valid");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, elin) == 2571, "display_med_entry_t.elin");
L2G_STATIC_ASSERT(offsetof(display_med_entry_t, elin_str) == 2597, "display_med_entry_t.elin_str");
L2G_RECORD_CHECK(display_med_entry_t);

/* The MAU type texts of mau_type_str by dot3MauType number, 0 to LLDP_MAU_TYPE_NUM - 1; a reader
 * of the view maps a text back to its number with this table. */
#define LLDP_MAU_TYPE_NUM 41u
static const char* const lldp_mau_type_text[LLDP_MAU_TYPE_NUM] = {
    "Other or unknown",                /* 0 */
    "AUI",                             /* 1 */
    "10BASE-5",                        /* 2 */
    "FOIRL",                           /* 3 */
    "10BASE-2",                        /* 4 */
    "10BASE-T duplex mode unknown",    /* 5 */
    "10BASE-FP",                       /* 6 */
    "10BASE-FB",                       /* 7 */
    "10BASE-FL duplex mode unknown",   /* 8 */
    "10BROAD36",                       /* 9 */
    "10BASE-T  half duplex mode",      /* 10 */
    "10BASE-T  full duplex mode",      /* 11 */
    "10BASE-FL half duplex mode",      /* 12 */
    "10BASE-FL full duplex mode",      /* 13 */
    "100BASE-T4",                      /* 14 */
    "100BASE-TX half duplex mode",     /* 15 */
    "100BASE-TX full duplex mode",     /* 16 */
    "100BASE-FX half duplex mode",     /* 17 */
    "100BASE-FX full duplex mode",     /* 18 */
    "100BASE-T2 half duplex mode",     /* 19 */
    "100BASE-T2 full duplex mode",     /* 20 */
    "1000BASE-X half duplex mode",     /* 21 */
    "1000BASE-X full duplex mode",     /* 22 */
    "1000BASE-LX half duplex mode",    /* 23 */
    "1000BASE-LX full duplex mode",    /* 24 */
    "1000BASE-SX half duplex mode",    /* 25 */
    "1000BASE-SX full duplex mode",    /* 26 */
    "1000BASE-CX half duplex mode",    /* 27 */
    "1000BASE-CX full duplex mode",    /* 28 */
    "1000BASE-T half duplex mode",     /* 29 */
    "1000BASE-T full duplex mode",     /* 30 */
    "10GBASE-X",                       /* 31 */
    "10GBASE-LX4",                     /* 32 */
    "10GBASE-R",                       /* 33 */
    "10GBASE-ER",                      /* 34 */
    "10GBASE-LR",                      /* 35 */
    "10GBASE-SR",                      /* 36 */
    "10GBASE-W",                       /* 37 */
    "10GBASE-EW",                      /* 38 */
    "10GBASE-LW",                      /* 39 */
    "10GBASE-SW",                      /* 40 */
};

/* The texts of autoneg_cap_str: entry i for the advertised capability bit 0x8000 >> i, joined by
 * ", " in this order; a reader of the view maps the text back to its bits with this table. */
#define LLDP_AUTONEG_CAP_NUM 16u
L2G_TABLE const char* const lldp_autoneg_cap_text[LLDP_AUTONEG_CAP_NUM] = {
    "Other or unknown",                                      /* 0x8000 */
    "10BASE-T  half duplex",                                 /* 0x4000 */
    "10BASE-T  full duplex",                                 /* 0x2000 */
    "100BASE-T4",                                            /* 0x1000 */
    "100BASE-TX half duplex",                                /* 0x0800 */
    "100BASE-TX full duplex",                                /* 0x0400 */
    "100BASE-T2 half duplex",                                /* 0x0200 */
    "100BASE-T2 full duplex",                                /* 0x0100 */
    "PAUSE for full-duplex links",                           /* 0x0080 */
    "Asymmetric PAUSE for full-duplex links",                /* 0x0040 */
    "Symmetric PAUSE for full-duplex links",                 /* 0x0020 */
    "Asymmetric and Symmetric PAUSE for full-duplex links",  /* 0x0010 */
    "1000BASE-X, -LX, -SX, -CX half duplex",                 /* 0x0008 */
    "1000BASE-X, -LX, -SX, -CX full duplex",                 /* 0x0004 */
    "1000BASE-T half duplex",                                /* 0x0002 */
    "1000BASE-T full duplex",                                /* 0x0001 */
};

#endif /* L2G_API_LLDP_DISPLAY_H */
