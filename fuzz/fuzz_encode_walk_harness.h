// One fuzz input as one port's configuration, its LLDPDU built by the transmit side and that
// LLDPDU received again; shared by the libFuzzer target and the unit test that replays the
// corpus.
//
// Each input runs on a simulated switch of its own (28 ports, nothing loaded), installed for the
// duration of the call. The input is read front to back (octets past its end read as zero):
//   transmit port, receive port, delivery (bit 0 over a cable, else injected; bits 1-2 the
//   outer and inner VLAN tag of an injected frame; bit 3 the per-port frame size service;
//   bit 4 no IPv4 address; bits 5-6 the PoE answer 0, 1, 1, 2),
//   the eight TLV selection flags, PVID enable, LLDP-MED enable, the four LLDP-MED selections
//   (each octet mod 4 gives 0, 1, 1 or 2: a flag of 2 is not set),
//   hold time, transmit interval (16 bits),
//   up to 8 network policies {slot, valid, application type, VLAN, tagged, priority, DSCP} and a
//   32-bit binding, automatic policy with the voice VLAN {state, VLAN, priority, DSCP, default},
//   a location {coordinate, civic, ELIN lengths within 16, 160, 25, then their octets},
//   up to 11 VLANs {VLAN ID, membership, name} put into the VLAN mask,
//   system name (up to 299 octets), description (799), location (199), port description (199),
//   port name (39), each of any octets, NUL included,
//   inventory strings 5 to 11 and proprietary strings 2 to 5 (up to 79 octets each),
//   the PoE record, maximum frame size, MAC/PHY data, trunk, PVID, switch MAC, IPv4 address.
//
// The run fails when the build refused a write or passed the frame limit, the frame is not well
// formed or not as long as the TLVs that the configuration and the size budget give, the receiver does not store it, counts an error or discards a TLV it should have kept,
// or the neighbor's chassis ID, port ID, time to live, port description, system name, system
// description, LLDP-MED capabilities, locations and inventory, PVID or VLAN names differ from what
// was configured, cut to what the TLVs carry; and when a block or frame is left behind.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_agent_reset.h"
#include "platform/sim/sim_switch.h"
#include "proto/lldp/lldp_tx_build.h"
#include "proto/lldp/proto_lldp.h"

inline constexpr uint32_t kFuzzEncodePorts = 28;

// What one input led to, for tests that check the seeds reach reception.
struct FuzzEncodeWalkResult {
    uint32_t frame_len = 0;
    uint32_t tlvs = 0;            // End of LLDPDU included
    std::string sys_name;         // the neighbor's, as stored
    uint16_t ttl = 0;
    uint32_t tlvs_discarded = 0;
    uint32_t tlvs_unrecognized = 0;
};

namespace fuzz_encode {

inline char* context()
{
    static char text[128];
    return text;
}
inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_encode_walk: %s\n", context());
    fuzz_fail("fuzz_encode_walk", what);
}

inline uint8_t flag(uint8_t o)
{
    static constexpr uint8_t kFlags[4] = {0, 1, 1, 2};
    return kFlags[o & 3];
}

// The platform's text as the agent reads it: at most cap - 1 octets, up to the first NUL.
inline std::string platform_text(const std::string& s, size_t cap)
{
    std::string t = s.substr(0, std::min(s.size(), cap - 1));
    return t.substr(0, strnlen(t.c_str(), t.size()));
}

// What the configuration leads the receiver to expect, from the input alone.
struct Expect {
    uint32_t port_name_len = 0;
    std::string port_name, port_desc, sys_name, sys_desc;
    uint16_t ttl = 0;
    lldp_tlv_sel_t sel{};
    uint32_t med_enable = 0;
    lldp_med_tlv_sel_t med_sel{};
    uint32_t policy_auto = 0;
    lldp_med_policy_t policy[LLDP_MED_POLICY_NUM]{};
    uint32_t bind = 0;
    lldp_med_location_t loc{};
    int32_t poe = 0;
    int32_t limit = 0;
    uint32_t pvid_enable = 0;
    bool voice_sent = false;              // the voice VLAN gives an automatic policy to announce
    uint32_t ip = 0;
    uint16_t pvid = 0;
    std::vector<std::string> inventory;   // the strings of subtypes 5 to 11, as the slots hold them
    std::vector<uint32_t> nalvo;          // lengths of the proprietary strings 2, 3, 4, 5 (URL), 7
    std::vector<std::pair<uint16_t, std::string>> vlan_names;   // the VLAN Name TLVs, in VLAN order
};

