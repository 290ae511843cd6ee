/* What c_api_check.c, compiled as C, reports to its C++ test: the layouts it sees through
 * include/l2g_lldp.h, the command codes and change kinds it knows, and the results of calling
 * every exported operation through the C declarations. */
#ifndef L2G_C_API_CHECK_H
#define L2G_C_API_CHECK_H

#include <stddef.h>
#include <stdint.h>

#include "api/ski_lldp_cmd.h"

#ifdef __cplusplus
extern "C" {
#endif

struct l2g_c_layout_t {
    const char* name;   /* "sizeof record" or "record.field" */
    size_t value;
};

struct l2g_c_result_t {
    uint32_t holdtime_rc, interval_rc, reinit_rc;
    uint32_t enable_get_rc, enable, enable_set_bad_rc;
    uint32_t port_set_rc, port_get_rc, mode, port_get_null_rc, port_get_bad_rc;
    uint32_t entry_rc, entry_tx_enable, entry_rx_enable, entry_bad_rc;
    uint32_t clear_rc, stat_rc, stat_tx_frames;
    uint32_t view_rc, view_chassis_subtype, view_ttl, view_bad_port_rc;
    uint32_t exit_linked, init_linked;
};

const struct l2g_c_layout_t* l2g_c_layout(size_t* count);
const uint32_t* l2g_c_command_codes(size_t* count);
/* The command table as C sees it (api/ski_lldp_cmd.h compiled as C). */
const ski_lldp_cmd_t* l2g_c_command_table(size_t* count);
const uint32_t* l2g_c_change_kinds(size_t* count);
uint32_t l2g_c_block_size(void);
/* Calls the exported operations on `port`, whose neighbor (if any) is in slot 0; `bad_port`
 * is a port beyond the switch. */
void l2g_c_exercise(uint32_t port, uint32_t bad_port, struct l2g_c_result_t* out);

#ifdef __cplusplus
}
#endif

#endif
