// Neighbor and local information views.
//
// Both views hold the state lock while they read agent state: a neighbor's VLAN-name nodes are
// released when the receive path replaces the record or the timer removes it, so the list may
// only be walked under the lock. The local view copies the port's configuration under the lock
// and asks the platform for the live data afterwards.
#include "proto/lldp/lldp_view.h"

#include <array>
#include <cstring>
#include <iterator>

#include "proto/lldp/lldp_tx_build.h"
#include "proto/lldp/proto_lldp.h"
#include "proto/lldp/view_text.h"

namespace {

constexpr const char* kChassisSubtypeText[] = {
    "Unknown",            // 0 (not in use on the wire)
    "Unknown",            // 1 chassis component
    "Interface alias",    // 2
    "Port component",     // 3
    "MAC address",        // 4
    "Network address",    // 5
    "Interface name",     // 6
    "Locally assigned",   // 7
};

constexpr const char* kPortSubtypeText[] = {
    "Unknown",            // 0
    "Interface alias",    // 1
    "Port component",     // 2
    "MAC address",        // 3
    "Network address",    // 4
    "Interface name",     // 5
    "Circuit ID",         // 6
    "Locally assigned",   // 7
};

constexpr uint8_t kChassisSubtypeMac = 4;
constexpr uint8_t kPortSubtypeMac = 3;
constexpr uint8_t kPortSubtypeLocal = 7;

struct BitText {
    uint16_t bit;
    const char* text;
};

// System capabilities, appended from the lowest bit up.
constexpr BitText kCapaText[] = {
    {0x0001, "Other"},
    {0x0002, "Repeater"},
    {0x0004, "Bridge"},
    {0x0008, "WLAN"},
    {0x0010, "Router"},
    {0x0020, "Telephone"},
    {0x0040, "DOCSIS cable device"},
    {0x0080, "Station Only"},
};

// Advertised auto-negotiation capabilities, appended in wire order (first bit = 0x8000).
constexpr auto kAutonegCapText = [] {
    std::array<BitText, LLDP_AUTONEG_CAP_NUM> t{};
    for (unsigned i = 0; i < LLDP_AUTONEG_CAP_NUM; ++i)
        t[i] = {static_cast<uint16_t>(0x8000u >> i), lldp_autoneg_cap_text[i]};
    return t;
}();

// Appends ", " and the text of each set bit in table order; the field receives the text without
// its leading ", " when it has at least min_len characters, else it is left empty.
template <size_t M, typename Table>
void bits_to_text(char (&field)[M], uint16_t map, const Table& table, size_t min_len)
{
    std::memset(field, 0, M);
    char buf[512] = {};
    TextWriter w(buf);
    for (const BitText& b : table)
        if (map & b.bit) {
            w.append(", ");
            w.append(b.text);
        }
    if (w.length() >= min_len && w.length() >= 2)
        view_text_set(field, buf + 2);
}

constexpr const char* kPseSourceText[] = {"Unknown", "Primary Power Source", "Backup Power Source", "Reserved"};
constexpr const char* kPdSourceText[] = {"Unknown", "PSE", "Local", "PSE and Local"};
constexpr const char* kPriorityText[] = {"Unknown", "Critical", "High", "Low"};

constexpr const char* kAggCapable = "Capable of being aggregated";
constexpr const char* kAggNotCapable = "Not capable of being aggregated";
constexpr const char* kAggActive = "Currently in aggregation";
constexpr const char* kAggNotActive = "Not currently in aggregation";

constexpr uint8_t kMgmtAddrIpv4 = 1;
constexpr uint8_t kMgmtAddrIpv6 = 2;
constexpr uint8_t kMgmtIfSystemPort = 3;

// The VLAN-name text: "%d(%s)," pieces while the text stays below the limit, the last comma
// removed, "..." when a piece did not fit.
class VlanNameText {
public:
    explicit VlanNameText(char (&out)[512]) : w_(out) {}

