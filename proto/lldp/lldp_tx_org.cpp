// LLDPDU assembly: the organizationally specific rows (LLDP-MED, IEEE 802.3, IEEE 802.1 and the
// proprietary TLVs). Each TLV is charged against the budget before it is written.
#include "proto/lldp/lldp_tx_build.h"

#include <bit>
#include <cstring>
#include <type_traits>

#include "proto/lldp/proto_lldp.h"

using namespace lldp_tx;

namespace {

constexpr uint8_t kDot3MdiPse = 0x07;   // PSE, power supported, power enabled

uint8_t type_src_prio(const board_poe_l2data_t& r) { return power_octet_pack(r.type, r.source, r.priority); }

board_poe_l2data_t poe_record(uint32_t port)
{
    board_poe_l2data_t r{};
    board_lldp_poePortL2Data_get(port, &r);
    return r;
}

void policy_tlv(LldpduBuild& b, uint8_t app, uint32_t tagged, uint32_t vid, uint32_t prio, uint32_t dscp)
{
    b.w.begin_org(kOuiMed.octets, kMedSubPolicy, kMedPolicyLen);
    b.w.u8(app);
    b.w.u24(med_policy_pack(tagged, vid, prio, dscp));
    b.w.end();
}

// The power that the port's neighbor asked for, echoed in the Power via MDI TLV.
uint16_t neighbor_requested_power(uint32_t port)
{
    const lldp_remote_entry_t& n = lldp_db[port];
    if (n.chassis_id.str[0] == '\0' || n.ttl_left == 0 || n.power_src == LLDP_POWER_SRC_NONE)
        return 0;
    return n.ext_power.value != 0 ? n.ext_power.value : n.power.pd_requested;
}

char* append_dec(char* p, const char* end, uint32_t v)
{
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0 && n < 10);
    while (n > 0 && p < end)
        *p++ = digits[--n];
    return p;
}

