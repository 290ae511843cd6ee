/* The management commands: the parameter block, the 43 command codes and the command table.
 *
 * A command is a code and a 3844-octet block. The multiplexer (ski/ski_lldp.cpp) copies the
 * block in, reads the command's target and argument at the offsets its row gives, calls one
 * agent operation and, for a read command (0x5201 and up), copies the whole block back with
 * the result written at the row's result offset, also when the operation failed. Write
 * commands never write the caller's block. All multi-octet fields are in host byte order.
 *
 * The table holds, for every code, what the readers of the boundary need: its name, its words
 * in the command language, its direction, what it acts on and where that is in the block, the
 * octets it reads and writes, and whether the running configuration keeps it. */
#ifndef L2G_API_SKI_LLDP_CMD_H
#define L2G_API_SKI_LLDP_CMD_H

#include "api/l2g_api.h"
#include "api/lldp_display.h"
#include "api/lldp_records.h"
#include "api/lldp_status.h"

/* ---- the parameter block ---- */
#define SKI_LLDP_FAMILY 20u
#define SKI_LLDP_PARAM_SIZE 3844u

/* Raw octets; each command's layout is given by its row. Aligned so that the records placed at
 * offsets 0, 4 and 8 are aligned too. */
typedef struct ski_lldp_param_t {
#ifdef __cplusplus
    alignas(4) uint8_t octets[SKI_LLDP_PARAM_SIZE];
#else
    _Alignas(4) uint8_t octets[SKI_LLDP_PARAM_SIZE];
#endif
} ski_lldp_param_t;
L2G_STATIC_ASSERT(sizeof(ski_lldp_param_t) == 3844, "ski_lldp_param_t");
#ifdef __cplusplus
static_assert(alignof(ski_lldp_param_t) == 4, "ski_lldp_param_t alignment");
#else
_Static_assert(_Alignof(ski_lldp_param_t) == 4, "ski_lldp_param_t alignment");
#endif

/* Offsets the rows use, by name:
 *   SKI_LLDP_OFF_VALUE       agent-wide values (enable, hold time, interval, ...) and their reads
 *   SKI_LLDP_OFF_MODE        u8 mode code of SKI_LLDP_PORT_SET / _GET; the port at _MODE_PORT
 *   SKI_LLDP_OFF_PORT        u32 port of every other per-port command; its value or record at
 *                            _PORT_DATA
 *   SKI_LLDP_OFF_INDEX       u32 network policy slot or string index; the policy or the
 *                            NUL-terminated string at _INDEX_DATA
 *   SKI_LLDP_OFF_REMOTE_IDX  u8 neighbor index of the neighbor commands; their view at _REMOTE_VIEW
 *   SKI_LLDP_OFF_LOCAL_VIEW  local views and the overload report
 *   SKI_LLDP_OFF_STATISTIC   the statistics block */
#define SKI_LLDP_OFF_NONE 0u
#define SKI_LLDP_OFF_VALUE 0u
#define SKI_LLDP_OFF_MODE 0u
#define SKI_LLDP_OFF_MODE_PORT 4u
#define SKI_LLDP_OFF_PORT 0u
#define SKI_LLDP_OFF_PORT_DATA 4u
#define SKI_LLDP_OFF_INDEX 0u
#define SKI_LLDP_OFF_INDEX_DATA 4u
#define SKI_LLDP_OFF_REMOTE_IDX 4u
#define SKI_LLDP_OFF_REMOTE_VIEW 8u
#define SKI_LLDP_OFF_LOCAL_VIEW 4u
#define SKI_LLDP_OFF_STATISTIC 0u
#define SKI_LLDP_STRING_ROOM (SKI_LLDP_PARAM_SIZE - SKI_LLDP_OFF_INDEX_DATA)
/* Width of a target (port, slot or index): always a u32. */
#define SKI_LLDP_TARGET_SIZE 4u

