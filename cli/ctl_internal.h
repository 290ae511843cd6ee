// Block accessors the command files of l2g-lldpctl share.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "cli/transport.h"
#include "api/ski_lldp_cmd.h"

namespace l2g::ctl {

template <class T>
inline T record_at(const Block& b, uint32_t off)
{
    static_assert(std::is_trivially_copyable_v<T>);
    T v{};
    std::memcpy(&v, b.data() + off, sizeof v);
    return v;
}
inline uint32_t u32_at(const Block& b, uint32_t off) { return record_at<uint32_t>(b, off); }

inline Block port_block(uint32_t port, uint32_t off = SKI_LLDP_OFF_PORT)
{
    Block b{};
    std::memcpy(b.data() + off, &port, 4);
    return b;
}

}  // namespace l2g::ctl