    // False once the text is full; the caller stops walking then.
    bool add(uint32_t vid, const char* name, size_t name_max)
    {
        if (cut_)
            return false;
        // A piece holds at most kPieceSize - 1 characters; the name gives way so that the
        // piece keeps its VLAN ID and closing "),".
        char piece[kPieceSize] = {};
        TextWriter p(piece);
        p.appendf("%u(", vid);
        size_t room = p.room_left() > 2 ? p.room_left() - 2 : 0;
        p.append(name, name_max < room ? name_max : room);
        p.append("),");
        if (w_.length() + p.length() < kLimit) {
            w_.append(piece);
            return true;
        }
        cut_ = true;
        return false;
    }

    void finish()
    {
        if (w_.length() == 0)
            return;
        w_.drop_last();
        if (cut_)
            w_.append("...");
    }

private:
    static constexpr size_t kPieceSize = 42;
    static constexpr size_t kLimit = 507;
    TextWriter w_;
    bool cut_ = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Table texts
// ---------------------------------------------------------------------------------------------

const char* lldp_chassisSubtype_str(uint32_t subtype)
{
    return subtype < std::size(kChassisSubtypeText) ? kChassisSubtypeText[subtype] : "Unknown";
}

const char* lldp_portSubtype_str(uint32_t subtype)
{
    return subtype < std::size(kPortSubtypeText) ? kPortSubtypeText[subtype] : "Unknown";
}

const char* lldp_mauType_str(uint32_t mau) { return mau < LLDP_MAU_TYPE_NUM ? lldp_mau_type_text[mau] : ""; }

const char* lldp_powerType_str(uint32_t type)
{
    return (type & 1) ? "Power Device" : "Power Sourcing Entity";
}

const char* lldp_powerSource_str(uint32_t type, uint32_t source)
{
    const char* const* table = (type & 1) ? kPdSourceText : kPseSourceText;
    return source < 4 ? table[source] : "";
}

const char* lldp_powerPriority_str(uint32_t priority) { return priority < 4 ? kPriorityText[priority] : ""; }

// ---------------------------------------------------------------------------------------------
// Formatters
// ---------------------------------------------------------------------------------------------

namespace {

// The subtype text and the ID of a chassis or port ID: a MAC address as text for the MAC subtype,
// else the stored string.
template <size_t N, size_t M>
void id_text(char (&subtype_field)[N], char (&id_field)[M], const char* subtype_text, const lldp_tlv_info_t& s,
             uint8_t mac_subtype)
{
    view_text_set(subtype_field, subtype_text);
    if (s.subtype == mac_subtype) {
        char buf[24] = {};
        sys_util_mac2Str(s.mac, buf);
        view_text_set(id_field, buf, sizeof buf);
    } else {
        view_text_set(id_field, s.str, sizeof s.str);
    }
}

}  // namespace

uint32_t display_chassis(display_entry_t* d, lldp_tlv_info_t s)
{
    if (d == nullptr)
        return SYS_ERR_NULL_POINTER;
    d->chassis_subtype = s.subtype;
    if (s.subtype == kChassisSubtypeMac)
        std::memcpy(d->chassis_mac, s.mac, sizeof d->chassis_mac);
    id_text(d->chassis_subtype_str, d->chassis_id_str, lldp_chassisSubtype_str(s.subtype), s, kChassisSubtypeMac);
    return SYS_ERR_OK;
}

uint32_t display_portid(display_entry_t* d, lldp_tlv_info_t s)
{
    if (d == nullptr)
        return SYS_ERR_NULL_POINTER;
    d->port_subtype = s.subtype;
    id_text(d->port_subtype_str, d->port_id_str, lldp_portSubtype_str(s.subtype), s, kPortSubtypeMac);
    return SYS_ERR_OK;
}

uint32_t display_cap(display_entry_t* d, lldp_tlv_info_t s)
{
    if (d == nullptr)
        return SYS_ERR_NULL_POINTER;
    d->sys_capa = s.sys_capa;
    bits_to_text(d->sys_capa_str, s.sys_capa, kCapaText, 4);
    d->enabled_capa = s.enabled_capa;
    bits_to_text(d->enabled_capa_str, s.enabled_capa, kCapaText, 4);
    return SYS_ERR_OK;
}

uint32_t display_macPhy(display_entry_t* d, const lldp_mac_phy_t* s)
{
    if (d == nullptr || s == nullptr)
        return SYS_ERR_NULL_POINTER;
    d->mac_phy_valid = s->valid;
    if (s->valid == 0)
        return SYS_ERR_OK;
    d->autoneg_support = s->autoneg & 0x01;
    d->autoneg_enabled = (s->autoneg >> 1) & 0x01;
    bits_to_text(d->autoneg_cap_str, s->pmd_autoneg_cap, kAutonegCapText, 1);
    if (s->mau_type < LLDP_MAU_TYPE_NUM)
        view_text_set(d->mau_type_str, lldp_mau_type_text[s->mau_type]);
    return SYS_ERR_OK;
}

uint32_t display_8023power(display_entry_t* d, const lldp_power_t* s)
{
    if (d == nullptr || s == nullptr)
        return SYS_ERR_NULL_POINTER;
    d->power_valid = s->valid;
    d->power_ext_valid = s->ext_valid;
    if (s->valid == 0)
        return SYS_ERR_OK;

    d->power_port_class = s->mdi_support & 0x01;
    d->power_mdi_support = (s->mdi_support >> 1) & 0x01;
    d->power_mdi_enabled = (s->mdi_support >> 2) & 0x01;
    d->power_pair_control = (s->mdi_support >> 3) & 0x01;
    view_text_set(d->power_port_class_str, d->power_port_class ? "PSE" : "PD");
    view_text_set(d->power_mdi_support_str, d->power_mdi_support ? "Supported" : "Not Supported");
    view_text_set(d->power_mdi_enabled_str, d->power_mdi_enabled ? "Enabled" : "Not Enabled");
    view_text_set(d->power_pair_control_str, d->power_pair_control ? "Supported" : "Not Supported");

    d->power_pair = s->pse_pair;
    std::memset(d->power_pair_str, 0, sizeof d->power_pair_str);
    TextWriter(d->power_pair_str).appendf("%d", s->pse_pair);
    d->power_class = s->power_class;
    std::memset(d->power_class_str, 0, sizeof d->power_class_str);
    // The wire encodes class n as n + 1.
    TextWriter(d->power_class_str).appendf("class%d", int(s->power_class) - 1);

    if (s->ext_valid != 1)
        return SYS_ERR_OK;
    d->power_type = lldp_wire::power_octet_type(s->type_src_prio);
    d->power_source = lldp_wire::power_octet_source(s->type_src_prio);
    d->power_priority = lldp_wire::power_octet_priority(s->type_src_prio);
    view_text_set(d->power_type_str, lldp_powerType_str(d->power_type));
    view_text_set(d->power_source_str, lldp_powerSource_str(d->power_type, d->power_source));
    view_text_set(d->power_priority_str, lldp_powerPriority_str(d->power_priority));
    d->power_pd_requested = s->pd_requested;
    d->power_pse_allocated = s->pse_allocated;
    return SYS_ERR_OK;
}

uint32_t display_trunk(display_entry_t* d, const lldp_link_agg_t* s)
{
    if (d == nullptr || s == nullptr)
        return SYS_ERR_NULL_POINTER;
    d->link_agg_valid = s->valid;
    if (s->valid == 0)
        return SYS_ERR_OK;
    view_text_set(d->link_agg_capability_str, (s->status & 0x01) ? kAggCapable : kAggNotCapable);
    view_text_set(d->link_agg_status_str, (s->status & 0x02) ? kAggActive : kAggNotActive);
    d->link_agg_port_id = s->port_id;
    return SYS_ERR_OK;
}

uint32_t display_pvid(display_entry_t* d, const display_pvid_t* s)
{
    if (d == nullptr || s == nullptr)
        return SYS_ERR_NULL_POINTER;
    d->pvid_valid = s->pvid_valid;
    if (s->pvid_valid != 0)
        d->pvid = s->pvid;
    return SYS_ERR_OK;
}

uint32_t display_vlanName(display_entry_t* d, const lldp_vlan_name_t* first)
{
    if (d == nullptr)
        return SYS_ERR_NULL_POINTER;
    std::memset(d->vlan_names, 0, sizeof d->vlan_names);
    VlanNameText text(d->vlan_names);
    LLDP_LOCK();
    for (const lldp_vlan_name_t* n = first; n != nullptr; n = n->next) {
        if (n->valid != 1)
            continue;
        if (!text.add(n->vid, n->name, sizeof n->name))
            break;
    }
    text.finish();
    return SYS_ERR_OK;
}

namespace {

// The VLAN names the VLAN Name row would send: its size function picks the VLANs and reads
// each name (one octet beyond the platform's 40, so that a name filling them still ends).
void local_vlan_names(display_entry_t* d, LldpduBuild& rows)
{
    std::memset(d->vlan_names, 0, sizeof d->vlan_names);
    VlanNameText text(d->vlan_names);
    for (uint32_t i = 0; i < lldp_tx::kVlanMax; i = tx_vlan_name_next(rows, i)) {
        if (tx_vlan_name_size(rows, i) == kNoTlv)
            continue;
        if (!text.add(i + 1, rows.text, lldp_tx::kVlanNameBuf))
            break;
    }
    text.finish();
}

}  // namespace

uint32_t display_localVlanName(display_entry_t* d, uint32_t port)
{
    if (d == nullptr)
        return SYS_ERR_NULL_POINTER;
    if (!view_port_ok(port))
        return SYS_ERR_PORT_ID;
    lldp_port_entry_t e;
    {
        LLDP_LOCK();
        std::memcpy(&e, &lldp_port_entry[port], sizeof e);
    }
    LldpduBuild rows;
    rows.port = port;
    rows.e = &e;
    local_vlan_names(d, rows);
    return SYS_ERR_OK;
}

// ---------------------------------------------------------------------------------------------
// The views
// ---------------------------------------------------------------------------------------------

uint32_t lldp_portRemoteEntryInfo_get(uint32_t port, uint8_t idx, display_entry_t* d)
{
    // A refused call leaves the caller's record as it was: the multiplexer hands the whole
    // block back after a failed read, and the caller must get its own octets.
    if (uint32_t rc = view_open(d, port, idx); rc != SYS_ERR_OK)
        return rc;

    {
        LLDP_LOCK();
        const lldp_remote_entry_t& r = lldp_db[port];
        if (r.chassis_id.type == 0)
            return SYS_ERR_OK;

        d->port = r.port;
        d->ttl = r.ttl_left;
        display_chassis(d, r.chassis_id);
        display_portid(d, r.port_id);
        display_cap(d, r.capa);
        view_text_set(d->port_desc, r.port_desc, sizeof r.port_desc);
        view_text_set(d->sys_name, r.sys_name, sizeof r.sys_name);
        view_text_set(d->sys_desc, r.sys_desc, sizeof r.sys_desc);

        // A later valid slot overwrites an earlier one, so an IPv6 address received after an
        // IPv4 one is the one shown.
        for (const lldp_mgmt_addr_t& m : r.mgmt_addr) {
            if (m.valid == 0)
                continue;
            d->mgmt_addr_len = m.addr_len;
            d->mgmt_addr_subtype = m.subtype;
            d->mgmt_if_subtype = m.if_subtype;
            d->mgmt_if_number = m.if_number;
            if (m.subtype == kMgmtAddrIpv4) {
                uint32_t ip = uint32_t(m.addr[0]) << 24 | uint32_t(m.addr[1]) << 16 | uint32_t(m.addr[2]) << 8 |
                              uint32_t(m.addr[3]);
                char buf[47] = {};
                sys_util_ip2Str(ip, buf);
                view_text_set(d->mgmt_addr_str, buf, sizeof buf);
            } else if (m.subtype == kMgmtAddrIpv6) {
                std::memset(d->mgmt_addr_str, 0, sizeof d->mgmt_addr_str);
                sys_util_ipv62Str(m.addr, d->mgmt_addr_str, sizeof d->mgmt_addr_str);
                d->mgmt_addr_str[sizeof d->mgmt_addr_str - 1] = '\0';
            }
        }

        d->max_frame_valid = r.max_frame.valid;
        d->max_frame_size = r.max_frame.size;
        display_macPhy(d, &r.mac_phy);
        display_8023power(d, &r.power);
        display_trunk(d, &r.link_agg);
        display_pvid_t pv{r.pvid_valid, r.pvid};
        display_pvid(d, &pv);
        display_vlanName(d, &r.vlan_name);
    }
    LLDP_DBG(5, -1, __func__, __LINE__, "display_entry_t size=%d\n", int(sizeof(display_entry_t)));
    return SYS_ERR_OK;
}

uint32_t lldp_portLocalEntryInfo_get(uint32_t port, display_entry_t* d)
{
    if (uint32_t rc = view_open(d, port); rc != SYS_ERR_OK)
        return rc;

    // The configuration as it stands now; the platform is asked without the lock.
    lldp_port_entry_t e;
    uint8_t sys_mac[6];
    uint32_t ttl;
    {
        LLDP_LOCK();
        std::memcpy(&e, &lldp_port_entry[port], sizeof e);
        std::memcpy(sys_mac, lldp_sys_mac, sizeof sys_mac);
        ttl = lldp_ttl;
    }

    d->port = port;
    d->ttl = uint16_t(ttl);

    lldp_tlv_info_t chassis{};
    chassis.subtype = kChassisSubtypeMac;
    std::memcpy(chassis.mac, sys_mac, sizeof chassis.mac);
    display_chassis(d, chassis);

    d->port_subtype = kPortSubtypeLocal;
    {
        char name[sizeof d->port_id_str + 64] = {};
        sys_port_lPort2uStr(port, 0, name);
        view_text_set(d->port_id_str, name, sizeof name);
    }

    lldp_tlv_info_t capa{};
    capa.sys_capa = capa.enabled_capa = lldp_wire::kCapaBridge;
    display_cap(d, capa);

    {
        rsd_sys_info_t info{};
        rsd_sys_info_get(&info);
        view_text_set(d->sys_name, info.sys_name, sizeof info.sys_name);
        view_text_set(d->sys_desc, info.sys_desc, sizeof info.sys_desc);
    }

    {
        char descr[sizeof d->port_desc] = {};
        rsd_port_descp_get(port, descr);
        view_text_set(d->port_desc, descr, sizeof descr);
    }

    d->mgmt_addr_len = 5;
    d->mgmt_addr_subtype = kMgmtAddrIpv4;
    {
        uint32_t ip = 0, mask = 0;
        rsd_sys_ipAddr_get("eth0", &ip, &mask);
        char buf[47] = {};
        sys_util_ip2Str(ip, buf);
        view_text_set(d->mgmt_addr_str, buf, sizeof buf);
    }
    d->mgmt_if_number = 0;
    d->mgmt_if_subtype = kMgmtIfSystemPort;

    // The IEEE 802.1 and 802.3 parts follow the conditions and values of their transmit rows.
    LldpduBuild rows;
    rows.port = port;
    rows.e = &e;

    if (tx_max_frame(rows)) {
        d->max_frame_valid = 1;
        d->max_frame_size = uint16_t(lldp_tx::max_frame_size_read(port));
    }

    if (tx_mac_phy(rows)) {
        lldp_mac_phy_t mp{};
        mp.valid = 1;
        rsd_port_macPhyInfo_get(port, &mp.autoneg, &mp.pmd_autoneg_cap, &mp.mau_type);
        display_macPhy(d, &mp);
    }

    if (tx_link_agg(rows)) {
        // A failed lookup shows the port as not aggregated rather than as a member of trunk 0.
        uint32_t trunk = lldp_tx::kTrunkNone;
        rsd_trunk_port2Trunk_get(port, &trunk);
        const lldp_tx::LinkAgg agg = lldp_tx::link_agg_of(trunk);
        lldp_link_agg_t la{};
        la.valid = 1;
        la.status = agg.status;
        la.port_id = agg.port_id;
        display_trunk(d, &la);
    }

    if (tx_pvid(rows)) {
        uint32_t pvid = 0;
        rsd_vlan_portOperPvid_get(port, &pvid);
        display_pvid_t pv{1, uint16_t(pvid)};
        display_pvid(d, &pv);
    }

    local_vlan_names(d, rows);
    return SYS_ERR_OK;
}
