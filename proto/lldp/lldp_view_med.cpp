// LLDP-MED information views.
//
// The neighbor view is built under the state lock (the receive path and the timer replace and
// clear the record). The local view copies the port's configuration, the policy slots and the
// inventory strings under the lock and asks the platform for power and voice data afterwards.
#include "proto/lldp/lldp_view_med.h"

#include <cstring>
#include <iterator>

#include "proto/lldp/lldp_view.h"
#include "proto/lldp/lldp_tx_build.h"
#include "proto/lldp/proto_lldp.h"
#include "proto/lldp/view_text.h"

namespace {

constexpr const char* kMedCapaText[] = {
    ", Capabilities",     // 0x01
    ", Network Policy",   // 0x02
    ", Location",         // 0x04
    ", Extended PSE",     // 0x08
    ", Extended PD",      // 0x10
    ", Inventory",        // 0x20
};

constexpr const char* kDeviceTypeText[] = {
    "Type Not Defined",       // 0
    "Endpoint Class 1",       // 1
    "Endpoint Class 2",       // 2
    "Endpoint Class 3",       // 3
    "Network Connectivity",   // 4
};

constexpr const char* kAppTypeText[] = {
    "",                        // 0
    "Voice",                   // 1
    "Voice Signaling",         // 2
    "Guest Voice",             // 3
    "Guest Voice Signaling",   // 4
    "Softphone Voice",         // 5
    "Video Conferencing",      // 6
    "Streaming Video",         // 7
    "Video Signaling",         // 8
};

using namespace lldp_wire;

// "%02X" for the first octet, ":%02X" for each further one.
template <size_t N>
void hex_text(char (&field)[N], const uint8_t* octets, size_t n)
{
    std::memset(field, 0, N);
    TextWriter w(field);
    for (size_t i = 0; i < n; ++i)
        if (!w.appendf(i == 0 ? "%02X" : ":%02X", octets[i]))
            break;
}

// The three policy octets as on the wire: U, T, X, 12-bit VLAN ID, 3-bit priority, 6-bit DSCP.
void encode_policy(lldp_med_remote_policy_t& slot, uint8_t app, uint32_t tagged, uint32_t vid, uint32_t prio,
                   uint32_t dscp)
{
    slot.valid = 1;
    slot.app_type = app;
    med_policy_octets(slot.data, med_policy_pack(tagged, vid, prio, dscp));
}

}  // namespace

const char* lldp_medDeviceType_str(uint32_t type)
{
    return type < std::size(kDeviceTypeText) ? kDeviceTypeText[type] : "Reserved";
}

const char* lldp_medAppType_str(uint32_t app) { return app < std::size(kAppTypeText) ? kAppTypeText[app] : ""; }

// ---------------------------------------------------------------------------------------------
// Formatters
// ---------------------------------------------------------------------------------------------

uint32_t display_power(display_med_entry_t* d, const lldp_ext_power_t* s)
{
    if (d == nullptr || s == nullptr)
        return SYS_ERR_NULL_POINTER;
    d->power_type = power_octet_type(s->info);
    d->power_source = power_octet_source(s->info);
    d->power_priority = power_octet_priority(s->info);
    d->ext_power_valid = s->valid;
    if (s->valid == 0)
        return SYS_ERR_OK;
    d->tlv_present |= (d->power_type & 1) ? LLDP_MED_PRESENT_EXT_PD : LLDP_MED_PRESENT_EXT_PSE;
    view_text_set(d->power_type_str, lldp_powerType_str(d->power_type));
    view_text_set(d->power_source_str, lldp_powerSource_str(d->power_type, d->power_source));
    view_text_set(d->power_priority_str, lldp_powerPriority_str(d->power_priority));
    d->power_value = s->value;
    return SYS_ERR_OK;
}

