#include "cli/records.h"

#include <cstdio>
#include <type_traits>
#include <utility>
#include <vector>

#include "cmdlang/civic.h"
#include "cmdlang/cmdlang.h"
#include "cmdlang/coordinates.h"

// L2G_EACH(m, s, a, b, c) is m(s, a) m(s, b) m(s, c): a list of names, one macro each. Every
// L2G_RESCAN1 takes the list at least one name further, so a list has room for 64 names or more; a
// longer one leaves an L2G_EACH_AGAIN behind, which does not compile.
#define L2G_PARENS ()
#define L2G_EACH_AGAIN() L2G_EACH_STEP
#define L2G_EACH_STEP(m, s, a, ...) m(s, a) __VA_OPT__(L2G_EACH_AGAIN L2G_PARENS (m, s, __VA_ARGS__))
#define L2G_RESCAN1(...) __VA_ARGS__
#define L2G_RESCAN4(...) L2G_RESCAN1(L2G_RESCAN1(L2G_RESCAN1(L2G_RESCAN1(__VA_ARGS__))))
#define L2G_RESCAN16(...) L2G_RESCAN4(L2G_RESCAN4(L2G_RESCAN4(L2G_RESCAN4(__VA_ARGS__))))
#define L2G_RESCAN64(...) L2G_RESCAN16(L2G_RESCAN16(L2G_RESCAN16(L2G_RESCAN16(__VA_ARGS__))))
#define L2G_EACH(m, s, ...) __VA_OPT__(L2G_RESCAN64(L2G_EACH_STEP(m, s, __VA_ARGS__)))

// Puts the named fields of record `s` into the JSON object `j`, in that order, each under its own
// name: L2G_PUT_FIELDS(j, d, port, sys_name) is j["port"] = d.port, j["sys_name"] = the text of d.sys_name.
#define L2G_PUT_FIELD(s, f) (#f, field_value((s).f))
#define L2G_PUT_FIELDS(j, s, ...) Put{j} L2G_EACH(L2G_PUT_FIELD, s, __VA_ARGS__)

