// Command multiplexer, driven by the command table of api/ski_lldp_cmd.h: each row's operation
// reads its target and argument at the offsets the row gives and calls one agent operation. The
// multiplexer adds no checks of its own; the operations refuse out-of-range ports and indices.
#include "ski/ski_lldp.h"

#include <array>
#include <cstring>
#include <utility>

#include "proto/lldp/proto_lldp.h"

namespace {

// The kernel-side copy of the caller's block.
class Block {
public:
    explicit Block(uint8_t* octets) : p_(octets) {}

    template <class T>
    T get(uint32_t off) const
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T v;
        std::memcpy(&v, p_ + off, sizeof(T));
        return v;
    }
    // A result record written by the operation in place. The block comes from osal_alloc and
    // every offset used is a multiple of the record's alignment.
    template <class T>
    T* at(uint32_t off) const
    {
        return reinterpret_cast<T*>(p_ + off);
    }
    // The string at `off`, read only within the block: at most 63 characters are kept (all a
    // slot holds), and a block without a NUL is never read past its end.
    void string_at(uint32_t off, char (&out)[LLDP_STR_LEN]) const
    {
        const size_t room = SKI_LLDP_PARAM_SIZE - off;
        const size_t len = strnlen(reinterpret_cast<const char*>(p_ + off), std::min<size_t>(room, LLDP_STR_MAX));
        std::memcpy(out, p_ + off, len);
        out[len] = '\0';
    }

private:
    uint8_t* p_;
};

// ---------------------------------------------------------------------------------------------
// The block as one command's row describes it
// ---------------------------------------------------------------------------------------------
template <class T> constexpr uint32_t kKindOf = ~0u;   // no row kind: refused below
template <> constexpr uint32_t kKindOf<uint8_t> = SKI_LLDP_REC_U8;
template <> constexpr uint32_t kKindOf<uint16_t> = SKI_LLDP_REC_U16;
template <> constexpr uint32_t kKindOf<uint32_t> = SKI_LLDP_REC_U32;
template <> constexpr uint32_t kKindOf<lldp_tlv_sel_t> = SKI_LLDP_REC_TLV_SEL;
template <> constexpr uint32_t kKindOf<lldp_med_tlv_sel_t> = SKI_LLDP_REC_MED_TLV_SEL;
template <> constexpr uint32_t kKindOf<lldp_vlan_mask_t> = SKI_LLDP_REC_VLAN_MASK;
template <> constexpr uint32_t kKindOf<lldp_med_policy_t> = SKI_LLDP_REC_MED_POLICY;
template <> constexpr uint32_t kKindOf<lldp_med_location_t> = SKI_LLDP_REC_MED_LOCATION;
template <> constexpr uint32_t kKindOf<lldp_port_entry_t> = SKI_LLDP_REC_PORT_ENTRY;
template <> constexpr uint32_t kKindOf<lldp_statistic_t> = SKI_LLDP_REC_STATISTIC;
template <> constexpr uint32_t kKindOf<lldp_tlv_overload_t> = SKI_LLDP_REC_TLV_OVERLOAD;
template <> constexpr uint32_t kKindOf<display_entry_t> = SKI_LLDP_REC_DISPLAY_ENTRY;
template <> constexpr uint32_t kKindOf<display_med_entry_t> = SKI_LLDP_REC_DISPLAY_MED_ENTRY;

// What an operation of command Code may take from the block: the target, the argument and the
// place of the result, each at the offset of the command's row. Asking for a type the row does
// not name fails to compile, so an operation cannot read other octets than its row says.
template <uint32_t Code>
class In {
public:
    static constexpr const ski_lldp_cmd_t& row = *ski_lldp_cmd_find(Code);

    explicit In(const Block& b) : b_(b) {}

    uint32_t target() const
    {
        static_assert(row.target != SKI_LLDP_TARGET_AGENT, "the command has no target");
        return b_.get<uint32_t>(row.target_off);
    }
    template <class T>
    T arg() const
    {
        static_assert(kKindOf<T> == row.in_kind && sizeof(T) == row.in_size, "not the command's argument");
        return b_.get<T>(row.in_off);
    }
    void string(char (&out)[LLDP_STR_LEN]) const
    {
        static_assert(row.in_kind == SKI_LLDP_REC_STRING, "not the command's argument");
        b_.string_at(row.in_off, out);
    }
    template <class T>
    T* out() const
    {
        static_assert(kKindOf<T> == row.out_kind && sizeof(T) == row.out_size, "not the command's result");
        static_assert(row.out_off % alignof(T) == 0, "result record misaligned in the block");
        return b_.at<T>(row.out_off);
    }

private:
    const Block& b_;
};

// ---------------------------------------------------------------------------------------------
// The operation of each command code. A row of the command table without its operation here
// does not compile (the general template is deleted).
// ---------------------------------------------------------------------------------------------
template <uint32_t Code>
uint32_t op(In<Code>) = delete;

