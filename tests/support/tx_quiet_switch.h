// QuietSwitch: the simulated switch with a packet path that allocates nothing, so that a test or
// a benchmark can count every allocation the agent makes while it transmits. Frames are checked
// and counted, the last one kept in a fixed buffer; nothing is recorded or delivered on cables.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "platform/sim/sim_switch.h"

class QuietSwitch : public SimSwitch {
public:
    using SimSwitch::SimSwitch;

    int32_t nic_pkt_alloc(uint32_t length, drv_nic_pkt_t** pkt) override
    {
        if (pkt == nullptr || length > room_.size() || busy_.exchange(true))
            return kErrBadArg;
        pkt_ = drv_nic_pkt_t{};
        pkt_.head = pkt_.data = pkt_.tail = room_.data();
        pkt_.end = room_.data() + length;
        *pkt = &pkt_;
        return 0;
    }
    int32_t nic_pkt_tx(drv_nic_pkt_t* pkt, const uint32_t* port_set, uint32_t, uint32_t, uint32_t) override
    {
        if (pkt != &pkt_ || pkt->tail != pkt->data + pkt->length || pkt->tail > pkt->end)
            bad_.fetch_add(1);
        last_len_ = pkt->length;
        std::memcpy(last_.data(), pkt->data, pkt->length);
        last_port_set_ = port_set[0];
        frames_.fetch_add(1);
        octets_.fetch_add(pkt->length);
        busy_.store(false);
        return 0;
    }
    int32_t nic_pkt_free(drv_nic_pkt_t* pkt) override
    {
        if (pkt != &pkt_)
            bad_.fetch_add(1);
        busy_.store(false);
        return 0;
    }

    // The sim's own VLAN-name lookup copies a std::string; this one reads a fixed table.
    void set_vlan_name(uint32_t vid, const std::string& name)
    {
        SimSwitch::set_vlan_name(vid, name);
        if (vid < names_.size()) {
            names_[vid].fill(0);
            std::memcpy(names_[vid].data(), name.data(), std::min<size_t>(name.size(), 39));
        }
    }
    int32_t vlan_name_get(uint32_t vid, char* buf40) override
    {
        if (buf40 == nullptr || vid >= names_.size())
            return kErrBadArg;
        std::memcpy(buf40, names_[vid].data(), 40);
        return 0;
    }

    uint64_t frames() const { return frames_.load(); }
    uint64_t octets() const { return octets_.load(); }
    uint64_t bad() const { return bad_.load(); }
    uint32_t last_length() const { return last_len_; }
    const uint8_t* last_frame() const { return last_.data(); }

private:
    std::array<uint8_t, 1600> room_{};
    std::array<uint8_t, 1600> last_{};
    drv_nic_pkt_t pkt_{};
    std::atomic<bool> busy_{false};
    std::atomic<uint64_t> frames_{0}, octets_{0}, bad_{0};
    uint32_t last_len_ = 0;
    uint32_t last_port_set_ = 0;
    std::array<std::array<char, 40>, 4096> names_{};
};

#include <cstdio>
#include <string>

#include "proto/lldp/proto_lldp.h"

// Every port of `sim` transmitting with every TLV selected: the basic TLVs, the IEEE 802.3 ones,
// PoE, LLDP-MED with its four selections, four bound policies and the automatic voice policy, a
// location of each format, and the Port VLAN ID with `vlans` named VLANs (2 to vlans + 1) in the
// VLAN set. With med = false the LLDP-MED and IEEE 802.1 parts stay off (basic TLVs only).
template <class Switch>
void tx_configure_full(Switch& sim, uint32_t vlans, bool med = true)
{
    const uint32_t n = sim.port_num();
    sim.set_sys_name("bench-switch");
    sim.set_sys_desc("A managed Ethernet switch of the bench, 48 ports and 4 uplinks");
    sim.set_sys_location("rack 12, row 3");
    sim.set_sys_ip(0x0A000002, 0xFFFFFF00);
    sim.set_voice_vlan(1, 100, voice_vlan_qos_t{5, 46});
    for (uint32_t v = 2; v < 2 + vlans; ++v) {
        char name[40];
        std::snprintf(name, sizeof name, "vlan-%04u-of-the-bench-switch", v);
        sim.set_vlan_name(v, name);
    }
    for (uint32_t p = 0; p < n; ++p) {
        sim.set_link(p, true);
        sim.set_port_descr(p, "port " + std::to_string(p + 1) + " of the bench");
        if (med) {
            sim.set_port_poe(p, 1);
            sim.set_poe_record(p, board_poe_l2data_t{154, 4, 2, 1, 1, 0});
            for (uint32_t v = 2; v < 2 + vlans; ++v)
                sim.set_vlan_membership(p, v, 2);
        }
    }
    LLDP_LOCK();
    lldp_enable = 1;
    lldp_med_policy_auto = med ? 1 : 0;
    const uint32_t apps[] = {2, 3, 5, 6};
    for (uint32_t i = 0; i < 4; ++i) {
        lldp_med_policy_t& pol = lldp_med_policy[i];
        pol = lldp_med_policy_t{};
        pol.valid = 1;
        pol.app_type = apps[i];
        pol.vlan_id = 200 + i;
        pol.tagged = 1;
        pol.priority = uint8_t(i + 1);
        pol.dscp = uint8_t(10 + i);
    }
    for (uint32_t s = 5; s <= 11; ++s)
        std::snprintf(lldp_med_inventory[s], LLDP_STR_LEN, "inventory-%u", s);
    for (uint32_t s = 2; s <= 5; ++s)
        std::snprintf(lldp_nalvo_info[s], LLDP_STR_LEN, "nalvo-%u", s);
    for (uint32_t p = 0; p < n; ++p) {
        lldp_port_entry_t& e = lldp_port_entry[p];
        e.tx_enable = e.rx_enable = e.link_status = 1;
        e.tlv_sel = lldp_tlv_sel_t{1, 1, 1, 1, 1, 1, 1, 1};
        if (!med)
            continue;
        e.med_enable = 1;
        e.med_tlv_sel = lldp_med_tlv_sel_t{1, 1, 1, 1};
        e.med_policy_bind = 0xF;
        e.tlv_pvid_enable = 1;
        for (uint32_t v = 2; v < 2 + vlans; ++v)
            e.tlv_vlan_mask[v / 32] |= 1u << (v % 32);
        lldp_med_location_t& loc = e.med_location;
        loc = lldp_med_location_t{};
        loc.coord_len = 16;
        for (uint32_t i = 0; i < 16; ++i)
            loc.coord[i] = uint8_t(i + 1);
        // LCI length, what (2: the client), country, then CA type 1 "BY" and CA type 3 "Munich".
        const char civic[] = "\x0f\x02" "DE" "\x01\x02" "BY" "\x03\x06" "Munich";
        loc.civic_len = sizeof civic - 1;
        std::memcpy(loc.civic, civic, sizeof civic - 1);
        loc.elin_len = 10;
        std::memcpy(loc.elin, "4085551234", 10);
    }
}

// Makes every port due again, as if its interval had run out.
inline void tx_make_due(uint32_t n)
{
    LLDP_LOCK();
    for (uint32_t p = 0; p < n && p < LLDP_PORT_SLOTS; ++p) {
        lldp_port_entry[p].tx_timer = 0;
        lldp_port_entry[p].tx_delay_timer = 0;
    }
}
