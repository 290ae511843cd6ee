// Neighbor table: storing and removing neighbors, the table change time, the statistics block.
#include <cstring>

#include "proto/lldp/proto_lldp.h"

lldp_remote_entry_t lldp_db[LLDP_PORT_SLOTS];
lldp_statistic_t lldp_statistic;
uint32_t lldp_remote_table_change_time;

namespace {

constexpr uint32_t lldp_port_statistic_t::*kPortCounters[LLDP_STAT_PORT_COUNTERS] = {
    &lldp_port_statistic_t::tx_frames_total,   &lldp_port_statistic_t::rx_frames_total,
    &lldp_port_statistic_t::rx_frames_discarded, &lldp_port_statistic_t::rx_frames_errors,
    &lldp_port_statistic_t::rx_tlvs_discarded, &lldp_port_statistic_t::rx_tlvs_unrecognized,
    &lldp_port_statistic_t::rx_ageouts,
};

// Device types of LLDP-MED endpoints (class I to III); network connectivity devices are not.
bool is_med_endpoint(uint8_t device_type) { return device_type >= 1 && device_type <= 3; }

uint32_t power_type(uint8_t octet) { return lldp_wire::power_octet_type(octet); }
uint32_t power_source(uint8_t octet) { return lldp_wire::power_octet_source(octet); }
uint32_t power_priority(uint8_t octet) { return lldp_wire::power_octet_priority(octet); }

void notice_dispatch(uint32_t event, uint32_t port)
{
    lldp_neighbor_notice_t notice{event, port};
    sys_notifier_event_dispatcher(LLDP_NOTIFY_TYPE_AGENT, event, &notice);
}

// Keeps the port's LLDP-MED flags in step with its record, and tells other modules when a voice
// endpoint comes or goes.
void neighbor_flags_update(uint32_t port, const lldp_remote_entry_t& e)
{
    lldp_port_entry_t& pe = lldp_port_entry[port];
    const bool med = e.med_capa.valid == 1;
    const bool voice = e.voice_device == 1 && is_med_endpoint(e.med_capa.device_type);
    pe.med_neighbor = med ? 1 : 0;
    if (pe.voice_neighbor == 1 && !voice)
        notice_dispatch(LLDP_NOTICE_VOICE_LEAVE, port);
    else if (pe.voice_neighbor == 0 && voice)
        notice_dispatch(LLDP_NOTICE_VOICE_APPEAR, port);
    pe.voice_neighbor = voice ? 1 : 0;
}

// Hands a powered device's new request to the board; s is the incoming record, e the stored one
// before it is overwritten.
void power_request(uint32_t port, const lldp_remote_entry_t& s, const lldp_remote_entry_t& e)
{
    if (s.power_src == LLDP_POWER_SRC_DOT3) {
        const uint8_t tsp = s.power.type_src_prio;
        const uint32_t type = power_type(tsp);
        if (s.power.ext_valid == 1 && std::memcmp(&s.power, &e.power, sizeof s.power) != 0 &&
            sys_port_isLPortPoe_ret(port) == 1 && (type == 1 || type == 3))
            board_lldp_poePortL2Data_set(port, s.power.pd_requested, 0, power_priority(tsp), type, power_source(tsp), 0);
    } else if (s.power_src == LLDP_POWER_SRC_MED) {
        const uint8_t info = s.ext_power.info;
        const uint32_t type = power_type(info);
        if (s.ext_power.valid == 1 && std::memcmp(&s.ext_power, &e.ext_power, sizeof s.ext_power) != 0 &&
            sys_port_isLPortPoe_ret(port) == 1 && type == 1)
            board_lldp_poePortL2Data_set(port, s.ext_power.value, 0, power_priority(info), type, power_source(info), 0);
    }
}

}  // namespace

void _lldp_remoteEntry_insert(uint8_t port, uint8_t idx, lldp_remote_entry_t* s)
{
    if (s == nullptr)
        return;
    LLDP_LOCK();
    const uint32_t slot = uint32_t(port) + idx;
    if (slot >= LLDP_PORT_SLOTS) {
        // No slot to hand the list to: release it rather than leak it.
        lldp_vlanNameTlv_free(&s->vlan_name);
        return;
    }
    lldp_remote_entry_t& e = lldp_db[slot];

    lldp_vlanNameTlv_free(&e.vlan_name);
    std::memcpy(&e.vlan_name, &s->vlan_name, sizeof e.vlan_name);

    // ttl_left takes part, so an unchanged LLDPDU after a timer tick still moves the change time.
    // A record that differs in nothing else is not copied: only its countdown is set.
    const uint16_t ttl_left = e.ttl_left;
    e.ttl_left = s->ttl_left;
    const bool same_but_ttl = std::memcmp(&e, s, sizeof e) == 0;
    e.ttl_left = ttl_left;
    if (!same_but_ttl || ttl_left != s->ttl_left)
        lldp_remoteTableChangeTime_refresh();

    if (same_but_ttl) {
        // Nothing the power request reads has changed, so it has nothing to hand on.
        e.ttl_left = s->ttl_left;
    } else {
        power_request(port, *s, e);
        std::memcpy(&e, s, sizeof e);
    }
    neighbor_flags_update(port, e);
}

