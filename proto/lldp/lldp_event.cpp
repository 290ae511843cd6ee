// Event observers.
//
// Platform events carry port numbers and group indices from other modules; any value that does
// not name a slot of our tables is ignored. Observers that turn a platform event into a change
// event dispatch it with the state lock released (the change observer takes it itself).
#include "proto/lldp/lldp_event.h"

#include <algorithm>
#include <cstring>

#include "proto/lldp/lldp_db.h"

namespace {

uint32_t port_limit() { return std::min(lldp_port_num(), LLDP_PORT_SLOTS); }

bool is1(uint32_t v) { return v == 1; }

// Whether a one-port change of `kind` alters what port `e` advertises. The caller holds the lock.
bool kind_concerns_port(uint32_t kind, const lldp_port_entry_t& e)
{
    const bool med = is1(e.med_enable);
    switch (kind) {
    case LLDP_CHANGE_SYS_NAME: return is1(e.tlv_sel.sys_name);
    case LLDP_CHANGE_SYS_DESC: return is1(e.tlv_sel.sys_desc);
    case LLDP_CHANGE_PORT_DESC: return is1(e.tlv_sel.port_desc);
    case LLDP_CHANGE_MGMT_ADDR: return is1(e.tlv_sel.mgmt_addr);
    case LLDP_CHANGE_LINK_AGG: return is1(e.tlv_sel.link_agg);
    case LLDP_CHANGE_MAX_FRAME_SIZE: return is1(e.tlv_sel.max_frame_size);
    case LLDP_CHANGE_MED_EXT_POWER: return med && is1(e.med_tlv_sel.ext_power);
    case LLDP_CHANGE_PVID: return is1(e.tlv_pvid_enable);
    case LLDP_CHANGE_ANY: return true;
    case LLDP_CHANGE_MED_POLICY_BIND: return med && is1(e.med_tlv_sel.network_policy);
    case LLDP_CHANGE_MED_INVENTORY: return med && is1(e.med_tlv_sel.inventory);
    case LLDP_CHANGE_MED_LOCATION: return med && is1(e.med_tlv_sel.location);
    case LLDP_CHANGE_MED_POLICY_AUTO: return med && is1(e.med_tlv_sel.network_policy);
    case LLDP_CHANGE_VOICE_VLAN: return med && is1(e.med_tlv_sel.network_policy) && is1(lldp_med_policy_auto);
    case LLDP_CHANGE_PORT_TLV_SEL: return true;
    case LLDP_CHANGE_PORT_MED: return true;
    default: return false;
    }
}

uint32_t read_u32(const void* data, size_t off)
{
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(data) + off, sizeof(v));
    return v;
}

constexpr int32_t kNull = int32_t(SYS_ERR_NULL_POINTER);

}  // namespace

void lldp_changeEvent_dispatch(uint8_t all_ports, uint32_t port, uint32_t kind)
{
    lldp_change_event_t ev;
    std::memset(&ev, 0, sizeof(ev));
    ev.all_ports = all_ports;
    ev.port = port;
    ev.kind = kind;
    (void)sys_notifier_event_dispatcher(LLDP_NOTIFY_TYPE_AGENT, LLDP_EVENT_CHANGE, &ev);
}

int32_t lldp_linkevent_handler(uint32_t event, void* data)
{
    if (data == nullptr)
        return kNull;
    if (event == LLDP_EVENT_PORT_DESC) {
        const uint32_t port = read_u32(data, offsetof(lldp_port_event_t, port));
        if (port < port_limit())
            lldp_changeEvent_dispatch(0, port, LLDP_CHANGE_PORT_DESC);
        return 0;
    }
    if (event != LLDP_EVENT_LINK_CHANGE)
        return 0;

    const uint32_t port = read_u32(data, offsetof(lldp_link_event_t, port));
    const uint32_t n = lldp_port_num();
    if (port >= std::min(n, LLDP_PORT_SLOTS))
        return 0;
    const uint32_t state = read_u32(data, offsetof(lldp_link_event_t, link_state));
    LLDP_LOCK();
    lldp_port_entry_t& e = lldp_port_entry[port];
    e.link_status = state;
    if (state == 1) {
        LLDP_DBG(5, -1, __func__, __LINE__, "Port[%d]:LINK UP\n", int(port));
        if (is1(e.med_enable))
            e.fast_start_count = lldp_med_fast_repeat_count;
    } else if (state == 0) {
        LLDP_DBG(5, -1, __func__, __LINE__, "Port[%d]:LINK DWON\n", int(port));
        e.tx_timer = 0;
        e.reinit_timer = lldp_reinit_delay;
        // The neighbor is gone with the link: the next tick removes it without an age-out.
        if (!lldp_port_is_trunk(port, n)) {
            lldp_db[port].ttl_left = 0;
            lldp_db[port].ttl = 0;
        }
    }
    return 0;
}

