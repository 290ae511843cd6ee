// LLDPDU assembly: the work record of one build and the one table of the rows that follow the
// frame head. Frame assembly (lldp_tx_build.cpp, lldp_tx_org.cpp) writes the rows, the TLV
// overload report (lldp_overload.cpp) adds up their sizes, and the local views show what the
// rows' conditions and values say: all of them walk kTxRows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "proto/lldp/lldp_state.h"
#include "proto/lldp/lldp_tx_size.h"
#include "proto/lldp/tlv_writer.h"

// One build, cleared for every frame; lives on the caller's stack. The overload report fills
// the same record (without writing into its frame) so that each row's size function reads what
// it reads for transmission.
struct LldpduBuild {
    uint8_t frame[lldp_tx::kFrameMax];
    // Two octets are held back so that the End of LLDPDU TLV always fits behind the last TLV.
    TlvWriter w{frame, lldp_tx::kFrameMax - 2};
    uint32_t port = 0;
    const lldp_port_entry_t* e = nullptr;   // the port's configuration
    uint32_t name_len = 0;       // L, the port name's length in the Port ID TLV
    int32_t used = 0;            // budget consumed, End of LLDPDU included
    int32_t limit = 0;
    uint32_t max_frame = 0;      // M
    uint32_t ip = 0;             // A, host order; 0 = none
    rsd_sys_info_t info;         // read by the system information row
    // The text that a row's size function read for its writer: a port description, a VLAN
    // name, a proprietary string.
    const char* text = nullptr;
    uint32_t text_len = 0;
    char scratch[lldp_tx::kNalvoBuf + 20];

    LldpduBuild() : frame{}, info{}, scratch{} {}
    LldpduBuild(const LldpduBuild&) = delete;
    LldpduBuild& operator=(const LldpduBuild&) = delete;

    // Charges a TLV of `size` octets; true when it may be written. `used` never falls, so the
    // first TLV that does not fit ends the optional part.
    bool charge(int32_t size)
    {
        used += size;
        return used <= limit;
    }
};

// Writes the frame head (destination, source, Ethertype, Chassis ID, Port ID, TTL) with the
// given TTL value; returns L, the port name's length. Shared with the shutdown LLDPDU.
uint32_t lldp_pdu_head(uint32_t port, uint16_t ttl, TlvWriter& w);

// A Port ID TLV needs at least one octet of ID: every receiver drops an LLDPDU whose port name
// is empty as a bad frame, so such a frame is not sent.
constexpr bool lldp_pdu_sendable(uint32_t name_len) { return name_len != 0; }

// Builds port's LLDPDU from the current configuration and platform data into b; returns the
// frame length (End of LLDPDU included). Caller holds the state lock.
uint32_t lldp_pdu_build(uint32_t port, LldpduBuild& b);

// ---------------------------------------------------------------------------------------------
// The transmit rows
// ---------------------------------------------------------------------------------------------

// The group of the TLV overload report a row is counted in; None: the report does not count it.
enum class TxGroup : uint8_t { None, MedCapa, MedLocation, MedPolicy, MedExtPower, Dot3, Basic, MedInventory, Dot1 };

// A row gives up to `instances` TLVs. For each instance i, size(b, i) is its charge, or kNoTlv
// when that instance gives no TLV; a size function may read from the platform what the size
// depends on and leave it in b for the writer. write(b, i) writes the TLV once its charge fits
// and reads the values that only the octets need.
constexpr int32_t kNoTlv = -1;
constexpr int32_t kAsCharged = -1;
using TxCond = bool (*)(LldpduBuild& b);
using TxSize = int32_t (*)(LldpduBuild& b, uint32_t i);
using TxWrite = void (*)(LldpduBuild& b, uint32_t i);
// The next instance after i that may give a TLV (instances when none): lets a row of many
// instances, most of them empty, skip them without asking each.
using TxNext = uint32_t (*)(const LldpduBuild& b, uint32_t i);

struct TxRow {
    const char* name;
    TxCond sent;            // transmission: the row is built when this holds
    uint16_t instances;
    TxSize size;
    TxWrite write;          // nullptr: the row only reads (its size is always kNoTlv)
    TxNext next;            // nullptr: every instance in turn
    // The overload report's columns: its group, its condition (nullptr: as sent) and the size
    // it counts for each TLV (kAsCharged: the charge).
    TxGroup group;
    TxCond counted;
    int32_t report_size;
};

