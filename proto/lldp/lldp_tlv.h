// LLDPDU wire format and the receive-side TLV machinery: TLV types, the TLV header, the handler
// tables' row type, the walker context and every TLV handler. The walker, the reports and all
// codecs live in proto_lldp_tlv.cpp.
#pragma once

#include <atomic>
#include <cstdint>

#include "proto/lldp/lldp_db.h"
#include "proto/lldp/lldp_state.h"
#include "proto/lldp/lldp_wire.h"

// ---------------------------------------------------------------------------------------------
// Framing
// ---------------------------------------------------------------------------------------------
constexpr uint16_t LLDP_ETHERTYPE = 0x88CC;
constexpr uint32_t LLDP_ETH_ADDR_LEN = 12;     // destination and source MAC
constexpr uint32_t LLDP_ETH_TAG_LEN = 4;       // one VLAN tag
constexpr uint32_t LLDP_ETH_TYPE_LEN = 2;
constexpr uint32_t LLDP_TLV_HDR_LEN = 2;
constexpr uint32_t LLDP_TLV_LEN_MAX = 511;
constexpr uint32_t LLDP_TLV_WALK_MAX = 129;    // TLVs walked per LLDPDU, End of LLDPDU included
constexpr uint8_t LLDP_DEST_MAC[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E};

// Basic TLV types.
constexpr uint32_t LLDP_TLV_TYPE_END = 0;
constexpr uint32_t LLDP_TLV_TYPE_CHASSIS_ID = 1;
constexpr uint32_t LLDP_TLV_TYPE_PORT_ID = 2;
constexpr uint32_t LLDP_TLV_TYPE_TTL = 3;
constexpr uint32_t LLDP_TLV_TYPE_PORT_DESC = 4;
constexpr uint32_t LLDP_TLV_TYPE_SYS_NAME = 5;
constexpr uint32_t LLDP_TLV_TYPE_SYS_DESC = 6;
constexpr uint32_t LLDP_TLV_TYPE_SYS_CAPA = 7;
constexpr uint32_t LLDP_TLV_TYPE_MGMT_ADDR = 8;
constexpr uint32_t LLDP_TLV_TYPE_ORG_SPEC = 127;

// Chassis ID and Port ID subtypes with a form of their own.
constexpr uint8_t LLDP_CHASSIS_ID_SUBTYPE_MAC = 4;
constexpr uint8_t LLDP_CHASSIS_ID_SUBTYPE_NETADDR = 5;
constexpr uint8_t LLDP_PORT_ID_SUBTYPE_MAC = 3;
constexpr uint8_t LLDP_PORT_ID_SUBTYPE_NETADDR = 4;
constexpr uint8_t LLDP_ADDR_FAMILY_IPV4 = 1;
constexpr uint8_t LLDP_ADDR_FAMILY_IPV6 = 2;

// Organizationally specific TLVs: the OUIs (LLDP_OUI_*) and LLDP_ORG_HDR_LEN are in lldp_wire.h.

// ---------------------------------------------------------------------------------------------
// TLV header: 7-bit type, 9-bit length, two big-endian octets.
// ---------------------------------------------------------------------------------------------
constexpr uint32_t lldp_tlv_type_decode(uint8_t octet0) { return octet0 >> 1; }
constexpr uint32_t lldp_tlv_len_decode(uint8_t octet0, uint8_t octet1)
{
    return (uint32_t(octet0 & 1u) << 8) | octet1;
}
// Writes the two header octets; the caller guarantees type <= 127 and len <= 511.
constexpr void lldp_tlv_header_encode(uint8_t* out, uint32_t type, uint32_t len)
{
    out[0] = uint8_t(((type & 0x7Fu) << 1) | ((len >> 8) & 1u));
    out[1] = uint8_t(len & 0xFFu);
}

// ---------------------------------------------------------------------------------------------
// Walker context and handler convention
// ---------------------------------------------------------------------------------------------
constexpr uint32_t LLDP_TLV_PHASE_CHECK = 0;   // validate; never writes the record
constexpr uint32_t LLDP_TLV_PHASE_STORE = 1;   // store; called only after CHECK returned 0

// Handler results besides 0: SYS_ERR_TLV_INVALID (this TLV is discarded) and this one (the
// whole LLDPDU is in error).
constexpr int32_t LLDP_TLV_RESULT_OK = 0;
constexpr int32_t LLDP_TLV_RESULT_DISCARD = int32_t(SYS_ERR_TLV_INVALID);
constexpr int32_t LLDP_TLV_RESULT_FAILED = -1;

