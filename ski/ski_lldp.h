// Command multiplexer of the management interface (command family 20).
//
// A command is a code and a pointer to the caller's 3844-octet parameter block. The multiplexer
// copies the block in, calls one agent operation with arguments read from fixed offsets, and for
// the read commands (0x5201 and up) copies the whole block back with the results written into
// it, also when the operation failed. Write commands never write the caller's block.
//
// Result: the operation's status (0 or its code), -1 for an unknown command code, or one of the
// SKI_LLDP_ERR_* codes below when the block could not be obtained or copied in (no operation
// runs then). All multi-octet fields are in host byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// The parameter block
// ---------------------------------------------------------------------------------------------
constexpr uint32_t SKI_LLDP_FAMILY = 20;
constexpr uint32_t SKI_LLDP_PARAM_SIZE = 3844;

// Raw octets; each command's layout is given by the offsets below. Aligned so that the records
// placed at offsets 0, 4 and 8 are aligned too.
struct ski_lldp_param_t {
    alignas(4) uint8_t octets[SKI_LLDP_PARAM_SIZE];
};
static_assert(sizeof(ski_lldp_param_t) == 3844);
static_assert(alignof(ski_lldp_param_t) == 4);

// Offsets of the fields, per command family:
//   global value commands (enable, hold time, interval, reinit delay, disable action, tx delay,
//   fast repeat count, policy auto, change time): the value at 0, in the width of the operation
//   (u8 hold time, reinit delay, fast repeat count; u16 tx delay; u32 the others).
constexpr uint32_t SKI_LLDP_OFF_VALUE = 0;
//   SKI_LLDP_PORT_SET / SKI_LLDP_PORT_GET: u8 mode code at 0, u32 port at 4.
constexpr uint32_t SKI_LLDP_OFF_MODE = 0;
constexpr uint32_t SKI_LLDP_OFF_MODE_PORT = 4;
//   every other per-port command: u32 port at 0, the port's value or record at 4.
constexpr uint32_t SKI_LLDP_OFF_PORT = 0;
constexpr uint32_t SKI_LLDP_OFF_PORT_DATA = 4;
//   network policy, inventory and proprietary strings: u32 index at 0, the policy or the
//   NUL-terminated string at 4.
constexpr uint32_t SKI_LLDP_OFF_INDEX = 0;
constexpr uint32_t SKI_LLDP_OFF_INDEX_DATA = 4;
constexpr uint32_t SKI_LLDP_STRING_ROOM = SKI_LLDP_PARAM_SIZE - SKI_LLDP_OFF_INDEX_DATA;
//   neighbor commands (remote entry clear, remote views): u32 port at 0, u8 slot index at 4,
//   the view record at 8.
constexpr uint32_t SKI_LLDP_OFF_REMOTE_IDX = 4;
constexpr uint32_t SKI_LLDP_OFF_REMOTE_VIEW = 8;
//   local views and the overload report: u32 port at 0, the record at 4.
constexpr uint32_t SKI_LLDP_OFF_LOCAL_VIEW = 4;
//   statistics: the lldp_statistic_t at 0.
constexpr uint32_t SKI_LLDP_OFF_STATISTIC = 0;

// Sizes of the records the block carries.
constexpr uint32_t SKI_LLDP_SIZE_DISPLAY_ENTRY = 3836;
constexpr uint32_t SKI_LLDP_SIZE_DISPLAY_MED_ENTRY = 2728;
constexpr uint32_t SKI_LLDP_SIZE_TLV_OVERLOAD = 88;
constexpr uint32_t SKI_LLDP_SIZE_STATISTIC = 2032;
constexpr uint32_t SKI_LLDP_SIZE_PORT_ENTRY = 784;
constexpr uint32_t SKI_LLDP_SIZE_MED_POLICY = 48;
constexpr uint32_t SKI_LLDP_SIZE_MED_LOCATION = 210;
constexpr uint32_t SKI_LLDP_SIZE_TLV_SEL = 8;
constexpr uint32_t SKI_LLDP_SIZE_MED_TLV_SEL = 4;
constexpr uint32_t SKI_LLDP_SIZE_VLAN_MASK = 512;
static_assert(SKI_LLDP_OFF_REMOTE_VIEW + SKI_LLDP_SIZE_DISPLAY_ENTRY == SKI_LLDP_PARAM_SIZE);

