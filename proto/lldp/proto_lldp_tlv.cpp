// Receive side of the LLDPDU, TLV by TLV: the handler tables, the walker, error reporting and
// every TLV codec. It is one source on purpose: each error line names this file and a line of it,
// so a line in a log leads straight to the check that wrote it.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include "proto/lldp/proto_lldp.h"
#include "proto/lldp/tlv_reader.h"
#include "proto/lldp/tlv_report.h"

using namespace lldp_wire;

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

// ---- Dispatch without searching ----
//
// A received TLV names its row by one octet: the type in the basic table, the subtype in an
// organizationally specific one. Each table has an index from that octet to the first row of
// that type (the row the search above finds), and each row's handler is called through the
// table's constant, so the calls are direct and both phases of a row sit side by side.

constexpr uint8_t kNoRow = 0xFF;

struct RowIndex {
    uint8_t row[256];   // key octet -> index of its first row, or kNoRow
};

constexpr RowIndex row_index(const lldp_tlv_hndlr_entry_t* rows, size_t n)
{
    RowIndex x{};
    for (auto& r : x.row)
        r = kNoRow;
    for (size_t i = n; i-- > 0;)   // from the last row, so that the first of a type wins
        if (rows[i].type < std::size(x.row))
            x.row[rows[i].type] = uint8_t(i);
    return x;
}

template <const lldp_tlv_hndlr_entry_t* Rows, size_t N>
constexpr RowIndex kRowIndex = row_index(Rows, N);

// Both phases of row I: the check, the dump of the TLV when asked for, then the store once the
// check passed. The result is that of the last call.
template <const lldp_tlv_hndlr_entry_t* Rows, size_t I>
inline int32_t row_phases(lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec, bool dump_after_check)
{
    constexpr lldp_tlv_hndlr_fn_t hndlr = Rows[I].hndlr;
    int32_t rc = hndlr(LLDP_TLV_PHASE_CHECK, ctx, rec);
    if (dump_after_check)
        lldp_tlv_hexdump(ctx);
    if (rc == LLDP_TLV_RESULT_OK)
        rc = hndlr(LLDP_TLV_PHASE_STORE, ctx, rec);
    return rc;
}

// row_phases of row i, which the caller has found in the index (i < N).
template <const lldp_tlv_hndlr_entry_t* Rows, size_t... I>
inline int32_t row_phases_at(size_t i, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec, bool dump_after_check,
                             std::index_sequence<I...>)
{
    int32_t rc = LLDP_TLV_RESULT_OK;
    (void)((i == I ? (rc = row_phases<Rows, I>(ctx, rec, dump_after_check), true) : false) || ...);
    return rc;
}

template <const lldp_tlv_hndlr_entry_t* Rows, size_t N>
inline int32_t row_phases_at(size_t i, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec, bool dump_after_check)
{
    return row_phases_at<Rows>(i, ctx, rec, dump_after_check, std::make_index_sequence<N>{});
}

// Copies n raw octets as text: at most cap - 1 of them, then a NUL, whatever the octets hold.
void text_put(char* dst, size_t cap, const void* src, size_t n)
{
    if (cap == 0)
        return;
    size_t k = n < cap - 1 ? n : cap - 1;
    copy_octets(dst, src, k);
    dst[k] = '\0';
}

// Copies a NUL-terminated text of at most max characters; dst must hold max + 1. The texts are
// short (a formatted address, a VLAN name), so a plain loop beats a library call.
void text_copy(char* dst, const char* src, size_t max)
{
    size_t k = 0;
    for (; k < max && src[k] != '\0'; ++k)
        dst[k] = src[k];
    dst[k] = '\0';
}

// The one test of a TLV with a fixed length: its length field is `len` and the reader, which
// starts `skipped` octets into the information string, holds exactly the rest of it.
bool exact_length(const lldp_tlv_ctx_t& ctx, const TlvReader& r, uint32_t len, uint32_t skipped = LLDP_ORG_HDR_LEN)
{
    return tlv_len(ctx) == len && r.remaining() == len - skipped;
}

}  // namespace

// The dump switch: one word read on every report and trace line, so it is an atomic of its own
// rather than a trip through the state lock.
std::atomic<uint32_t> lldp_tlv_dump{0};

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
    lldp_tlv_dump.store(value, std::memory_order_relaxed);
    return 0;
}

