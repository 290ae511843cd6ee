// What the Linux backend's source files share: result codes, frame limits and the packet block.
// Not for use outside platform/linux and its tests.
#pragma once

#include <linux/filter.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace l2g::linux_detail {

constexpr uint32_t kErrBadArg = 19;          // SYS_ERR_INPUT
constexpr uint32_t kErrPort = 29;            // SYS_ERR_PORT_ID
constexpr uint32_t kErrFailed = 0xFFFFFFFFu;
constexpr uint32_t kHz = 100;
constexpr size_t kMaxFrame = 9216 + 8;       // jumbo frame and room for two tags put back
constexpr size_t kMinWireFrame = 60;         // what an Ethernet MAC pads short frames to
constexpr uint8_t kLldpMcast[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E};
constexpr uint16_t kEthLldp = 0x88CC;
constexpr int kHostnamePollMs = 2000;
// The one receive ring of all ports. The kernel hands a block over when it is full or when its
// timer (kRingTimeoutMs, rearmed while the ring is open) runs out with frames in it, so a flood
// costs one wakeup per block rather than one per frame, an idle ring one timer expiry per
// timeout, and a lone LLDPDU waits that long at most (nothing in LLDP counts below a second).
// 16 blocks of 64 KiB: 1 MiB, what the 16 KiB rings of 64 ports took before (the kernel maps
// all of it into the daemon). A block holds about 450 of the shortest LLDPDUs (60 octets behind
// the kernel's 82-octet header), the ring about 7,000: 14 ms of frames at 500,000 a second; the
// block the agent is reading is a sixteenth of the ring.
constexpr uint32_t kRingBlockSize = 1u << 16;
constexpr uint32_t kRingBlocks = 16;
constexpr uint32_t kRingFrameSize = 1u << 11;   // what the request names; frames are packed in a block
constexpr uint32_t kRingTimeoutMs = 40;
// What the packet service hands out: the record and its data room in one block.
struct PktBlock {
    drv_nic_pkt_t pkt;
    uint32_t magic;
    uint8_t room[1];
};
constexpr uint32_t kPktMagic = 0x504B5431u;

// The socket filter of every receiving port: LLDPDUs to the nearest-bridge address with up to
// two tags still in the frame (the kernel may have taken the outer one off already): the LLDP
// EtherType at offset 12, or behind a TPID at 12, or behind TPIDs at 12 and 16.
const std::array<sock_filter, 18>& lldp_socket_filter();

inline uint16_t rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline bool is_tpid(uint16_t t) { return t == 0x8100 || t == 0x88A8 || t == 0x9100; }

}  // namespace l2g::linux_detail