/* ---- what a command reads or returns: SKI_LLDP_REC_<KIND>, SKI_LLDP_SIZE_<KIND> octets ---- */
#define SKI_LLDP_REC_NONE 0u
#define SKI_LLDP_REC_U8 1u
#define SKI_LLDP_REC_U16 2u
#define SKI_LLDP_REC_U32 3u
#define SKI_LLDP_REC_STRING 4u             /* NUL-terminated; at most 63 characters are kept */
#define SKI_LLDP_REC_TLV_SEL 5u            /* lldp_tlv_sel_t */
#define SKI_LLDP_REC_MED_TLV_SEL 6u        /* lldp_med_tlv_sel_t */
#define SKI_LLDP_REC_VLAN_MASK 7u          /* lldp_vlan_mask_t */
#define SKI_LLDP_REC_MED_POLICY 8u         /* lldp_med_policy_t */
#define SKI_LLDP_REC_MED_LOCATION 9u       /* lldp_med_location_t */
#define SKI_LLDP_REC_PORT_ENTRY 10u        /* lldp_port_entry_t */
#define SKI_LLDP_REC_STATISTIC 11u         /* lldp_statistic_t */
#define SKI_LLDP_REC_TLV_OVERLOAD 12u      /* lldp_tlv_overload_t */
#define SKI_LLDP_REC_DISPLAY_ENTRY 13u     /* display_entry_t */
#define SKI_LLDP_REC_DISPLAY_MED_ENTRY 14u /* display_med_entry_t */

#define SKI_LLDP_SIZE_NONE 0u
#define SKI_LLDP_SIZE_U8 1u
#define SKI_LLDP_SIZE_U16 2u
#define SKI_LLDP_SIZE_U32 4u
#define SKI_LLDP_SIZE_STRING SKI_LLDP_STRING_ROOM   /* the room the string may take */
#define SKI_LLDP_SIZE_TLV_SEL 8u
#define SKI_LLDP_SIZE_MED_TLV_SEL 4u
#define SKI_LLDP_SIZE_VLAN_MASK 512u
#define SKI_LLDP_SIZE_MED_POLICY 48u
#define SKI_LLDP_SIZE_MED_LOCATION 210u
#define SKI_LLDP_SIZE_PORT_ENTRY 784u
#define SKI_LLDP_SIZE_STATISTIC 2032u
#define SKI_LLDP_SIZE_TLV_OVERLOAD 88u
#define SKI_LLDP_SIZE_DISPLAY_ENTRY 3836u
#define SKI_LLDP_SIZE_DISPLAY_MED_ENTRY 2728u
L2G_STATIC_ASSERT(SKI_LLDP_SIZE_TLV_SEL == sizeof(lldp_tlv_sel_t), "SKI_LLDP_SIZE_TLV_SEL");
L2G_STATIC_ASSERT(SKI_LLDP_SIZE_MED_TLV_SEL == sizeof(lldp_med_tlv_sel_t), "SKI_LLDP_SIZE_MED_TLV_SEL");
L2G_STATIC_ASSERT(SKI_LLDP_SIZE_VLAN_MASK == sizeof(lldp_vlan_mask_t), "SKI_LLDP_SIZE_VLAN_MASK");
L2G_STATIC_ASSERT(SKI_LLDP_SIZE_MED_POLICY == sizeof(lldp_med_policy_t), "SKI_LLDP_SIZE_MED_POLICY");
L2G_STATIC_ASSERT(SKI_LLDP_SIZE_MED_LOCATION == sizeof(lldp_med_location_t), "SKI_LLDP_SIZE_MED_LOCATION");
L2G_STATIC_ASSERT(SKI_LLDP_SIZE_PORT_ENTRY == sizeof(lldp_port_entry_t), "SKI_LLDP_SIZE_PORT_ENTRY");
L2G_STATIC_ASSERT(SKI_LLDP_SIZE_STATISTIC == sizeof(lldp_statistic_t), "SKI_LLDP_SIZE_STATISTIC");
L2G_STATIC_ASSERT(SKI_LLDP_SIZE_TLV_OVERLOAD == sizeof(lldp_tlv_overload_t), "SKI_LLDP_SIZE_TLV_OVERLOAD");
L2G_STATIC_ASSERT(SKI_LLDP_SIZE_DISPLAY_ENTRY == sizeof(display_entry_t), "SKI_LLDP_SIZE_DISPLAY_ENTRY");
L2G_STATIC_ASSERT(SKI_LLDP_SIZE_DISPLAY_MED_ENTRY == sizeof(display_med_entry_t), "SKI_LLDP_SIZE_DISPLAY_MED_ENTRY");
L2G_STATIC_ASSERT(SKI_LLDP_OFF_REMOTE_VIEW + SKI_LLDP_SIZE_DISPLAY_ENTRY == SKI_LLDP_PARAM_SIZE,
                  "the neighbor view ends the block");