uint32_t lldp_tlv_dump_ret()
{
    return lldp_tlv_dump.load(std::memory_order_relaxed);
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
        LLDP_DBG(5, -1, func, uint32_t(line), "%s", text);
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
    // A caller may hand over __FILE__ as it stands; the line names the file by its base name only.
    tlv_line(func, line, "  Error: %s received on %s (%s,%d)\n", text, tlv_port_name(ctx).text,
             lldp_file_base(file ? file : ""), line);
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

namespace {

// The walker's reports and traces name it, whichever of its entries runs.
constexpr const char kWalkerFunc[] = "lldp_tlv_hndlr";
#define WALKER_ERROR(code, ctx, ...) tlv_error_at((code), (ctx), kWalkerFunc, LLDP_FILE_BASE, __LINE__, __VA_ARGS__)

// One TLV: order, lookup, fit, both phases, counters. ctx and its tlv are present, rec too, and
// the caller holds the lock.
inline int32_t tlv_step(lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    // Without two octets there is no header to read; reception never calls with less.
    if (ctx->remain_len < LLDP_TLV_HDR_LEN)
        return LLDP_TLV_RESULT_DISCARD;

    const uint32_t type = lldp_tlv_type_decode(ctx->tlv[0]);
    const uint32_t len = lldp_tlv_len_decode(ctx->tlv[0], ctx->tlv[1]);
    const uint32_t need = len + LLDP_TLV_HDR_LEN;
    const bool fits = ctx->remain_len >= need;

    if (out_of_order(ctx->tlv_idx, type))
        return WALKER_ERROR(LLDP_TLV_RESULT_FAILED, ctx, "Out of order LLDPPDU");

    ctx->flags &= ~LLDP_TLV_FLAG_RECOGNIZED;
    int32_t rc = LLDP_TLV_RESULT_OK;
    // The dump lines are asked for once; with the switch off they cost nothing per TLV.
    const bool dump = lldp_tlv_dump.load(std::memory_order_relaxed) == 1;
    constexpr size_t kRows = std::size(kBasicRows);
    const uint8_t at = kRowIndex<kBasicRows, kRows>.row[type];
    if (at != kNoRow) {
        const lldp_tlv_hndlr_entry_t& row = kBasicRows[at];
        if (type != LLDP_TLV_TYPE_ORG_SPEC) {
            ctx->flags |= LLDP_TLV_FLAG_RECOGNIZED;
            TLV_TRACE(kWalkerFunc, type, len, row.name);
        }
        if (!fits) {
            rc = WALKER_ERROR(LLDP_TLV_RESULT_DISCARD, ctx, "Insufficient Length: %u < %u", ctx->remain_len, need);
            if (dump) {
                lldp_tlv_hexdump(ctx);
                tlv_separator();
            }
            return rc;
        }
        // The organizationally specific dispatchers dump the TLVs they recognise themselves.
        rc = row_phases_at<kBasicRows, kRows>(at, ctx, rec, dump && type != LLDP_TLV_TYPE_ORG_SPEC);
        if (rc != LLDP_TLV_RESULT_OK) {
            lldp_port_statistic_inc(ctx->port, LLDP_STAT_RX_TLVS_DISCARDED);
            if (in_mandatory_place(ctx->tlv_idx, type))
                rc = WALKER_ERROR(LLDP_TLV_RESULT_FAILED, ctx, "Mandatory TLV error (%s)", row.name);
        }
    }

    if ((ctx->flags & LLDP_TLV_FLAG_RECOGNIZED) == 0) {
        lldp_port_statistic_inc(ctx->port, LLDP_STAT_RX_TLVS_UNRECOGNIZED);
        TLV_TRACE(kWalkerFunc, type, len, "Unknown");
        if (!fits)
            rc = WALKER_ERROR(LLDP_TLV_RESULT_DISCARD, ctx, "Insufficient Length: %u < %u", ctx->remain_len, need);
        if (dump)
            lldp_tlv_hexdump(ctx);
    }

    if (dump && (type == LLDP_TLV_TYPE_END || (rc != LLDP_TLV_RESULT_OK && rc != LLDP_TLV_RESULT_DISCARD)))
        tlv_separator();
    return rc;
}

}  // namespace

int32_t lldp_tlv_hndlr(lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    if (ctx == nullptr || ctx->tlv == nullptr || rec == nullptr)
        return int32_t(SYS_ERR_NULL_POINTER);
    LLDP_LOCK();
    return tlv_step(ctx, rec);
}

// Every frame passes here: the walker, the dispatch and the codecs are compiled into this one
// function, so that a TLV costs its checks and stores and no calls between them.
[[gnu::flatten, gnu::hot]] void lldp_tlv_walk(lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    if (ctx == nullptr || ctx->tlv == nullptr || rec == nullptr)
        return;
    LLDP_LOCK();
    for (;;) {
        if (ctx->remain_len < LLDP_TLV_HDR_LEN)
            return;
        const int32_t rc = tlv_step(ctx, rec);
        if (rc != LLDP_TLV_RESULT_OK && rc != LLDP_TLV_RESULT_DISCARD) {
            lldp_port_statistic_inc(ctx->port, LLDP_STAT_RX_TLVS_DISCARDED);
            ctx->flags |= LLDP_TLV_FLAG_ERROR;
            return;
        }
        if (ctx->tlv_idx >= LLDP_TLV_WALK_MAX)
            return;
        ctx->tlv_idx++;
        const uint32_t type = lldp_tlv_type_decode(ctx->tlv[0]);
        const uint32_t need = lldp_tlv_len_decode(ctx->tlv[0], ctx->tlv[1]) + LLDP_TLV_HDR_LEN;
        if (type == LLDP_TLV_TYPE_END) {
            ctx->flags |= LLDP_TLV_FLAG_END;
            return;
        }
        if (need > ctx->remain_len)
            return;
        ctx->tlv += need;
        ctx->remain_len -= need;
    }
}

// ---- Chassis ID, Port ID, Time To Live ----

namespace {

// The length faults of an ID TLV, in the order they are tested.
enum class IdFault { None, TooShort, TooLarge, Mismatch, Count };

// What tells the Chassis ID and the Port ID codec apart; the checks and the storing are shared.
struct IdTlvForm {
    uint32_t idx;              // the TLV's mandatory place
    uint8_t mac_subtype;
    uint8_t netaddr_subtype;
    const char* out_of_order;  // wrapped report texts
    const char* invalid;
    lldp_tlv_info_t lldp_remote_entry_t::*section;
    // Direct report line of each length fault, indexed by IdFault (None has none).
    const char* fault_line[size_t(IdFault::Count)];
};

constexpr IdTlvForm kChassisForm{0,
                                 LLDP_CHASSIS_ID_SUBTYPE_MAC,
                                 LLDP_CHASSIS_ID_SUBTYPE_NETADDR,
                                 "Out of order (Chassis ID is not first TLV)",
                                 "Invalid Chassis ID",
                                 &lldp_remote_entry_t::chassis_id,
                                 {nullptr, "  Error: Chassis ID TLV too short received on %s (%s,%d)\n",
                                  "  Error: Chassis ID TLV too large received on %s (%s,%d)\n",
                                  "  Error: Chassis ID TLV length mismatch received on %s (%s,%d)\n"}};
constexpr IdTlvForm kPortForm{1,
                              LLDP_PORT_ID_SUBTYPE_MAC,
                              LLDP_PORT_ID_SUBTYPE_NETADDR,
                              "Out of order (Port ID is not second TLV)",
                              "Invalid Port ID",
                              &lldp_remote_entry_t::port_id,
                              {nullptr, "  Error: Port ID TLV too short received on %s (%s,%d)\n",
                               "  Error: Port ID TLV too large received on %s (%s,%d)\n",
                               "  Error: Port ID TLV length mismatch received on %s (%s,%d)\n"}};

constexpr uint32_t kIdLenMin = 2;
constexpr uint32_t kIdLenMax = 256;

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
    const IdFault fault = id_check(kChassisForm, len, tlv_info(*ctx), &invalid);
    if (fault != IdFault::None)
        return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx, kChassisForm.fault_line[size_t(fault)]);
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
    const IdFault fault = id_check(kPortForm, len, tlv_info(*ctx), &invalid);
    if (fault != IdFault::None)
        return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx, kPortForm.fault_line[size_t(fault)]);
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
    if (tlv_len(*ctx) != kTtlLen)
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
        if (!exact_length(*ctx, r, kSysCapaLen, 0))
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