int32_t lldp_trunkevent_handler(uint32_t, void* data)
{
    if (data == nullptr)
        return kNull;
    lldp_changeEvent_dispatch(1, 0, LLDP_CHANGE_LINK_AGG);
    return 0;
}

int32_t lldp_pvidevent_handler(uint32_t event, void* data)
{
    if (data == nullptr)
        return kNull;
    if (event != LLDP_EVENT_PVID)
        return 0;
    const uint32_t port = read_u32(data, offsetof(lldp_port_event_t, port));
    if (port < port_limit())
        lldp_changeEvent_dispatch(0, port, LLDP_CHANGE_PVID);
    return 0;
}

int32_t lldp_sysevent_handler(uint32_t event, void* data)
{
    if (data == nullptr)
        return kNull;
    switch (event) {
    case LLDP_EVENT_SYS_NAME: lldp_changeEvent_dispatch(1, 0, LLDP_CHANGE_SYS_NAME); break;
    case LLDP_EVENT_SYS_DESC: lldp_changeEvent_dispatch(1, 0, LLDP_CHANGE_SYS_DESC); break;
    case LLDP_EVENT_MGMT_ADDR: lldp_changeEvent_dispatch(1, 0, LLDP_CHANGE_MGMT_ADDR); break;
    case LLDP_EVENT_MAX_FRAME_SIZE: {
        const uint32_t port = read_u32(data, offsetof(lldp_frame_size_event_t, port));
        if (port < port_limit())
            lldp_changeEvent_dispatch(0, port, LLDP_CHANGE_MAX_FRAME_SIZE);
        break;
    }
    default: break;
    }
    return 0;
}

int32_t lldp_voicevlanevent_handler(uint32_t, void* data)
{
    if (data == nullptr)
        return kNull;
    lldp_changeEvent_dispatch(1, 0, LLDP_CHANGE_VOICE_VLAN);
    return 0;
}

int32_t lldp_mirrorevent_handler(uint32_t, void* data)
{
    if (data == nullptr)
        return kNull;
    const uint32_t group = read_u32(data, offsetof(lldp_mirror_event_t, group));
    if (group >= LLDP_MIRROR_GROUPS)
        return 0;
    // The destination is only compared with port numbers, never used as an index, so any value
    // is kept, including the platform's "no destination".
    LLDP_LOCK();
    lldp_mirror_dest[group] = read_u32(data, offsetof(lldp_mirror_event_t, dest_port));
    return 0;
}

int32_t lldp_changeevent_handler(uint32_t, void* data)
{
    if (data == nullptr)
        return kNull;
    lldp_change_event_t ev;
    std::memcpy(&ev, data, sizeof(ev));
    const uint32_t n = lldp_port_num();
    LLDP_LOCK();
    if (ev.all_ports == 1) {
        const uint32_t nontrunk = std::min(lldp_nontrunk_num(n), LLDP_PORT_SLOTS);
        for (uint32_t p = 0; p < nontrunk; ++p)
            lldp_send_now[p] = 1;
        return 0;
    }
    if (ev.port >= std::min(n, LLDP_PORT_SLOTS) || lldp_send_now[ev.port] != 0 || ev.kind >= LLDP_CHANGE_KIND_NUM)
        return 0;
    if (kind_concerns_port(ev.kind, lldp_port_entry[ev.port]))
        lldp_send_now[ev.port] = 1;
    return 0;
}
