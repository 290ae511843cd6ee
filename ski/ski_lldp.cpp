// Command multiplexer: one row per command code, each row reading its arguments from the block
// at fixed offsets and calling one agent operation. The multiplexer adds no checks of its own;
// the operations refuse out-of-range ports and indices.
#include "ski/ski_lldp.h"

#include <cstring>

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

using Handler = uint32_t (*)(const Block& b);

struct Row {
    uint32_t code;
    Handler run;
};

constexpr uint32_t kPort = SKI_LLDP_OFF_PORT;
constexpr uint32_t kData = SKI_LLDP_OFF_PORT_DATA;
constexpr uint32_t kVal = SKI_LLDP_OFF_VALUE;
constexpr uint32_t kIdx = SKI_LLDP_OFF_INDEX;
constexpr uint32_t kIdxData = SKI_LLDP_OFF_INDEX_DATA;

constexpr Row kRows[] = {
    // ---- write commands ----
    {SKI_LLDP_ENABLE_SET, [](const Block& b) { return lldp_enable_set(b.get<uint32_t>(kVal)); }},
    {SKI_LLDP_PORT_SET,
     [](const Block& b) {
         return lldp_port_set(b.get<uint32_t>(SKI_LLDP_OFF_MODE_PORT), b.get<uint8_t>(SKI_LLDP_OFF_MODE));
     }},
    {SKI_LLDP_HOLDTIME_SET, [](const Block& b) { return lldp_holdtime_set(b.get<uint8_t>(kVal)); }},
    {SKI_LLDP_TX_INTERVAL_SET, [](const Block& b) { return lldp_tx_interval_set(b.get<uint32_t>(kVal)); }},
    {SKI_LLDP_REINIT_DELAY_SET, [](const Block& b) { return lldp_reinit_delay_set(b.get<uint8_t>(kVal)); }},
    {SKI_LLDP_STATISTICS_CLEAR, [](const Block&) { return lldp_statistics_clear(); }},
    {SKI_LLDP_DISABLE_ACTION_SET, [](const Block& b) { return lldp_disableAction_set(b.get<uint32_t>(kVal)); }},
    {SKI_LLDP_PORT_TLV_SEL_SET,
     [](const Block& b) { return lldp_portTlvSel_set(b.get<uint32_t>(kPort), b.get<lldp_tlv_sel_t>(kData)); }},
    {SKI_LLDP_PORT_TLV_PVID_ENABLE_SET,
     [](const Block& b) { return lldp_portTlvPvidEnable_set(b.get<uint32_t>(kPort), b.get<uint32_t>(kData)); }},
    {SKI_LLDP_PORT_TLV_VLANMASK_SET,
     [](const Block& b) { return lldp_portTlvVlanmask_set(b.get<uint32_t>(kPort), b.get<lldp_vlan_mask_t>(kData)); }},
    {SKI_LLDP_TX_DELAY_SET, [](const Block& b) { return lldp_tx_delay_set(b.get<uint16_t>(kVal)); }},
    {SKI_LLDP_MED_FAST_REPEAT_COUNT_SET,
     [](const Block& b) { return lldp_medFastRepeatCount_set(b.get<uint8_t>(kVal)); }},
    {SKI_LLDP_MED_NETWORK_POLICY_SET,
     [](const Block& b) {
         return lldp_medNetworkPolicy_set(b.get<uint32_t>(kIdx), b.get<lldp_med_policy_t>(kIdxData));
     }},
    {SKI_LLDP_MED_NETWORK_POLICY_AUTO_SET,
     [](const Block& b) { return lldp_medNetworkPolicyAuto_set(b.get<uint32_t>(kVal)); }},
    {SKI_LLDP_PORT_MED_TLV_SEL_SET,
     [](const Block& b) { return lldp_portMedTlvSel_set(b.get<uint32_t>(kPort), b.get<lldp_med_tlv_sel_t>(kData)); }},
    {SKI_LLDP_PORT_MED_ENABLE_SET,
     [](const Block& b) { return lldp_portMedEnable_set(b.get<uint32_t>(kPort), b.get<uint32_t>(kData)); }},
    {SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET,
     [](const Block& b) {
         return lldp_portMedNetworkPolicyBind_set(b.get<uint32_t>(kPort), b.get<uint32_t>(kData));
     }},
    {SKI_LLDP_PORT_MED_LOCATION_SET,
     [](const Block& b) {
         return lldp_portMedLocation_set(b.get<uint32_t>(kPort), b.get<lldp_med_location_t>(kData));
     }},
    {SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR,
     [](const Block& b) {
         return lldp_portRemoteEntry_clear(b.get<uint32_t>(kPort), b.get<uint8_t>(SKI_LLDP_OFF_REMOTE_IDX));
     }},
    {SKI_LLDP_MED_INVENTORY_SET,
     [](const Block& b) {
         char s[LLDP_STR_LEN];
         b.string_at(kIdxData, s);
         return lldp_medInventory_set(b.get<uint32_t>(kIdx), s);
     }},
    {SKI_LLDP_NALVO_SET,
     [](const Block& b) {
         char s[LLDP_STR_LEN];
         b.string_at(kIdxData, s);
         return lldp_nalvo_set(b.get<uint32_t>(kIdx), s);
     }},

    // ---- read commands ----
    {SKI_LLDP_ENABLE_GET, [](const Block& b) { return lldp_enable_get(b.at<uint32_t>(kVal)); }},
    {SKI_LLDP_PORT_GET,
     [](const Block& b) {
         return lldp_port_get(b.get<uint32_t>(SKI_LLDP_OFF_MODE_PORT), b.at<uint8_t>(SKI_LLDP_OFF_MODE));
     }},
    {SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET,
     [](const Block& b) {
         return lldp_portLocalEntryInfo_get(b.get<uint32_t>(kPort), b.at<display_entry_t>(SKI_LLDP_OFF_LOCAL_VIEW));
     }},
    {SKI_LLDP_PORT_MED_LOCAL_ENTRY_INFO_GET,
     [](const Block& b) {
         return lldp_portMedLocalEntryInfo_get(b.get<uint32_t>(kPort),
                                               b.at<display_med_entry_t>(SKI_LLDP_OFF_LOCAL_VIEW));
     }},
    {SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET,
     [](const Block& b) {
         return lldp_portRemoteEntryInfo_get(b.get<uint32_t>(kPort), b.get<uint8_t>(SKI_LLDP_OFF_REMOTE_IDX),
                                             b.at<display_entry_t>(SKI_LLDP_OFF_REMOTE_VIEW));
     }},
    {SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET,
     [](const Block& b) {
         return lldp_portMedRemoteEntryInfo_get(b.get<uint32_t>(kPort), b.get<uint8_t>(SKI_LLDP_OFF_REMOTE_IDX),
                                                b.at<display_med_entry_t>(SKI_LLDP_OFF_REMOTE_VIEW));
     }},
    {SKI_LLDP_PORT_TLV_OVERLOAD_GET,
     [](const Block& b) {
         return lldp_portTlvOverload_get(b.get<uint32_t>(kPort), b.at<lldp_tlv_overload_t>(SKI_LLDP_OFF_LOCAL_VIEW));
     }},
    {SKI_LLDP_STATISTIC_GET,
     [](const Block& b) { return lldp_statistic_get(b.at<lldp_statistic_t>(SKI_LLDP_OFF_STATISTIC)); }},
    {SKI_LLDP_PORT_ENTRY_GET,
     [](const Block& b) { return lldp_portEntry_get(b.get<uint32_t>(kPort), b.at<lldp_port_entry_t>(kData)); }},
    {SKI_LLDP_DISABLE_ACTION_GET, [](const Block& b) { return lldp_disableAction_get(b.at<uint32_t>(kVal)); }},
    {SKI_LLDP_PORT_TLV_SEL_GET,
     [](const Block& b) { return lldp_portTlvSel_get(b.get<uint32_t>(kPort), b.at<lldp_tlv_sel_t>(kData)); }},
    {SKI_LLDP_PORT_TLV_PVID_ENABLE_GET,
     [](const Block& b) { return lldp_portTlvPvidEnable_get(b.get<uint32_t>(kPort), b.at<uint32_t>(kData)); }},
    {SKI_LLDP_PORT_TLV_VLANMASK_GET,
     [](const Block& b) { return lldp_portTlvVlanmask_get(b.get<uint32_t>(kPort), b.at<lldp_vlan_mask_t>(kData)); }},
    {SKI_LLDP_TX_DELAY_GET, [](const Block& b) { return lldp_tx_delay_get(b.at<uint16_t>(kVal)); }},
    {SKI_LLDP_MED_FAST_REPEAT_COUNT_GET,
     [](const Block& b) { return lldp_medFastRepeatCount_get(b.at<uint8_t>(kVal)); }},
    {SKI_LLDP_MED_NETWORK_POLICY_GET,
     [](const Block& b) {
         return lldp_medNetworkPolicy_get(b.get<uint32_t>(kIdx), b.at<lldp_med_policy_t>(kIdxData));
     }},
    {SKI_LLDP_MED_NETWORK_POLICY_AUTO_GET,
     [](const Block& b) { return lldp_medNetworkPolicyAuto_get(b.at<uint32_t>(kVal)); }},
    {SKI_LLDP_PORT_MED_TLV_SEL_GET,
     [](const Block& b) { return lldp_portMedTlvSel_get(b.get<uint32_t>(kPort), b.at<lldp_med_tlv_sel_t>(kData)); }},
    {SKI_LLDP_PORT_MED_ENABLE_GET,
     [](const Block& b) { return lldp_portMedEnable_get(b.get<uint32_t>(kPort), b.at<uint32_t>(kData)); }},
    {SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_GET,
     [](const Block& b) { return lldp_portMedNetworkPolicyBind_get(b.get<uint32_t>(kPort), b.at<uint32_t>(kData)); }},
    {SKI_LLDP_PORT_MED_LOCATION_GET,
     [](const Block& b) {
         return lldp_portMedLocation_get(b.get<uint32_t>(kPort), b.at<lldp_med_location_t>(kData));
     }},
    {SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET,
     [](const Block& b) { return lldp_remoteTableChangeTime_get(b.at<uint32_t>(kVal)); }},
};