namespace {

// One OUI's subtype table with the dispatcher name that tags its trace lines.
struct OrgTable {
    uint32_t oui;
    const char* dispatcher;
    const lldp_tlv_hndlr_entry_t* rows;
    size_t row_count;
    bool med;   // LLDP-MED: an accepted TLV sets LLDP_TLV_FLAG_MED
};

constexpr OrgTable kDot1Table{LLDP_OUI_DOT1, "lldp_dot1_tlv_hndlr", kDot1Rows, std::size(kDot1Rows), false};
constexpr OrgTable kDot3Table{LLDP_OUI_DOT3, "lldp_dot3_tlv_hndlr", kDot3Rows, std::size(kDot3Rows), false};
constexpr OrgTable kTiaTable{LLDP_OUI_TIA, "lldp_tia_tlv_hndlr", kTiaRows, std::size(kTiaRows), true};
constexpr OrgTable kNalvoTable{LLDP_OUI_NALVO, "lldp_nalvo_tlv_hndlr", kNalvoRows, std::size(kNalvoRows), false};

// Runs one subtype through its OUI's table. The TLV stays unrecognised (flag clear, result 0)
// unless its subtype has a row; a recognised TLV is traced and dumped here, because only here is
// its row name known.
template <const OrgTable& Table>
int32_t org_dispatch(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    // Validation belongs to the subtype's handler, which runs both its phases below.
    if (phase != LLDP_TLV_PHASE_STORE)
        return LLDP_TLV_RESULT_OK;
    TlvReader r = tlv_info(*ctx);
    uint32_t oui = 0;
    uint8_t subtype = 0;
    if (!r.u24(oui) || !r.u8(subtype) || oui != Table.oui)
        return LLDP_TLV_RESULT_OK;
    const uint8_t at = kRowIndex<Table.rows, Table.row_count>.row[subtype];
    if (at == kNoRow)
        return LLDP_TLV_RESULT_OK;

    ctx->flags |= LLDP_TLV_FLAG_RECOGNIZED;
    TLV_TRACE(Table.dispatcher, LLDP_TLV_TYPE_ORG_SPEC, tlv_len(*ctx), Table.rows[at].name);
    const bool dump = lldp_tlv_dump.load(std::memory_order_relaxed) == 1;
    const int32_t rc = row_phases_at<Table.rows, Table.row_count>(at, ctx, rec, dump);
    if (Table.med && rc == LLDP_TLV_RESULT_OK)
        ctx->flags |= LLDP_TLV_FLAG_MED;
    return rc;
}

}  // namespace

