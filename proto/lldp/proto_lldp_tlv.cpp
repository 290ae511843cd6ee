// Receive side of the LLDPDU, TLV by TLV: the handler tables, the walker, error reporting and
// every TLV codec. It is one source on purpose: each error line names this file and a line of it,
// so a line in a log leads straight to the check that wrote it.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "proto/lldp/proto_lldp.h"
#include "proto/lldp/tlv_reader.h"
#include "proto/lldp/tlv_report.h"

namespace {

// ---- Handler tables ----

constexpr lldp_tlv_hndlr_entry_t kBasicRows[] = {
    {LLDP_TLV_TYPE_END, "END_OF_LLDPDU_TLV", lldp_tlv_null_hndlr},
    {LLDP_TLV_TYPE_CHASSIS_ID, "CHASSIS_ID_TLV", lldp_tlv_chassisID_hndlr},
    {LLDP_TLV_TYPE_PORT_ID, "PORT_ID_TLV", lldp_tlv_portID_hndlr},
    {LLDP_TLV_TYPE_TTL, "TIME_TO_LIVE_TLV", lldp_tlv_ttl_hndlr},
    {LLDP_TLV_TYPE_PORT_DESC, "PORT_DESCRIPTION_TLV", lldp_tlv_portDesc_hndlr},
    {LLDP_TLV_TYPE_SYS_NAME, "SYSTEM_NAME_TLV", lldp_tlv_sysName_hndlr},
    {LLDP_TLV_TYPE_SYS_DESC, "SYSTEM_DESCRIPTION_TLV", lldp_tlv_sysDesc_hndlr},
    {LLDP_TLV_TYPE_SYS_CAPA, "SYSTEM_CAPABILITIES_TLV", lldp_tlv_sysCapa_hndlr},
    {LLDP_TLV_TYPE_MGMT_ADDR, "MANAGEMENT_ADDRESS_TLV", lldp_tlv_mgmtAddr_hndlr},
    {LLDP_TLV_TYPE_ORG_SPEC, "ORG_SPECIFIC_TLV", lldp_tlv_orgSpec_hndlr},
};

constexpr lldp_tlv_hndlr_entry_t kDot1Rows[] = {
    {1, "SUB_TYPE_PORT_VLAN_ID", lldp_dot1_tlv_portVlanId_hndlr},
    {2, "SUB_TYPE_PORT_PROTO_VLAN_ID", lldp_tlv_null_hndlr},
    {3, "SUB_TYPE_PORT_VLAN_NAME", lldp_dot1_tlv_vlanName_hndlr},
    {4, "SUB_TYPE_PROTOCOL_IDENTIFY", lldp_tlv_null_hndlr},
};

constexpr lldp_tlv_hndlr_entry_t kDot3Rows[] = {
    {1, "SUB_TYPE_MAC_PHY", lldp_dot3_tlv_macPhy_hndlr},
    {2, "SUB_TYPE_802_3_POWER_VIA_MDI", lldp_dot3_tlv_powerViaMdi_hndlr},
    {3, "SUB_TYPE_AGG", lldp_dot3_tlv_linkAgg_hndlr},
    {4, "SUB_TYPE_MAX_FRAME_SIZE", lldp_dot3_tlv_maxFrameSize_hndlr},
};

constexpr lldp_tlv_hndlr_entry_t kTiaRows[] = {
    {1, "SUB_TYPE_MEDIA_CAPA", lldp_tia_tlv_mediaCapa_hndlr},
    {2, "SUB_TYPE_NETWORK_POLICY", lldp_tia_tlv_networkPolicy_hndlr},
    {3, "SUB_TYPE_LOCATION", lldp_tia_tlv_location_hndlr},
    {4, "SUB_TYPE_EXT_POWER_VIA_MDI", lldp_tia_tlv_extPowerViaMdi_hndlr},
    {5, "LLDP_INVENTORY_TYPE_HARDWARE_REVISION", lldp_tia_tlv_hardwareRev_hndlr},
    {6, "LLDP_INVENTORY_TYPE_FIRMWARE_REVISION", lldp_tia_tlv_firmwareRev_hndlr},
    {7, "LLDP_INVENTORY_TYPE_SOFTWARE_REVISION", lldp_tia_tlv_softwareRev_hndlr},
    {8, "LLDP_INVENTORY_TYPE_SERIA_NUMBER", lldp_tia_tlv_serialNum_hndlr},
    {9, "LLDP_INVENTORY_TYPE_MANUFACTURER", lldp_tia_tlv_manufacturerName_hndlr},
    {10, "LLDP_INVENTORY_TYPE_MODEL_NAME", lldp_tia_tlv_modelName_hndlr},
    {11, "LLDP_INVENTORY_TYPE_ASSET_ID", lldp_tia_tlv_assetID_hndlr},
};

constexpr lldp_tlv_hndlr_entry_t kNalvoRows[] = {
    {2, "LLDP_NALVO_TYPE_MODEL", lldp_tlv_null_hndlr},
    {3, "LLDP_NALVO_TYPE_FIRMWARE_REVISION", lldp_tlv_null_hndlr},
    {4, "LLDP_NALVO_TYPE_DEVICE_MAC", lldp_tlv_null_hndlr},
    {5, "LLDP_NALVO_TYPE_MANAGEMENT_URL", lldp_tlv_null_hndlr},
    {7, "LLDP_NALVO_TYPE_LOCATION", lldp_tlv_null_hndlr},
};

// A table is sound when every row has a terminated non-empty name and a type no earlier row has
// (a later duplicate could never be reached by the first-match lookup). That every row has a
// handler is checked by the table tests: under -fsanitize=null a function pointer compared with
// null is not a constant expression.
template <size_t N>
constexpr bool rows_ok(const lldp_tlv_hndlr_entry_t (&rows)[N])
{
    for (size_t i = 0; i < N; ++i) {
        if (rows[i].name[0] == '\0' || rows[i].name[sizeof rows[i].name - 1] != '\0')
            return false;
        for (size_t j = 0; j < i; ++j)
            if (rows[j].type == rows[i].type)
                return false;
    }
    return true;
}
static_assert(rows_ok(kBasicRows) && std::size(kBasicRows) == 10, "basic table");
static_assert(rows_ok(kDot1Rows) && std::size(kDot1Rows) == 4, "IEEE 802.1 table");
static_assert(rows_ok(kDot3Rows) && std::size(kDot3Rows) == 4, "IEEE 802.3 table");
static_assert(rows_ok(kTiaRows) && std::size(kTiaRows) == 11, "LLDP-MED table");
static_assert(rows_ok(kNalvoRows) && std::size(kNalvoRows) == 5, "proprietary table");
static_assert(kBasicRows[1].type == LLDP_TLV_TYPE_CHASSIS_ID && kBasicRows[2].type == LLDP_TLV_TYPE_PORT_ID &&
                  kBasicRows[3].type == LLDP_TLV_TYPE_TTL,
              "mandatory rows in place");

template <size_t N>
const lldp_tlv_hndlr_entry_t* row_find(const lldp_tlv_hndlr_entry_t (&rows)[N], uint32_t type)
{
    for (const auto& row : rows)
        if (row.type == type)
            return &row;
    return nullptr;
}

// Copies n raw octets as text: at most cap - 1 of them, then a NUL, whatever the octets hold.
void text_put(char* dst, size_t cap, const void* src, size_t n)
{
    if (cap == 0)
        return;
    size_t k = n < cap - 1 ? n : cap - 1;
    if (k)
        std::memcpy(dst, src, k);
    dst[k] = '\0';
}

// Copies a NUL-terminated text of at most max characters; dst must hold max + 1.
void text_copy(char* dst, const char* src, size_t max)
{
    size_t k = strnlen(src, max);
    std::memcpy(dst, src, k);
    dst[k] = '\0';
}

// The dump switch. Guarded by the state lock like everything the walker touches.
uint32_t g_tlv_dump = 0;

}  // namespace