uint32_t display_medCapa(display_med_entry_t* d, const lldp_med_capa_t* s)
{
    if (d == nullptr || s == nullptr)
        return SYS_ERR_NULL_POINTER;
    d->capa_valid = s->valid;
    d->capa = s->capa;
    d->device_type = s->device_type;
    if (s->valid == 0)
        return SYS_ERR_OK;
    d->tlv_present |= LLDP_MED_PRESENT_CAPA;
    char buf[256] = {};
    TextWriter w(buf);
    for (size_t i = 0; i < std::size(kMedCapaText); ++i)
        if (s->capa & (1u << i))
            w.append(kMedCapaText[i]);
    std::memset(d->capa_str, 0, sizeof d->capa_str);
    if (w.length() >= 2)
        view_text_set(d->capa_str, buf + 2);
    view_text_set(d->device_type_str, lldp_medDeviceType_str(s->device_type));
    return SYS_ERR_OK;
}

uint32_t display_networkPolicy(display_med_entry_t* d, const lldp_med_remote_policy_t* slots)
{
    if (d == nullptr || slots == nullptr)
        return SYS_ERR_NULL_POINTER;
    for (uint32_t i = 0; i < LLDP_MED_VIEW_POLICY_NUM; ++i) {
        const lldp_med_remote_policy_t& s = slots[i];
        display_med_policy_t& row = d->policy[i];
        row.valid = s.valid;
        if (s.valid == 0)
            continue;
        d->tlv_present |= LLDP_MED_PRESENT_POLICY;
        row.app_type = s.app_type;
        view_text_set(row.app_type_str, lldp_medAppType_str(s.app_type));
        const MedPolicyBits bits = med_policy_unpack(s.data);
        view_text_set(row.policy_str, bits.unknown ? "Unknown Policy" : "Defined");
        view_text_set(row.tag_str, bits.tagged ? "Tagged VLAN" : "Untagged VLAN");
        row.vlan_id = bits.vlan_id;
        row.priority = bits.priority;
        row.dscp = bits.dscp;
    }
    return SYS_ERR_OK;
}

uint32_t display_inventory(display_med_entry_t* d, const lldp_remote_entry_t* r)
{
    if (d == nullptr || r == nullptr)
        return SYS_ERR_NULL_POINTER;
    for (uint32_t i = 0; i < LLDP_MED_INVENTORY_NUM; ++i) {
        const lldp_med_inventory_t& inv = r->med_inventory[i];
        if (inv.valid != 0)
            d->tlv_present |= LLDP_MED_PRESENT_INVENTORY;
        d->inventory[i].valid = inv.valid;
        view_text_set(d->inventory[i].value, inv.value, sizeof inv.value);
    }
    return SYS_ERR_OK;
}

uint32_t display_location(display_med_entry_t* d, const lldp_remote_location_t* s)
{
    if (d == nullptr || s == nullptr)
        return SYS_ERR_NULL_POINTER;
    d->coord_valid = d->civic_valid = d->elin_valid = 0;
    if (s->valid == 0)
        return SYS_ERR_OK;
    d->tlv_present |= LLDP_MED_PRESENT_LOCATION;

    // Stored lengths are cut to what a location of each format holds, so neither the octets
    // read nor the texts written can run past their fields.
    if (s->coord_len != 0) {
        size_t n = s->coord_len < LLDP_MED_COORD_MAX ? s->coord_len : LLDP_MED_COORD_MAX;
        d->coord_valid = 1;
        std::memcpy(d->coord, s->coord, sizeof s->coord);
        d->coord[sizeof s->coord] = s->pad0;   // the octet after the 16 travels along
        hex_text(d->coord_str, d->coord, n);
    }
    if (s->civic_len != 0) {
        size_t n = s->civic_len < LLDP_MED_CIVIC_MAX ? s->civic_len : LLDP_MED_CIVIC_MAX;
        d->civic_valid = 1;
        std::memcpy(d->civic, s->civic, sizeof d->civic);
        hex_text(d->civic_str, d->civic, n);
    }
    if (s->elin_len != 0) {
        size_t n = s->elin_len < LLDP_MED_ELIN_MAX ? s->elin_len : LLDP_MED_ELIN_MAX;
        d->elin_valid = 1;
        std::memcpy(d->elin, s->elin, sizeof d->elin);
        hex_text(d->elin_str, d->elin, n);
    }
    return SYS_ERR_OK;
}

// ---------------------------------------------------------------------------------------------
// The views
// ---------------------------------------------------------------------------------------------

