/* Status codes of the management boundary: what every agent operation returns (0 or a SYS_ERR_*
 * code, also a platform's own code passed on) and what the multiplexer adds when no operation
 * ran (SKI_LLDP_ERR_*). */
#ifndef L2G_API_LLDP_STATUS_H
#define L2G_API_LLDP_STATUS_H

#include "api/l2g_api.h"

/* Results of the operations (uint32_t). */
#define SYS_ERR_OK 0u
#define SYS_ERR_INPUT 19u                      /* a value out of the range the agent takes */
#define SYS_ERR_PORT_ID 29u                    /* port not below N */
#define SYS_ERR_MED_POLICY_INVALID 399u        /* a bound network policy slot holds no policy */
#define SYS_ERR_MED_POLICY_APP_DUPLICATE 400u  /* two bound slots of one application type */
#define SYS_ERR_TLV_INVALID 406u
#define SYS_ERR_VLAN_NOT_MEMBER 481u           /* a selected VLAN does not have the port as member */
#define SYS_ERR_NULL_POINTER 596u              /* no place for the result */
#define SYS_ERR_FAILED 0xFFFFFFFFu             /* -1 */

/* Results of the multiplexer itself (int32_t); nothing ran. */
#define SKI_LLDP_ERR_UNKNOWN_CMD (-1)   /* code not in the command table */
#define SKI_LLDP_ERR_NO_BLOCK (-12)     /* no block could be allocated (-ENOMEM) */
#define SKI_LLDP_ERR_COPY_IN (-14)      /* the caller's block could not be copied in (-EFAULT) */

/* Every status by its name, as a result travels (int32_t). SYS_ERR_FAILED is -1, so it names
 * SKI_LLDP_ERR_UNKNOWN_CMD too. A platform's own codes have no name here. */
typedef struct lldp_status_name_t {
    int32_t code;
    const char* name;   /* "SYS_ERR_VLAN_NOT_MEMBER" */
} lldp_status_name_t;

#define LLDP_STATUS_NUM 11u
#define LLDP_STATUS_ROW(status) {(int32_t)(status), #status}
L2G_TABLE lldp_status_name_t lldp_status_names[LLDP_STATUS_NUM] = {
    LLDP_STATUS_ROW(SYS_ERR_OK),
    LLDP_STATUS_ROW(SYS_ERR_INPUT),
    LLDP_STATUS_ROW(SYS_ERR_PORT_ID),
    LLDP_STATUS_ROW(SYS_ERR_MED_POLICY_INVALID),
    LLDP_STATUS_ROW(SYS_ERR_MED_POLICY_APP_DUPLICATE),
    LLDP_STATUS_ROW(SYS_ERR_TLV_INVALID),
    LLDP_STATUS_ROW(SYS_ERR_VLAN_NOT_MEMBER),
    LLDP_STATUS_ROW(SYS_ERR_NULL_POINTER),
    LLDP_STATUS_ROW(SYS_ERR_FAILED),
    LLDP_STATUS_ROW(SKI_LLDP_ERR_NO_BLOCK),
    LLDP_STATUS_ROW(SKI_LLDP_ERR_COPY_IN),
};
#undef LLDP_STATUS_ROW

#endif /* L2G_API_LLDP_STATUS_H */