const lldp_tlv_hndlr_entry_t* lldp_tlv_row_find(LldpTlvTable table, uint32_t type)
{
    switch (table) {
    case LldpTlvTable::Basic:
        return row_find(kBasicRows, type);
    case LldpTlvTable::Dot1:
        return row_find(kDot1Rows, type);
    case LldpTlvTable::Dot3:
        return row_find(kDot3Rows, type);
    case LldpTlvTable::Tia:
        return row_find(kTiaRows, type);
    case LldpTlvTable::Nalvo:
        return row_find(kNalvoRows, type);
    }
    return nullptr;
}

// ---- Walker and reporting ----

uint32_t lldp_tlv_dump_set(uint32_t value)
{
    LLDP_LOCK();
    g_tlv_dump = value;
    return 0;
}

uint32_t lldp_tlv_dump_ret()
{
    LLDP_LOCK();
    return g_tlv_dump;
}

TlvPortName tlv_port_name(const lldp_tlv_ctx_t* ctx)
{
    TlvPortName n{};
    if (ctx)
        sys_port_lPort2uStr(ctx->port, 0, n.text);
    n.text[sizeof n.text - 1] = '\0';
    return n;
}

void tlv_line(const char* func, int line, const char* fmt, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (n < 0)
        text[0] = '\0';
    if (lldp_tlv_dump_ret() != 0)
        printk("%s", text);
    else
        sys_dbg(5, -1, func, uint32_t(line), "%s", text);
}