uint32_t lldp_portMedRemoteEntryInfo_get(uint32_t port, uint8_t idx, display_med_entry_t* d)
{
    // A refused call leaves the caller's record as it was, like every other read operation.
    if (uint32_t rc = view_open(d, port, idx); rc != SYS_ERR_OK)
        return rc;

    LLDP_LOCK();
    const lldp_remote_entry_t& r = lldp_db[port];
    if (r.chassis_id.type == 0)
        return SYS_ERR_OK;
    d->port = r.port;
    display_power(d, &r.ext_power);
    display_medCapa(d, &r.med_capa);
    display_networkPolicy(d, r.policy);
    display_inventory(d, &r);
    display_location(d, &r.location);
    return SYS_ERR_OK;
}

uint32_t lldp_portMedLocalEntryInfo_get(uint32_t port, display_med_entry_t* d)
{
    if (uint32_t rc = view_open(d, port); rc != SYS_ERR_OK)
        return rc;

    lldp_port_entry_t e;
    uint32_t policy_auto;
    lldp_med_policy_t policies[LLDP_MED_POLICY_NUM];
    char inventory[LLDP_MED_INVENTORY_NUM][LLDP_STR_LEN];
    {
        LLDP_LOCK();
        std::memcpy(&e, &lldp_port_entry[port], sizeof e);
        policy_auto = lldp_med_policy_auto;
        std::memcpy(policies, lldp_med_policy, sizeof policies);
        std::memcpy(inventory, &lldp_med_inventory[kMedSubInventoryFirst], sizeof inventory);
    }

    d->port = port;
    // What the LLDP-MED rows would send, by their conditions and values.
    LldpduBuild rows;
    rows.port = port;
    rows.e = &e;
    if (!tx_med(rows))
        return SYS_ERR_OK;

    // The same map the Capabilities TLV carries; the switch never claims Extended PD.
    lldp_med_capa_t capa{};
    capa.valid = 1;
    capa.capa = lldp_tx::med_capa_map(e.med_tlv_sel);
    capa.device_type = kMedDeviceNetworkConnectivity;
    display_medCapa(d, &capa);

    if (tx_med_ext_power(rows)) {
        board_poe_l2data_t rec{};
        board_lldp_poePortL2Data_get(port, &rec);
        lldp_ext_power_t p{};
        p.valid = 1;
        p.info = power_octet_pack(rec.type, rec.source, rec.priority);
        p.value = uint16_t(rec.power);
        display_power(d, &p);
    }

    if (tx_med_policy(rows)) {
        lldp_med_remote_policy_t slots[LLDP_MED_VIEW_POLICY_NUM] = {};
        if (policy_auto == 1) {
            uint32_t vid = 0;
            voice_vlan_qos_t qos{};
            rsd_vlan_voiceVid_get(&vid);
            voice_vlan_qos_get(&qos);
            encode_policy(slots[0], kMedAppVoice, 1, vid, qos.priority, qos.dscp);
        } else {
            // A port may be bound to more valid slots than the view has rows: the first ones in
            // slot order are shown.
            uint32_t used = 0;
            for (uint32_t i = 0; i < LLDP_MED_POLICY_NUM && used < LLDP_MED_VIEW_POLICY_NUM; ++i) {
                if ((e.med_policy_bind & (1u << i)) == 0 || policies[i].valid != 1)
                    continue;
                const lldp_med_policy_t& p = policies[i];
                encode_policy(slots[used++], uint8_t(p.app_type), p.tagged, p.vlan_id, p.priority, p.dscp);
            }
        }
        display_networkPolicy(d, slots);
    }

    if (tx_med_inventory(rows)) {
        for (uint32_t i = 0; i < LLDP_MED_INVENTORY_NUM; ++i) {
            view_text_set(d->inventory[i].value, inventory[i], sizeof inventory[i]);
            d->inventory[i].valid = 1;
        }
    }

    if (tx_med_location(rows)) {
        lldp_remote_location_t loc{};
        loc.valid = 1;
        static_assert(sizeof loc == 1 + sizeof e.med_location);
        std::memcpy(reinterpret_cast<uint8_t*>(&loc) + 1, &e.med_location, sizeof e.med_location);
        display_location(d, &loc);
    }
    return SYS_ERR_OK;
}