// Conditions the rows and the views share.
bool tx_always(LldpduBuild& b);
bool tx_med(LldpduBuild& b);                 // LLDP-MED on the port
bool tx_med_location(LldpduBuild& b);
bool tx_med_policy(LldpduBuild& b);
bool tx_med_auto_voice(LldpduBuild& b);      // the policies selected and the automatic Voice one on
bool tx_med_bound_counted(LldpduBuild& b);   // bound policies, as the report counts them
bool tx_med_ext_power(LldpduBuild& b);
bool tx_med_inventory(LldpduBuild& b);
bool tx_poe_port(LldpduBuild& b);
bool tx_mac_phy(LldpduBuild& b);
bool tx_link_agg(LldpduBuild& b);
bool tx_max_frame(LldpduBuild& b);
bool tx_port_desc(LldpduBuild& b);
bool tx_sys_name(LldpduBuild& b);
bool tx_sys_desc(LldpduBuild& b);
bool tx_sys_capa(LldpduBuild& b);
bool tx_mgmt_addr(LldpduBuild& b);
bool tx_pvid(LldpduBuild& b);

// The VLAN Name row asks only about the VLANs in the port's set.
uint32_t tx_vlan_name_next(const LldpduBuild& b, uint32_t i);

// Instances of a row in turn: for (i = 0; i < row.instances; i = tx_next(row, b, i)).
inline uint32_t tx_next(const TxRow& row, const LldpduBuild& b, uint32_t i)
{
    return row.next != nullptr ? row.next(b, i) : i + 1;
}

// Sizes and writers (lldp_tx_build.cpp: the basic rows; lldp_tx_org.cpp: the others).
int32_t tx_med_capa_size(LldpduBuild& b, uint32_t i);
void tx_med_capa_write(LldpduBuild& b, uint32_t i);
int32_t tx_location_size(LldpduBuild& b, uint32_t format);
void tx_location_write(LldpduBuild& b, uint32_t format);
int32_t tx_policy_size(LldpduBuild& b, uint32_t i);
void tx_auto_voice_write(LldpduBuild& b, uint32_t i);
int32_t tx_bound_policy_size(LldpduBuild& b, uint32_t slot);
void tx_bound_policy_write(LldpduBuild& b, uint32_t slot);
int32_t tx_ext_power_size(LldpduBuild& b, uint32_t i);
void tx_ext_power_write(LldpduBuild& b, uint32_t i);
int32_t tx_dot3_power_size(LldpduBuild& b, uint32_t i);
void tx_dot3_power_write(LldpduBuild& b, uint32_t i);
int32_t tx_mac_phy_size(LldpduBuild& b, uint32_t i);
void tx_mac_phy_write(LldpduBuild& b, uint32_t i);
int32_t tx_link_agg_size(LldpduBuild& b, uint32_t i);
void tx_link_agg_write(LldpduBuild& b, uint32_t i);
int32_t tx_max_frame_size(LldpduBuild& b, uint32_t i);
void tx_max_frame_write(LldpduBuild& b, uint32_t i);
int32_t tx_port_desc_size(LldpduBuild& b, uint32_t i);
void tx_port_desc_write(LldpduBuild& b, uint32_t i);
int32_t tx_sys_info_read(LldpduBuild& b, uint32_t i);
int32_t tx_sys_name_size(LldpduBuild& b, uint32_t i);
void tx_sys_name_write(LldpduBuild& b, uint32_t i);
int32_t tx_sys_desc_size(LldpduBuild& b, uint32_t i);
void tx_sys_desc_write(LldpduBuild& b, uint32_t i);
int32_t tx_sys_capa_size(LldpduBuild& b, uint32_t i);
void tx_sys_capa_write(LldpduBuild& b, uint32_t i);
int32_t tx_mgmt_addr_size(LldpduBuild& b, uint32_t i);
void tx_mgmt_addr_write(LldpduBuild& b, uint32_t i);
int32_t tx_inventory_size(LldpduBuild& b, uint32_t i);
void tx_inventory_write(LldpduBuild& b, uint32_t i);
int32_t tx_pvid_size(LldpduBuild& b, uint32_t i);
void tx_pvid_write(LldpduBuild& b, uint32_t i);
int32_t tx_vlan_name_size(LldpduBuild& b, uint32_t i);
void tx_vlan_name_write(LldpduBuild& b, uint32_t i);
int32_t tx_nalvo_size(LldpduBuild& b, uint32_t i);
void tx_nalvo_write(LldpduBuild& b, uint32_t i);