void tlv_separator()
{
    if (lldp_tlv_dump_ret() == 1)
        printk("------------------------------------\n");
}

namespace {

int32_t tlv_error_v(int32_t code, const lldp_tlv_ctx_t* ctx, const char* func, const char* file, int line,
                    const char* fmt, va_list ap)
{
    if (code == 0)
        return 0;
    constexpr size_t kTextCap = 128;
    char* text = static_cast<char*>(osal_alloc(kTextCap));
    if (text == nullptr)
        return code;
    if (std::vsnprintf(text, kTextCap, fmt, ap) < 0)
        text[0] = '\0';
    tlv_line(func, line, "  Error: %s received on %s (%s,%d)\n", text, tlv_port_name(ctx).text, file, line);
    osal_free(text);
    return code;
}

}  // namespace

int32_t tlv_error_at(int32_t code, const lldp_tlv_ctx_t* ctx, const char* func, const char* file, int line,
                     const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int32_t rc = tlv_error_v(code, ctx, func, file, line, fmt, ap);
    va_end(ap);
    return rc;
}

int32_t lldp_tlv_error(int32_t code, const lldp_tlv_ctx_t* ctx, const char* file, int line, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int32_t rc = tlv_error_v(code, ctx, __func__, file, line, fmt, ap);
    va_end(ap);
    return rc;
}

void lldp_tlv_hexdump(const lldp_tlv_ctx_t* ctx)
{
    if (ctx == nullptr || ctx->tlv == nullptr || lldp_tlv_dump_ret() != 1)
        return;
    if (ctx->remain_len < 3)
        return;
    uint32_t len = tlv_len(*ctx);
    if (len == 0)
        return;
    uint32_t n = len < ctx->remain_len - LLDP_TLV_HDR_LEN ? len : ctx->remain_len - LLDP_TLV_HDR_LEN;
    const uint8_t* info = ctx->tlv + LLDP_TLV_HDR_LEN;
    for (uint32_t start = 0; start < n; start += 16) {
        // "  %04x " then " %02x" per octet, "   " per missing column, "  %s\n" with the text.
        char line[8 + 16 * 3 + 2 + 16 + 2];
        char text[17] = {};
        size_t pos = std::snprintf(line, sizeof line, "  %04x ", start);
        for (uint32_t col = 0; col < 16; ++col) {
            if (start + col < n) {
                uint8_t c = info[start + col];
                pos += std::snprintf(line + pos, sizeof line - pos, " %02x", c);
                text[col] = (c >= 0x20 && c <= 0x7E) ? char(c) : '.';
            } else {
                pos += std::snprintf(line + pos, sizeof line - pos, "   ");
            }
        }
        printk("%s  %s\n", line, text);
    }
}

int32_t lldp_tlv_null_hndlr(uint32_t, lldp_tlv_ctx_t*, lldp_remote_entry_t*) { return LLDP_TLV_RESULT_OK; }

namespace {

bool in_mandatory_place(uint32_t idx, uint32_t type)
{
    return (idx == 0 && type == LLDP_TLV_TYPE_CHASSIS_ID) || (idx == 1 && type == LLDP_TLV_TYPE_PORT_ID) ||
           (idx == 2 && type == LLDP_TLV_TYPE_TTL);
}

bool out_of_order(uint32_t idx, uint32_t type)
{
    return idx <= 2 && !in_mandatory_place(idx, type);
}

}  // namespace

