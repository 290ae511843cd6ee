// Pieces the files of the command language share: the names the language gives to record
// values, the value ranges it accepts and the accessors of the parameter block. Not for the
// library's users; cmdlang.h is its interface.
#pragma once

#include <cstdint>
#include <cstring>

#include "cmdlang/cmdlang.h"
#include "proto/lldp/lldp_state.h"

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

}  // namespace l2g::cmdlang::detail