int32_t lldp_tlv_orgSpec_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    if (phase == LLDP_TLV_PHASE_CHECK) {
        if (tlv_len(*ctx) < LLDP_ORG_HDR_LEN)
            return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx,
                              "  Error: Basic Organizationally Specific TLV too short received on %s (%s,%d)\n");
        return LLDP_TLV_RESULT_OK;
    }
    TlvReader r = tlv_info(*ctx);
    uint32_t oui = 0;
    if (!r.u24(oui))
        return LLDP_TLV_RESULT_OK;
    switch (oui) {
    case LLDP_OUI_DOT1:
        return lldp_dot1_tlv_hndlr(phase, ctx, rec);
    case LLDP_OUI_DOT3:
        return lldp_dot3_tlv_hndlr(phase, ctx, rec);
    case LLDP_OUI_TIA:
        return lldp_tia_tlv_hndlr(phase, ctx, rec);
    case LLDP_OUI_NALVO:
        return lldp_nalvo_tlv_hndlr(phase, ctx, rec);
    default:
        return LLDP_TLV_RESULT_OK;   // unknown OUI: the walker counts it as unrecognised
    }
}

// The dispatchers do their work in the store phase of the type-127 TLV (their check phase
// accepts): that is where the subtype handler runs its own two phases.
int32_t lldp_dot1_tlv_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    return org_dispatch<kDot1Table>(phase, ctx, rec);
}

int32_t lldp_dot3_tlv_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    return org_dispatch<kDot3Table>(phase, ctx, rec);
}

int32_t lldp_tia_tlv_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    return org_dispatch<kTiaTable>(phase, ctx, rec);
}

int32_t lldp_nalvo_tlv_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    return org_dispatch<kNalvoTable>(phase, ctx, rec);
}