int32_t lldp_tlv_hndlr(lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    if (ctx == nullptr || ctx->tlv == nullptr || rec == nullptr)
        return int32_t(SYS_ERR_NULL_POINTER);
    LLDP_LOCK();
    // Without two octets there is no header to read; reception never calls with less.
    if (ctx->remain_len < LLDP_TLV_HDR_LEN)
        return LLDP_TLV_RESULT_DISCARD;

    const uint32_t type = tlv_type(*ctx);
    const uint32_t len = tlv_len(*ctx);
    const uint32_t need = len + LLDP_TLV_HDR_LEN;
    const bool fits = ctx->remain_len >= need;

    if (out_of_order(ctx->tlv_idx, type))
        return TLV_ERROR(LLDP_TLV_RESULT_FAILED, ctx, "Out of order LLDPPDU");

    ctx->flags &= ~LLDP_TLV_FLAG_RECOGNIZED;
    int32_t rc = LLDP_TLV_RESULT_OK;
    const lldp_tlv_hndlr_entry_t* row = row_find(kBasicRows, type);
    if (row != nullptr) {
        if (type != LLDP_TLV_TYPE_ORG_SPEC) {
            ctx->flags |= LLDP_TLV_FLAG_RECOGNIZED;
            TLV_TRACE(__func__, type, len, row->name);
        }
        if (!fits) {
            rc = TLV_ERROR(LLDP_TLV_RESULT_DISCARD, ctx, "Insufficient Length: %u < %u", ctx->remain_len, need);
            lldp_tlv_hexdump(ctx);
            tlv_separator();
            return rc;
        }
        rc = row->hndlr(LLDP_TLV_PHASE_CHECK, ctx, rec);
        if (type != LLDP_TLV_TYPE_ORG_SPEC)
            lldp_tlv_hexdump(ctx);
        if (rc == LLDP_TLV_RESULT_OK)
            rc = row->hndlr(LLDP_TLV_PHASE_STORE, ctx, rec);
        if (rc != LLDP_TLV_RESULT_OK) {
            lldp_port_statistic_inc(ctx->port, LLDP_STAT_RX_TLVS_DISCARDED);
            if (in_mandatory_place(ctx->tlv_idx, type))
                rc = TLV_ERROR(LLDP_TLV_RESULT_FAILED, ctx, "Mandatory TLV error (%s)", row->name);
        }
    }

    if ((ctx->flags & LLDP_TLV_FLAG_RECOGNIZED) == 0) {
        lldp_port_statistic_inc(ctx->port, LLDP_STAT_RX_TLVS_UNRECOGNIZED);
        TLV_TRACE(__func__, type, len, "Unknown");
        if (!fits)
            rc = TLV_ERROR(LLDP_TLV_RESULT_DISCARD, ctx, "Insufficient Length: %u < %u", ctx->remain_len, need);
        lldp_tlv_hexdump(ctx);
    }

    if (type == LLDP_TLV_TYPE_END || (rc != LLDP_TLV_RESULT_OK && rc != LLDP_TLV_RESULT_DISCARD))
        tlv_separator();
    return rc;
}

// ---- Chassis ID, Port ID, Time To Live ----

namespace {

// What tells the Chassis ID and the Port ID codec apart; the checks and the storing are shared.
struct IdTlvForm {
    uint32_t idx;              // the TLV's mandatory place
    uint8_t mac_subtype;
    uint8_t netaddr_subtype;
    const char* out_of_order;  // wrapped report texts
    const char* invalid;
    lldp_tlv_info_t lldp_remote_entry_t::*section;
};

constexpr IdTlvForm kChassisForm{0, LLDP_CHASSIS_ID_SUBTYPE_MAC, LLDP_CHASSIS_ID_SUBTYPE_NETADDR,
                                 "Out of order (Chassis ID is not first TLV)", "Invalid Chassis ID",
                                 &lldp_remote_entry_t::chassis_id};
constexpr IdTlvForm kPortForm{1, LLDP_PORT_ID_SUBTYPE_MAC, LLDP_PORT_ID_SUBTYPE_NETADDR,
                              "Out of order (Port ID is not second TLV)", "Invalid Port ID",
                              &lldp_remote_entry_t::port_id};

constexpr uint32_t kIdLenMin = 2;
constexpr uint32_t kIdLenMax = 256;

enum class IdFault { None, TooShort, TooLarge, Mismatch };

// Phase 0 of an ID TLV up to the report; returns the first fault or, for an unknown address
// family without address octets, sets *invalid.
IdFault id_check(const IdTlvForm& form, uint32_t len, TlvReader r, bool* invalid)
{
    *invalid = false;
    if (len < kIdLenMin)
        return IdFault::TooShort;
    if (len > kIdLenMax)
        return IdFault::TooLarge;
    uint8_t subtype = 0;
    r.u8(subtype);
    if (subtype == form.mac_subtype)
        return len == 7 ? IdFault::None : IdFault::Mismatch;
    if (subtype == form.netaddr_subtype) {
        uint8_t family = 0;
        r.u8(family);
        if (family == LLDP_ADDR_FAMILY_IPV4)
            return len == 6 ? IdFault::None : IdFault::Mismatch;
        if (family == LLDP_ADDR_FAMILY_IPV6)
            return len == 18 ? IdFault::None : IdFault::Mismatch;
        *invalid = len < 3;
    }
    return IdFault::None;
}

void id_store(const IdTlvForm& form, uint32_t len, TlvReader r, lldp_remote_entry_t* rec)
{
    lldp_tlv_info_t& s = rec->*form.section;
    uint8_t subtype = 0;
    r.u8(subtype);
    s.type = uint8_t(form.idx + 1);
    s.len = uint16_t(len);
    s.subtype = subtype;
    if (subtype == form.mac_subtype) {
        r.bytes(s.mac, sizeof s.mac);
        char text[24] = {};
        sys_util_mac2Str(s.mac, text);
        text[sizeof text - 1] = '\0';
        text_copy(s.str, text, LLDP_TLV_STR_MAX);
        return;
    }
    if (subtype == form.netaddr_subtype) {
        uint8_t family = 0;
        r.u8(family);
        if (family == LLDP_ADDR_FAMILY_IPV4) {
            r.u32(s.ip_addr);
            char text[16] = {};
            sys_util_ip2Str(s.ip_addr, text);
            text[sizeof text - 1] = '\0';
            text_copy(s.str, text, LLDP_TLV_STR_MAX);
        } else if (family == LLDP_ADDR_FAMILY_IPV6) {
            uint8_t addr[16] = {};
            r.bytes(addr, sizeof addr);
            sys_util_ipv62Str(addr, s.str, sizeof s.str);
            s.str[sizeof s.str - 1] = '\0';
        } else {
            text_put(s.str, sizeof s.str, r.current(), r.remaining());
        }
        return;
    }
    text_put(s.str, sizeof s.str, r.current(), r.remaining());
}

}  // namespace