// ---- write commands ----
template <> uint32_t op(In<SKI_LLDP_ENABLE_SET> in) { return lldp_enable_set(in.arg<uint32_t>()); }
template <> uint32_t op(In<SKI_LLDP_PORT_SET> in) { return lldp_port_set(in.target(), in.arg<uint8_t>()); }
template <> uint32_t op(In<SKI_LLDP_HOLDTIME_SET> in) { return lldp_holdtime_set(in.arg<uint8_t>()); }
template <> uint32_t op(In<SKI_LLDP_TX_INTERVAL_SET> in) { return lldp_tx_interval_set(in.arg<uint32_t>()); }
template <> uint32_t op(In<SKI_LLDP_REINIT_DELAY_SET> in) { return lldp_reinit_delay_set(in.arg<uint8_t>()); }
template <> uint32_t op(In<SKI_LLDP_STATISTICS_CLEAR>) { return lldp_statistics_clear(); }
template <> uint32_t op(In<SKI_LLDP_DISABLE_ACTION_SET> in) { return lldp_disableAction_set(in.arg<uint32_t>()); }
template <> uint32_t op(In<SKI_LLDP_PORT_TLV_SEL_SET> in)
{
    return lldp_portTlvSel_set(in.target(), in.arg<lldp_tlv_sel_t>());
}
template <> uint32_t op(In<SKI_LLDP_PORT_TLV_PVID_ENABLE_SET> in)
{
    return lldp_portTlvPvidEnable_set(in.target(), in.arg<uint32_t>());
}
template <> uint32_t op(In<SKI_LLDP_PORT_TLV_VLANMASK_SET> in)
{
    return lldp_portTlvVlanmask_set(in.target(), in.arg<lldp_vlan_mask_t>());
}
template <> uint32_t op(In<SKI_LLDP_TX_DELAY_SET> in) { return lldp_tx_delay_set(in.arg<uint16_t>()); }
template <> uint32_t op(In<SKI_LLDP_MED_FAST_REPEAT_COUNT_SET> in)
{
    return lldp_medFastRepeatCount_set(in.arg<uint8_t>());
}
template <> uint32_t op(In<SKI_LLDP_MED_NETWORK_POLICY_SET> in)
{
    return lldp_medNetworkPolicy_set(in.target(), in.arg<lldp_med_policy_t>());
}
template <> uint32_t op(In<SKI_LLDP_MED_NETWORK_POLICY_AUTO_SET> in)
{
    return lldp_medNetworkPolicyAuto_set(in.arg<uint32_t>());
}
template <> uint32_t op(In<SKI_LLDP_PORT_MED_TLV_SEL_SET> in)
{
    return lldp_portMedTlvSel_set(in.target(), in.arg<lldp_med_tlv_sel_t>());
}
template <> uint32_t op(In<SKI_LLDP_PORT_MED_ENABLE_SET> in)
{
    return lldp_portMedEnable_set(in.target(), in.arg<uint32_t>());
}
template <> uint32_t op(In<SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET> in)
{
    return lldp_portMedNetworkPolicyBind_set(in.target(), in.arg<uint32_t>());
}
template <> uint32_t op(In<SKI_LLDP_PORT_MED_LOCATION_SET> in)
{
    return lldp_portMedLocation_set(in.target(), in.arg<lldp_med_location_t>());
}
template <> uint32_t op(In<SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR> in)
{
    return lldp_portRemoteEntry_clear(in.target(), in.arg<uint8_t>());
}
template <> uint32_t op(In<SKI_LLDP_MED_INVENTORY_SET> in)
{
    char s[LLDP_STR_LEN];
    in.string(s);
    return lldp_medInventory_set(in.target(), s);
}
template <> uint32_t op(In<SKI_LLDP_NALVO_SET> in)
{
    char s[LLDP_STR_LEN];
    in.string(s);
    return lldp_nalvo_set(in.target(), s);
}