constexpr uint32_t LLDP_TLV_FLAG_RECOGNIZED = 1u << 31;  // cleared by the walker before each TLV
constexpr uint32_t LLDP_TLV_FLAG_END = 1u << 30;         // End of LLDPDU walked
constexpr uint32_t LLDP_TLV_FLAG_ERROR = 1u << 29;       // the LLDPDU is bad
constexpr uint32_t LLDP_TLV_FLAG_BAD_ACCEPT = 1u << 28;  // counted as an error, still stored
constexpr uint32_t LLDP_TLV_FLAG_MED = 1u << 27;         // an LLDP-MED TLV was accepted

struct lldp_tlv_ctx_t {
    uint32_t port;         // logical receive port
    uint32_t remain_len;   // octets from the current TLV's first header octet to the LLDPDU's end
    uint32_t tlv_idx;      // TLVs walked before the current one
    uint32_t flags;        // LLDP_TLV_FLAG_*
    const uint8_t* tlv;    // the current TLV's first header octet
};

using lldp_tlv_hndlr_fn_t = int32_t (*)(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);

struct lldp_tlv_hndlr_entry_t {
    uint32_t type;             // TLV type (basic table) or subtype (organizationally specific)
    char name[64];             // row name, printed in the trace line
    lldp_tlv_hndlr_fn_t hndlr;
};

// The five handler tables, for lookup by tests and by the organizationally specific dispatch.
enum class LldpTlvTable : uint32_t { Basic, Dot1, Dot3, Tia, Nalvo };
// First row of the table whose type equals `type`, or nullptr.
const lldp_tlv_hndlr_entry_t* lldp_tlv_row_find(LldpTlvTable table, uint32_t type);

// ---------------------------------------------------------------------------------------------
// Walker and reporting
// ---------------------------------------------------------------------------------------------

// Handles the current TLV of ctx: order, lookup, fit, both phases, counters. Returns 0, 406,
// -1, or SYS_ERR_NULL_POINTER when ctx, its tlv or rec is missing. Caller holds LLDP_LOCK().
int32_t lldp_tlv_hndlr(lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);

// Frame reception's walk: lldp_tlv_hndlr on every TLV from ctx->tlv over ctx->remain_len octets
// until the octets run out, a TLV overruns them, the End of LLDPDU TLV (LLDP_TLV_FLAG_END) or
// the LLDP_TLV_WALK_MAX-th TLV has been walked, or a result other than 0 and 406 (one more
// rx_tlvs_discarded, LLDP_TLV_FLAG_ERROR). It takes the state lock itself.
void lldp_tlv_walk(lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);

// Wrapped error report: "  Error: <text> received on <port> (<file>,<line>)". Returns code;
// writes nothing for code 0.
int32_t lldp_tlv_error(int32_t code, const lldp_tlv_ctx_t* ctx, const char* file, int line, const char* fmt, ...)
    __attribute__((format(printf, 5, 6)));

// Dump of the current TLV's information string (only while the dump switch is 1).
void lldp_tlv_hexdump(const lldp_tlv_ctx_t* ctx);

// TLV dump switch: non-zero sends error and trace lines to the console; exactly 1 adds hex dumps
// and separators. 0 at start; changed only through lldp_tlv_dump_set.
extern std::atomic<uint32_t> lldp_tlv_dump;
uint32_t lldp_tlv_dump_set(uint32_t value);
uint32_t lldp_tlv_dump_ret();

// ---------------------------------------------------------------------------------------------
// Handlers of the basic table
// ---------------------------------------------------------------------------------------------
int32_t lldp_tlv_null_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_tlv_chassisID_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_tlv_portID_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_tlv_ttl_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_tlv_portDesc_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_tlv_sysName_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_tlv_sysDesc_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_tlv_sysCapa_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_tlv_mgmtAddr_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_tlv_orgSpec_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);

// Per-OUI dispatchers of type-127 TLVs (same convention; the TLV is the whole type-127 TLV).
int32_t lldp_dot1_tlv_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_dot3_tlv_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_tia_tlv_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_nalvo_tlv_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);

// IEEE 802.1 subtypes.
int32_t lldp_dot1_tlv_portVlanId_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_dot1_tlv_vlanName_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);

// IEEE 802.3 subtypes.
int32_t lldp_dot3_tlv_macPhy_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_dot3_tlv_powerViaMdi_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_dot3_tlv_linkAgg_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_dot3_tlv_maxFrameSize_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);

// LLDP-MED subtypes.
int32_t lldp_tia_tlv_mediaCapa_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_tia_tlv_networkPolicy_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_tia_tlv_location_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_tia_tlv_extPowerViaMdi_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_tia_tlv_hardwareRev_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_tia_tlv_firmwareRev_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_tia_tlv_softwareRev_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_tia_tlv_serialNum_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_tia_tlv_manufacturerName_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_tia_tlv_modelName_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
int32_t lldp_tia_tlv_assetID_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec);