int32_t lldp_tlv_chassisID_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    const uint32_t len = tlv_len(*ctx);
    if (phase == LLDP_TLV_PHASE_STORE) {
        id_store(kChassisForm, len, tlv_info(*ctx), rec);
        return LLDP_TLV_RESULT_OK;
    }
    if (ctx->tlv_idx != kChassisForm.idx)
        return TLV_ERROR(LLDP_TLV_RESULT_FAILED, ctx, "%s", kChassisForm.out_of_order);
    bool invalid = false;
    switch (id_check(kChassisForm, len, tlv_info(*ctx), &invalid)) {
    case IdFault::TooShort:
        return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx, "  Error: Chassis ID TLV too short received on %s (%s,%d)\n");
    case IdFault::TooLarge:
        return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx, "  Error: Chassis ID TLV too large received on %s (%s,%d)\n");
    case IdFault::Mismatch:
        return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx,
                          "  Error: Chassis ID TLV length mismatch received on %s (%s,%d)\n");
    case IdFault::None:
        break;
    }
    if (invalid) {
        lldp_port_statistic_inc(ctx->port, LLDP_STAT_RX_TLVS_UNRECOGNIZED);
        return TLV_ERROR(LLDP_TLV_RESULT_DISCARD, ctx, "%s", kChassisForm.invalid);
    }
    return LLDP_TLV_RESULT_OK;
}

int32_t lldp_tlv_portID_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    const uint32_t len = tlv_len(*ctx);
    if (phase == LLDP_TLV_PHASE_STORE) {
        id_store(kPortForm, len, tlv_info(*ctx), rec);
        return LLDP_TLV_RESULT_OK;
    }
    if (ctx->tlv_idx != kPortForm.idx)
        return TLV_ERROR(LLDP_TLV_RESULT_FAILED, ctx, "%s", kPortForm.out_of_order);
    bool invalid = false;
    switch (id_check(kPortForm, len, tlv_info(*ctx), &invalid)) {
    case IdFault::TooShort:
        return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx, "  Error: Port ID TLV too short received on %s (%s,%d)\n");
    case IdFault::TooLarge:
        return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx, "  Error: Port ID TLV too large received on %s (%s,%d)\n");
    case IdFault::Mismatch:
        return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx, "  Error: Port ID TLV length mismatch received on %s (%s,%d)\n");
    case IdFault::None:
        break;
    }
    if (invalid) {
        lldp_port_statistic_inc(ctx->port, LLDP_STAT_RX_TLVS_UNRECOGNIZED);
        return TLV_ERROR(LLDP_TLV_RESULT_DISCARD, ctx, "%s", kPortForm.invalid);
    }
    return LLDP_TLV_RESULT_OK;
}

int32_t lldp_tlv_ttl_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    TlvReader r = tlv_info(*ctx);
    if (phase == LLDP_TLV_PHASE_STORE) {
        uint16_t ttl = 0;
        r.u16(ttl);
        rec->ttl = ttl;
        rec->ttl_left = ttl;
        return LLDP_TLV_RESULT_OK;
    }
    if (ctx->tlv_idx != 2)
        return TLV_ERROR(LLDP_TLV_RESULT_FAILED, ctx, "Out of order (Time To Live is not third TLV)");
    if (tlv_len(*ctx) != 2)
        return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx,
                          "  Error: Time To Live TLV length mismatch received on %s (%s,%d)\n");
    return LLDP_TLV_RESULT_OK;
}

// ---- Port Description, System Name, System Description, System Capabilities ----

