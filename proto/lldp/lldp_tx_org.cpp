// LLDPDU assembly: the organizationally specific rows (LLDP-MED, IEEE 802.3, IEEE 802.1 and the
// proprietary TLVs). Each TLV is charged against the budget before it is written.
#include "proto/lldp/lldp_tx_build.h"

#include "proto/lldp/proto_lldp.h"

using namespace lldp_tx;

namespace {

enum : uint8_t {
    kMedSubCapa = 1,
    kMedSubPolicy = 2,
    kMedSubLocation = 3,
    kMedSubExtPower = 4,
    kDot3SubMacPhy = 1,
    kDot3SubPower = 2,
    kDot3SubLinkAgg = 3,
    kDot3SubMaxFrame = 4,
    kDot1SubPvid = 1,
    kDot1SubVlanName = 3,
};
constexpr uint8_t kMedDeviceNetworkConnectivity = 4;
constexpr uint8_t kMedAppVoice = 1;
constexpr uint8_t kDot3MdiPse = 0x07;   // PSE, power supported, power enabled
constexpr uint32_t kTrunkNone = 0xFFFF;
constexpr uint32_t kVlanMax = 4094;

// Power type in bits 7-6, source in 5-4, priority in 3-0.
uint8_t type_src_prio(const board_poe_l2data_t& r)
{
    return uint8_t(((r.type & 0x3) << 6) | ((r.source & 0x3) << 4) | (r.priority & 0xF));
}

board_poe_l2data_t poe_record(uint32_t port)
{
    board_poe_l2data_t r{};
    board_lldp_poePortL2Data_get(port, &r);
    return r;
}

void policy_tlv(LldpduBuild& b, uint8_t app, uint32_t tagged, uint32_t vid, uint32_t prio, uint32_t dscp)
{
    // U (policy unknown) = 0, T 1 bit, X = 0, VLAN ID 12 bits, priority 3 bits, DSCP 6 bits;
    // every value is cut to its width, the T flag included.
    const uint32_t bits = ((tagged & 0x1) << 22) | ((vid & 0xFFF) << 9) | ((prio & 0x7) << 6) | (dscp & 0x3F);
    b.w.begin_org(kOuiMed, kMedSubPolicy, kMedPolicyLen);
    b.w.u8(app);
    b.w.u24(bits);
    b.w.end();
}

void auto_voice_policy(LldpduBuild& b)
{
    // Charged whenever selected, also when the voice VLAN then gives nothing to announce.
    if (!b.charge(kMedPolicySize))
        return;
    uint32_t state = 0, vid = 0, def = 0;
    voice_vlan_qos_t qos{};
    voice_vlan_state_get(&state);
    rsd_vlan_voiceVid_get(&vid);
    voice_vlan_qos_get(&qos);
    rsd_vlan_defaultVid_get(&def);
    if (vid != def && state == 1)
        policy_tlv(b, kMedAppVoice, 1, vid, qos.priority, qos.dscp);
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

void nalvo_tlv(LldpduBuild& b, uint8_t subtype, const char* s, uint32_t n)
{
    const uint32_t len = nalvo_str_len(n);
    if (!b.charge(nalvo_tlv_size(len)))
        return;
    b.w.begin_org(kOuiNalvo, subtype, nalvo_tlv_len(len));
    b.w.u8(uint8_t(len));
    b.w.bytes(s, len);
    b.w.end();
}

}  // namespace

void lldp_tx_med_rows(LldpduBuild& b, const lldp_port_entry_t& e)
{
    if (!is_set(e.med_enable))
        return;
    const lldp_med_tlv_sel_t& sel = e.med_tlv_sel;

    if (b.charge(kMedCapaSize)) {   // row 4
        const uint16_t capa = uint16_t(1 | (is_set(sel.network_policy) << 1) | (is_set(sel.location) << 2) |
                                       (is_set(sel.ext_power) << 3) | (is_set(sel.inventory) << 5));
        b.w.begin_org(kOuiMed, kMedSubCapa, kMedCapaLen);
        b.w.u16(capa);
        b.w.u8(kMedDeviceNetworkConnectivity);
        b.w.end();
    }

    if (is_set(sel.location)) {     // row 5, one TLV per configured format
        const lldp_med_location_t& loc = e.med_location;
        for (LocFormat f : kLocFormats) {
            const LocationPart part = location_part(loc, f);
            if (part.len == 0 || !b.charge(location_tlv_size(part.len)))
                continue;
            b.w.begin_org(kOuiMed, kMedSubLocation, location_tlv_len(part.len));
            b.w.u8(uint8_t(part.format));
            b.w.bytes(part.data, part.len);
            b.w.end();
        }
    }

    if (is_set(sel.network_policy)) {   // row 6
        if (is_set(lldp_med_policy_auto))
            auto_voice_policy(b);
        for (uint32_t i = 0; i < LLDP_MED_POLICY_NUM; ++i) {
            if (!policy_bound(e.med_policy_bind, i) || !b.charge(kMedPolicySize))
                continue;
            const lldp_med_policy_t& p = lldp_med_policy[i];
            policy_tlv(b, uint8_t(p.app_type & 0xFF), p.tagged, p.vlan_id, p.priority, p.dscp);
        }
    }

    if (is_set(sel.ext_power) && b.charge(kMedExtPowerSize)) {   // row 7
        const board_poe_l2data_t r = poe_record(b.port);
        b.w.begin_org(kOuiMed, kMedSubExtPower, kMedExtPowerLen);
        b.w.u8(type_src_prio(r));
        b.w.u16(uint16_t(r.power & 0xFFFF));
        b.w.end();
    }
}

void lldp_tx_dot3_rows(LldpduBuild& b, const lldp_port_entry_t& e)
{
    if (sys_port_isLPortPoe_ret(b.port) == 1 && b.charge(kDot3PowerSize)) {   // row 8
        const board_poe_l2data_t r = poe_record(b.port);
        b.w.begin_org(kOuiDot3, kDot3SubPower, kDot3PowerLen);
        b.w.u8(kDot3MdiPse);
        b.w.u8(r.pair == 0 ? 1 : 2);
        b.w.u8(uint8_t(r.pclass & 0xFF));
        b.w.u8(type_src_prio(r));
        b.w.u16(neighbor_requested_power(b.port));
        b.w.u16(uint16_t(r.power & 0xFFFF));
        b.w.end();
    }

    if (is_set(e.tlv_sel.mac_phy) && b.charge(kDot3MacPhySize)) {   // row 9
        uint8_t autoneg = 0;
        uint16_t adv = 0, mau = 0;
        rsd_port_macPhyInfo_get(b.port, &autoneg, &adv, &mau);
        b.w.begin_org(kOuiDot3, kDot3SubMacPhy, kDot3MacPhyLen);
        b.w.u8(autoneg);
        b.w.u16(adv);
        b.w.u16(mau);
        b.w.end();
    }

    if (is_set(e.tlv_sel.link_agg) && b.charge(kDot3LinkAggSize)) {   // row 10
        uint32_t t = kTrunkNone;
        rsd_trunk_port2Trunk_get(b.port, &t);
        const bool in_trunk = t != kTrunkNone;
        b.w.begin_org(kOuiDot3, kDot3SubLinkAgg, kDot3LinkAggLen);
        b.w.u8(in_trunk ? 3 : 1);
        b.w.u32(in_trunk ? t + 1 : 0);
        b.w.end();
    }

    if (is_set(e.tlv_sel.max_frame_size) && b.charge(kDot3MaxFrameSize)) {   // row 11
        const uint32_t m = max_frame_size_read(b.port);
        b.w.begin_org(kOuiDot3, kDot3SubMaxFrame, kDot3MaxFrameLen);
        b.w.u16(uint16_t(m & 0xFFFF));
        b.w.end();
    }
}

void lldp_tx_inventory_rows(LldpduBuild& b, const lldp_port_entry_t& e)
{
    if (!is_set(e.med_enable) || !is_set(e.med_tlv_sel.inventory))
        return;
    for (uint32_t s = kInventoryFirst; s <= kInventoryLast; ++s) {
        const uint32_t n = inventory_len(s);
        if (!b.charge(inventory_tlv_size(n)))
            continue;
        b.w.begin_org(kOuiMed, uint8_t(s), inventory_tlv_len(n));
        b.w.bytes(lldp_med_inventory[s], n);
        b.w.end();
    }
}

void lldp_tx_dot1_rows(LldpduBuild& b, const lldp_port_entry_t& e)
{
    if (is_set(e.tlv_pvid_enable) && b.charge(kDot1PvidSize)) {   // row 18
        uint32_t pvid = 0;
        rsd_vlan_portOperPvid_get(b.port, &pvid);
        b.w.begin_org(kOuiDot1, kDot1SubPvid, kDot1PvidLen);
        b.w.u16(uint16_t(pvid & 0xFFFF));
        b.w.end();
    }

    // Row 19: the platform is asked only about VLANs in the port's set; empty words are skipped.
    for (uint32_t word = 0; word <= kVlanMax / 32; ++word) {
        if (e.tlv_vlan_mask[word] == 0)
            continue;
        for (uint32_t bit = 0; bit < 32; ++bit) {
            const uint32_t v = word * 32 + bit;
            if (v < 1 || v > kVlanMax || !vlan_in_mask(e.tlv_vlan_mask, v))
                continue;
            uint32_t membership = 0;
            rsd_vlan_portOperVlanMembership_get(b.port, v, &membership);
            if (!vlan_member(membership))
                continue;
            char name[kVlanNameBuf + 1] = {};
            rsd_vlan_name_get(v, name);
            const uint32_t n = vlan_name_len(name);
            if (!b.charge(vlan_name_tlv_size(n)))
                continue;
            b.w.begin_org(kOuiDot1, kDot1SubVlanName, vlan_name_tlv_len(n));
            b.w.u16(uint16_t(v));
            b.w.u8(uint8_t(n));
            b.w.bytes(name, n);
            b.w.end();
        }
    }
}

void lldp_tx_nalvo_rows(LldpduBuild& b)
{
    for (uint8_t s : {uint8_t(2), uint8_t(3), uint8_t(4)})
        nalvo_tlv(b, s, lldp_nalvo_info[s], bounded_len(lldp_nalvo_info[s], LLDP_STR_LEN));
    char url[kNalvoBuf + 20];
    const uint32_t n = management_url(url, b.ip);
    nalvo_tlv(b, 5, url, n);
    nalvo_tlv(b, 7, b.info.sys_location, bounded_len(b.info.sys_location, sizeof b.info.sys_location));
}