// Bounded access to the block for callers that build or read one (daemon, CLI, tests). Reads
// and writes that would pass the end of the block do nothing and return false.
template <class T>
inline bool ski_lldp_param_read(const ski_lldp_param_t& p, uint32_t off, T& out)
{
    if (off > SKI_LLDP_PARAM_SIZE || sizeof(T) > SKI_LLDP_PARAM_SIZE - off)
        return false;
    std::memcpy(&out, p.octets + off, sizeof(T));
    return true;
}
template <class T>
inline bool ski_lldp_param_write(ski_lldp_param_t& p, uint32_t off, const T& v)
{
    if (off > SKI_LLDP_PARAM_SIZE || sizeof(T) > SKI_LLDP_PARAM_SIZE - off)
        return false;
    std::memcpy(p.octets + off, &v, sizeof(T));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Command codes
// ---------------------------------------------------------------------------------------------
// Write commands: the block is read only.
constexpr uint32_t SKI_LLDP_ENABLE_SET = 0x5001;
constexpr uint32_t SKI_LLDP_PORT_SET = 0x5002;
constexpr uint32_t SKI_LLDP_HOLDTIME_SET = 0x5003;
constexpr uint32_t SKI_LLDP_TX_INTERVAL_SET = 0x5004;
constexpr uint32_t SKI_LLDP_REINIT_DELAY_SET = 0x5005;
constexpr uint32_t SKI_LLDP_STATISTICS_CLEAR = 0x5006;
constexpr uint32_t SKI_LLDP_DISABLE_ACTION_SET = 0x5007;
constexpr uint32_t SKI_LLDP_PORT_TLV_SEL_SET = 0x5008;
constexpr uint32_t SKI_LLDP_PORT_TLV_PVID_ENABLE_SET = 0x5009;
constexpr uint32_t SKI_LLDP_PORT_TLV_VLANMASK_SET = 0x500A;
constexpr uint32_t SKI_LLDP_TX_DELAY_SET = 0x500B;
constexpr uint32_t SKI_LLDP_MED_FAST_REPEAT_COUNT_SET = 0x500C;
constexpr uint32_t SKI_LLDP_MED_NETWORK_POLICY_SET = 0x500D;
constexpr uint32_t SKI_LLDP_MED_NETWORK_POLICY_AUTO_SET = 0x500E;
constexpr uint32_t SKI_LLDP_PORT_MED_TLV_SEL_SET = 0x500F;
constexpr uint32_t SKI_LLDP_PORT_MED_ENABLE_SET = 0x5010;
constexpr uint32_t SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET = 0x5011;
constexpr uint32_t SKI_LLDP_PORT_MED_LOCATION_SET = 0x5012;
constexpr uint32_t SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR = 0x5013;
constexpr uint32_t SKI_LLDP_MED_INVENTORY_SET = 0x5014;
constexpr uint32_t SKI_LLDP_NALVO_SET = 0x5015;
// Read commands: the whole block is copied back.
constexpr uint32_t SKI_LLDP_ENABLE_GET = 0x5201;
constexpr uint32_t SKI_LLDP_PORT_GET = 0x5202;
constexpr uint32_t SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET = 0x5203;
constexpr uint32_t SKI_LLDP_PORT_MED_LOCAL_ENTRY_INFO_GET = 0x5204;
constexpr uint32_t SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET = 0x5205;
constexpr uint32_t SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET = 0x5206;
constexpr uint32_t SKI_LLDP_PORT_TLV_OVERLOAD_GET = 0x5207;
constexpr uint32_t SKI_LLDP_STATISTIC_GET = 0x5208;
constexpr uint32_t SKI_LLDP_PORT_ENTRY_GET = 0x5209;
constexpr uint32_t SKI_LLDP_DISABLE_ACTION_GET = 0x520A;
constexpr uint32_t SKI_LLDP_PORT_TLV_SEL_GET = 0x520B;
constexpr uint32_t SKI_LLDP_PORT_TLV_PVID_ENABLE_GET = 0x520C;
constexpr uint32_t SKI_LLDP_PORT_TLV_VLANMASK_GET = 0x520D;
constexpr uint32_t SKI_LLDP_TX_DELAY_GET = 0x520E;
constexpr uint32_t SKI_LLDP_MED_FAST_REPEAT_COUNT_GET = 0x520F;
constexpr uint32_t SKI_LLDP_MED_NETWORK_POLICY_GET = 0x5210;
constexpr uint32_t SKI_LLDP_MED_NETWORK_POLICY_AUTO_GET = 0x5211;
constexpr uint32_t SKI_LLDP_PORT_MED_TLV_SEL_GET = 0x5212;
constexpr uint32_t SKI_LLDP_PORT_MED_ENABLE_GET = 0x5213;
constexpr uint32_t SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_GET = 0x5214;
constexpr uint32_t SKI_LLDP_PORT_MED_LOCATION_GET = 0x5215;
constexpr uint32_t SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET = 0x5216;

// Results of the multiplexer itself.
constexpr int32_t SKI_LLDP_ERR_UNKNOWN_CMD = -1;   // code in neither table; nothing ran
// No block could be allocated: nothing ran (-ENOMEM).
constexpr int32_t SKI_LLDP_ERR_NO_BLOCK = -12;
// The caller's block could not be copied in (range not accessible): nothing ran (-EFAULT).
constexpr int32_t SKI_LLDP_ERR_COPY_IN = -14;

// ---------------------------------------------------------------------------------------------
// The command table: every code with its name and direction, for the daemon, the CLI and the
// tests.
// ---------------------------------------------------------------------------------------------
enum ski_lldp_dir_t : uint8_t {
    SKI_LLDP_DIR_WRITE = 0,   // block read only, never copied back
    SKI_LLDP_DIR_READ = 1,    // block copied back whole
};

struct ski_lldp_cmd_info_t {
    uint32_t code;
    const char* name;
    ski_lldp_dir_t dir;
};

inline constexpr ski_lldp_cmd_info_t kSkiLldpCommands[] = {
    {SKI_LLDP_ENABLE_SET, "SKI_LLDP_ENABLE_SET", SKI_LLDP_DIR_WRITE},
    {SKI_LLDP_PORT_SET, "SKI_LLDP_PORT_SET", SKI_LLDP_DIR_WRITE},
    {SKI_LLDP_HOLDTIME_SET, "SKI_LLDP_HOLDTIME_SET", SKI_LLDP_DIR_WRITE},
    {SKI_LLDP_TX_INTERVAL_SET, "SKI_LLDP_TX_INTERVAL_SET", SKI_LLDP_DIR_WRITE},
    {SKI_LLDP_REINIT_DELAY_SET, "SKI_LLDP_REINIT_DELAY_SET", SKI_LLDP_DIR_WRITE},
    {SKI_LLDP_STATISTICS_CLEAR, "SKI_LLDP_STATISTICS_CLEAR", SKI_LLDP_DIR_WRITE},
    {SKI_LLDP_DISABLE_ACTION_SET, "SKI_LLDP_DISABLE_ACTION_SET", SKI_LLDP_DIR_WRITE},
    {SKI_LLDP_PORT_TLV_SEL_SET, "SKI_LLDP_PORT_TLV_SEL_SET", SKI_LLDP_DIR_WRITE},
    {SKI_LLDP_PORT_TLV_PVID_ENABLE_SET, "SKI_LLDP_PORT_TLV_PVID_ENABLE_SET", SKI_LLDP_DIR_WRITE},
    {SKI_LLDP_PORT_TLV_VLANMASK_SET, "SKI_LLDP_PORT_TLV_VLANMASK_SET", SKI_LLDP_DIR_WRITE},
    {SKI_LLDP_TX_DELAY_SET, "SKI_LLDP_TX_DELAY_SET", SKI_LLDP_DIR_WRITE},
    {SKI_LLDP_MED_FAST_REPEAT_COUNT_SET, "SKI_LLDP_MED_FAST_REPEAT_COUNT_SET", SKI_LLDP_DIR_WRITE},
    {SKI_LLDP_MED_NETWORK_POLICY_SET, "SKI_LLDP_MED_NETWORK_POLICY_SET", SKI_LLDP_DIR_WRITE},
    {SKI_LLDP_MED_NETWORK_POLICY_AUTO_SET, "SKI_LLDP_MED_NETWORK_POLICY_AUTO_SET", SKI_LLDP_DIR_WRITE},
    {SKI_LLDP_PORT_MED_TLV_SEL_SET, "SKI_LLDP_PORT_MED_TLV_SEL_SET", SKI_LLDP_DIR_WRITE},
    {SKI_LLDP_PORT_MED_ENABLE_SET, "SKI_LLDP_PORT_MED_ENABLE_SET", SKI_LLDP_DIR_WRITE},
    {SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET, "SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET", SKI_LLDP_DIR_WRITE},
    {SKI_LLDP_PORT_MED_LOCATION_SET, "SKI_LLDP_PORT_MED_LOCATION_SET", SKI_LLDP_DIR_WRITE},
    {SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR, "SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR", SKI_LLDP_DIR_WRITE},
    {SKI_LLDP_MED_INVENTORY_SET, "SKI_LLDP_MED_INVENTORY_SET", SKI_LLDP_DIR_WRITE},
    {SKI_LLDP_NALVO_SET, "SKI_LLDP_NALVO_SET", SKI_LLDP_DIR_WRITE},
    {SKI_LLDP_ENABLE_GET, "SKI_LLDP_ENABLE_GET", SKI_LLDP_DIR_READ},
    {SKI_LLDP_PORT_GET, "SKI_LLDP_PORT_GET", SKI_LLDP_DIR_READ},
    {SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET, "SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET", SKI_LLDP_DIR_READ},
    {SKI_LLDP_PORT_MED_LOCAL_ENTRY_INFO_GET, "SKI_LLDP_PORT_MED_LOCAL_ENTRY_INFO_GET", SKI_LLDP_DIR_READ},
    {SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET, "SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET", SKI_LLDP_DIR_READ},
    {SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET, "SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET", SKI_LLDP_DIR_READ},
    {SKI_LLDP_PORT_TLV_OVERLOAD_GET, "SKI_LLDP_PORT_TLV_OVERLOAD_GET", SKI_LLDP_DIR_READ},
    {SKI_LLDP_STATISTIC_GET, "SKI_LLDP_STATISTIC_GET", SKI_LLDP_DIR_READ},
    {SKI_LLDP_PORT_ENTRY_GET, "SKI_LLDP_PORT_ENTRY_GET", SKI_LLDP_DIR_READ},
    {SKI_LLDP_DISABLE_ACTION_GET, "SKI_LLDP_DISABLE_ACTION_GET", SKI_LLDP_DIR_READ},
    {SKI_LLDP_PORT_TLV_SEL_GET, "SKI_LLDP_PORT_TLV_SEL_GET", SKI_LLDP_DIR_READ},
    {SKI_LLDP_PORT_TLV_PVID_ENABLE_GET, "SKI_LLDP_PORT_TLV_PVID_ENABLE_GET", SKI_LLDP_DIR_READ},
    {SKI_LLDP_PORT_TLV_VLANMASK_GET, "SKI_LLDP_PORT_TLV_VLANMASK_GET", SKI_LLDP_DIR_READ},
    {SKI_LLDP_TX_DELAY_GET, "SKI_LLDP_TX_DELAY_GET", SKI_LLDP_DIR_READ},
    {SKI_LLDP_MED_FAST_REPEAT_COUNT_GET, "SKI_LLDP_MED_FAST_REPEAT_COUNT_GET", SKI_LLDP_DIR_READ},
    {SKI_LLDP_MED_NETWORK_POLICY_GET, "SKI_LLDP_MED_NETWORK_POLICY_GET", SKI_LLDP_DIR_READ},
    {SKI_LLDP_MED_NETWORK_POLICY_AUTO_GET, "SKI_LLDP_MED_NETWORK_POLICY_AUTO_GET", SKI_LLDP_DIR_READ},
    {SKI_LLDP_PORT_MED_TLV_SEL_GET, "SKI_LLDP_PORT_MED_TLV_SEL_GET", SKI_LLDP_DIR_READ},
    {SKI_LLDP_PORT_MED_ENABLE_GET, "SKI_LLDP_PORT_MED_ENABLE_GET", SKI_LLDP_DIR_READ},
    {SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_GET, "SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_GET", SKI_LLDP_DIR_READ},
    {SKI_LLDP_PORT_MED_LOCATION_GET, "SKI_LLDP_PORT_MED_LOCATION_GET", SKI_LLDP_DIR_READ},
    {SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET, "SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET", SKI_LLDP_DIR_READ},
};
constexpr size_t SKI_LLDP_CMD_NUM = sizeof(kSkiLldpCommands) / sizeof(kSkiLldpCommands[0]);

// The row of a code, or nullptr for an unknown code.
constexpr const ski_lldp_cmd_info_t* ski_lldp_cmd_find(uint32_t code)
{
    for (const auto& c : kSkiLldpCommands)
        if (c.code == code)
            return &c;
    return nullptr;
}
// The row of a name ("SKI_LLDP_PORT_GET"), or nullptr.
constexpr const ski_lldp_cmd_info_t* ski_lldp_cmd_find_name(const char* name)
{
    for (const auto& c : kSkiLldpCommands) {
        const char* a = c.name;
        const char* b = name;
        while (*a && *a == *b) {
            ++a;
            ++b;
        }
        if (*a == *b)
            return &c;
    }
    return nullptr;
}

constexpr bool ski_lldp_table_ok()
{
    // 21 write codes 0x5001..0x5015 then 22 read codes 0x5201..0x5216, each once and in order.
    if (SKI_LLDP_CMD_NUM != 43)
        return false;
    for (size_t i = 0; i < SKI_LLDP_CMD_NUM; ++i) {
        const bool write = i < 21;
        const uint32_t want = write ? 0x5001 + uint32_t(i) : 0x5201 + uint32_t(i - 21);
        if (kSkiLldpCommands[i].code != want)
            return false;
        if (kSkiLldpCommands[i].dir != (write ? SKI_LLDP_DIR_WRITE : SKI_LLDP_DIR_READ))
            return false;
    }
    return true;
}
static_assert(ski_lldp_table_ok(), "command table out of order, duplicated or misdirected");
static_assert(ski_lldp_cmd_find(0x5200) == nullptr && ski_lldp_cmd_find(0x5217) == nullptr);

// ---------------------------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------------------------
// Registers ski_lldp_cmd_mux for family 20; returns the registration's result.
int32_t ski_lldp_init();
int32_t ski_lldp_cmd_mux(uint32_t cmd, void* user_data);
