// LLDPDU assembly: the frame head, the size budget, the fixed order of the TLVs and the basic
// optional TLVs. The organizationally specific rows are in lldp_tx_org.cpp.
#include "proto/lldp/lldp_tx_build.h"

#include <cstring>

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

// A text TLV of at most 511 octets.
int32_t text_size(LldpduBuild& b, const char* s, uint32_t n)
{
    b.text = s;
    b.text_len = text_len(n);
    return tlv_size(b.text_len);
}

void text_write(LldpduBuild& b, uint8_t type)
{
    b.w.begin(type, b.text_len);
    b.w.bytes(b.text, b.text_len);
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
    b.port = port;
    b.e = &lldp_port_entry[port];
    b.max_frame = max_frame_size_read(port);
    b.limit = budget_limit(b.max_frame);
    uint32_t mask = 0;
    b.ip = 0;
    rsd_sys_ipAddr_get("eth0", &b.ip, &mask);

    const uint32_t l = lldp_pdu_head(port, uint16_t(lldp_ttl & 0xFFFF), b.w);
    b.name_len = l;
    b.used = mandatory_size(l);

    for (const TxRow& row : kTxRows) {
        if (!row.sent(b))
            continue;
        for (uint32_t i = 0; i < row.instances; i = tx_next(row, b, i)) {
            const int32_t size = row.size(b, i);
            if (size != kNoTlv && b.charge(size))
                row.write(b, i);
        }
    }

    // End of LLDPDU: two zero octets in the room the writer holds back.
    const size_t end = b.w.offset();
    b.frame[end] = 0;
    b.frame[end + 1] = 0;
    return uint32_t(end) + 2;
}

// ---------------------------------------------------------------------------------------------
// Conditions
// ---------------------------------------------------------------------------------------------

bool tx_always(LldpduBuild&) { return true; }
bool tx_port_desc(LldpduBuild& b) { return is_set(b.e->tlv_sel.port_desc); }
bool tx_sys_name(LldpduBuild& b) { return is_set(b.e->tlv_sel.sys_name); }
bool tx_sys_desc(LldpduBuild& b) { return is_set(b.e->tlv_sel.sys_desc); }
bool tx_sys_capa(LldpduBuild& b) { return is_set(b.e->tlv_sel.sys_capa); }
bool tx_mgmt_addr(LldpduBuild& b) { return is_set(b.e->tlv_sel.mgmt_addr); }

// ---------------------------------------------------------------------------------------------
// The basic optional rows
// ---------------------------------------------------------------------------------------------

int32_t tx_port_desc_size(LldpduBuild& b, uint32_t)
{
    char* desc = b.scratch;
    static_assert(sizeof b.scratch > kPortDescBuf);
    std::memset(desc, 0, kPortDescBuf + 1);
    rsd_port_descp_get(b.port, desc);
    return text_size(b, desc, bounded_len(desc, kPortDescBuf));
}
void tx_port_desc_write(LldpduBuild& b, uint32_t) { text_write(b, kTlvPortDesc); }

// Read on every build, whatever is selected: the proprietary location comes from it too.
int32_t tx_sys_info_read(LldpduBuild& b, uint32_t)
{
    b.info = rsd_sys_info_t{};
    rsd_sys_info_get(&b.info);
    return kNoTlv;
}

int32_t tx_sys_name_size(LldpduBuild& b, uint32_t)
{
    return text_size(b, b.info.sys_name, bounded_len(b.info.sys_name, sizeof b.info.sys_name));
}
void tx_sys_name_write(LldpduBuild& b, uint32_t) { text_write(b, kTlvSysName); }

int32_t tx_sys_desc_size(LldpduBuild& b, uint32_t)
{
    return text_size(b, b.info.sys_desc, bounded_len(b.info.sys_desc, sizeof b.info.sys_desc));
}
void tx_sys_desc_write(LldpduBuild& b, uint32_t) { text_write(b, kTlvSysDesc); }

int32_t tx_sys_capa_size(LldpduBuild&, uint32_t) { return kSysCapaSize; }
void tx_sys_capa_write(LldpduBuild& b, uint32_t)
{
    b.w.begin(kTlvSysCapa, kSysCapaLen);
    b.w.u16(kCapaBridge);
    b.w.u16(kCapaBridge);
    b.w.end();
}

int32_t tx_mgmt_addr_size(LldpduBuild& b, uint32_t) { return mgmt_addr_size(b.ip != 0); }
void tx_mgmt_addr_write(LldpduBuild& b, uint32_t)
{
    if (b.ip != 0) {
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