int32_t lldp_dot1_tlv_portVlanId_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    TlvReader r = tlv_org_info(*ctx);
    if (phase == LLDP_TLV_PHASE_CHECK) {
        if (!exact_length(*ctx, r, kDot1PvidLen))
            return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx,
                              "  Error: IEEE 802.1 Port VLAN ID TLV length mismatch received on %s (%s,%d)\n");
        return LLDP_TLV_RESULT_OK;
    }
    uint16_t pvid = 0;
    if (r.u16(pvid)) {
        rec->pvid = pvid;
        rec->pvid_valid = 1;
    }
    return LLDP_TLV_RESULT_OK;
}

int32_t lldp_dot1_tlv_vlanName_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    const uint32_t len = tlv_len(*ctx);
    TlvReader r = tlv_org_info(*ctx);
    uint16_t vid = 0;
    uint8_t n = 0;
    if (phase == LLDP_TLV_PHASE_CHECK) {
        if (len < kDot1VlanNameLenMin)
            return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx,
                              "  Error: IEEE 802.1 VLAN Name TLV too short received on %s (%s,%d)\n");
        r.u16(vid);
        r.u8(n);
        if (!r.ok() || len != kDot1VlanNameLenMin + n || r.remaining() != n)
            return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx,
                              "  Error: IEEE 802.1 VLAN Name TLV length mismatch received on %s (%s,%d)\n");
        return LLDP_TLV_RESULT_OK;
    }
    if (!r.u16(vid) || !r.u8(n))
        return LLDP_TLV_RESULT_OK;
    // Only the kept octets and their terminator are read from here on.
    char name[LLDP_VLAN_NAME_MAX + 1];
    name[0] = '\0';
    const uint8_t kept = n < LLDP_VLAN_NAME_MAX ? n : uint8_t(LLDP_VLAN_NAME_MAX);
    if (r.bytes(name, kept))
        name[kept] = '\0';
    uint32_t rc = lldp_vlanNameTlv_add(&rec->vlan_name, vid, kept, name);
    if (rc != 0) {
        // No node for the name: the list stays as it was and the TLV counts as discarded, so
        // the loss shows in the port's statistics even when no report line can be had either.
        return TLV_ERROR(LLDP_TLV_RESULT_DISCARD, ctx, "IEEE 802.1 VLAN Name %u not stored, out of memory",
                         unsigned(vid));
    }
    rec->vlan_name_num++;
    return LLDP_TLV_RESULT_OK;
}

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
    LLDP_LOCK();
    lldp_vlan_name_t* node = head;
    while (node->valid == 1 && node->next != nullptr)
        node = node->next;
    if (node->valid != 1) {
        fill(node);
        return 0;
    }
    auto* added = static_cast<lldp_vlan_name_t*>(osal_alloc(sizeof(lldp_vlan_name_t)));
    if (added == nullptr)
        return SYS_ERR_FAILED;   // the list is untouched; the caller decides what the loss means
    std::memset(static_cast<void*>(added), 0, sizeof *added);
    fill(added);
    node->next = added;
    return 0;
}

// ---- IEEE 802.3 ----

// The Power via MDI TLV comes in its basic form or with the 802.3at extension; longer TLVs (later
// revisions) are accepted.
constexpr uint32_t kDot3PowerExtLen = kDot3PowerLen;

int32_t lldp_dot3_tlv_macPhy_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    TlvReader r = tlv_org_info(*ctx);
    if (phase == LLDP_TLV_PHASE_CHECK) {
        if (!exact_length(*ctx, r, kDot3MacPhyLen))
            return TLV_DIRECT(
                LLDP_TLV_RESULT_DISCARD, ctx,
                "  Error: IEEE 802.3 MAC/PHY Configuration/Status TLV length mismatch received on %s (%s,%d)\n");
        return LLDP_TLV_RESULT_OK;
    }
    lldp_mac_phy_t m{};
    r.u8(m.autoneg);
    r.u16(m.pmd_autoneg_cap);
    r.u16(m.mau_type);
    if (!r.ok())
        return LLDP_TLV_RESULT_OK;
    rec->mac_phy.autoneg = m.autoneg;
    rec->mac_phy.pmd_autoneg_cap = m.pmd_autoneg_cap;
    rec->mac_phy.mau_type = m.mau_type;
    rec->mac_phy.valid = 1;
    return LLDP_TLV_RESULT_OK;
}