/* ---- command codes ---- */
/* Write commands 0x5001..0x5015: the block is read only. */
#define SKI_LLDP_ENABLE_SET 0x5001u
#define SKI_LLDP_PORT_SET 0x5002u
#define SKI_LLDP_HOLDTIME_SET 0x5003u
#define SKI_LLDP_TX_INTERVAL_SET 0x5004u
#define SKI_LLDP_REINIT_DELAY_SET 0x5005u
#define SKI_LLDP_STATISTICS_CLEAR 0x5006u
#define SKI_LLDP_DISABLE_ACTION_SET 0x5007u
#define SKI_LLDP_PORT_TLV_SEL_SET 0x5008u
#define SKI_LLDP_PORT_TLV_PVID_ENABLE_SET 0x5009u
#define SKI_LLDP_PORT_TLV_VLANMASK_SET 0x500Au
#define SKI_LLDP_TX_DELAY_SET 0x500Bu
#define SKI_LLDP_MED_FAST_REPEAT_COUNT_SET 0x500Cu
#define SKI_LLDP_MED_NETWORK_POLICY_SET 0x500Du
#define SKI_LLDP_MED_NETWORK_POLICY_AUTO_SET 0x500Eu
#define SKI_LLDP_PORT_MED_TLV_SEL_SET 0x500Fu
#define SKI_LLDP_PORT_MED_ENABLE_SET 0x5010u
#define SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET 0x5011u
#define SKI_LLDP_PORT_MED_LOCATION_SET 0x5012u
#define SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR 0x5013u
#define SKI_LLDP_MED_INVENTORY_SET 0x5014u
#define SKI_LLDP_NALVO_SET 0x5015u
/* Read commands 0x5201..0x5216: the whole block is copied back. */
#define SKI_LLDP_ENABLE_GET 0x5201u
#define SKI_LLDP_PORT_GET 0x5202u
#define SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET 0x5203u
#define SKI_LLDP_PORT_MED_LOCAL_ENTRY_INFO_GET 0x5204u
#define SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET 0x5205u
#define SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET 0x5206u
#define SKI_LLDP_PORT_TLV_OVERLOAD_GET 0x5207u
#define SKI_LLDP_STATISTIC_GET 0x5208u
#define SKI_LLDP_PORT_ENTRY_GET 0x5209u
#define SKI_LLDP_DISABLE_ACTION_GET 0x520Au
#define SKI_LLDP_PORT_TLV_SEL_GET 0x520Bu
#define SKI_LLDP_PORT_TLV_PVID_ENABLE_GET 0x520Cu
#define SKI_LLDP_PORT_TLV_VLANMASK_GET 0x520Du
#define SKI_LLDP_TX_DELAY_GET 0x520Eu
#define SKI_LLDP_MED_FAST_REPEAT_COUNT_GET 0x520Fu
#define SKI_LLDP_MED_NETWORK_POLICY_GET 0x5210u
#define SKI_LLDP_MED_NETWORK_POLICY_AUTO_GET 0x5211u
#define SKI_LLDP_PORT_MED_TLV_SEL_GET 0x5212u
#define SKI_LLDP_PORT_MED_ENABLE_GET 0x5213u
#define SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_GET 0x5214u
#define SKI_LLDP_PORT_MED_LOCATION_GET 0x5215u
#define SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET 0x5216u
/* A code is a read command exactly when it is 0x52xx. */
#define SKI_LLDP_READ_BASE 0x5200u

/* ---- the command table ---- */
/* dir */
#define SKI_LLDP_DIR_WRITE 0u   /* block read only, never copied back */
#define SKI_LLDP_DIR_READ 1u    /* block copied back whole */
/* target: what the command acts on; a u32 at target_off unless AGENT */
#define SKI_LLDP_TARGET_AGENT 0u   /* the agent as a whole */
#define SKI_LLDP_TARGET_PORT 1u    /* a logical port, below N */
#define SKI_LLDP_TARGET_SLOT 2u    /* a network policy slot, 0..31 */
#define SKI_LLDP_TARGET_INDEX 3u   /* a string index: inventory 5..11, proprietary 2..5 */

