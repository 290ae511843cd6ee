#include "cli/records.h"

#include <cstdio>
#include <vector>

#include "cli/civic.h"
#include "cli/cmdlang.h"

namespace l2g::ctl {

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

Json entry_json(const display_entry_t& d)
{
    Json j;
    j["port"] = d.port;
    j["chassis_subtype"] = d.chassis_subtype;
    j["chassis_subtype_str"] = field_text(d.chassis_subtype_str);
    j["chassis_mac"] = hex_text(d.chassis_mac, sizeof d.chassis_mac, ":");
    j["chassis_id_str"] = field_text(d.chassis_id_str);
    j["port_subtype"] = d.port_subtype;
    j["port_subtype_str"] = field_text(d.port_subtype_str);
    j["port_id_str"] = field_text(d.port_id_str);
    j["port_desc"] = field_text(d.port_desc);
    j["sys_name"] = field_text(d.sys_name);
    j["sys_desc"] = field_text(d.sys_desc);
    j["sys_capa"] = d.sys_capa;
    j["sys_capa_str"] = field_text(d.sys_capa_str);
    j["enabled_capa"] = d.enabled_capa;
    j["enabled_capa_str"] = field_text(d.enabled_capa_str);
    j["mgmt_addr_len"] = d.mgmt_addr_len;
    j["mgmt_addr_subtype"] = d.mgmt_addr_subtype;
    j["mgmt_addr_str"] = field_text(d.mgmt_addr_str);
    j["mgmt_if_subtype"] = d.mgmt_if_subtype;
    j["mgmt_if_number"] = d.mgmt_if_number;
    j["max_frame_valid"] = d.max_frame_valid;
    j["max_frame_size"] = d.max_frame_size;
    j["mac_phy_valid"] = d.mac_phy_valid;
    j["autoneg_support"] = d.autoneg_support;
    j["autoneg_enabled"] = d.autoneg_enabled;
    j["autoneg_cap_str"] = field_text(d.autoneg_cap_str);
    j["mau_type_str"] = field_text(d.mau_type_str);
    j["power_valid"] = d.power_valid;
    j["power_port_class"] = d.power_port_class;
    j["power_port_class_str"] = field_text(d.power_port_class_str);
    j["power_mdi_support"] = d.power_mdi_support;
    j["power_mdi_support_str"] = field_text(d.power_mdi_support_str);
    j["power_mdi_enabled"] = d.power_mdi_enabled;
    j["power_mdi_enabled_str"] = field_text(d.power_mdi_enabled_str);
    j["power_pair_control"] = d.power_pair_control;
    j["power_pair_control_str"] = field_text(d.power_pair_control_str);
    j["power_pair"] = d.power_pair;
    j["power_pair_str"] = field_text(d.power_pair_str);
    j["power_class"] = d.power_class;
    j["power_class_str"] = field_text(d.power_class_str);
    j["power_ext_valid"] = d.power_ext_valid;
    j["power_type"] = d.power_type;
    j["power_type_str"] = field_text(d.power_type_str);
    j["power_source"] = d.power_source;
    j["power_source_str"] = field_text(d.power_source_str);
    j["power_priority"] = d.power_priority;
    j["power_priority_str"] = field_text(d.power_priority_str);
    j["power_pd_requested"] = d.power_pd_requested;
    j["power_pse_allocated"] = d.power_pse_allocated;
    j["link_agg_valid"] = d.link_agg_valid;
    j["link_agg_capability_str"] = field_text(d.link_agg_capability_str);
    j["link_agg_status_str"] = field_text(d.link_agg_status_str);
    j["link_agg_port_id"] = d.link_agg_port_id;
    j["pvid_valid"] = d.pvid_valid;
    j["pvid"] = d.pvid;
    j["vlan_names"] = field_text(d.vlan_names);
    j["ttl"] = d.ttl;
    return j;
}

Json med_json(const display_med_entry_t& d)
{
    Json j;
    j["port"] = d.port;
    j["capa_valid"] = d.capa_valid;
    j["capa"] = d.capa;
    j["capa_str"] = field_text(d.capa_str);
    j["tlv_present"] = d.tlv_present;
    j["device_type"] = d.device_type;
    j["device_type_str"] = field_text(d.device_type_str);
    Json pol = Json::array();
    for (uint32_t k = 0; k < LLDP_MED_VIEW_POLICY_NUM; ++k) {
        const auto& p = d.policy[k];
        if (p.valid != 1)
            continue;
        Json r;
        r["app_type"] = p.app_type;
        r["app_type_str"] = field_text(p.app_type_str);
        r["policy_str"] = field_text(p.policy_str);
        r["tag_str"] = field_text(p.tag_str);
        r["vlan_id"] = p.vlan_id;
        r["priority"] = p.priority;
        r["dscp"] = p.dscp;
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
    j["coord_valid"] = d.coord_valid;
    j["coord_str"] = field_text(d.coord_str);
    j["civic_valid"] = d.civic_valid;
    j["civic_str"] = field_text(d.civic_str);
    j["elin_valid"] = d.elin_valid;
    j["elin_str"] = field_text(d.elin_str);
    j["ext_power_valid"] = d.ext_power_valid;
    j["power_type"] = d.power_type;
    j["power_type_str"] = field_text(d.power_type_str);
    j["power_source"] = d.power_source;
    j["power_source_str"] = field_text(d.power_source_str);
    j["power_priority"] = d.power_priority;
    j["power_priority_str"] = field_text(d.power_priority_str);
    j["power_value"] = d.power_value;
    return j;
}

Json table_counters_json(const lldp_statistic_t& s)
{
    Json j;
    j["rem_tables_inserts"] = s.rem_tables_inserts;
    j["rem_tables_deletes"] = s.rem_tables_deletes;
    j["rem_tables_drops"] = s.rem_tables_drops;
    j["rem_tables_ageouts"] = s.rem_tables_ageouts;
    return j;
}

Json port_counters_json(const lldp_port_statistic_t& s)
{
    Json j;
    j["tx_frames_total"] = s.tx_frames_total;
    j["rx_frames_total"] = s.rx_frames_total;
    j["rx_frames_discarded"] = s.rx_frames_discarded;
    j["rx_frames_errors"] = s.rx_frames_errors;
    j["rx_tlvs_discarded"] = s.rx_tlvs_discarded;
    j["rx_tlvs_unrecognized"] = s.rx_tlvs_unrecognized;
    j["rx_ageouts"] = s.rx_ageouts;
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
    j["valid"] = p.valid;
    j["app_type"] = p.app_type;
    const char* app = cmdlang::app_name(p.app_type);
    j["app_type_str"] = app ? app : "";
    j["vlan_id"] = p.vlan_id;
    j["tagged"] = p.tagged;
    j["priority"] = p.priority;
    j["dscp"] = p.dscp;
    return j;
}

Json tlv_sel_json(const lldp_tlv_sel_t& s)
{
    Json j;
    j["port_desc"] = s.port_desc;
    j["sys_name"] = s.sys_name;
    j["sys_desc"] = s.sys_desc;
    j["sys_capa"] = s.sys_capa;
    j["mac_phy"] = s.mac_phy;
    j["link_agg"] = s.link_agg;
    j["max_frame_size"] = s.max_frame_size;
    j["mgmt_addr"] = s.mgmt_addr;
    return j;
}

Json med_tlv_sel_json(const lldp_med_tlv_sel_t& s)
{
    Json j;
    j["network_policy"] = s.network_policy;
    j["location"] = s.location;
    j["ext_power"] = s.ext_power;
    j["inventory"] = s.inventory;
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
    j["tx_enable"] = e.tx_enable;
    j["rx_enable"] = e.rx_enable;
    j["med_enable"] = e.med_enable;
    j["med_neighbor"] = e.med_neighbor;
    j["voice_neighbor"] = e.voice_neighbor;
    j["tlv_sel"] = tlv_sel_json(e.tlv_sel);
    j["tlv_pvid_enable"] = e.tlv_pvid_enable;
    j["tlv_vlan_mask"] = vlan_mask_text(e.tlv_vlan_mask);
    j["med_tlv_sel"] = med_tlv_sel_json(e.med_tlv_sel);
    j["med_policy_bind"] = e.med_policy_bind;
    j["med_location"] = location_json(e.med_location);
    j["tx_timer"] = e.tx_timer;
    j["link_status"] = e.link_status;
    j["reinit_timer"] = e.reinit_timer;
    j["tx_delay_timer"] = e.tx_delay_timer;
    j["fast_start_count"] = e.fast_start_count;
    return j;
}

Json overload_json(const lldp_tlv_overload_t& o)
{
    Json j;
    auto group = [&](const char* name, int32_t size, uint8_t over) {
        j[std::string(name) + "_size"] = size;
        j[std::string(name) + "_over"] = over;
    };
    group("mandatory", o.mandatory_size, o.mandatory_over);
    group("med_capa", o.med_capa_size, o.med_capa_over);
    group("med_location", o.med_location_size, o.med_location_over);
    group("med_policy", o.med_policy_size, o.med_policy_over);
    group("med_ext_power", o.med_ext_power_size, o.med_ext_power_over);
    group("dot3", o.dot3_size, o.dot3_over);
    group("basic", o.basic_size, o.basic_over);
    group("med_inventory", o.med_inventory_size, o.med_inventory_over);
    group("dot1", o.dot1_size, o.dot1_over);
    j["over"] = o.over;
    j["limit"] = o.limit;
    j["total"] = o.total;
    j["remain"] = o.remain;
    return j;
}

}  // namespace l2g::ctl