int32_t lldp_dot3_tlv_powerViaMdi_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    const uint32_t len = tlv_len(*ctx);
    TlvReader r = tlv_org_info(*ctx);
    if (phase == LLDP_TLV_PHASE_CHECK) {
        if ((len == kDot3PowerBasicLen || len >= kDot3PowerExtLen) && r.remaining() == len - LLDP_ORG_HDR_LEN)
            return LLDP_TLV_RESULT_OK;
        return TLV_ERROR(LLDP_TLV_RESULT_DISCARD, ctx, "Power Via MDI TLV length mismatch");
    }
    uint8_t support = 0, pair = 0, power_class = 0;
    r.u8(support);
    r.u8(pair);
    r.u8(power_class);
    if (!r.ok())
        return LLDP_TLV_RESULT_OK;
    rec->power.mdi_support = support;
    rec->power.pse_pair = pair;
    rec->power.power_class = power_class;
    rec->power.valid = 1;
    if (len < kDot3PowerExtLen)
        return LLDP_TLV_RESULT_OK;   // basic form: the extension fields keep what they held
    // Octets after the allocated power value (later 802.3 revisions) are not read.
    uint8_t tsp = 0;
    uint16_t requested = 0, allocated = 0;
    r.u8(tsp);
    r.u16(requested);
    r.u16(allocated);
    if (!r.ok())
        return LLDP_TLV_RESULT_OK;
    rec->power.ext_valid = 1;
    rec->power.type_src_prio = tsp;
    rec->power.pd_requested = requested;
    rec->power.pse_allocated = allocated;
    rec->power_src = LLDP_POWER_SRC_DOT3;
    return LLDP_TLV_RESULT_OK;
}

int32_t lldp_dot3_tlv_linkAgg_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    TlvReader r = tlv_org_info(*ctx);
    if (phase == LLDP_TLV_PHASE_CHECK) {
        if (!exact_length(*ctx, r, kDot3LinkAggLen))
            return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx,
                              "  Error: IEEE 802.3 Link Aggregation TLV length mismatch received on %s (%s,%d)\n");
        return LLDP_TLV_RESULT_OK;
    }
    uint8_t status = 0;
    uint32_t port_id = 0;
    if (!r.u8(status) || !r.u32(port_id))
        return LLDP_TLV_RESULT_OK;
    rec->link_agg.status = status;
    rec->link_agg.port_id = port_id;
    rec->link_agg.valid = 1;
    return LLDP_TLV_RESULT_OK;
}

int32_t lldp_dot3_tlv_maxFrameSize_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    TlvReader r = tlv_org_info(*ctx);
    if (phase == LLDP_TLV_PHASE_CHECK) {
        if (!exact_length(*ctx, r, kDot3MaxFrameLen))
            return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx,
                              "  Error: IEEE 802.3 Maximum Frame Size TLV length mismatch received on %s (%s,%d)\n");
        return LLDP_TLV_RESULT_OK;
    }
    uint16_t size = 0;
    if (!r.u16(size))
        return LLDP_TLV_RESULT_OK;
    rec->max_frame.size = size;
    rec->max_frame.valid = 1;
    return LLDP_TLV_RESULT_OK;
}

// ---- LLDP-MED Capabilities and Network Policy ----

namespace {

constexpr uint8_t kMedAppTypeMin = 1;
constexpr uint8_t kMedAppTypeMax = 8;

}  // namespace

int32_t lldp_tia_tlv_mediaCapa_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    TlvReader r = tlv_org_info(*ctx);
    if (phase == LLDP_TLV_PHASE_CHECK) {
        if (!exact_length(*ctx, r, kMedCapaLen))
            return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx,
                              "  Error: LLDP-MED Capabilities TLV length mismatch received on %s (%s,%d)\n");
        if (ctx->flags & LLDP_TLV_FLAG_MED)
            return TLV_ERROR(LLDP_TLV_RESULT_DISCARD, ctx,
                             "Out of order (LLDP-MED Capabilities is not first LLDP-MED TLV)");
        return LLDP_TLV_RESULT_OK;
    }
    uint16_t capa = 0;
    uint8_t device_type = 0;
    if (!r.u16(capa) || !r.u8(device_type))
        return LLDP_TLV_RESULT_OK;
    rec->med_capa.capa = capa;
    rec->med_capa.device_type = device_type;
    rec->med_capa.valid = 1;
    return LLDP_TLV_RESULT_OK;
}