// ---- read commands ----
template <> uint32_t op(In<SKI_LLDP_ENABLE_GET> in) { return lldp_enable_get(in.out<uint32_t>()); }
template <> uint32_t op(In<SKI_LLDP_PORT_GET> in) { return lldp_port_get(in.target(), in.out<uint8_t>()); }
template <> uint32_t op(In<SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET> in)
{
    return lldp_portLocalEntryInfo_get(in.target(), in.out<display_entry_t>());
}
template <> uint32_t op(In<SKI_LLDP_PORT_MED_LOCAL_ENTRY_INFO_GET> in)
{
    return lldp_portMedLocalEntryInfo_get(in.target(), in.out<display_med_entry_t>());
}
template <> uint32_t op(In<SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET> in)
{
    return lldp_portRemoteEntryInfo_get(in.target(), in.arg<uint8_t>(), in.out<display_entry_t>());
}
template <> uint32_t op(In<SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET> in)
{
    return lldp_portMedRemoteEntryInfo_get(in.target(), in.arg<uint8_t>(), in.out<display_med_entry_t>());
}
template <> uint32_t op(In<SKI_LLDP_PORT_TLV_OVERLOAD_GET> in)
{
    return lldp_portTlvOverload_get(in.target(), in.out<lldp_tlv_overload_t>());
}
template <> uint32_t op(In<SKI_LLDP_STATISTIC_GET> in) { return lldp_statistic_get(in.out<lldp_statistic_t>()); }
template <> uint32_t op(In<SKI_LLDP_PORT_ENTRY_GET> in)
{
    return lldp_portEntry_get(in.target(), in.out<lldp_port_entry_t>());
}
template <> uint32_t op(In<SKI_LLDP_DISABLE_ACTION_GET> in) { return lldp_disableAction_get(in.out<uint32_t>()); }
template <> uint32_t op(In<SKI_LLDP_PORT_TLV_SEL_GET> in)
{
    return lldp_portTlvSel_get(in.target(), in.out<lldp_tlv_sel_t>());
}
template <> uint32_t op(In<SKI_LLDP_PORT_TLV_PVID_ENABLE_GET> in)
{
    return lldp_portTlvPvidEnable_get(in.target(), in.out<uint32_t>());
}
template <> uint32_t op(In<SKI_LLDP_PORT_TLV_VLANMASK_GET> in)
{
    return lldp_portTlvVlanmask_get(in.target(), in.out<lldp_vlan_mask_t>());
}
template <> uint32_t op(In<SKI_LLDP_TX_DELAY_GET> in) { return lldp_tx_delay_get(in.out<uint16_t>()); }
template <> uint32_t op(In<SKI_LLDP_MED_FAST_REPEAT_COUNT_GET> in)
{
    return lldp_medFastRepeatCount_get(in.out<uint8_t>());
}
template <> uint32_t op(In<SKI_LLDP_MED_NETWORK_POLICY_GET> in)
{
    return lldp_medNetworkPolicy_get(in.target(), in.out<lldp_med_policy_t>());
}
template <> uint32_t op(In<SKI_LLDP_MED_NETWORK_POLICY_AUTO_GET> in)
{
    return lldp_medNetworkPolicyAuto_get(in.out<uint32_t>());
}
template <> uint32_t op(In<SKI_LLDP_PORT_MED_TLV_SEL_GET> in)
{
    return lldp_portMedTlvSel_get(in.target(), in.out<lldp_med_tlv_sel_t>());
}
template <> uint32_t op(In<SKI_LLDP_PORT_MED_ENABLE_GET> in)
{
    return lldp_portMedEnable_get(in.target(), in.out<uint32_t>());
}
template <> uint32_t op(In<SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_GET> in)
{
    return lldp_portMedNetworkPolicyBind_get(in.target(), in.out<uint32_t>());
}
template <> uint32_t op(In<SKI_LLDP_PORT_MED_LOCATION_GET> in)
{
    return lldp_portMedLocation_get(in.target(), in.out<lldp_med_location_t>());
}
template <> uint32_t op(In<SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET> in)
{
    return lldp_remoteTableChangeTime_get(in.out<uint32_t>());
}

// ---------------------------------------------------------------------------------------------
// Dispatch: entry i runs the operation of row i of the command table.
// ---------------------------------------------------------------------------------------------
using Run = uint32_t (*)(const Block& b);

template <size_t I>
uint32_t run_row(const Block& b)
{
    constexpr uint32_t code = ski_lldp_cmd_table[I].code;
    return op(In<code>(b));
}

template <size_t... I>
constexpr std::array<Run, sizeof...(I)> bind_rows(std::index_sequence<I...>)
{
    return {&run_row<I>...};
}

constexpr std::array<Run, SKI_LLDP_CMD_NUM> kRun = bind_rows(std::make_index_sequence<SKI_LLDP_CMD_NUM>{});

// The index of a code's row, or SKI_LLDP_CMD_NUM for an unknown code.
size_t row_index(uint32_t code)
{
    size_t i = 0;
    while (i < SKI_LLDP_CMD_NUM && ski_lldp_cmd_table[i].code != code)
        ++i;
    return i;
}

void report_copy_in_failure() { printk("FATAL: %s copy_from_user failed.", "ski_lldp_cmd_mux"); }

}  // namespace

int32_t ski_lldp_cmd_mux(uint32_t cmd, void* user_data)
{
    auto* octets = static_cast<uint8_t*>(osal_alloc(SKI_LLDP_PARAM_SIZE));
    if (octets == nullptr) {
        report_copy_in_failure();
        return SKI_LLDP_ERR_NO_BLOCK;
    }
    if (osal_copy_from_user(octets, user_data, SKI_LLDP_PARAM_SIZE) != 0) {
        report_copy_in_failure();
        osal_free(octets);
        return SKI_LLDP_ERR_COPY_IN;
    }
    const size_t i = row_index(cmd);
    if (i == SKI_LLDP_CMD_NUM) {
        osal_free(octets);
        return SKI_LLDP_ERR_UNKNOWN_CMD;
    }
    const int32_t status = int32_t(kRun[i](Block(octets)));
    // Read commands return the whole block, also when the operation failed; a failed copy back
    // leaves the status as it is.
    if (ski_lldp_cmd_table[i].dir == SKI_LLDP_DIR_READ)
        (void)osal_copy_to_user(user_data, octets, SKI_LLDP_PARAM_SIZE);
    osal_free(octets);
    return status;
}

int32_t ski_lldp_init() { return ski_handler_register(SKI_LLDP_FAMILY, ski_lldp_cmd_mux); }