// Charges of the rows up to the System Description, in build order; used when a row is
// selected, as the budget rule of the build has it.
inline int32_t location_charge(const lldp_med_location_t& l)
{
    int32_t s = 0;
    for (uint32_t n : {uint32_t(l.coord_len), uint32_t(l.civic_len), uint32_t(l.elin_len)})
        if (n != 0)
            s += int32_t(n) + 7;
    return s;
}

struct Presence {
    bool med_capa = false, port_desc = false, sys_name = false, sys_desc = false, pvid = false;
    bool location[3] = {};               // coordinate, civic, ELIN written
    uint32_t inventory = 0;              // Inventory TLVs written (from subtype 5 on)
    uint32_t vlan_names = 0;             // VLAN Name TLVs written
    uint32_t frame_len = 0;              // the whole frame, End of LLDPDU included
};

// Walks the build order with its budget rule: each selected TLV is charged and written only if
// the charge keeps the budget within the limit.
inline Presence expected_presence(const Expect& x)
{
    Presence pr;
    int32_t used = int32_t(x.port_name_len) + 18;
    uint32_t written = 0;
    auto charge = [&](uint32_t size, bool write = true) {
        used += int32_t(size);
        const bool fits = used <= x.limit;
        if (fits && write)
            written += size;
        return fits;
    };
    const bool med = x.med_enable == 1;
    if (med)
        pr.med_capa = charge(9);
    if (med && x.med_sel.location == 1) {
        const uint32_t lens[3] = {x.loc.coord_len, x.loc.civic_len, x.loc.elin_len};
        for (int f = 0; f < 3; ++f)
            if (lens[f] != 0)
                pr.location[f] = charge(lens[f] + 7);
    }
    if (med && x.med_sel.network_policy == 1) {
        if (x.policy_auto == 1)
            charge(10, x.voice_sent);
        for (uint32_t i = 0; i < LLDP_MED_POLICY_NUM; ++i)
            if ((x.bind >> i & 1u) && x.policy[i].valid == 1)
                charge(10);
    }
    if (med && x.med_sel.ext_power == 1)
        charge(9);
    if (x.poe == 1)
        charge(14);
    if (x.sel.mac_phy == 1)
        charge(11);
    if (x.sel.link_agg == 1)
        charge(11);
    if (x.sel.max_frame_size == 1)
        charge(8);
    auto text = [&](uint8_t selected, const std::string& t, bool& present) {
        if (selected == 1)
            present = charge(uint32_t(std::min<size_t>(t.size(), 511)) + 2);
    };
    text(x.sel.port_desc, x.port_desc, pr.port_desc);
    text(x.sel.sys_name, x.sys_name, pr.sys_name);
    text(x.sel.sys_desc, x.sys_desc, pr.sys_desc);
    if (x.sel.sys_capa == 1)
        charge(6);
    if (x.sel.mgmt_addr == 1)
        charge(x.ip != 0 ? 14 : 16);
    if (med && x.med_sel.inventory == 1)
        for (const std::string& t : x.inventory)
            pr.inventory += charge(uint32_t(t.size()) + 6) ? 1 : 0;
    if (x.pvid_enable == 1)
        pr.pvid = charge(8);
    for (const auto& v : x.vlan_names)
        pr.vlan_names += charge(uint32_t(v.second.size()) + 9) ? 1 : 0;
    for (uint32_t n : x.nalvo)
        charge(std::min<uint32_t>(n, 255) + 7);
    pr.frame_len = 14 + x.port_name_len + 18 + written;
    return pr;
}

// ---- the frame as built ----------------------------------------------------------------------

struct Tlv {
    uint8_t type;
    uint32_t len;
    const uint8_t* v;
    uint32_t oui() const { return len >= 3 ? uint32_t(v[0]) << 16 | uint32_t(v[1]) << 8 | v[2] : 0; }
    uint8_t sub() const { return len >= 4 ? v[3] : 0; }
};