int32_t lldp_tia_tlv_networkPolicy_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    TlvReader r = tlv_org_info(*ctx);
    uint8_t app_type = 0;
    if (phase == LLDP_TLV_PHASE_CHECK) {
        if (!exact_length(*ctx, r, kMedPolicyLen))
            return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx,
                              "  Error: LLDP-MED Network Policy TLV length mismatch received on %s (%s,%d)\n");
        r.u8(app_type);
        if (app_type >= kMedAppTypeMin && app_type <= kMedAppTypeMax)
            return LLDP_TLV_RESULT_OK;
        lldp_port_statistic_inc(ctx->port, LLDP_STAT_RX_TLVS_UNRECOGNIZED);
        return TLV_ERROR(LLDP_TLV_RESULT_DISCARD, ctx, "Unknown Application Type %u", unsigned(app_type));
    }
    // Read first whatever the outcome; a failed read leaves 0, which marks no voice device.
    uint32_t voice_state = 0, voice_vid = 0, default_vid = 0;
    voice_vlan_state_get(&voice_state);
    rsd_vlan_voiceVid_get(&voice_vid);
    rsd_vlan_defaultVid_get(&default_vid);

    uint8_t data[3] = {};
    if (!r.u8(app_type) || !r.bytes(data, sizeof data))
        return LLDP_TLV_RESULT_OK;
    lldp_med_remote_policy_t* slot = nullptr;
    for (auto& p : rec->policy)
        if (p.valid == 0) {
            slot = &p;
            break;
        }
    if (slot == nullptr)   // a ninth policy is accepted and not kept
        return LLDP_TLV_RESULT_OK;
    slot->app_type = app_type;
    std::memcpy(slot->data, data, sizeof slot->data);
    slot->valid = 1;

    const uint32_t vid = med_policy_vid(data);
    if (app_type == kMedAppVoice && vid == voice_vid && vid != default_vid && voice_state == 1)
        rec->voice_device = 1;
    return LLDP_TLV_RESULT_OK;
}

// ---- LLDP-MED Location and Extended Power ----

namespace {

// Per location data format: the shortest TLV accepted and the octets of data kept.
struct LocationForm {
    uint8_t format;
    uint32_t len_min;
    uint32_t cap;
};
constexpr LocationForm kLocationForms[] = {
    {1, 21, 16},    // coordinate-based LCI
    {2, 11, 160},   // civic address LCI
    {3, 15, 25},    // ECS ELIN: one octet of elin always stays 0 after the digits
};
static_assert(sizeof(lldp_remote_location_t::coord) >= 16);
static_assert(sizeof(lldp_remote_location_t::civic) >= 160);
static_assert(sizeof(lldp_remote_location_t::elin) > 25);

const LocationForm* location_form(uint8_t format)
{
    for (const auto& f : kLocationForms)
        if (f.format == format)
            return &f;
    return nullptr;
}

}  // namespace

int32_t lldp_tia_tlv_location_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    const uint32_t len = tlv_len(*ctx);
    TlvReader r = tlv_org_info(*ctx);
    if (phase == LLDP_TLV_PHASE_CHECK) {
        uint8_t format = 0;
        if (len < kMedLocationLenMin || !r.u8(format))
            return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx,
                              "  Error: LLDP-MED Location Identification TLV too short received on %s (%s,%d)\n");
        const LocationForm* form = location_form(format);
        if (form == nullptr) {
            lldp_port_statistic_inc(ctx->port, LLDP_STAT_RX_TLVS_UNRECOGNIZED);
            return TLV_ERROR(LLDP_TLV_RESULT_DISCARD, ctx, "Unknown Location Data Format %u", unsigned(format));
        }
        if (len < form->len_min)
            return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx,
                              "  Error: LLDP-MED Location Identification TLV too short received on %s (%s,%d)\n");
        return LLDP_TLV_RESULT_OK;
    }
    uint8_t format = 0;
    if (!r.u8(format))
        return LLDP_TLV_RESULT_OK;
    const LocationForm* form = location_form(format);
    if (form == nullptr)
        return LLDP_TLV_RESULT_OK;
    const size_t n = r.remaining() < form->cap ? r.remaining() : form->cap;
    lldp_remote_location_t& loc = rec->location;
    switch (format) {
    case 1:
        r.bytes(loc.coord, n);
        loc.coord_len = uint8_t(n);
        break;
    case 2:
        r.bytes(loc.civic, n);
        loc.civic_len = uint16_t(n);
        break;
    default:
        r.bytes(loc.elin, n);
        loc.elin_len = uint16_t(n);
        break;
    }
    loc.valid = 1;
    return LLDP_TLV_RESULT_OK;
}