// The dispatch table and the published command table must name the same codes in the same order.
constexpr bool rows_match_commands()
{
    if (sizeof(kRows) / sizeof(kRows[0]) != SKI_LLDP_CMD_NUM)
        return false;
    for (size_t i = 0; i < SKI_LLDP_CMD_NUM; ++i)
        if (kRows[i].code != kSkiLldpCommands[i].code || kRows[i].run == nullptr)
            return false;
    return true;
}
static_assert(rows_match_commands(), "a command without its row, or rows out of order");

const Row* row_find(uint32_t code)
{
    for (const Row& r : kRows)
        if (r.code == code)
            return &r;
    return nullptr;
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
    const Row* row = row_find(cmd);
    if (row == nullptr) {
        osal_free(octets);
        return SKI_LLDP_ERR_UNKNOWN_CMD;
    }
    const int32_t status = int32_t(row->run(Block(octets)));
    // Read commands return the whole block, also when the operation failed; a failed copy back
    // leaves the status as it is.
    if (ski_lldp_cmd_find(cmd)->dir == SKI_LLDP_DIR_READ)
        (void)osal_copy_to_user(user_data, octets, SKI_LLDP_PARAM_SIZE);
    osal_free(octets);
    return status;
}

int32_t ski_lldp_init() { return ski_handler_register(SKI_LLDP_FAMILY, ski_lldp_cmd_mux); }
