// LLDPDU assembly: the frame head, the size budget, the fixed order of the TLVs and the basic
// optional TLVs. The organizationally specific rows are in lldp_tx_org.cpp.
#include "proto/lldp/lldp_tx_build.h"

#include "proto/lldp/proto_lldp.h"

using namespace lldp_tx;

namespace {

constexpr uint8_t kLldpDest[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E};
constexpr uint16_t kLldpEthertype = 0x88CC;

enum : uint8_t {
    kTlvChassisId = 1,
    kTlvPortId = 2,
    kTlvTtl = 3,
    kTlvPortDesc = 4,
    kTlvSysName = 5,
    kTlvSysDesc = 6,
    kTlvSysCapa = 7,
    kTlvMgmtAddr = 8,
};
constexpr uint8_t kChassisSubtypeMac = 4;
constexpr uint8_t kPortSubtypeLocal = 7;
constexpr uint16_t kCapaBridge = 0x0004;

// Writes a text TLV of at most 511 octets when it fits the budget.
void text_row(LldpduBuild& b, uint8_t type, const char* s, uint32_t n)
{
    const uint32_t len = text_len(n);
    if (!b.charge(tlv_size(len)))
        return;
    b.w.begin(type, len);
    b.w.bytes(s, len);
    b.w.end();
}

void port_desc_row(LldpduBuild& b)
{
    char desc[kPortDescBuf + 1] = {};
    rsd_port_descp_get(b.port, desc);
    text_row(b, kTlvPortDesc, desc, bounded_len(desc, kPortDescBuf));
}

void sys_capa_row(LldpduBuild& b)
{
    if (!b.charge(kSysCapaSize))
        return;
    b.w.begin(kTlvSysCapa, 4);
    b.w.u16(kCapaBridge);
    b.w.u16(kCapaBridge);
    b.w.end();
}

void mgmt_addr_row(LldpduBuild& b)
{
    const bool ipv4 = b.ip != 0;
    if (!b.charge(mgmt_addr_size(ipv4)))
        return;
    if (ipv4) {
        b.w.begin(kTlvMgmtAddr, kMgmtAddrLenIpv4);
        b.w.u8(5);   // address string length: subtype and four octets
        b.w.u8(1);   // IPv4
        b.w.u32(b.ip);
        b.w.u8(3);   // interface numbering: system port number
    } else {
        uint8_t mac[6] = {};
        rsd_sys_macAddr_get(0, mac);
        b.w.begin(kTlvMgmtAddr, kMgmtAddrLenMac);
        b.w.u8(7);   // subtype and six octets
        b.w.u8(6);   // IEEE 802
        b.w.bytes(mac, 6);
        b.w.u8(1);   // interface numbering: unknown
    }
    b.w.u32(0);      // interface number
    b.w.u8(0);       // OID string length
    b.w.end();
}

}  // namespace

uint32_t lldp_pdu_head(uint32_t port, uint16_t ttl, TlvWriter& w)
{
    char name[kPortNameBuf];
    const uint32_t l = port_name_read(port, name);
    uint8_t src[6] = {};
    rsd_sys_portMacAddr_get(port, src);

    w.bytes(kLldpDest, 6);
    w.bytes(src, 6);
    w.u16(kLldpEthertype);
    w.begin(kTlvChassisId, 7);
    w.u8(kChassisSubtypeMac);
    w.bytes(lldp_sys_mac, 6);
    w.end();
    w.begin(kTlvPortId, l + 1);
    w.u8(kPortSubtypeLocal);
    w.bytes(name, l);
    w.end();
    w.begin(kTlvTtl, 2);
    w.u16(ttl);
    w.end();
    return l;
}

uint32_t lldp_pdu_build(uint32_t port, LldpduBuild& b)
{
    const lldp_port_entry_t& e = lldp_port_entry[port];
    b.port = port;
    b.max_frame = max_frame_size_read(port);
    b.limit = budget_limit(b.max_frame);
    uint32_t mask = 0;
    b.ip = 0;
    rsd_sys_ipAddr_get("eth0", &b.ip, &mask);

    const uint32_t l = lldp_pdu_head(port, uint16_t(lldp_ttl & 0xFFFF), b.w);
    b.name_len = l;
    b.used = mandatory_size(l);

    lldp_tx_med_rows(b, e);       // rows 4 to 7
    lldp_tx_dot3_rows(b, e);      // rows 8 to 11

    if (is_set(e.tlv_sel.port_desc))
        port_desc_row(b);         // row 12
    // Read on every build, whatever is selected: the proprietary location comes from it too.
    b.info = rsd_sys_info_t{};
    rsd_sys_info_get(&b.info);
    if (is_set(e.tlv_sel.sys_name))
        text_row(b, kTlvSysName, b.info.sys_name, bounded_len(b.info.sys_name, sizeof b.info.sys_name));
    if (is_set(e.tlv_sel.sys_desc))
        text_row(b, kTlvSysDesc, b.info.sys_desc, bounded_len(b.info.sys_desc, sizeof b.info.sys_desc));
    if (is_set(e.tlv_sel.sys_capa))
        sys_capa_row(b);          // row 15
    if (is_set(e.tlv_sel.mgmt_addr))
        mgmt_addr_row(b);         // row 16

    lldp_tx_inventory_rows(b, e); // row 17
    lldp_tx_dot1_rows(b, e);      // rows 18 and 19
    lldp_tx_nalvo_rows(b);        // row 20

    // End of LLDPDU: two zero octets in the room the writer holds back.
    const size_t end = b.w.offset();
    b.frame[end] = 0;
    b.frame[end + 1] = 0;
    return uint32_t(end) + 2;
}