namespace {

// Lays the text of a text TLV over the start of its field. Only the copied octets change: a
// second TLV of the same type in one LLDPDU overwrites the start of the first one's text and
// leaves the rest. The field's last octet is never copied into and is always NUL, so even an
// overlaid text stays terminated.
template <size_t N>
void text_overlay(char (&field)[N], TlvReader r)
{
    static_assert(N >= 2);
    const size_t n = r.remaining() < N - 1 ? r.remaining() : N - 1;
    r.bytes(field, n);
    field[N - 1] = '\0';
}

static_assert(sizeof(lldp_remote_entry_t::port_desc) == LLDP_TLV_STR_MAX + 1);
static_assert(sizeof(lldp_remote_entry_t::sys_name) == LLDP_SYS_NAME_MAX + 1);
static_assert(sizeof(lldp_remote_entry_t::sys_desc) == LLDP_TLV_STR_MAX + 1);

// Bit 0 of the capability maps: "other", stored in both maps of an inconsistent TLV.
constexpr uint16_t kCapaOther = 0x0001;

}  // namespace

int32_t lldp_tlv_portDesc_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    if (phase == LLDP_TLV_PHASE_STORE)
        text_overlay(rec->port_desc, tlv_info(*ctx));
    return LLDP_TLV_RESULT_OK;
}

int32_t lldp_tlv_sysName_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    if (phase == LLDP_TLV_PHASE_STORE)
        text_overlay(rec->sys_name, tlv_info(*ctx));
    return LLDP_TLV_RESULT_OK;
}

int32_t lldp_tlv_sysDesc_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    if (phase == LLDP_TLV_PHASE_STORE)
        text_overlay(rec->sys_desc, tlv_info(*ctx));
    return LLDP_TLV_RESULT_OK;
}

int32_t lldp_tlv_sysCapa_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    TlvReader r = tlv_info(*ctx);
    if (phase == LLDP_TLV_PHASE_CHECK) {
        if (tlv_len(*ctx) != 4 || r.remaining() != 4)
            return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx,
                              "  Error: System Capabilities TLV length mismatch received on %s (%s,%d)\n");
        return LLDP_TLV_RESULT_OK;
    }
    uint16_t sys = 0, enabled = 0;
    r.u16(sys);
    r.u16(enabled);
    rec->capa.sys_capa = sys;
    rec->capa.enabled_capa = enabled;
    // A capability enabled but not present: the frame is still taken, counted as an error, and
    // the maps are replaced by "other" since neither can be trusted.
    if ((enabled & uint16_t(~sys)) != 0) {
        ctx->flags |= LLDP_TLV_FLAG_BAD_ACCEPT;
        lldp_port_statistic_inc(ctx->port, LLDP_STAT_RX_TLVS_DISCARDED);
        rec->capa.sys_capa = kCapaOther;
        rec->capa.enabled_capa = kCapaOther;
    }
    return LLDP_TLV_RESULT_OK;
}

// ---- Management Address ----

namespace {

constexpr uint32_t kMgmtLenMin = 9;
constexpr uint32_t kMgmtLenMax = 167;
constexpr uint8_t kMgmtStrLenMin = 2;
constexpr uint8_t kMgmtStrLenMax = 32;
constexpr uint8_t kMgmtOidLenMax = 128;
constexpr uint8_t kIfSubtypeUnknown = 1;
constexpr uint8_t kIfSubtypeMax = 3;     // 1 unknown, 2 ifIndex, 3 system port number

// The fixed fields of a Management Address TLV; the OID is only skipped.
struct MgmtAddrFields {
    uint8_t str_len = 0;      // S: address subtype octet plus address
    uint8_t subtype = 0;
    uint8_t addr[LLDP_MGMT_ADDR_MAX] = {};
    uint8_t if_subtype = 0;
    uint32_t if_number = 0;
    uint8_t oid_len = 0;
};

// Reads the fields after the address; false when they would lie beyond the TLV.
bool mgmt_tail_read(TlvReader& r, MgmtAddrFields& f)
{
    r.u8(f.if_subtype);
    r.u32(f.if_number);
    r.u8(f.oid_len);
    return r.ok();
}

}  // namespace