// Every TLV after the frame head (Chassis ID, Port ID, TTL), in the order of the LLDPDU; the End
// of LLDPDU TLV closes it. The report's differences from transmission are its columns: the
// Management Address is counted in its IPv4 form, the automatic Voice policy stands for all
// policies, the Port VLAN ID is counted whether or not it is sent, and IEEE 802.3 Power via MDI
// and the proprietary TLVs are not counted.
constexpr uint16_t kInventoryTlvs = lldp_tx::kInventoryLast - lldp_tx::kInventoryFirst + 1;
constexpr uint16_t kNalvoTlvs = std::size(lldp_wire::kNalvoSubtypes);
// clang-format off
inline constexpr TxRow kTxRows[] = {
    // name                           sent               instances            size                  write                  next               group                  counted               report size
    {"LLDP-MED Capabilities",       tx_med,            1,                   tx_med_capa_size,     tx_med_capa_write,     nullptr,           TxGroup::MedCapa,      nullptr,              kAsCharged},
    {"LLDP-MED Location",           tx_med_location,   3,                   tx_location_size,     tx_location_write,     nullptr,           TxGroup::MedLocation,  nullptr,              kAsCharged},
    {"LLDP-MED automatic Voice",    tx_med_auto_voice, 1,                   tx_policy_size,       tx_auto_voice_write,   nullptr,           TxGroup::MedPolicy,    nullptr,              kAsCharged},
    {"LLDP-MED bound policies",     tx_med_policy,     LLDP_MED_POLICY_NUM, tx_bound_policy_size, tx_bound_policy_write, nullptr,           TxGroup::MedPolicy,    tx_med_bound_counted, kAsCharged},
    {"LLDP-MED Extended Power",     tx_med_ext_power,  1,                   tx_ext_power_size,    tx_ext_power_write,    nullptr,           TxGroup::MedExtPower,  nullptr,              kAsCharged},
    {"IEEE 802.3 Power via MDI",    tx_poe_port,       1,                   tx_dot3_power_size,   tx_dot3_power_write,   nullptr,           TxGroup::None,         nullptr,              kAsCharged},
    {"IEEE 802.3 MAC/PHY",          tx_mac_phy,        1,                   tx_mac_phy_size,      tx_mac_phy_write,      nullptr,           TxGroup::Dot3,         nullptr,              kAsCharged},
    {"IEEE 802.3 Link Aggregation", tx_link_agg,       1,                   tx_link_agg_size,     tx_link_agg_write,     nullptr,           TxGroup::Dot3,         nullptr,              kAsCharged},
    {"IEEE 802.3 Max Frame Size",   tx_max_frame,      1,                   tx_max_frame_size,    tx_max_frame_write,    nullptr,           TxGroup::Dot3,         nullptr,              kAsCharged},
    {"Port Description",            tx_port_desc,      1,                   tx_port_desc_size,    tx_port_desc_write,    nullptr,           TxGroup::Basic,        nullptr,              kAsCharged},
    {"system information",          tx_always,         1,                   tx_sys_info_read,     nullptr,               nullptr,           TxGroup::Basic,        nullptr,              kAsCharged},
    {"System Name",                 tx_sys_name,       1,                   tx_sys_name_size,     tx_sys_name_write,     nullptr,           TxGroup::Basic,        nullptr,              kAsCharged},
    {"System Description",          tx_sys_desc,       1,                   tx_sys_desc_size,     tx_sys_desc_write,     nullptr,           TxGroup::Basic,        nullptr,              kAsCharged},
    {"System Capabilities",         tx_sys_capa,       1,                   tx_sys_capa_size,     tx_sys_capa_write,     nullptr,           TxGroup::Basic,        nullptr,              kAsCharged},
    {"Management Address",          tx_mgmt_addr,      1,                   tx_mgmt_addr_size,    tx_mgmt_addr_write,    nullptr,           TxGroup::Basic,        nullptr,              lldp_tx::mgmt_addr_size(true)},
    {"LLDP-MED Inventory",          tx_med_inventory,  kInventoryTlvs,      tx_inventory_size,    tx_inventory_write,    nullptr,           TxGroup::MedInventory, nullptr,              kAsCharged},
    {"IEEE 802.1 Port VLAN ID",     tx_pvid,           1,                   tx_pvid_size,         tx_pvid_write,         nullptr,           TxGroup::Dot1,         tx_always,            kAsCharged},
    {"IEEE 802.1 VLAN Name",        tx_always,         lldp_tx::kVlanMax,   tx_vlan_name_size,    tx_vlan_name_write,    tx_vlan_name_next, TxGroup::Dot1,         nullptr,              kAsCharged},
    {"proprietary",                 tx_always,         kNalvoTlvs,          tx_nalvo_size,        tx_nalvo_write,        nullptr,           TxGroup::None,         nullptr,              kAsCharged},
};
// clang-format on

// The report adds its groups up in the order of TxGroup: the rows it counts come in that order.
constexpr bool tx_rows_in_report_order()
{
    TxGroup last = TxGroup::None;
    for (const TxRow& r : kTxRows) {
        if (r.group == TxGroup::None)
            continue;
        if (r.group < last)
            return false;
        last = r.group;
    }
    return true;
}
static_assert(tx_rows_in_report_order(), "rows in the order of the report's groups");