int32_t lldp_tia_tlv_extPowerViaMdi_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    TlvReader r = tlv_org_info(*ctx);
    if (phase == LLDP_TLV_PHASE_CHECK) {
        if (!exact_length(*ctx, r, kMedExtPowerLen))
            return TLV_DIRECT(LLDP_TLV_RESULT_DISCARD, ctx,
                              "  Error: LLDP-MED Extended Power-Via-MDI TLV length mismatch received on %s (%s,%d)\n");
        return LLDP_TLV_RESULT_OK;
    }
    uint8_t info = 0;
    uint16_t value = 0;
    if (!r.u8(info) || !r.u16(value))
        return LLDP_TLV_RESULT_OK;
    rec->ext_power.info = info;
    rec->ext_power.value = value;
    rec->ext_power.valid = 1;
    rec->power_src = LLDP_POWER_SRC_MED;
    return LLDP_TLV_RESULT_OK;
}

// ---- LLDP-MED Inventory ----

namespace {

// What tells the seven inventory codecs apart; the checks and the storing are shared.
struct InventoryForm {
    uint8_t subtype;
    uint8_t slot;            // index into med_inventory: subtype - 5
    const char* duplicate;   // wrapped report text of a second TLV of the subtype
};

constexpr InventoryForm kInventoryForms[LLDP_MED_INVENTORY_NUM] = {
    {5, 0, "More than one Hardware Revision TLV"},
    {6, 1, "More than one Firmware Revision TLV"},
    {7, 2, "More than one Software Revision TLV"},
    {8, 3, "More than one Serial Number TLV"},
    {9, 4, "More than one Manufacturer Name TLV"},
    {10, 5, "More than one Model Name TLV"},
    {11, 6, "More than one Asset ID TLV"},
};

constexpr bool inventory_forms_ok()
{
    for (size_t i = 0; i < std::size(kInventoryForms); ++i)
        if (kInventoryForms[i].slot != i || kInventoryForms[i].subtype != i + 5)
            return false;
    return true;
}
static_assert(inventory_forms_ok(), "inventory slot = subtype - 5");

int32_t inventory_hndlr(const InventoryForm& form, uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    lldp_med_inventory_t& slot = rec->med_inventory[form.slot];
    if (phase == LLDP_TLV_PHASE_CHECK) {
        // A second string of one kind leaves no way to tell which is true: the LLDPDU is bad.
        if (slot.valid == 1)
            return TLV_ERROR(LLDP_TLV_RESULT_FAILED, ctx, "%s", form.duplicate);
        return LLDP_TLV_RESULT_OK;
    }
    TlvReader r = tlv_org_info(*ctx);
    text_put(slot.value, sizeof slot.value, r.current(), r.remaining());
    slot.valid = 1;
    return LLDP_TLV_RESULT_OK;
}
static_assert(sizeof(lldp_med_inventory_t::value) == LLDP_MED_INVENTORY_MAX + 1);

}  // namespace

int32_t lldp_tia_tlv_hardwareRev_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    return inventory_hndlr(kInventoryForms[0], phase, ctx, rec);
}

int32_t lldp_tia_tlv_firmwareRev_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    return inventory_hndlr(kInventoryForms[1], phase, ctx, rec);
}

int32_t lldp_tia_tlv_softwareRev_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    return inventory_hndlr(kInventoryForms[2], phase, ctx, rec);
}

int32_t lldp_tia_tlv_serialNum_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    return inventory_hndlr(kInventoryForms[3], phase, ctx, rec);
}

int32_t lldp_tia_tlv_manufacturerName_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    return inventory_hndlr(kInventoryForms[4], phase, ctx, rec);
}

int32_t lldp_tia_tlv_modelName_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    return inventory_hndlr(kInventoryForms[5], phase, ctx, rec);
}

int32_t lldp_tia_tlv_assetID_hndlr(uint32_t phase, lldp_tlv_ctx_t* ctx, lldp_remote_entry_t* rec)
{
    return inventory_hndlr(kInventoryForms[6], phase, ctx, rec);
}

