/* Compiled as C: proves that include/l2g_lldp.h is a C header, and reports what a C caller sees
 * through it. */
#include "include/l2g_lldp.h"

#include <string.h>

#include "c_api_check.h"

#define L2G_SIZE(r) {"sizeof " #r, sizeof(r)},
#define L2G_FIELD(r, f) {#r "." #f, offsetof(r, f)},
static const struct l2g_c_layout_t kLayout[] = {
#include "c_api_fields.h"
};
#undef L2G_SIZE
#undef L2G_FIELD

static const uint32_t kCodes[] = {
    SKI_LLDP_ENABLE_SET, SKI_LLDP_PORT_SET, SKI_LLDP_HOLDTIME_SET, SKI_LLDP_TX_INTERVAL_SET,
    SKI_LLDP_REINIT_DELAY_SET, SKI_LLDP_STATISTICS_CLEAR, SKI_LLDP_DISABLE_ACTION_SET, SKI_LLDP_PORT_TLV_SEL_SET,
    SKI_LLDP_PORT_TLV_PVID_ENABLE_SET, SKI_LLDP_PORT_TLV_VLANMASK_SET, SKI_LLDP_TX_DELAY_SET,
    SKI_LLDP_MED_FAST_REPEAT_COUNT_SET, SKI_LLDP_MED_NETWORK_POLICY_SET, SKI_LLDP_MED_NETWORK_POLICY_AUTO_SET,
    SKI_LLDP_PORT_MED_TLV_SEL_SET, SKI_LLDP_PORT_MED_ENABLE_SET, SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET,
    SKI_LLDP_PORT_MED_LOCATION_SET, SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR, SKI_LLDP_MED_INVENTORY_SET, SKI_LLDP_NALVO_SET,
    SKI_LLDP_ENABLE_GET, SKI_LLDP_PORT_GET, SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET,
    SKI_LLDP_PORT_MED_LOCAL_ENTRY_INFO_GET, SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET,
    SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET, SKI_LLDP_PORT_TLV_OVERLOAD_GET, SKI_LLDP_STATISTIC_GET,
    SKI_LLDP_PORT_ENTRY_GET, SKI_LLDP_DISABLE_ACTION_GET, SKI_LLDP_PORT_TLV_SEL_GET,
    SKI_LLDP_PORT_TLV_PVID_ENABLE_GET, SKI_LLDP_PORT_TLV_VLANMASK_GET, SKI_LLDP_TX_DELAY_GET,
    SKI_LLDP_MED_FAST_REPEAT_COUNT_GET, SKI_LLDP_MED_NETWORK_POLICY_GET, SKI_LLDP_MED_NETWORK_POLICY_AUTO_GET,
    SKI_LLDP_PORT_MED_TLV_SEL_GET, SKI_LLDP_PORT_MED_ENABLE_GET, SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_GET,
    SKI_LLDP_PORT_MED_LOCATION_GET, SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET,
};

static const uint32_t kKinds[] = {
    LLDP_CHANGE_SYS_NAME, LLDP_CHANGE_SYS_DESC, LLDP_CHANGE_PORT_DESC, LLDP_CHANGE_MGMT_ADDR,
    LLDP_CHANGE_LINK_AGG, LLDP_CHANGE_MAX_FRAME_SIZE, LLDP_CHANGE_MED_EXT_POWER, LLDP_CHANGE_PVID,
    LLDP_CHANGE_ANY, LLDP_CHANGE_MED_POLICY_BIND, LLDP_CHANGE_MED_INVENTORY, LLDP_CHANGE_MED_LOCATION,
    LLDP_CHANGE_MED_POLICY_AUTO, LLDP_CHANGE_VOICE_VLAN, LLDP_CHANGE_PORT_TLV_SEL, LLDP_CHANGE_PORT_MED,
};

const struct l2g_c_layout_t* l2g_c_layout(size_t* count)
{
    *count = sizeof kLayout / sizeof kLayout[0];
    return kLayout;
}

const uint32_t* l2g_c_command_codes(size_t* count)
{
    *count = sizeof kCodes / sizeof kCodes[0];
    return kCodes;
}

const uint32_t* l2g_c_change_kinds(size_t* count)
{
    *count = sizeof kKinds / sizeof kKinds[0];
    return kKinds;
}

const ski_lldp_cmd_t* l2g_c_command_table(size_t* count)
{
    *count = sizeof ski_lldp_cmd_table / sizeof ski_lldp_cmd_table[0];
    return ski_lldp_cmd_table;
}

uint32_t l2g_c_block_size(void) { return SKI_LLDP_PARAM_SIZE; }

void l2g_c_exercise(uint32_t port, uint32_t bad_port, struct l2g_c_result_t* out)
{
    static lldp_statistic_t stat;
    static display_entry_t view;
    lldp_port_entry_t entry;
    uint8_t mode = 0;

    memset(out, 0, sizeof *out);
    out->holdtime_rc = lldp_holdtime_set(0x104);
    out->interval_rc = lldp_tx_interval_set(30);
    out->reinit_rc = lldp_reinit_delay_set(3);
    out->enable_get_rc = lldp_enable_get(&out->enable);
    out->enable_set_bad_rc = lldp_enable_set(2);
    out->port_set_rc = lldp_port_set(port, 1);
    out->port_get_rc = lldp_port_get(port, &mode);
    out->mode = mode;
    out->port_get_null_rc = lldp_port_get(port, NULL);
    out->port_get_bad_rc = lldp_port_get(bad_port, &mode);
    out->entry_rc = lldp_portEntry_get(port, &entry);
    out->entry_tx_enable = entry.tx_enable;
    out->entry_rx_enable = entry.rx_enable;
    out->entry_bad_rc = lldp_portEntry_get(bad_port, &entry);
    out->stat_rc = lldp_statistic_get(&stat);
    out->stat_tx_frames = stat.port[port].tx_frames_total;
    out->clear_rc = lldp_statistics_clear();
    out->view_rc = lldp_portRemoteEntryInfo_get(port, 0, &view);
    out->view_chassis_subtype = view.chassis_subtype;
    out->view_ttl = view.ttl;
    out->view_bad_port_rc = lldp_portRemoteEntryInfo_get(bad_port, 0, &view);
    /* Start and stop are linked, not run: the test owns the agent's lifecycle. */
    {
        uint32_t (*volatile start)(void) = lldp_init;
        uint32_t (*volatile stop)(void) = lldp_exit;
        out->init_linked = start != NULL;
        out->exit_linked = stop != NULL;
    }
}