// Splits the LLDPDU behind the Ethernet header; fails unless End of LLDPDU closes the frame.
inline std::vector<Tlv> split(const uint8_t* f, uint32_t n)
{
    std::vector<Tlv> out;
    uint32_t off = 14;
    for (;;) {
        if (off + 2 > n)
            fail("the LLDPDU ends without End of LLDPDU");
        Tlv t{uint8_t(f[off] >> 1), uint32_t(f[off] & 1) << 8 | f[off + 1], f + off + 2};
        if (off + 2 + t.len > n)
            fail("a TLV runs past the frame");
        out.push_back(t);
        off += 2 + t.len;
        if (t.type == 0) {
            if (t.len != 0 || off != n)
                fail("End of LLDPDU is not the last two octets");
            return out;
        }
    }
}

// TLVs the receiver discards by its own rules although the switch sends them as configured: a
// location shorter than its format's minimum, a policy of an application type outside 1 to 8,
// and the management address in its MAC form. Counted as {discarded, unrecognised}.
inline std::pair<uint32_t, uint32_t> expected_refusals(const std::vector<Tlv>& tlvs)
{
    uint32_t discarded = 0, unrecognized = 0;
    for (const Tlv& t : tlvs) {
        if (t.type == 8 && t.len >= 2 && t.v[1] != 1 && t.v[1] != 2) {
            ++discarded;
            ++unrecognized;
        }
        if (t.type != 127 || t.oui() != 0x0012BB)
            continue;
        if (t.sub() == 3) {
            static constexpr uint32_t kMin[4] = {0, 21, 11, 15};
            const uint8_t format = t.v[4];
            if (format < 1 || format > 3 || t.len < kMin[format])
                ++discarded;
        }
        if (t.sub() == 2 && (t.v[4] == 0 || t.v[4] > 8)) {
            ++discarded;
            ++unrecognized;
        }
    }
    return {discarded, unrecognized};
}

inline std::vector<uint8_t> with_tags(const uint8_t* f, uint32_t n, bool outer, bool inner)
{
    std::vector<uint8_t> out(f, f + 12);
    if (outer)
        out.insert(out.end(), {0x88, 0xA8, 0x00, 0x64});
    if (inner)
        out.insert(out.end(), {0x81, 0x00, 0x00, 0x0A});
    out.insert(out.end(), f + 12, f + n);
    return out;
}

inline void receive(uint32_t port, const std::vector<uint8_t>& octets, bool outer, bool inner)
{
    drv_nic_pkt_t* pkt = nullptr;
    if (rsd_nic_pkt_alloc(uint32_t(octets.size()), &pkt) != 0 || pkt == nullptr)
        fail("no packet");
    std::memcpy(pkt->data, octets.data(), octets.size());
    pkt->length = uint32_t(octets.size());
    pkt->tail = pkt->data + octets.size();
    pkt->rx_port = port;
    pkt->rx_outer_tag = outer ? 1 : 0;
    pkt->rx_inner_tag = inner ? 1 : 0;
    pkt->rx_vid = inner ? 10 : outer ? 100 : 0;
    if (lldp_pkt_rx(pkt) != 0)
        fail("lldp_pkt_rx did not return 0");
}

inline bool text_is(const char* field, size_t room, const std::string& want)
{
    return strnlen(field, room) == want.size() && std::memcmp(field, want.data(), want.size()) == 0;
}

// ---- one input -------------------------------------------------------------------------------

