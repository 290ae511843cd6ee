// TLV overload report: the group sizes of a port's LLDPDU, computed with the same size
// functions that frame assembly charges, without building a frame.
#include "proto/lldp/proto_lldp.h"
#include "proto/lldp/lldp_tx_size.h"

using namespace lldp_tx;

namespace {

struct Tally {
    lldp_tlv_overload_t& o;

    // Adds a group; once the total has passed the limit every later group is flagged too,
    // as transmission places no TLV after the first one that does not fit.
    void check(int32_t size, uint8_t& over)
    {
        o.total += size;
        if (o.total > o.limit) {
            over = 1;
            o.over = 1;
        }
    }
};

int32_t policy_group_size(const lldp_port_entry_t& e)
{
    if (is_set(lldp_med_policy_auto))
        return kMedPolicySize;
    int32_t s = 0;
    for (uint32_t i = 0; i < LLDP_MED_POLICY_NUM; ++i)
        if (policy_bound(e.med_policy_bind, i))
            s += kMedPolicySize;
    return s;
}

int32_t basic_group_size(uint32_t port, const lldp_port_entry_t& e)
{
    int32_t s = 0;
    if (is_set(e.tlv_sel.port_desc)) {
        char desc[kPortDescBuf + 1] = {};
        rsd_port_descp_get(port, desc);
        s += text_tlv_size(bounded_len(desc, kPortDescBuf));
    }
    rsd_sys_info_t info{};
    rsd_sys_info_get(&info);
    if (is_set(e.tlv_sel.sys_name))
        s += text_tlv_size(bounded_len(info.sys_name, sizeof info.sys_name));
    if (is_set(e.tlv_sel.sys_desc))
        s += text_tlv_size(bounded_len(info.sys_desc, sizeof info.sys_desc));
    if (is_set(e.tlv_sel.sys_capa))
        s += kSysCapaSize;
    if (is_set(e.tlv_sel.mgmt_addr))
        s += mgmt_addr_size(/*ipv4=*/true);
    return s;
}

int32_t inventory_group_size(const lldp_port_entry_t& e)
{
    if (!is_set(e.med_tlv_sel.inventory))
        return 0;
    int32_t s = 0;
    for (uint32_t sub = kInventoryFirst; sub <= kInventoryLast; ++sub)
        s += inventory_tlv_size(inventory_len(sub));
    return s;
}

int32_t dot1_group_size(uint32_t port, const lldp_port_entry_t& e)
{
    int32_t s = kDot1PvidSize;   // counted whatever tlv_pvid_enable says
    for (uint32_t v = 1; v <= 4094; ++v) {
        if (e.tlv_vlan_mask[v / 32] == 0) {
            v |= 31;   // skip the rest of an empty word
            continue;
        }
        if (!vlan_in_mask(e.tlv_vlan_mask, v))
            continue;
        uint32_t membership = 0;
        rsd_vlan_portOperVlanMembership_get(port, v, &membership);
        if (!vlan_member(membership))
            continue;
        char name[kVlanNameBuf + 1] = {};
        rsd_vlan_name_get(v, name);
        s += vlan_name_tlv_size(vlan_name_len(name));
    }
    return s;
}

}  // namespace

uint32_t lldp_portTlvOverload_get(uint32_t port, lldp_tlv_overload_t* o)
{
    if (o == nullptr)
        return SYS_ERR_NULL_POINTER;
    LLDP_LOCK();
    if (port >= lldp_port_num() || port >= LLDP_PORT_SLOTS)
        return SYS_ERR_PORT_ID;
    const lldp_port_entry_t& e = lldp_port_entry[port];

    const uint32_t f = max_frame_size_read(port);
    *o = lldp_tlv_overload_t{};
    o->limit = budget_limit(f);
    Tally t{*o};

    char name[kPortNameBuf];
    o->mandatory_size = mandatory_size(port_name_read(port, name));
    t.check(o->mandatory_size, o->mandatory_over);

    if (is_set(e.med_enable)) {
        o->med_capa_size = kMedCapaSize;
        t.check(o->med_capa_size, o->med_capa_over);
        if (is_set(e.med_tlv_sel.location)) {
            o->med_location_size = location_size(e.med_location);
            t.check(o->med_location_size, o->med_location_over);
        }
        if (is_set(e.med_tlv_sel.network_policy)) {
            o->med_policy_size = policy_group_size(e);
            t.check(o->med_policy_size, o->med_policy_over);
        }
        if (is_set(e.med_tlv_sel.ext_power)) {
            o->med_ext_power_size = kMedExtPowerSize;
            t.check(o->med_ext_power_size, o->med_ext_power_over);
        }
    }

    o->dot3_size = (is_set(e.tlv_sel.mac_phy) ? kDot3MacPhySize : 0) +
                   (is_set(e.tlv_sel.link_agg) ? kDot3LinkAggSize : 0) +
                   (is_set(e.tlv_sel.max_frame_size) ? kDot3MaxFrameSize : 0);
    t.check(o->dot3_size, o->dot3_over);

    o->basic_size = basic_group_size(port, e);
    t.check(o->basic_size, o->basic_over);

    if (is_set(e.med_enable)) {
        o->med_inventory_size = inventory_group_size(e);
        t.check(o->med_inventory_size, o->med_inventory_over);
    }

    o->dot1_size = dot1_group_size(port, e);
    t.check(o->dot1_size, o->dot1_over);

    o->remain = o->limit - o->total;
    return 0;
}
