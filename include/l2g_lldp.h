/*
 * l2g_lldp: the operations the LLDP agent exports to other modules, with C linkage, and the
 * records they take.
 *
 * The records, the status codes, the command codes and the block of the management multiplexer
 * (command family 20) come from api/, shared with the agent, the daemon and the CLI. From C
 * this header also defines the configuration-change event any module may dispatch (notifier
 * type 0, event 4) and the neighbor notices the agent dispatches (type 0, events 1 and 2); from
 * C++ the agent's event and neighbor table headers define those.
 *
 * The agent's state header includes this header first, so every translation unit of the agent
 * sees the C linkage before any other declaration.
 *
 * Every operation returns 0 or a status code: 19 value out of range, 29 port out of range,
 * 596 missing pointer; lldp_init returns the first failing platform code or 0xFFFFFFFF.
 */
#ifndef L2G_LLDP_H
#define L2G_LLDP_H

#include "api/lldp_display.h"
#include "api/lldp_records.h"
#include "api/lldp_status.h"
#include "api/ski_lldp_cmd.h"

/* ---- status codes, by the names C callers have used ---- */
#define L2G_LLDP_OK SYS_ERR_OK
#define L2G_LLDP_ERR_INPUT SYS_ERR_INPUT
#define L2G_LLDP_ERR_PORT_ID SYS_ERR_PORT_ID
#define L2G_LLDP_ERR_NULL_POINTER SYS_ERR_NULL_POINTER

#ifdef __cplusplus
extern "C" {
#else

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

/* The event layout is the agent's; a compiler that lays it out otherwise is refused. */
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