inline FuzzEncodeWalkResult run(SimSwitch& sim, FuzzReader& in)
{
    Expect x;
    const uint32_t tx = in.u8() % kFuzzEncodePorts;
    uint32_t rx = in.u8() % kFuzzEncodePorts;
    const uint8_t how = in.u8();
    const bool cabled = how & 0x01;
    const bool outer = !cabled && (how & 0x02);
    const bool inner = !cabled && (how & 0x04);
    if (cabled && rx == tx)
        rx = (tx + 1) % kFuzzEncodePorts;
    if (how & 0x08)
        sim.set_chip_family(CHIP_FAMILY_PORT_FRAME_SIZE);
    x.poe = (how >> 5 & 3) == 3 ? 2 : (how >> 5 & 3) != 0 ? 1 : 0;
    sim.set_port_poe(tx, x.poe);

    // ---- the configuration operations ----
    uint8_t sel[8];
    for (uint8_t& f : sel)
        f = flag(in.u8());
    std::memcpy(&x.sel, sel, 8);
    if (lldp_portTlvSel_set(tx, x.sel) != 0)
        fail("TLV selection refused");
    x.pvid_enable = flag(in.u8());
    if (lldp_portTlvPvidEnable_set(tx, x.pvid_enable) != 0)
        fail("PVID enable refused");
    x.med_enable = flag(in.u8());
    if (lldp_portMedEnable_set(tx, x.med_enable) != 0)
        fail("LLDP-MED enable refused");
    x.med_sel = {flag(in.u8()), flag(in.u8()), flag(in.u8()), flag(in.u8())};
    if (lldp_portMedTlvSel_set(tx, x.med_sel) != 0)
        fail("LLDP-MED selection refused");

    const uint8_t hold = in.u8();
    const uint16_t interval = in.u16();
    lldp_holdtime_set(hold);
    lldp_tx_interval_set(interval);
    x.ttl = uint16_t(std::min<uint64_t>(uint64_t(interval) * hold, 65535));

    for (uint32_t k = in.u8() % 9; k > 0; --k) {
        const uint32_t slot = in.u8() % LLDP_MED_POLICY_NUM;
        lldp_med_policy_t p{};
        p.valid = flag(in.u8());
        p.app_type = in.u8();
        p.vlan_id = in.u16();
        p.tagged = flag(in.u8());
        p.priority = in.u8();
        p.dscp = in.u8();
        if (lldp_medNetworkPolicy_set(slot, p) != 0)
            fail("network policy refused");
        x.policy[slot] = p;
    }
    const uint32_t bind = in.u32();
    if (lldp_portMedNetworkPolicyBind_set(tx, bind) == 0)
        x.bind = bind;
    x.policy_auto = flag(in.u8());
    lldp_medNetworkPolicyAuto_set(x.policy_auto);
    {
        const uint32_t state = flag(in.u8());
        const uint32_t vid = in.u16() % 4096;
        const uint32_t prio = in.u8(), dscp = in.u8();
        sim.set_voice_vlan(state, vid, voice_vlan_qos_t{prio, dscp});
        const uint32_t def = in.u16() % 4096;
        sim.set_default_vid(def);
        x.voice_sent = state == 1 && vid != def;
    }

    x.loc.coord_len = uint8_t(in.u8() % (LLDP_MED_COORD_MAX + 1));
    x.loc.civic_len = uint16_t(in.u8() % (LLDP_MED_CIVIC_MAX + 1));
    x.loc.elin_len = uint16_t(in.u8() % (LLDP_MED_ELIN_MAX + 1));
    in.bytes(x.loc.coord, x.loc.coord_len);
    in.bytes(x.loc.civic, x.loc.civic_len);
    in.bytes(x.loc.elin, x.loc.elin_len);
    if (lldp_portMedLocation_set(tx, x.loc) != 0)
        fail("a location within the limits was refused");

    lldp_vlan_mask_t mask{};
    std::map<uint32_t, std::pair<uint32_t, std::string>> vlans;   // VLAN: membership, name
    vlans[1] = {2, "default"};                                    // the switch's own VLAN 1
    for (uint32_t k = in.u8() % 12; k > 0; --k) {
        const uint32_t vid = in.u16() % 4096;
        const uint32_t membership = in.u8() % 4;
        const std::string name = in.str(in.u8() % 48);
        sim.set_vlan_membership(tx, vid, membership);
        sim.set_vlan_name(vid, name);
        vlans[vid] = {membership, name};
        mask.word[vid / 32] |= 1u << (vid % 32);
    }
    // Refused when a VLAN lacks the port; then the mask stays empty and no VLAN Name is sent.
    if (lldp_portTlvVlanmask_set(tx, mask) == 0)
        for (const auto& [vid, v] : vlans)
            if (vid >= 1 && vid <= 4094 && (mask.word[vid / 32] >> (vid % 32) & 1u) && (v.first == 2 || v.first == 3))
                x.vlan_names.push_back({uint16_t(vid), platform_text(v.second, 40)});

    const std::string sys_name = in.str(in.u16() % 300);
    const std::string sys_desc = in.str(in.u16() % 800);
    const std::string sys_loc = in.str(in.u8() % 200);
    const std::string port_desc = in.str(in.u8() % 200);
    const std::string port_name = in.str(in.u8() % 40);
    sim.set_sys_name(sys_name);
    sim.set_sys_desc(sys_desc);
    sim.set_sys_location(sys_loc);
    sim.set_port_descr(tx, port_desc);
    sim.set_port_name(tx, port_name);
    x.sys_name = platform_text(sys_name, sizeof(rsd_sys_info_t::sys_name));
    x.sys_desc = platform_text(sys_desc, sizeof(rsd_sys_info_t::sys_desc));
    x.port_desc = platform_text(port_desc, 128);
    x.port_name = platform_text(port_name, 32);
    x.port_name_len = uint32_t(x.port_name.size());

    // Strings reach the slots up to their NUL, cut to 63 characters.
    auto slot_len = [](const std::string& t) { return std::min<uint32_t>(uint32_t(strnlen(t.c_str(), t.size())), 63); };
    for (uint32_t s = 5; s <= 11; ++s) {
        const std::string t = in.str(in.u8() % 80);
        lldp_medInventory_set(s, t.c_str());
        x.inventory.push_back(t.substr(0, slot_len(t)));
    }
    for (uint32_t s = 2; s <= 5; ++s) {
        const std::string t = in.str(in.u8() % 80);
        lldp_nalvo_set(s, t.c_str());
        x.nalvo.push_back(slot_len(t));
    }

    board_poe_l2data_t poe{};
    in.bytes(&poe, sizeof poe);
    sim.set_poe_record(tx, poe);
    const uint32_t max_frame = in.u16();
    sim.set_max_frame(max_frame);
    sim.set_port_max_frame(tx, max_frame);
    x.limit = max_frame < 1519 ? int32_t(max_frame) - 30 : 1488;
    {
        const uint8_t autoneg = in.u8();
        const uint16_t adv = in.u16(), mau = in.u16();
        sim.set_mac_phy(tx, autoneg, adv, mau);
        const uint8_t trunk = in.u8();
        sim.set_trunk(tx, trunk == 0xFF ? SimSwitch::kNoTrunk : trunk % 8);
        x.pvid = uint16_t(in.u16() % 4096);
        sim.set_pvid(tx, x.pvid);
    }
    std::array<uint8_t, 6> mac{};
    in.bytes(mac.data(), 6);
    sim.set_sys_mac(mac);
    {
        LLDP_LOCK();
        std::memcpy(lldp_sys_mac, mac.data(), 6);   // read once at start
    }
    x.ip = (how & 0x10) ? 0 : in.u32();
    sim.set_sys_ip(x.ip, 0xFFFFFF00);
    {
        // Subtype 5 carries its slot and the address as "%d.%d.%d.%d/"; subtype 7 the location.
        char url[20];
        std::snprintf(url, sizeof url, "%u.%u.%u.%u/", x.ip >> 24, x.ip >> 16 & 0xFF, x.ip >> 8 & 0xFF, x.ip & 0xFF);
        x.nalvo[3] += uint32_t(std::strlen(url));
        x.nalvo.push_back(uint32_t(platform_text(sys_loc, sizeof(rsd_sys_info_t::sys_location)).size()));
    }

    std::snprintf(context(), 128, "port %u to %u (%s), name %u octets, limit %d, ttl %u", unsigned(tx),
                  unsigned(rx), cabled ? "cable" : "injected", unsigned(x.port_name_len), int(x.limit),
                  unsigned(x.ttl));

    // ---- the build ----
    std::vector<uint8_t> frame;
    {
        LLDP_LOCK();
        LldpduBuild b;
        const uint32_t n = lldp_pdu_build(tx, b);
        if (b.w.failed())
            fail("the frame writer refused a write: a TLV was charged for less than it took");
        if (n > lldp_tx::kFrameMax)
            fail("the frame is longer than its buffer");
        const int32_t mandatory = int32_t(x.port_name_len) + 18;
        if (int32_t(n) - 14 > std::max(b.limit, mandatory))
            fail("the LLDPDU is longer than the frame size allows");
        if (b.limit != x.limit)
            fail("the size budget is not the one of the maximum frame size");
        frame.assign(b.frame, b.frame + n);
    }
    const std::vector<Tlv> tlvs = split(frame.data(), uint32_t(frame.size()));
    if (tlvs.size() < 4 || tlvs[0].type != 1 || tlvs[1].type != 2 || tlvs[2].type != 3)
        fail("the LLDPDU does not start with Chassis ID, Port ID and Time To Live");
    const auto [refuse_discarded, refuse_unrecognized] = expected_refusals(tlvs);
    const Presence pr = expected_presence(x);
    if (frame.size() != pr.frame_len)
        fail("the frame does not hold the TLVs that the configuration and the size budget give");

    // ---- reception ----
    {
        LLDP_LOCK();
        lldp_enable = 1;
        lldp_port_entry[rx].rx_enable = 1;
        lldp_port_entry[tx].tx_enable = 1;
        lldp_port_entry[tx].link_status = 1;
    }
    if (x.port_name_len == 0) {
        // Without a name the Port ID would be one octet long, which every receiver refuses: the
        // switch sends nothing on such a port.
        sim.clear_records();
        lldp_pdu_send(tx);
        if (!sim.sent_on(tx).empty())
            fail("an LLDPDU without a port name was sent");
        FuzzEncodeWalkResult none;
        none.frame_len = uint32_t(frame.size());
        none.tlvs = uint32_t(tlvs.size());
        return none;
    }
    if (cabled) {
        if (rsd_nic_handler_register(&lldp_nic_handler) != 0)
            fail("receive handler not registered");
        sim.connect(tx, rx);
        sim.clear_records();
        lldp_pdu_send(tx);
        sim.disconnect(tx);
        if (rsd_nic_handler_unregister(&lldp_nic_handler) != 0)
            fail("receive handler not withdrawn");
        const auto sent = sim.sent_on(tx);
        if (sent.size() != 1)
            fail("the LLDPDU was not sent once");
        if (sent[0].octets != frame)
            fail("the frame sent differs from the one built from the same configuration");
    } else {
        receive(rx, outer || inner ? with_tags(frame.data(), uint32_t(frame.size()), outer, inner) : frame, outer,
                inner);
    }

    // ---- what the receiver made of it ----
    LLDP_LOCK();
    const lldp_port_statistic_t& st = lldp_statistic.port[rx];
    if (st.rx_frames_total != 1)
        fail("the frame was not counted once");
    if (st.rx_frames_errors != 0)
        fail("the switch's own LLDPDU counted as an error");
    if (st.rx_frames_discarded != (x.ttl == 0 ? 1u : 0u))
        fail("the switch's own LLDPDU was discarded");
    if (st.rx_tlvs_discarded != refuse_discarded)
        fail("the receiver discarded a TLV the switch sent");
    if (st.rx_tlvs_unrecognized != refuse_unrecognized)
        fail("the receiver did not recognise a TLV the switch sent");
    const lldp_remote_entry_t& r = lldp_db[rx];
    if (r.chassis_id.type != 1)
        fail("no neighbor stored");
    char mac_text[24] = {};
    sys_util_mac2Str(mac.data(), mac_text);
    if (r.chassis_id.subtype != 4 || r.chassis_id.len != 7 || std::memcmp(r.chassis_id.mac, mac.data(), 6) != 0 ||
        std::strcmp(r.chassis_id.str, mac_text) != 0)
        fail("chassis ID differs from the switch MAC");
    if (r.port_id.type != 2 || r.port_id.subtype != 7 || r.port_id.len != x.port_name_len + 1 ||
        !text_is(r.port_id.str, sizeof r.port_id.str, x.port_name))
        fail("port ID differs from the port name");
    if (r.ttl != x.ttl || r.ttl_left != x.ttl)
        fail("time to live differs from interval x hold time");
    if (!text_is(r.port_desc, sizeof r.port_desc, pr.port_desc ? x.port_desc : std::string()))
        fail("port description differs from the configured one");
    if (!text_is(r.sys_name, sizeof r.sys_name,
                 pr.sys_name ? x.sys_name.substr(0, std::min<size_t>(x.sys_name.size(), LLDP_SYS_NAME_MAX))
                             : std::string()))
        fail("system name differs from the configured one");
    if (!text_is(r.sys_desc, sizeof r.sys_desc,
                 pr.sys_desc ? x.sys_desc.substr(0, std::min<size_t>(x.sys_desc.size(), 511)) : std::string()))
        fail("system description differs from the configured one");

    // LLDP-MED capabilities, locations and inventory; IEEE 802.1 PVID and VLAN names.
    if (r.med_capa.valid != (pr.med_capa ? 1 : 0))
        fail("LLDP-MED capabilities stored or lost against the configuration");
    if (pr.med_capa) {
        const auto& m = x.med_sel;
        const uint16_t capa = uint16_t(1 | (m.network_policy == 1) << 1 | (m.location == 1) << 2 |
                                       (m.ext_power == 1) << 3 | (m.inventory == 1) << 5);
        if (r.med_capa.capa != capa || r.med_capa.device_type != 4)
            fail("LLDP-MED capabilities differ from the selections");
    }
    {
        // A format shorter than its minimum (16, 6, 10 octets) is discarded on receive.
        static constexpr uint32_t kMinData[3] = {16, 6, 10};
        const uint32_t lens[3] = {x.loc.coord_len, x.loc.civic_len, x.loc.elin_len};
        const uint8_t* want[3] = {x.loc.coord, x.loc.civic, x.loc.elin};
        const uint32_t got_len[3] = {r.location.coord_len, r.location.civic_len, r.location.elin_len};
        const uint8_t* got[3] = {r.location.coord, r.location.civic, r.location.elin};
        bool any = false;
        for (int f = 0; f < 3; ++f) {
            const bool stored = pr.location[f] && lens[f] >= kMinData[f];
            any = any || stored;
            if (got_len[f] != (stored ? lens[f] : 0) || (stored && std::memcmp(got[f], want[f], lens[f]) != 0))
                fail("a location differs from the configured one");
        }
        if (r.location.valid != (any ? 1 : 0))
            fail("location marked against what was stored");
    }
    for (uint32_t i = 0; i < LLDP_MED_INVENTORY_NUM; ++i) {
        const bool stored = i < pr.inventory;
        if (r.med_inventory[i].valid != (stored ? 1 : 0) ||
            !text_is(r.med_inventory[i].value, sizeof r.med_inventory[i].value, stored ? x.inventory[i] : std::string()))
            fail("an inventory string differs from the configured one");
    }
    if (r.pvid_valid != (pr.pvid ? 1 : 0) || r.pvid != (pr.pvid ? x.pvid : 0))
        fail("PVID differs from the port's");
    {
        if (r.vlan_name_num != pr.vlan_names)
            fail("VLAN names stored differ in number from those sent");
        const lldp_vlan_name_t* node = &r.vlan_name;
        for (uint32_t i = 0; i < pr.vlan_names; ++i, node = node ? node->next : nullptr) {
            const auto& [vid, name] = x.vlan_names[i];
            const std::string kept = name.substr(0, std::min<size_t>(name.size(), LLDP_VLAN_NAME_MAX));
            if (node == nullptr || node->valid != 1 || node->vid != vid ||
                !text_is(node->name, sizeof node->name, kept))
                fail("a VLAN name differs from the switch's");
        }
    }

    FuzzEncodeWalkResult res;
    res.frame_len = uint32_t(frame.size());
    res.tlvs = uint32_t(tlvs.size());
    res.sys_name = r.sys_name;
    res.ttl = r.ttl;
    res.tlvs_discarded = st.rx_tlvs_discarded;
    res.tlvs_unrecognized = st.rx_tlvs_unrecognized;
    return res;
}

}  // namespace fuzz_encode

inline FuzzEncodeWalkResult fuzz_encode_walk_one(const uint8_t* data, size_t size)
{
    SimSwitch sim(kFuzzEncodePorts);
    FuzzEncodeWalkResult res;
    {
        ScopedPlatform use(sim);
        fuzz_agent_reset();
        FuzzReader in(data, size);
        res = fuzz_encode::run(sim, in);
        fuzz_agent_reset();
        if (sim.outstanding_allocs() != 0)
            fuzz_encode::fail("memory block leaked");
        if (!sim.memory_errors().empty())
            fuzz_encode::fail(sim.memory_errors().front().c_str());
        if (sim.outstanding_packets() != 0)
            fuzz_encode::fail("frame neither released nor transmitted");
        if (!sim.packet_errors().empty())
            fuzz_encode::fail(sim.packet_errors().front().c_str());
    }
    return res;
}