int32_t lldp_tlv_mgmtAddr_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    const uint32_t len = tlv_len(*ctx);
    TlvReader r = tlv_info(*ctx);
    MgmtAddrFields f;

    if (phase == LLDP_TLV_PHASE_STORE) {
        lldp_mgmt_addr_t* slot = nullptr;
        for (auto& s : rec->mgmt_addr)
            if (s.valid == 0) {
                slot = &s;
                break;
            }
        if (slot == nullptr)   // a third valid address is not kept
            return LLDP_TLV_RESULT_OK;
        r.u8(f.str_len);
        r.u8(f.subtype);
        const uint8_t addr_len = uint8_t(f.str_len - 1);   // 4 or 16: checked in phase 0
        r.bytes(f.addr, addr_len <= sizeof f.addr ? addr_len : 0);
        if (!mgmt_tail_read(r, f))
            return LLDP_TLV_RESULT_OK;
        slot->valid = 1;
        slot->addr_len = addr_len;
        slot->subtype = f.subtype;
        std::memcpy(slot->addr, f.addr, sizeof slot->addr);
        slot->if_subtype = f.if_subtype;
        slot->if_number = f.if_number;
        return LLDP_TLV_RESULT_OK;
    }

    if (len < kMgmtLenMin)
        return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx,
                          "  Error: Management Address TLV too short received on %s (%s,%d)\n");
    if (len > kMgmtLenMax)
        return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx,
                          "  Error: Management Address TLV too large received on %s (%s,%d)\n");
    r.u8(f.str_len);
    if (f.str_len < kMgmtStrLenMin || f.str_len > kMgmtStrLenMax)
        return TLV_ERROR(LLDP_TLV_RESULT_DISCARD, ctx, "Invalid Management Address String Length");
    r.u8(f.subtype);
    if (f.subtype != LLDP_ADDR_FAMILY_IPV4 && f.subtype != LLDP_ADDR_FAMILY_IPV6) {
        lldp_port_statistic_inc(ctx->port, LLDP_STAT_RX_TLVS_UNRECOGNIZED);
        return TLV_ERROR(LLDP_TLV_RESULT_DISCARD, ctx, "Invalid Management Address Subtype");
    }
    if ((f.subtype == LLDP_ADDR_FAMILY_IPV4 && f.str_len != 5) || (f.subtype == LLDP_ADDR_FAMILY_IPV6 && f.str_len != 17))
        return TLV_ERROR(LLDP_TLV_RESULT_DISCARD, ctx, "Invalid Management Address String Length");
    // The interface fields and the OID length follow the address; a TLV too short for them is a
    // length mismatch, found without reading past its end.
    r.skip(f.str_len - 1u);
    if (!mgmt_tail_read(r, f))
        return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx,
                          "  Error: Management Address TLV length mismatch received on %s (%s,%d)\n");
    if (f.if_subtype < kIfSubtypeUnknown || f.if_subtype > kIfSubtypeMax) {
        lldp_port_statistic_inc(ctx->port, LLDP_STAT_RX_TLVS_UNRECOGNIZED);
        return TLV_ERROR(LLDP_TLV_RESULT_DISCARD, ctx, "Invalid Management Address Interface Numbering Subtype");
    }
    if (f.if_subtype == kIfSubtypeUnknown && f.if_number != 0)
        return TLV_ERROR(LLDP_TLV_RESULT_DISCARD, ctx, "Invalid Management Address Interface Number");
    if (f.oid_len > kMgmtOidLenMax)
        return TLV_ERROR(LLDP_TLV_RESULT_DISCARD, ctx, "Invalid Management Address OID String Length");
    if (len != uint32_t(f.str_len) + f.oid_len + 7u || r.remaining() != f.oid_len)
        return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx,
                          "  Error: Management Address TLV length mismatch received on %s (%s,%d)\n");
    return LLDP_TLV_RESULT_OK;
}

// ---- Organizationally specific dispatch and IEEE 802.1 ----

// ---- IEEE 802.3 ----

// ---- LLDP-MED Capabilities and Network Policy ----

// ---- LLDP-MED Location and Extended Power ----

// ---- LLDP-MED Inventory ----

// ---- placeholders ----
// Stand-ins until the codecs above land: each accepts its TLV and stores nothing, and the
// organizationally specific handler recognises nothing, so every type-127 TLV is counted as
// unrecognised. Replace each one by its codec in the section above.