typedef struct ski_lldp_cmd_t {
    uint32_t code;          /* SKI_LLDP_* */
    const char* name;       /* the code's constant name: "SKI_LLDP_PORT_GET" */
    /* The command language: the group words, then (configure port) the ports, then the word;
     * clear neighbors and get take their ports or slots after the word. "|" separates words
     * that mean the same command (configure lldp on|off). */
    const char* cli_group;  /* "configure lldp", "configure port", "configure med", "configure",
                               "clear" or "get" */
    const char* cli_word;   /* "tx-interval", "mode", "port-mode", ... */
    uint8_t dir;            /* SKI_LLDP_DIR_* */
    uint8_t target;         /* SKI_LLDP_TARGET_* */
    uint8_t in_kind;        /* SKI_LLDP_REC_* of the argument; NONE when it takes none */
    uint8_t out_kind;       /* SKI_LLDP_REC_* of the result (read commands); NONE for writes */
    uint32_t target_off;    /* the u32 target; 0 for the agent */
    uint32_t in_off;        /* the argument: in_size octets at in_off */
    uint32_t in_size;
    uint32_t out_off;       /* the result: out_size octets at out_off */
    uint32_t out_size;
    uint8_t recorded;       /* 1 = the running configuration keeps it (the last one per
                               code and target) */
} ski_lldp_cmd_t;

#define SKI_LLDP_CMD_NUM 43u

/* One row: SKI_LLDP_ROW(code without SKI_LLDP_, CLI group, CLI word, dir, target, target at,
 * argument kind, argument at, result kind, result at, recorded). Offsets are SKI_LLDP_OFF_*
 * names without the prefix; sizes follow from the kinds. */
