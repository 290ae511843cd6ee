// Pieces the files of the command language share: the names the language gives to record
// values, the value ranges it accepts and the accessors of the parameter block. Not for the
// library's users; cmdlang.h is its interface.
#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "cmdlang/cmdlang.h"

namespace l2g::cmdlang::detail {

inline constexpr const char* kModeNames[] = {nullptr, "rx", "tx", "rxtx", "disabled"};
inline constexpr const char* kAppNames[] = {
    nullptr,          "voice",           "voice-signaling", "guest-voice", "guest-voice-signaling",
    "softphone-voice", "video-conferencing", "streaming-video", "video-signaling",
};
inline constexpr const char* kDisableActions[] = {"filter", "flood", "flood-untagged"};
inline constexpr const char* kInventoryKeys[] = {
    "hardware-revision", "firmware-revision", "software-revision", "serial-number", "manufacturer", "model", "asset-id",
};
inline constexpr uint32_t kInventoryFirst = 5;
inline constexpr const char* kProprietaryKeys[] = {"model", "firmware-revision", "device-mac", "url-prefix"};
inline constexpr uint32_t kProprietaryFirst = 2;
static_assert(std::size(kModeNames) == LLDP_PORT_MODE_DISABLE + 1, "a name for each port mode code");
static_assert(std::size(kInventoryKeys) == LLDP_MED_INVENTORY_NUM, "a key for each inventory string");

// Value ranges the language accepts. They are those of the record fields except where a value
// would silence the agent without saying so: a hold multiplier or transmit interval of 0 makes
// every LLDPDU announce a time to live of 0, which neighbors take as a shutdown.
inline constexpr uint64_t kTxIntervalMax = 32768;
inline constexpr uint64_t kHoldMax = 255;
inline constexpr uint32_t kVlanMax = 4094;
inline constexpr uint32_t kStringMax = LLDP_STR_LEN - 1;

// ------------------------------------------------------------------------------------------
// Block writers
// ------------------------------------------------------------------------------------------
inline void put_u8(Block& b, uint32_t off, uint8_t v) { b[off] = v; }
inline void put_u16(Block& b, uint32_t off, uint16_t v) { std::memcpy(b.data() + off, &v, 2); }
inline void put_u32(Block& b, uint32_t off, uint32_t v) { std::memcpy(b.data() + off, &v, 4); }
inline uint32_t get_u32(const Block& b, uint32_t off)
{
    uint32_t v;
    std::memcpy(&v, b.data() + off, 4);
    return v;
}
inline uint16_t get_u16(const Block& b, uint32_t off)
{
    uint16_t v;
    std::memcpy(&v, b.data() + off, 2);
    return v;
}

inline Request make(uint32_t code) { return Request{code, Block{}}; }

// ------------------------------------------------------------------------------------------
// Commands by their rows: the words name the row, the row says where its target and its
// argument lie in the block.
// ------------------------------------------------------------------------------------------
// The row of a word of a group ("configure port", "med"), or nullptr.
inline const ski_lldp_cmd_t* row_of(const char* group, const std::string& word)
{
    return ski_lldp_cmd_find_words(group, word.c_str());
}
// The first of a row's words ("on" of "on|off").
inline std::string first_word(const ski_lldp_cmd_t& c)
{
    const std::string w = c.cli_word;
    return w.substr(0, w.find('|'));
}
// A request of a row; its target's u32 at the row's target octets.
inline Request make(const ski_lldp_cmd_t& c, uint32_t target = 0)
{
    Request r = make(c.code);
    if (c.target != SKI_LLDP_TARGET_AGENT)
        put_u32(r.block, c.target_off, target);
    return r;
}
// A number argument, in the width of the row's argument (1, 2 or 4 octets).
inline void put_value(Request& r, const ski_lldp_cmd_t& c, uint32_t v)
{
    if (c.in_size == 1)
        put_u8(r.block, c.in_off, static_cast<uint8_t>(v));
    else if (c.in_size == 2)
        put_u16(r.block, c.in_off, static_cast<uint16_t>(v));
    else if (c.in_size == 4)
        put_u32(r.block, c.in_off, v);
}
inline uint32_t value_of(const Block& b, const ski_lldp_cmd_t& c)
{
    return c.in_size == 1 ? b[c.in_off] : c.in_size == 2 ? get_u16(b, c.in_off) : c.in_size == 4 ? get_u32(b, c.in_off) : 0;
}
// A record argument of n octets (at most the row's argument size).
inline void put_record(Request& r, const ski_lldp_cmd_t& c, const void* p, size_t n)
{
    std::memcpy(r.block.data() + c.in_off, p, n < c.in_size ? n : c.in_size);
}
inline uint32_t target_of(const Block& b, const ski_lldp_cmd_t& c)
{
    return c.target == SKI_LLDP_TARGET_AGENT ? 0 : get_u32(b, c.target_off);
}

}  // namespace l2g::cmdlang::detail