namespace l2g::ctl {

namespace {

// A field as its record's JSON holds it: a number as it is, a text field within its fixed size, a
// part of the port record as that part's own record. Other fields have no overload and are put
// by hand.
template <class T>
    requires std::is_arithmetic_v<T>
T field_value(T v)
{
    return v;
}
template <size_t N>
std::string field_value(const char (&f)[N])
{
    return field_text(f);
}
Json field_value(const lldp_tlv_sel_t& s) { return tlv_sel_json(s); }
Json field_value(const lldp_med_tlv_sel_t& s) { return med_tlv_sel_json(s); }
Json field_value(const lldp_med_location_t& l) { return location_json(l); }

// Puts values under their keys, in the order of the calls: Put{j}("a", 1)("b", 2).
struct Put {
    Json& j;
    template <class V>
    Put& operator()(const char* key, V&& v)
    {
        j[key] = std::forward<V>(v);
        return *this;
    }
};

}  // namespace

Json coordinates_json(const cmdlang::Coordinates& c)
{
    Json j;
    j["latitude"] = c.latitude;
    j["latitude_res"] = c.latitude_res;
    j["longitude"] = c.longitude;
    j["longitude_res"] = c.longitude_res;
    j["altitude_type"] = c.altitude_type;
    j["altitude"] = c.altitude;
    j["altitude_res"] = c.altitude_res;
    j["datum"] = c.datum;
    const char* d = cmdlang::datum_name(c.datum);
    j["datum_str"] = d ? d : "";
    return j;
}

std::string hex_text(const uint8_t* p, size_t n, const char* sep)
{
    std::string s;
    for (size_t k = 0; k < n; ++k) {
        char h[3];
        std::snprintf(h, sizeof h, "%02x", p[k]);
        if (k)
            s += sep;
        s += h;
    }
    return s;
}

bool entry_present(const display_entry_t& d) { return d.chassis_subtype != 0 || d.port_subtype != 0; }

namespace {

// The dot3MauType number of a view's MAU type text, or -1 for an empty or unknown text.
int mau_type_of(const char (&text)[33])
{
    const std::string t = field_text(text);
    for (size_t k = 0; k < LLDP_MAU_TYPE_NUM; ++k)
        if (!t.empty() && t == lldp_mau_type_text[k])
            return int(k);
    return -1;
}

}  // namespace

Json entry_json(const display_entry_t& d)
{
    // The fields of a TLV that was not sent (its *_valid not 1) are left out: a zero there is
    // no value, and a reader cannot tell it from one. The *_valid flags themselves stay.
    Json j;
    L2G_PUT_FIELDS(j, d, port, chassis_subtype, chassis_subtype_str);
    j["chassis_mac"] = hex_text(d.chassis_mac, sizeof d.chassis_mac, ":");
    L2G_PUT_FIELDS(j, d, chassis_id_str, port_subtype, port_subtype_str, port_id_str, port_desc, sys_name, sys_desc,
                   sys_capa, sys_capa_str, enabled_capa, enabled_capa_str, mgmt_addr_len);
    if (d.mgmt_addr_len != 0)
        L2G_PUT_FIELDS(j, d, mgmt_addr_subtype, mgmt_addr_str, mgmt_if_subtype, mgmt_if_number);
    L2G_PUT_FIELDS(j, d, max_frame_valid);
    if (d.max_frame_valid == 1)
        L2G_PUT_FIELDS(j, d, max_frame_size);
    L2G_PUT_FIELDS(j, d, mac_phy_valid);
    if (d.mac_phy_valid == 1) {
        L2G_PUT_FIELDS(j, d, autoneg_support, autoneg_enabled, autoneg_cap_str);
        if (const int mau = mau_type_of(d.mau_type_str); mau >= 0)
            j["mau_type"] = mau;
        L2G_PUT_FIELDS(j, d, mau_type_str);
    }
    L2G_PUT_FIELDS(j, d, power_valid);
    if (d.power_valid == 1) {
        L2G_PUT_FIELDS(j, d, power_port_class, power_port_class_str, power_mdi_support, power_mdi_support_str,
                       power_mdi_enabled, power_mdi_enabled_str, power_pair_control, power_pair_control_str,
                       power_pair, power_pair_str, power_class, power_class_str, power_ext_valid);
        if (d.power_ext_valid == 1)
            L2G_PUT_FIELDS(j, d, power_type, power_type_str, power_source, power_source_str, power_priority,
                           power_priority_str, power_pd_requested, power_pse_allocated);
    }
    L2G_PUT_FIELDS(j, d, link_agg_valid);
    if (d.link_agg_valid == 1)
        L2G_PUT_FIELDS(j, d, link_agg_capability_str, link_agg_status_str, link_agg_port_id);
    L2G_PUT_FIELDS(j, d, pvid_valid);
    if (d.pvid_valid == 1)
        L2G_PUT_FIELDS(j, d, pvid);
    L2G_PUT_FIELDS(j, d, vlan_names, ttl);
    return j;
}

Json med_json(const display_med_entry_t& d)
{
    Json j;
    L2G_PUT_FIELDS(j, d, port, capa_valid);
    if (d.capa_valid == 1)
        L2G_PUT_FIELDS(j, d, capa, capa_str);
    L2G_PUT_FIELDS(j, d, tlv_present);
    if (d.capa_valid == 1)
        L2G_PUT_FIELDS(j, d, device_type, device_type_str);
    Json pol = Json::array();
    for (uint32_t k = 0; k < LLDP_MED_VIEW_POLICY_NUM; ++k) {
        const auto& p = d.policy[k];
        if (p.valid != 1)
            continue;
        Json r;
        L2G_PUT_FIELDS(r, p, app_type, app_type_str, policy_str, tag_str, vlan_id, priority, dscp);
        pol.push_back(r);
    }
    j["policy"] = pol;
    Json inv = Json::object();
    for (uint32_t k = 0; k < LLDP_MED_INVENTORY_NUM; ++k) {
        if (d.inventory[k].valid != 1)
            continue;
        const char* key = cmdlang::inventory_key(5 + k);
        inv[key ? key : std::to_string(5 + k)] = field_text(d.inventory[k].value);
    }
    j["inventory"] = inv;
    L2G_PUT_FIELDS(j, d, coord_valid);
    if (d.coord_valid == 1) {
        L2G_PUT_FIELDS(j, d, coord_str);
        cmdlang::Coordinates c;
        if (cmdlang::coordinates_decode(d.coord, cmdlang::kCoordinatesLen, c))
            j["coordinates"] = coordinates_json(c);
    }
    L2G_PUT_FIELDS(j, d, civic_valid);
    if (d.civic_valid == 1)
        L2G_PUT_FIELDS(j, d, civic_str);
    L2G_PUT_FIELDS(j, d, elin_valid);
    if (d.elin_valid == 1)
        L2G_PUT_FIELDS(j, d, elin_str);
    L2G_PUT_FIELDS(j, d, ext_power_valid);
    if (d.ext_power_valid == 1)
        L2G_PUT_FIELDS(j, d, power_type, power_type_str, power_source, power_source_str, power_priority,
                       power_priority_str, power_value);
    return j;
}

Json table_counters_json(const lldp_statistic_t& s)
{
    Json j;
    L2G_PUT_FIELDS(j, s, rem_tables_inserts, rem_tables_deletes, rem_tables_drops, rem_tables_ageouts);
    return j;
}

Json port_counters_json(const lldp_port_statistic_t& s)
{
    Json j;
    L2G_PUT_FIELDS(j, s, tx_frames_total, rx_frames_total, rx_frames_discarded, rx_frames_errors, rx_tlvs_discarded,
                   rx_tlvs_unrecognized, rx_ageouts);
    return j;
}

Json location_json(const lldp_med_location_t& l)
{
    Json j;
    const size_t coord = l.coord_len <= sizeof l.coord ? l.coord_len : sizeof l.coord;
    const size_t civic = l.civic_len <= LLDP_MED_CIVIC_MAX ? l.civic_len : LLDP_MED_CIVIC_MAX;
    const size_t elin = l.elin_len <= LLDP_MED_ELIN_MAX ? l.elin_len : LLDP_MED_ELIN_MAX;
    j["coord_len"] = l.coord_len;
    j["coord"] = hex_text(l.coord, coord);
    cmdlang::Coordinates c;
    if (cmdlang::coordinates_decode(l.coord, coord, c))
        j["coordinates"] = coordinates_json(c);
    j["civic_len"] = l.civic_len;
    j["civic"] = hex_text(l.civic, civic);
    cmdlang::CivicAddress a;
    if (civic && cmdlang::civic_decode(l.civic, civic, a)) {
        Json c;
        c["what"] = a.what;
        c["country"] = a.country;
        Json el = Json::array();
        for (const auto& e : a.elements) {
            const char* name = cmdlang::civic_type_name(e.type);
            el.push_back(Json{{"type", e.type}, {"name", name ? name : ""}, {"value", e.value}});
        }
        c["elements"] = el;
        j["civic_address"] = c;
    }
    j["elin_len"] = l.elin_len;
    j["elin"] = std::string(reinterpret_cast<const char*>(l.elin), elin);
    return j;
}

Json policy_json(const lldp_med_policy_t& p)
{
    Json j;
    L2G_PUT_FIELDS(j, p, valid, app_type);
    const char* app = cmdlang::app_name(p.app_type);
    j["app_type_str"] = app ? app : "";
    L2G_PUT_FIELDS(j, p, vlan_id, tagged, priority, dscp);
    return j;
}

Json tlv_sel_json(const lldp_tlv_sel_t& s)
{
    Json j;
    L2G_PUT_FIELDS(j, s, port_desc, sys_name, sys_desc, sys_capa, mac_phy, link_agg, max_frame_size, mgmt_addr);
    return j;
}

Json med_tlv_sel_json(const lldp_med_tlv_sel_t& s)
{
    Json j;
    L2G_PUT_FIELDS(j, s, network_policy, location, ext_power, inventory);
    return j;
}

std::string vlan_mask_text(const uint32_t (&mask)[128])
{
    std::vector<uint32_t> vlans;
    for (uint32_t v = 1; v <= 4094; ++v)
        if (mask[v / 32] & (1u << (v % 32)))
            vlans.push_back(v);
    return cmdlang::format_number_list(vlans);
}

Json port_entry_json(const lldp_port_entry_t& e)
{
    Json j;
    const uint32_t mode = e.tx_enable == 1 ? (e.rx_enable == 1 ? 3 : 2) : (e.rx_enable == 1 ? 1 : 4);
    j["mode"] = cmdlang::mode_name(mode);
    L2G_PUT_FIELDS(j, e, tx_enable, rx_enable, med_enable, med_neighbor, voice_neighbor, tlv_sel,
                   tlv_pvid_enable);
    j["tlv_vlan_mask"] = vlan_mask_text(e.tlv_vlan_mask);
    L2G_PUT_FIELDS(j, e, med_tlv_sel, med_policy_bind, med_location, tx_timer, link_status, reinit_timer,
                   tx_delay_timer, fast_start_count);
    return j;
}

Json overload_json(const lldp_tlv_overload_t& o)
{
    Json j;
    L2G_PUT_FIELDS(j, o, mandatory_size, mandatory_over, med_capa_size, med_capa_over, med_location_size,
                   med_location_over, med_policy_size, med_policy_over, med_ext_power_size, med_ext_power_over,
                   dot3_size, dot3_over, basic_size, basic_over, med_inventory_size, med_inventory_over, dot1_size,
                   dot1_over, over, limit, total, remain);
    return j;
}

}  // namespace l2g::ctl