int32_t lldp_tlv_orgSpec_hndlr(uint32_t, lldp_tlv_ctx_t*, lldp_remote_entry_t*) { return LLDP_TLV_RESULT_OK; }
int32_t lldp_dot1_tlv_hndlr(uint32_t, lldp_tlv_ctx_t*, lldp_remote_entry_t*) { return LLDP_TLV_RESULT_OK; }
int32_t lldp_dot3_tlv_hndlr(uint32_t, lldp_tlv_ctx_t*, lldp_remote_entry_t*) { return LLDP_TLV_RESULT_OK; }
int32_t lldp_tia_tlv_hndlr(uint32_t, lldp_tlv_ctx_t*, lldp_remote_entry_t*) { return LLDP_TLV_RESULT_OK; }
int32_t lldp_nalvo_tlv_hndlr(uint32_t, lldp_tlv_ctx_t*, lldp_remote_entry_t*) { return LLDP_TLV_RESULT_OK; }
int32_t lldp_dot1_tlv_portVlanId_hndlr(uint32_t, lldp_tlv_ctx_t*, lldp_remote_entry_t*) { return LLDP_TLV_RESULT_OK; }
int32_t lldp_dot1_tlv_vlanName_hndlr(uint32_t, lldp_tlv_ctx_t*, lldp_remote_entry_t*) { return LLDP_TLV_RESULT_OK; }
int32_t lldp_dot3_tlv_macPhy_hndlr(uint32_t, lldp_tlv_ctx_t*, lldp_remote_entry_t*) { return LLDP_TLV_RESULT_OK; }
int32_t lldp_dot3_tlv_powerViaMdi_hndlr(uint32_t, lldp_tlv_ctx_t*, lldp_remote_entry_t*) { return LLDP_TLV_RESULT_OK; }
int32_t lldp_dot3_tlv_linkAgg_hndlr(uint32_t, lldp_tlv_ctx_t*, lldp_remote_entry_t*) { return LLDP_TLV_RESULT_OK; }
int32_t lldp_dot3_tlv_maxFrameSize_hndlr(uint32_t, lldp_tlv_ctx_t*, lldp_remote_entry_t*) { return LLDP_TLV_RESULT_OK; }
int32_t lldp_tia_tlv_mediaCapa_hndlr(uint32_t, lldp_tlv_ctx_t*, lldp_remote_entry_t*) { return LLDP_TLV_RESULT_OK; }
int32_t lldp_tia_tlv_networkPolicy_hndlr(uint32_t, lldp_tlv_ctx_t*, lldp_remote_entry_t*) { return LLDP_TLV_RESULT_OK; }
int32_t lldp_tia_tlv_location_hndlr(uint32_t, lldp_tlv_ctx_t*, lldp_remote_entry_t*) { return LLDP_TLV_RESULT_OK; }
int32_t lldp_tia_tlv_extPowerViaMdi_hndlr(uint32_t, lldp_tlv_ctx_t*, lldp_remote_entry_t*) { return LLDP_TLV_RESULT_OK; }
int32_t lldp_tia_tlv_hardwareRev_hndlr(uint32_t, lldp_tlv_ctx_t*, lldp_remote_entry_t*) { return LLDP_TLV_RESULT_OK; }
int32_t lldp_tia_tlv_firmwareRev_hndlr(uint32_t, lldp_tlv_ctx_t*, lldp_remote_entry_t*) { return LLDP_TLV_RESULT_OK; }
int32_t lldp_tia_tlv_softwareRev_hndlr(uint32_t, lldp_tlv_ctx_t*, lldp_remote_entry_t*) { return LLDP_TLV_RESULT_OK; }
int32_t lldp_tia_tlv_serialNum_hndlr(uint32_t, lldp_tlv_ctx_t*, lldp_remote_entry_t*) { return LLDP_TLV_RESULT_OK; }
int32_t lldp_tia_tlv_manufacturerName_hndlr(uint32_t, lldp_tlv_ctx_t*, lldp_remote_entry_t*) { return LLDP_TLV_RESULT_OK; }
int32_t lldp_tia_tlv_modelName_hndlr(uint32_t, lldp_tlv_ctx_t*, lldp_remote_entry_t*) { return LLDP_TLV_RESULT_OK; }
int32_t lldp_tia_tlv_assetID_hndlr(uint32_t, lldp_tlv_ctx_t*, lldp_remote_entry_t*) { return LLDP_TLV_RESULT_OK; }

uint32_t lldp_vlanNameTlv_add(lldp_vlan_name_t* head, uint16_t vid, uint8_t len, const char* name)
{
    if (head == nullptr || name == nullptr)
        return SYS_ERR_NULL_POINTER;
    auto fill = [&](lldp_vlan_name_t* node) {
        node->valid = 1;
        node->vid = vid;
        node->len = len;
        text_copy(node->name, name, LLDP_VLAN_NAME_MAX);
    };
    lldp_vlan_name_t* node = head;
    while (node->valid == 1 && node->next != nullptr)
        node = node->next;
    if (node->valid != 1) {
        fill(node);
        return 0;
    }
    auto* added = static_cast<lldp_vlan_name_t*>(osal_alloc(sizeof(lldp_vlan_name_t)));
    if (added == nullptr)
        return SYS_ERR_FAILED;  // the list stays as it was; the name is not kept
    std::memset(added, 0, sizeof *added);
    fill(added);
    node->next = added;
    return 0;
}
