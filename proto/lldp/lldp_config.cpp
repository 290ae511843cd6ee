// Configuration operations.
//
// The multiplexer hands user values on unchanged, so every port number, slot index and string
// index is checked here against the table it indexes: a refused call changes nothing and
// dispatches nothing. Values are stored under the state lock; the change event goes out after
// the lock is released, so the observers (ours and other modules') see the stored value and
// never run inside our critical section.
#include "proto/lldp/lldp_config.h"

#include <algorithm>
#include <cstring>

#include "proto/lldp/lldp_db.h"
#include "proto/lldp/lldp_event.h"

namespace {

constexpr uint32_t kTtlMax = 65535;
constexpr uint32_t kVidMin = 1;
constexpr uint32_t kVidMax = 4094;

bool port_valid(uint32_t port)
{
    return port < std::min(lldp_port_num(), LLDP_PORT_SLOTS);
}

// The product is taken in 64 bits: a large interval must clamp to 65535, not wrap to a small
// time to live.
uint32_t ttl_of(uint32_t interval, uint32_t holdtime)
{
    return uint32_t(std::min<uint64_t>(uint64_t(interval) * holdtime, kTtlMax));
}

// Both callers hold the state lock.
void tx_timers_clear()
{
    const uint32_t n = std::min(lldp_port_num(), LLDP_PORT_SLOTS);
    for (uint32_t p = 0; p < n; ++p)
        lldp_port_entry[p].tx_timer = 0;
}

// Copies at most 63 characters of src and always terminates the slot.
void str_store(char (&slot)[LLDP_STR_LEN], const char* src)
{
    const size_t len = strnlen(src, LLDP_STR_MAX);
    std::memcpy(slot, src, len);
    std::memset(slot + len, 0, LLDP_STR_LEN - len);
}

void str_load(char* out, const char (&slot)[LLDP_STR_LEN])
{
    const size_t len = strnlen(slot, LLDP_STR_MAX);
    std::memcpy(out, slot, len);
    out[len] = '\0';
}

bool vlan_selected(const lldp_vlan_mask_t& mask, uint32_t vid)
{
    return (mask.word[vid / 32] >> (vid % 32)) & 1u;
}

// Stores one per-port field under the lock, then dispatches the port's change event.
template <class F>
uint32_t port_store_then_notify(uint32_t port, uint32_t kind, F&& store)
{
    if (!port_valid(port))
        return SYS_ERR_PORT_ID;
    {
        LLDP_LOCK();
        store(lldp_port_entry[port]);
    }
    lldp_changeEvent_dispatch(0, port, kind);
    return SYS_ERR_OK;
}

// Copies one per-port field out under the lock.
template <class T, class F>
uint32_t port_load(uint32_t port, T* out, F&& load)
{
    if (!port_valid(port))
        return SYS_ERR_PORT_ID;
    if (out == nullptr)
        return SYS_ERR_NULL_POINTER;
    LLDP_LOCK();
    *out = load(lldp_port_entry[port]);
    return SYS_ERR_OK;
}

template <class T>
uint32_t global_load(T* out, const T& value)
{
    if (out == nullptr)
        return SYS_ERR_NULL_POINTER;
    LLDP_LOCK();
    *out = value;
    return SYS_ERR_OK;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Global timers and settings
// ---------------------------------------------------------------------------------------------

uint32_t lldp_tx_interval_set(uint32_t seconds)
{
    LLDP_DBG(5, -1, __func__, __LINE__, "my_tx_interval =%d \n", int(seconds));
    LLDP_LOCK();
    lldp_ttl = ttl_of(seconds, lldp_holdtime);
    lldp_tx_interval = seconds;
    tx_timers_clear();
    return SYS_ERR_OK;
}

uint32_t lldp_holdtime_set(uint32_t multiplier)
{
    const uint8_t m = uint8_t(multiplier);
    LLDP_DBG(5, -1, __func__, __LINE__, "my_holdtime =%d\n", int(m));
    LLDP_LOCK();
    lldp_ttl = ttl_of(lldp_tx_interval, m);
    lldp_holdtime = m;
    tx_timers_clear();
    return SYS_ERR_OK;
}

uint32_t lldp_reinit_delay_set(uint32_t seconds)
{
    const uint8_t d = uint8_t(seconds);
    LLDP_DBG(5, -1, __func__, __LINE__, "my_reinit_delay =%d\n", int(d));
    LLDP_LOCK();
    lldp_reinit_delay = d;
    return SYS_ERR_OK;
}

uint32_t lldp_tx_delay_set(uint32_t seconds)
{
    const uint16_t d = uint16_t(seconds);
    LLDP_LOCK();
    lldp_tx_delay = d;
    // A running delay is shortened, never lengthened.
    const uint32_t n = std::min(lldp_port_num(), LLDP_PORT_SLOTS);
    for (uint32_t p = 0; p < n; ++p)
        if (lldp_port_entry[p].tx_delay_timer > d)
            lldp_port_entry[p].tx_delay_timer = d;
    return SYS_ERR_OK;
}

uint32_t lldp_disableAction_set(uint32_t action)
{
    LLDP_LOCK();
    lldp_disable_action = action;
    return SYS_ERR_OK;
}

uint32_t lldp_medFastRepeatCount_set(uint32_t count)
{
    LLDP_LOCK();
    lldp_med_fast_repeat_count = uint8_t(count);
    return SYS_ERR_OK;
}

uint32_t lldp_medNetworkPolicy_set(uint32_t idx, lldp_med_policy_t policy)
{
    if (idx >= LLDP_MED_POLICY_NUM)
        return SYS_ERR_INPUT;
    LLDP_LOCK();
    lldp_med_policy[idx] = policy;
    return SYS_ERR_OK;
}

uint32_t lldp_medNetworkPolicyAuto_set(uint32_t value)
{
    {
        LLDP_LOCK();
        lldp_med_policy_auto = value;
    }
    lldp_changeEvent_dispatch(1, 0, LLDP_CHANGE_MED_POLICY_AUTO);
    return SYS_ERR_OK;
}

uint32_t lldp_medInventory_set(uint32_t idx, const char* str)
{
    if (idx >= LLDP_MED_INVENTORY_SLOTS)
        return SYS_ERR_INPUT;
    if (str == nullptr)
        return SYS_ERR_NULL_POINTER;
    {
        LLDP_LOCK();
        str_store(lldp_med_inventory[idx], str);
    }
    lldp_changeEvent_dispatch(1, 0, LLDP_CHANGE_MED_INVENTORY);
    return SYS_ERR_OK;
}

uint32_t lldp_nalvo_set(uint32_t idx, const char* str)
{
    if (idx >= LLDP_NALVO_SLOTS)
        return SYS_ERR_INPUT;
    if (str == nullptr)
        return SYS_ERR_NULL_POINTER;
    {
        LLDP_LOCK();
        str_store(lldp_nalvo_info[idx], str);
    }
    // The proprietary strings share the inventory kind: every non-trunk port sends at once.
    lldp_changeEvent_dispatch(1, 0, LLDP_CHANGE_MED_INVENTORY);
    return SYS_ERR_OK;
}

// ---------------------------------------------------------------------------------------------
// Per-port selections, bindings and location
// ---------------------------------------------------------------------------------------------

uint32_t lldp_portTlvSel_set(uint32_t port, lldp_tlv_sel_t sel)
{
    return port_store_then_notify(port, LLDP_CHANGE_PORT_TLV_SEL, [&](lldp_port_entry_t& e) { e.tlv_sel = sel; });
}

uint32_t lldp_portTlvPvidEnable_set(uint32_t port, uint32_t value)
{
    return port_store_then_notify(port, LLDP_CHANGE_PORT_TLV_SEL,
                                  [&](lldp_port_entry_t& e) { e.tlv_pvid_enable = value; });
}

uint32_t lldp_portTlvVlanmask_set(uint32_t port, lldp_vlan_mask_t mask)
{
    if (!port_valid(port))
        return SYS_ERR_PORT_ID;
    // Validated before the lock is taken: the membership queries are the platform's and the
    // mask is our own copy.
    for (uint32_t vid = kVidMin; vid <= kVidMax; ++vid) {
        if (!vlan_selected(mask, vid))
            continue;
        uint32_t membership = 0;
        const int32_t rc = rsd_vlan_portOperVlanMembership_get(port, vid, &membership);
        if (rc != 0)
            return uint32_t(rc);
        if (!platform_vlan_is_member(membership))
            return SYS_ERR_VLAN_NOT_MEMBER;
    }
    return port_store_then_notify(port, LLDP_CHANGE_PORT_TLV_SEL, [&](lldp_port_entry_t& e) {
        std::memcpy(e.tlv_vlan_mask, mask.word, sizeof(e.tlv_vlan_mask));
    });
}

uint32_t lldp_portMedEnable_set(uint32_t port, uint32_t value)
{
    return port_store_then_notify(port, LLDP_CHANGE_PORT_MED, [&](lldp_port_entry_t& e) { e.med_enable = value; });
}

uint32_t lldp_portMedTlvSel_set(uint32_t port, lldp_med_tlv_sel_t sel)
{
    return port_store_then_notify(port, LLDP_CHANGE_PORT_MED, [&](lldp_port_entry_t& e) { e.med_tlv_sel = sel; });
}

uint32_t lldp_portMedNetworkPolicyBind_set(uint32_t port, uint32_t bits)
{
    if (!port_valid(port))
        return SYS_ERR_PORT_ID;
    {
        LLDP_LOCK();
        uint32_t app_seen = 0;   // application types met so far, on their low five bits
        for (uint32_t i = 0; i < LLDP_MED_POLICY_NUM; ++i) {
            if (!((bits >> i) & 1u))
                continue;
            const lldp_med_policy_t& slot = lldp_med_policy[i];
            if (slot.valid == 0)
                return SYS_ERR_MED_POLICY_INVALID;
            const uint32_t app_bit = 1u << (slot.app_type & 31u);
            if (app_seen & app_bit)
                return SYS_ERR_MED_POLICY_APP_DUPLICATE;
            app_seen |= app_bit;
        }
        lldp_port_entry[port].med_policy_bind = bits;
    }
    lldp_changeEvent_dispatch(0, port, LLDP_CHANGE_MED_POLICY_BIND);
    return SYS_ERR_OK;
}

uint32_t lldp_portMedLocation_set(uint32_t port, lldp_med_location_t location)
{
    if (!port_valid(port))
        return SYS_ERR_PORT_ID;
    // Transmission and the views copy `len` octets out of each field.
    if (location.coord_len > LLDP_MED_COORD_MAX || location.civic_len > LLDP_MED_CIVIC_MAX ||
        location.elin_len > LLDP_MED_ELIN_MAX)
        return SYS_ERR_INPUT;
    return port_store_then_notify(port, LLDP_CHANGE_MED_LOCATION,
                                  [&](lldp_port_entry_t& e) { e.med_location = location; });
}

// ---------------------------------------------------------------------------------------------
// Getters
// ---------------------------------------------------------------------------------------------

uint32_t lldp_enable_get(uint32_t* enable) { return global_load(enable, lldp_enable); }

uint32_t lldp_port_get(uint32_t port, uint8_t* mode)
{
    return port_load(port, mode, [](const lldp_port_entry_t& e) -> uint8_t {
        const bool tx = e.tx_enable == 1;
        const bool rx = e.rx_enable == 1;
        if (tx && rx)
            return LLDP_PORT_MODE_TXRX;
        if (tx)
            return LLDP_PORT_MODE_TX;
        if (rx)
            return LLDP_PORT_MODE_RX;
        return LLDP_PORT_MODE_DISABLE;
    });
}

uint32_t lldp_portEntry_get(uint32_t port, lldp_port_entry_t* entry)
{
    return port_load(port, entry, [](const lldp_port_entry_t& e) { return e; });
}

uint32_t lldp_disableAction_get(uint32_t* action) { return global_load(action, lldp_disable_action); }
uint32_t lldp_tx_delay_get(uint16_t* seconds) { return global_load(seconds, lldp_tx_delay); }
uint32_t lldp_medFastRepeatCount_get(uint8_t* count) { return global_load(count, lldp_med_fast_repeat_count); }
uint32_t lldp_medNetworkPolicyAuto_get(uint32_t* value) { return global_load(value, lldp_med_policy_auto); }

uint32_t lldp_medNetworkPolicy_get(uint32_t idx, lldp_med_policy_t* policy)
{
    if (idx >= LLDP_MED_POLICY_NUM)
        return SYS_ERR_INPUT;
    if (policy == nullptr)
        return SYS_ERR_NULL_POINTER;
    LLDP_LOCK();
    *policy = lldp_med_policy[idx];
    return SYS_ERR_OK;
}

uint32_t lldp_medInventory_get(uint32_t idx, char* out)
{
    if (idx >= LLDP_MED_INVENTORY_SLOTS)
        return SYS_ERR_INPUT;
    if (out == nullptr)
        return SYS_ERR_NULL_POINTER;
    LLDP_LOCK();
    str_load(out, lldp_med_inventory[idx]);
    return SYS_ERR_OK;
}

uint32_t lldp_nalvo_get(uint32_t idx, char* out)
{
    if (idx >= LLDP_NALVO_SLOTS)
        return SYS_ERR_INPUT;
    if (out == nullptr)
        return SYS_ERR_NULL_POINTER;
    LLDP_LOCK();
    str_load(out, lldp_nalvo_info[idx]);
    return SYS_ERR_OK;
}

uint32_t lldp_portTlvSel_get(uint32_t port, lldp_tlv_sel_t* sel)
{
    return port_load(port, sel, [](const lldp_port_entry_t& e) { return e.tlv_sel; });
}

uint32_t lldp_portTlvPvidEnable_get(uint32_t port, uint32_t* value)
{
    return port_load(port, value, [](const lldp_port_entry_t& e) { return e.tlv_pvid_enable; });
}

uint32_t lldp_portTlvVlanmask_get(uint32_t port, lldp_vlan_mask_t* mask)
{
    return port_load(port, mask, [](const lldp_port_entry_t& e) {
        lldp_vlan_mask_t m;
        std::memcpy(m.word, e.tlv_vlan_mask, sizeof(m.word));
        return m;
    });
}

uint32_t lldp_portMedEnable_get(uint32_t port, uint32_t* value)
{
    return port_load(port, value, [](const lldp_port_entry_t& e) { return e.med_enable; });
}

uint32_t lldp_portMedTlvSel_get(uint32_t port, lldp_med_tlv_sel_t* sel)
{
    return port_load(port, sel, [](const lldp_port_entry_t& e) { return e.med_tlv_sel; });
}

uint32_t lldp_portMedNetworkPolicyBind_get(uint32_t port, uint32_t* bits)
{
    return port_load(port, bits, [](const lldp_port_entry_t& e) { return e.med_policy_bind; });
}

uint32_t lldp_portMedLocation_get(uint32_t port, lldp_med_location_t* location)
{
    return port_load(port, location, [](const lldp_port_entry_t& e) { return e.med_location; });
}