void _lldp_remoteEntry_remove(uint8_t port, uint8_t idx)
{
    LLDP_LOCK();
    const uint32_t slot = uint32_t(port) + idx;
    if (slot >= LLDP_PORT_SLOTS)
        return;
    lldp_remote_entry_t& e = lldp_db[slot];

    LLDP_DBG(5, -1, __func__, __LINE__, "clear lldp db entry %d\n", int(idx));
    sys_log(7, 6, "LLDP TTL expire and clear neighbor entry port %u idx %u", unsigned(port), unsigned(idx));
    if (e.ttl != 0) {
        lldp_statistic.rem_tables_ageouts++;
        if (port < LLDP_PORT_SLOTS)
            lldp_statistic.port[port].rx_ageouts++;
    }
    lldp_statistic.rem_tables_deletes++;

    lldp_vlanNameTlv_free(&e.vlan_name);
    std::memset(&e, 0, sizeof e);
    if (port < LLDP_PORT_SLOTS)
        neighbor_flags_update(port, e);
    lldp_remoteTableChangeTime_refresh();
}

uint32_t lldp_remoteTableChangeTime_refresh()
{
    uint32_t ticks = 0;
    uint32_t hz = 0;
    int32_t rc = rsd_sys_jiffies_get(&ticks);
    if (rc != 0)
        return uint32_t(rc);
    rc = rsd_sys_hz_get(&hz);
    if (rc != 0)
        return uint32_t(rc);
    // A tick rate of 0 would divide by zero; keep the old time as for any failed read.
    if (hz == 0)
        return SYS_ERR_FAILED;
    LLDP_LOCK();
    lldp_remote_table_change_time = uint32_t(uint64_t(ticks) * 100u / hz);
    return 0;
}

uint32_t lldp_remoteTableChangeTime_get(uint32_t* time)
{
    if (time == nullptr)
        return SYS_ERR_NULL_POINTER;
    LLDP_LOCK();
    *time = lldp_remote_table_change_time;
    return 0;
}

uint32_t lldp_portRemoteEntry_clear(uint32_t port, uint8_t idx)
{
    if (port >= lldp_port_num() || port >= LLDP_PORT_SLOTS)
        return SYS_ERR_PORT_ID;
    // The table holds one neighbor per port; any other idx would name the next port's slot.
    if (idx != 0)
        return SYS_ERR_INPUT;
    LLDP_LOCK();
    lldp_db[port].ttl_left = 0;
    lldp_db[port].ttl = 0;
    return 0;
}

uint32_t lldp_statistics_clear()
{
    LLDP_LOCK();
    std::memset(&lldp_statistic, 0, sizeof lldp_statistic);
    return 0;
}

uint32_t lldp_statistic_get(lldp_statistic_t* stat)
{
    if (stat == nullptr)
        return SYS_ERR_NULL_POINTER;
    LLDP_LOCK();
    std::memcpy(stat, &lldp_statistic, sizeof *stat);
    return 0;
}

uint32_t lldp_port_statistic_inc(uint32_t port, uint32_t index)
{
    if (port >= lldp_port_num() || port >= LLDP_PORT_SLOTS)
        return SYS_ERR_INPUT;
    if (index >= LLDP_STAT_PORT_COUNTERS)
        return SYS_ERR_FAILED;
    LLDP_LOCK();
    lldp_statistic.port[port].*kPortCounters[index] += 1;
    return 0;
}

uint32_t lldp_vlanNameTlv_free(lldp_vlan_name_t* first)
{
    if (first == nullptr)
        return SYS_ERR_NULL_POINTER;
    LLDP_LOCK();
    first->valid = 0;
    lldp_vlan_name_t* node = first->next;
    // The head stays in its record and may be filled again; it must not lead to released nodes.
    first->next = nullptr;
    while (node != nullptr) {
        lldp_vlan_name_t* next = node->next;
        osal_free(node);
        node = next;
    }
    return 0;
}