#define SKI_LLDP_ROW(code, group, word, dir, target, target_at, in, in_at, out, out_at, recorded)    \
    {SKI_LLDP_##code,           "SKI_LLDP_" #code,         group,                                    \
     word,                      SKI_LLDP_DIR_##dir,        SKI_LLDP_TARGET_##target,                 \
     SKI_LLDP_REC_##in,         SKI_LLDP_REC_##out,        SKI_LLDP_OFF_##target_at,                 \
     SKI_LLDP_OFF_##in_at,      SKI_LLDP_SIZE_##in,        SKI_LLDP_OFF_##out_at,                    \
     SKI_LLDP_SIZE_##out,       recorded}

/* clang-format off */
L2G_TABLE ski_lldp_cmd_t ski_lldp_cmd_table[SKI_LLDP_CMD_NUM] = {
    /*            code                              group             word                 dir    target  at         argument   at          result             at           rec */
    SKI_LLDP_ROW(ENABLE_SET,                       "configure lldp", "on|off",            WRITE, AGENT, NONE,      U32,       VALUE,      NONE,              NONE,        1),
    SKI_LLDP_ROW(PORT_SET,                         "configure port", "mode",              WRITE, PORT,  MODE_PORT, U8,        MODE,       NONE,              NONE,        1),
    SKI_LLDP_ROW(HOLDTIME_SET,                     "configure lldp", "hold-multiplier",   WRITE, AGENT, NONE,      U8,        VALUE,      NONE,              NONE,        1),
    SKI_LLDP_ROW(TX_INTERVAL_SET,                  "configure lldp", "tx-interval",       WRITE, AGENT, NONE,      U32,       VALUE,      NONE,              NONE,        1),
    SKI_LLDP_ROW(REINIT_DELAY_SET,                 "configure lldp", "reinit-delay",      WRITE, AGENT, NONE,      U8,        VALUE,      NONE,              NONE,        1),
    SKI_LLDP_ROW(STATISTICS_CLEAR,                 "clear",          "statistics",        WRITE, AGENT, NONE,      NONE,      NONE,       NONE,              NONE,        0),
    SKI_LLDP_ROW(DISABLE_ACTION_SET,               "configure lldp", "disable-action",    WRITE, AGENT, NONE,      U32,       VALUE,      NONE,              NONE,        1),
    SKI_LLDP_ROW(PORT_TLV_SEL_SET,                 "configure port", "tlvs",              WRITE, PORT,  PORT,      TLV_SEL,   PORT_DATA,  NONE,              NONE,        1),
    SKI_LLDP_ROW(PORT_TLV_PVID_ENABLE_SET,         "configure port", "pvid-tlv",          WRITE, PORT,  PORT,      U32,       PORT_DATA,  NONE,              NONE,        1),
    SKI_LLDP_ROW(PORT_TLV_VLANMASK_SET,            "configure port", "vlan-names",        WRITE, PORT,  PORT,      VLAN_MASK, PORT_DATA,  NONE,              NONE,        1),
    SKI_LLDP_ROW(TX_DELAY_SET,                     "configure lldp", "tx-delay",          WRITE, AGENT, NONE,      U16,       VALUE,      NONE,              NONE,        1),
    SKI_LLDP_ROW(MED_FAST_REPEAT_COUNT_SET,        "configure med",  "fast-start-count",  WRITE, AGENT, NONE,      U8,        VALUE,      NONE,              NONE,        1),
    SKI_LLDP_ROW(MED_NETWORK_POLICY_SET,           "configure med",  "policy",            WRITE, SLOT,  INDEX,     MED_POLICY, INDEX_DATA, NONE,             NONE,        1),
    SKI_LLDP_ROW(MED_NETWORK_POLICY_AUTO_SET,      "configure med",  "auto-voice-policy", WRITE, AGENT, NONE,      U32,       VALUE,      NONE,              NONE,        1),
    SKI_LLDP_ROW(PORT_MED_TLV_SEL_SET,             "configure port", "med-tlvs",          WRITE, PORT,  PORT,      MED_TLV_SEL, PORT_DATA, NONE,             NONE,        1),
    SKI_LLDP_ROW(PORT_MED_ENABLE_SET,              "configure port", "med",               WRITE, PORT,  PORT,      U32,       PORT_DATA,  NONE,              NONE,        1),
    SKI_LLDP_ROW(PORT_MED_NETWORK_POLICY_BIND_SET, "configure port", "med-policies",      WRITE, PORT,  PORT,      U32,       PORT_DATA,  NONE,              NONE,        1),
    SKI_LLDP_ROW(PORT_MED_LOCATION_SET,            "configure port", "location",          WRITE, PORT,  PORT,      MED_LOCATION, PORT_DATA, NONE,            NONE,        1),
    SKI_LLDP_ROW(PORT_REMOTE_ENTRY_CLEAR,          "clear",          "neighbors",         WRITE, PORT,  PORT,      U8,        REMOTE_IDX, NONE,              NONE,        0),
    SKI_LLDP_ROW(MED_INVENTORY_SET,                "configure med",  "inventory",         WRITE, INDEX, INDEX,     STRING,    INDEX_DATA, NONE,              NONE,        1),
    SKI_LLDP_ROW(NALVO_SET,                        "configure",      "proprietary",       WRITE, INDEX, INDEX,     STRING,    INDEX_DATA, NONE,              NONE,        1),
    SKI_LLDP_ROW(ENABLE_GET,                       "get",            "enable",            READ,  AGENT, NONE,      NONE,      NONE,       U32,               VALUE,       0),
    SKI_LLDP_ROW(PORT_GET,                         "get",            "port-mode",         READ,  PORT,  MODE_PORT, NONE,      NONE,       U8,                MODE,        0),
    SKI_LLDP_ROW(PORT_LOCAL_ENTRY_INFO_GET,        "get",            "local",             READ,  PORT,  PORT,      NONE,      NONE,       DISPLAY_ENTRY,     LOCAL_VIEW,  0),
    SKI_LLDP_ROW(PORT_MED_LOCAL_ENTRY_INFO_GET,    "get",            "med-local",         READ,  PORT,  PORT,      NONE,      NONE,       DISPLAY_MED_ENTRY, LOCAL_VIEW,  0),
    SKI_LLDP_ROW(PORT_REMOTE_ENTRY_INFO_GET,       "get",            "neighbor",          READ,  PORT,  PORT,      U8,        REMOTE_IDX, DISPLAY_ENTRY,     REMOTE_VIEW, 0),
    SKI_LLDP_ROW(PORT_MED_REMOTE_ENTRY_INFO_GET,   "get",            "med-neighbor",      READ,  PORT,  PORT,      U8,        REMOTE_IDX, DISPLAY_MED_ENTRY, REMOTE_VIEW, 0),
    SKI_LLDP_ROW(PORT_TLV_OVERLOAD_GET,            "get",            "overload",          READ,  PORT,  PORT,      NONE,      NONE,       TLV_OVERLOAD,      LOCAL_VIEW,  0),
    SKI_LLDP_ROW(STATISTIC_GET,                    "get",            "statistics",        READ,  AGENT, NONE,      NONE,      NONE,       STATISTIC,         STATISTIC,   0),
    SKI_LLDP_ROW(PORT_ENTRY_GET,                   "get",            "port-entry",        READ,  PORT,  PORT,      NONE,      NONE,       PORT_ENTRY,        PORT_DATA,   0),
    SKI_LLDP_ROW(DISABLE_ACTION_GET,               "get",            "disable-action",    READ,  AGENT, NONE,      NONE,      NONE,       U32,               VALUE,       0),
    SKI_LLDP_ROW(PORT_TLV_SEL_GET,                 "get",            "tlv-select",        READ,  PORT,  PORT,      NONE,      NONE,       TLV_SEL,           PORT_DATA,   0),
    SKI_LLDP_ROW(PORT_TLV_PVID_ENABLE_GET,         "get",            "pvid-tlv",          READ,  PORT,  PORT,      NONE,      NONE,       U32,               PORT_DATA,   0),
    SKI_LLDP_ROW(PORT_TLV_VLANMASK_GET,            "get",            "vlan-mask",         READ,  PORT,  PORT,      NONE,      NONE,       VLAN_MASK,         PORT_DATA,   0),
    SKI_LLDP_ROW(TX_DELAY_GET,                     "get",            "tx-delay",          READ,  AGENT, NONE,      NONE,      NONE,       U16,               VALUE,       0),
    SKI_LLDP_ROW(MED_FAST_REPEAT_COUNT_GET,        "get",            "fast-start-count",  READ,  AGENT, NONE,      NONE,      NONE,       U8,                VALUE,       0),
    SKI_LLDP_ROW(MED_NETWORK_POLICY_GET,           "get",            "med-policy",        READ,  SLOT,  INDEX,     NONE,      NONE,       MED_POLICY,        INDEX_DATA,  0),
    SKI_LLDP_ROW(MED_NETWORK_POLICY_AUTO_GET,      "get",            "auto-voice-policy", READ,  AGENT, NONE,      NONE,      NONE,       U32,               VALUE,       0),
    SKI_LLDP_ROW(PORT_MED_TLV_SEL_GET,             "get",            "med-tlv-select",    READ,  PORT,  PORT,      NONE,      NONE,       MED_TLV_SEL,       PORT_DATA,   0),
    SKI_LLDP_ROW(PORT_MED_ENABLE_GET,              "get",            "med-enable",        READ,  PORT,  PORT,      NONE,      NONE,       U32,               PORT_DATA,   0),
    SKI_LLDP_ROW(PORT_MED_NETWORK_POLICY_BIND_GET, "get",            "med-policy-bind",   READ,  PORT,  PORT,      NONE,      NONE,       U32,               PORT_DATA,   0),
    SKI_LLDP_ROW(PORT_MED_LOCATION_GET,            "get",            "med-location",      READ,  PORT,  PORT,      NONE,      NONE,       MED_LOCATION,      PORT_DATA,   0),
    SKI_LLDP_ROW(REMOTE_TABLE_CHANGE_TIME_GET,     "get",            "change-time",       READ,  AGENT, NONE,      NONE,      NONE,       U32,               VALUE,       0),
};
/* clang-format on */

#ifdef __cplusplus
/* ---- C++: lookups and the checks of the table ---- */
#include <cstring>

/* The row of a code, or nullptr for an unknown code. */
constexpr const ski_lldp_cmd_t* ski_lldp_cmd_find(uint32_t code)
{
    for (const ski_lldp_cmd_t& c : ski_lldp_cmd_table)
        if (c.code == code)
            return &c;
    return nullptr;
}

constexpr bool ski_lldp_str_eq(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

/* The row of a name ("SKI_LLDP_PORT_GET"), or nullptr. */
constexpr const ski_lldp_cmd_t* ski_lldp_cmd_find_name(const char* name)
{
    for (const ski_lldp_cmd_t& c : ski_lldp_cmd_table)
        if (ski_lldp_str_eq(c.name, name))
            return &c;
    return nullptr;
}

/* The row of command-language words ("get", "port-mode"), or nullptr. A word with
 * alternatives matches each of them ("on" and "off" both name SKI_LLDP_ENABLE_SET). */
constexpr const ski_lldp_cmd_t* ski_lldp_cmd_find_words(const char* group, const char* word)
{
    for (const ski_lldp_cmd_t& c : ski_lldp_cmd_table) {
        if (!ski_lldp_str_eq(c.cli_group, group))
            continue;
        const char* w = c.cli_word;
        while (*w) {
            const char* b = word;
            while (*w && *w != '|' && *w == *b) {
                ++w;
                ++b;
            }
            if ((*w == '\0' || *w == '|') && *b == '\0')
                return &c;
            while (*w && *w != '|')
                ++w;
            if (*w == '|')
                ++w;
        }
    }
    return nullptr;
}

/* Every row is whole and sound: known kinds, octets inside the block, the target's u32 and the
 * argument and result apart from each other, reads exactly the 0x52xx codes, only writes
 * recorded, codes and names once each. */
constexpr bool ski_lldp_cmd_row_ok(const ski_lldp_cmd_t& c)
{
    if (c.code == 0 || c.name == nullptr || c.cli_group == nullptr || c.cli_word == nullptr)
        return false;
    if (c.dir != ((c.code & 0xFF00u) == SKI_LLDP_READ_BASE ? SKI_LLDP_DIR_READ : SKI_LLDP_DIR_WRITE))
        return false;
    if (c.recorded && c.dir != SKI_LLDP_DIR_WRITE)
        return false;
    if (c.in_kind > SKI_LLDP_REC_DISPLAY_MED_ENTRY || c.out_kind > SKI_LLDP_REC_DISPLAY_MED_ENTRY)
        return false;
    if ((c.dir == SKI_LLDP_DIR_WRITE) != (c.out_kind == SKI_LLDP_REC_NONE))
        return false;
    if (c.in_off > SKI_LLDP_PARAM_SIZE || c.in_size > SKI_LLDP_PARAM_SIZE - c.in_off)
        return false;
    if (c.out_off > SKI_LLDP_PARAM_SIZE || c.out_size > SKI_LLDP_PARAM_SIZE - c.out_off)
        return false;
    const auto apart = [](uint32_t a, uint32_t an, uint32_t b, uint32_t bn) { return a + an <= b || b + bn <= a; };
    const uint32_t tn = c.target == SKI_LLDP_TARGET_AGENT ? 0u : SKI_LLDP_TARGET_SIZE;
    if (c.target > SKI_LLDP_TARGET_INDEX || (tn == 0 && c.target_off != 0) || c.target_off + tn > SKI_LLDP_PARAM_SIZE)
        return false;
    return apart(c.target_off, tn, c.in_off, c.in_size) && apart(c.target_off, tn, c.out_off, c.out_size) &&
           apart(c.in_off, c.in_size, c.out_off, c.out_size);
}

constexpr bool ski_lldp_cmd_table_ok()
{
    for (size_t i = 0; i < SKI_LLDP_CMD_NUM; ++i) {
        if (!ski_lldp_cmd_row_ok(ski_lldp_cmd_table[i]))
            return false;
        for (size_t j = 0; j < i; ++j) {
            const ski_lldp_cmd_t& a = ski_lldp_cmd_table[i];
            const ski_lldp_cmd_t& b = ski_lldp_cmd_table[j];
            if (a.code == b.code || ski_lldp_str_eq(a.name, b.name) ||
                (ski_lldp_str_eq(a.cli_group, b.cli_group) && ski_lldp_str_eq(a.cli_word, b.cli_word)))
                return false;
        }
    }
    return true;
}
static_assert(ski_lldp_cmd_table_ok(), "a command row is unsound, or a code, name or word is there twice");
static_assert(ski_lldp_cmd_find(0x5200) == nullptr && ski_lldp_cmd_find(0x5217) == nullptr);

/* Names the agent's C++ callers have used for the table and its rows. */
using ski_lldp_cmd_info_t = ski_lldp_cmd_t;
inline constexpr const auto& kSkiLldpCommands = ski_lldp_cmd_table;

/* Bounded access to the block for callers that build or read one (daemon, CLI, tests). Reads
 * and writes that would pass the end of the block do nothing and return false. */
template <class T>
inline bool ski_lldp_param_read(const ski_lldp_param_t& p, uint32_t off, T& out)
{
    if (off > SKI_LLDP_PARAM_SIZE || sizeof(T) > SKI_LLDP_PARAM_SIZE - off)
        return false;
    std::memcpy(&out, p.octets + off, sizeof(T));
    return true;
}
template <class T>
inline bool ski_lldp_param_write(ski_lldp_param_t& p, uint32_t off, const T& v)
{
    if (off > SKI_LLDP_PARAM_SIZE || sizeof(T) > SKI_LLDP_PARAM_SIZE - off)
        return false;
    std::memcpy(p.octets + off, &v, sizeof(T));
    return true;
}
#endif /* __cplusplus */

#endif /* L2G_API_SKI_LLDP_CMD_H */