// Slot 5 followed by "%d.%d.%d.%d/" of the switch's address, most significant octet first.
uint32_t management_url(char (&out)[kNalvoBuf + 20], uint32_t ip)
{
    const uint32_t n = bounded_len(lldp_nalvo_info[5], LLDP_STR_LEN);
    std::memcpy(out, lldp_nalvo_info[5], n);
    char* p = out + n;
    const char* end = out + sizeof out - 1;
    for (int shift = 24; shift >= 0; shift -= 8) {
        p = append_dec(p, end, (ip >> shift) & 0xFF);
        if (p < end)
            *p++ = shift != 0 ? '.' : '/';
    }
    *p = '\0';
    return uint32_t(p - out);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Conditions
// ---------------------------------------------------------------------------------------------

bool tx_med(LldpduBuild& b) { return is_set(b.e->med_enable); }
bool tx_med_location(LldpduBuild& b) { return tx_med(b) && is_set(b.e->med_tlv_sel.location); }
bool tx_med_policy(LldpduBuild& b) { return tx_med(b) && is_set(b.e->med_tlv_sel.network_policy); }
bool tx_med_auto_voice(LldpduBuild& b) { return tx_med_policy(b) && is_set(lldp_med_policy_auto); }
// The report counts the automatic Voice policy in place of the bound ones.
bool tx_med_bound_counted(LldpduBuild& b) { return tx_med_policy(b) && !is_set(lldp_med_policy_auto); }
bool tx_med_ext_power(LldpduBuild& b) { return tx_med(b) && is_set(b.e->med_tlv_sel.ext_power); }
bool tx_med_inventory(LldpduBuild& b) { return tx_med(b) && is_set(b.e->med_tlv_sel.inventory); }
bool tx_poe_port(LldpduBuild& b) { return sys_port_isLPortPoe_ret(b.port) == 1; }
bool tx_mac_phy(LldpduBuild& b) { return is_set(b.e->tlv_sel.mac_phy); }
bool tx_link_agg(LldpduBuild& b) { return is_set(b.e->tlv_sel.link_agg); }
bool tx_max_frame(LldpduBuild& b) { return is_set(b.e->tlv_sel.max_frame_size); }
bool tx_pvid(LldpduBuild& b) { return is_set(b.e->tlv_pvid_enable); }

// ---------------------------------------------------------------------------------------------
// LLDP-MED
// ---------------------------------------------------------------------------------------------

int32_t tx_med_capa_size(LldpduBuild&, uint32_t) { return kMedCapaSize; }
void tx_med_capa_write(LldpduBuild& b, uint32_t)
{
    b.w.begin_org(kOuiMed.octets, kMedSubCapa, kMedCapaLen);
    b.w.u16(med_capa_map(b.e->med_tlv_sel));
    b.w.u8(kMedDeviceNetworkConnectivity);
    b.w.end();
}

// One TLV per configured format, in the order of kLocFormats.
int32_t tx_location_size(LldpduBuild& b, uint32_t format)
{
    const LocationPart part = location_part(b.e->med_location, kLocFormats[format]);
    return part.len == 0 ? kNoTlv : location_tlv_size(part.len);
}
void tx_location_write(LldpduBuild& b, uint32_t format)
{
    const LocationPart part = location_part(b.e->med_location, kLocFormats[format]);
    b.w.begin_org(kOuiMed.octets, kMedSubLocation, location_tlv_len(part.len));
    b.w.u8(uint8_t(part.format));
    b.w.bytes(part.data, part.len);
    b.w.end();
}

int32_t tx_policy_size(LldpduBuild&, uint32_t) { return kMedPolicySize; }

// Charged whenever selected, also when the voice VLAN then gives nothing to announce.
void tx_auto_voice_write(LldpduBuild& b, uint32_t)
{
    uint32_t state = 0, vid = 0, def = 0;
    voice_vlan_qos_t qos{};
    voice_vlan_state_get(&state);
    rsd_vlan_voiceVid_get(&vid);
    voice_vlan_qos_get(&qos);
    rsd_vlan_defaultVid_get(&def);
    if (vid != def && state == 1)
        policy_tlv(b, kMedAppVoice, 1, vid, qos.priority, qos.dscp);
}

int32_t tx_bound_policy_size(LldpduBuild& b, uint32_t slot)
{
    return policy_bound(b.e->med_policy_bind, slot) ? kMedPolicySize : kNoTlv;
}
void tx_bound_policy_write(LldpduBuild& b, uint32_t slot)
{
    const lldp_med_policy_t& p = lldp_med_policy[slot];
    policy_tlv(b, uint8_t(p.app_type & 0xFF), p.tagged, p.vlan_id, p.priority, p.dscp);
}

int32_t tx_ext_power_size(LldpduBuild&, uint32_t) { return kMedExtPowerSize; }
void tx_ext_power_write(LldpduBuild& b, uint32_t)
{
    const board_poe_l2data_t r = poe_record(b.port);
    b.w.begin_org(kOuiMed.octets, kMedSubExtPower, kMedExtPowerLen);
    b.w.u8(type_src_prio(r));
    b.w.u16(uint16_t(r.power & 0xFFFF));
    b.w.end();
}

int32_t tx_inventory_size(LldpduBuild&, uint32_t i) { return inventory_tlv_size(inventory_len(kInventoryFirst + i)); }
void tx_inventory_write(LldpduBuild& b, uint32_t i)
{
    const uint32_t s = kInventoryFirst + i;
    const uint32_t n = inventory_len(s);
    b.w.begin_org(kOuiMed.octets, uint8_t(s), inventory_tlv_len(n));
    b.w.bytes(lldp_med_inventory[s], n);
    b.w.end();
}

// ---------------------------------------------------------------------------------------------
// IEEE 802.3
// ---------------------------------------------------------------------------------------------

int32_t tx_dot3_power_size(LldpduBuild&, uint32_t) { return kDot3PowerSize; }
void tx_dot3_power_write(LldpduBuild& b, uint32_t)
{
    const board_poe_l2data_t r = poe_record(b.port);
    b.w.begin_org(kOuiDot3.octets, kDot3SubPower, kDot3PowerLen);
    b.w.u8(kDot3MdiPse);
    b.w.u8(r.pair == 0 ? 1 : 2);
    b.w.u8(uint8_t(r.pclass & 0xFF));
    b.w.u8(type_src_prio(r));
    b.w.u16(neighbor_requested_power(b.port));
    b.w.u16(uint16_t(r.power & 0xFFFF));
    b.w.end();
}

int32_t tx_mac_phy_size(LldpduBuild&, uint32_t) { return kDot3MacPhySize; }
void tx_mac_phy_write(LldpduBuild& b, uint32_t)
{
    uint8_t autoneg = 0;
    uint16_t adv = 0, mau = 0;
    rsd_port_macPhyInfo_get(b.port, &autoneg, &adv, &mau);
    b.w.begin_org(kOuiDot3.octets, kDot3SubMacPhy, kDot3MacPhyLen);
    b.w.u8(autoneg);
    b.w.u16(adv);
    b.w.u16(mau);
    b.w.end();
}

int32_t tx_link_agg_size(LldpduBuild&, uint32_t) { return kDot3LinkAggSize; }
void tx_link_agg_write(LldpduBuild& b, uint32_t)
{
    uint32_t t = kTrunkNone;
    rsd_trunk_port2Trunk_get(b.port, &t);
    const LinkAgg la = link_agg_of(t);
    b.w.begin_org(kOuiDot3.octets, kDot3SubLinkAgg, kDot3LinkAggLen);
    b.w.u8(la.status);
    b.w.u32(la.port_id);
    b.w.end();
}

int32_t tx_max_frame_size(LldpduBuild&, uint32_t) { return kDot3MaxFrameSize; }
void tx_max_frame_write(LldpduBuild& b, uint32_t)
{
    // M as the build read it for its size budget: one read per LLDPDU.
    b.w.begin_org(kOuiDot3.octets, kDot3SubMaxFrame, kDot3MaxFrameLen);
    b.w.u16(uint16_t(b.max_frame & 0xFFFF));
    b.w.end();
}

// ---------------------------------------------------------------------------------------------
// IEEE 802.1
// ---------------------------------------------------------------------------------------------

int32_t tx_pvid_size(LldpduBuild&, uint32_t) { return kDot1PvidSize; }
void tx_pvid_write(LldpduBuild& b, uint32_t)
{
    uint32_t pvid = 0;
    rsd_vlan_portOperPvid_get(b.port, &pvid);
    b.w.begin_org(kOuiDot1.octets, kDot1SubPvid, kDot1PvidLen);
    b.w.u16(uint16_t(pvid & 0xFFFF));
    b.w.end();
}

// Instance i is VLAN i + 1. The platform is asked only about VLANs in the port's set.
int32_t tx_vlan_name_size(LldpduBuild& b, uint32_t i)
{
    const uint32_t v = i + 1;
    if (b.e->tlv_vlan_mask[v / 32] == 0 || !vlan_in_mask(b.e->tlv_vlan_mask, v))
        return kNoTlv;
    uint32_t membership = 0;
    rsd_vlan_portOperVlanMembership_get(b.port, v, &membership);
    if (!vlan_member(membership))
        return kNoTlv;
    static_assert(sizeof b.scratch > kVlanNameBuf);
    std::memset(b.scratch, 0, kVlanNameBuf + 1);
    rsd_vlan_name_get(v, b.scratch);
    b.text = b.scratch;
    b.text_len = vlan_name_len(b.scratch);
    return vlan_name_tlv_size(b.text_len);
}
// The instance of the next VLAN above VLAN i + 1 in the port's set; kVlanMax when there is none.
uint32_t tx_vlan_name_next(const LldpduBuild& b, uint32_t i)
{
    const uint32_t(&mask)[128] = b.e->tlv_vlan_mask;
    constexpr uint32_t kWords = std::extent_v<std::remove_reference_t<decltype(mask)>>;
    uint32_t v = i + 2;   // the VLAN of instance i + 1
    if (v > kVlanMax)
        return kVlanMax;
    uint32_t w = v / 32;
    if (const uint32_t word = mask[w] >> (v % 32); word != 0) {
        v += uint32_t(std::countr_zero(word));
    } else {
        // A port's set holds a few of the 4094 VLANs: the empty words above are passed over
        // four at a time (every build walks them once past its last VLAN).
        ++w;
        while (w + 4 <= kWords && (mask[w] | mask[w + 1] | mask[w + 2] | mask[w + 3]) == 0)
            w += 4;
        while (w < kWords && mask[w] == 0)
            ++w;
        if (w == kWords)
            return kVlanMax;
        v = w * 32 + uint32_t(std::countr_zero(mask[w]));
    }
    return v <= kVlanMax ? v - 1 : kVlanMax;
}

void tx_vlan_name_write(LldpduBuild& b, uint32_t i)
{
    b.w.begin_org(kOuiDot1.octets, kDot1SubVlanName, vlan_name_tlv_len(b.text_len));
    b.w.u16(uint16_t(i + 1));
    b.w.u8(uint8_t(b.text_len));
    b.w.bytes(b.text, b.text_len);
    b.w.end();
}

// ---------------------------------------------------------------------------------------------
// Proprietary
// ---------------------------------------------------------------------------------------------

int32_t tx_nalvo_size(LldpduBuild& b, uint32_t i)
{
    const uint8_t s = kNalvoSubtypes[i];
    uint32_t n = 0;
    if (s == kNalvoSubManagementUrl) {
        n = management_url(b.scratch, b.ip);
        b.text = b.scratch;
    } else if (s == kNalvoSubLocation) {
        b.text = b.info.sys_location;
        n = bounded_len(b.info.sys_location, sizeof b.info.sys_location);
    } else {
        b.text = lldp_nalvo_info[s];
        n = bounded_len(lldp_nalvo_info[s], LLDP_STR_LEN);
    }
    b.text_len = nalvo_str_len(n);
    return nalvo_tlv_size(b.text_len);
}
void tx_nalvo_write(LldpduBuild& b, uint32_t i)
{
    b.w.begin_org(kOuiNalvo.octets, kNalvoSubtypes[i], nalvo_tlv_len(b.text_len));
    b.w.u8(uint8_t(b.text_len));
    b.w.bytes(b.text, b.text_len);
    b.w.end();
}
