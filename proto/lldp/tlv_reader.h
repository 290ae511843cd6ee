// Bounded reading of received octets. A TlvReader covers exactly one span (a TLV's information
// string); a read that would pass its end fails, leaves its output untouched and makes every
// later read fail too, so a codec can read a run of fields and test ok() once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "proto/lldp/lldp_tlv.h"

// Copies n octets (the two ranges do not overlap). The runs a TLV yields are short and of any
// length up to 511; copied in 32-octet pieces and two overlapping tail pieces they cost a few
// moves, where the string instructions a compiler picks for a bounded length cost tens of cycles
// to start.
inline void copy_octets(void* dst, const void* src, size_t n)
{
    auto* d = static_cast<uint8_t*>(dst);
    auto* s = static_cast<const uint8_t*>(src);
    for (; n >= 32; n -= 32, d += 32, s += 32)
        std::memcpy(d, s, 32);
    if (n >= 16) {
        std::memcpy(d, s, 16);
        std::memcpy(d + n - 16, s + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(d, s, 8);
        std::memcpy(d + n - 8, s + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(d, s, 4);
        std::memcpy(d + n - 4, s + n - 4, 4);
    } else {
        for (size_t i = 0; i < n; ++i)
            d[i] = s[i];
    }
}

class TlvReader {
public:
    TlvReader() = default;
    TlvReader(const uint8_t* data, size_t len) : p_(data), left_(data ? len : 0) {}

    size_t remaining() const { return left_; }
    bool ok() const { return ok_; }
    // The octets not yet read (valid for remaining() octets).
    const uint8_t* current() const { return p_; }

    bool u8(uint8_t& out)
    {
        if (!take(1))
            return false;
        out = p_[-1];
        return true;
    }
    bool u16(uint16_t& out)
    {
        if (!take(2))
            return false;
        out = uint16_t((uint16_t(p_[-2]) << 8) | p_[-1]);
        return true;
    }
    bool u24(uint32_t& out)
    {
        if (!take(3))
            return false;
        out = (uint32_t(p_[-3]) << 16) | (uint32_t(p_[-2]) << 8) | p_[-1];
        return true;
    }
    bool u32(uint32_t& out)
    {
        if (!take(4))
            return false;
        out = (uint32_t(p_[-4]) << 24) | (uint32_t(p_[-3]) << 16) | (uint32_t(p_[-2]) << 8) | p_[-1];
        return true;
    }
    // Copies exactly n octets into dst.
    bool bytes(void* dst, size_t n)
    {
        if (!take(n))
            return false;
        copy_octets(dst, p_ - n, n);
        return true;
    }
    bool skip(size_t n) { return take(n); }
    // Peeks octet i ahead of the read position without consuming it.
    bool peek(size_t i, uint8_t& out) const
    {
        if (!ok_ || i >= left_)
            return false;
        out = p_[i];
        return true;
    }
    // A reader over the next n octets; consumes them from this one.
    TlvReader sub(size_t n)
    {
        if (!take(n))
            return TlvReader(nullptr, 0).failed();
        return TlvReader(p_ - n, n);
    }

private:
    TlvReader failed()
    {
        ok_ = false;
        return *this;
    }
    bool take(size_t n)
    {
        if (!ok_ || n > left_) {
            ok_ = false;
            return false;
        }
        p_ += n;
        left_ -= n;
        return true;
    }

    const uint8_t* p_ = nullptr;
    size_t left_ = 0;
    bool ok_ = true;
};

// The current TLV's type and length L from its header; 0/0 when fewer than 2 octets remain.
inline uint32_t tlv_type(const lldp_tlv_ctx_t& ctx)
{
    return ctx.tlv && ctx.remain_len >= LLDP_TLV_HDR_LEN ? lldp_tlv_type_decode(ctx.tlv[0]) : 0;
}
inline uint32_t tlv_len(const lldp_tlv_ctx_t& ctx)
{
    return ctx.tlv && ctx.remain_len >= LLDP_TLV_HDR_LEN ? lldp_tlv_len_decode(ctx.tlv[0], ctx.tlv[1]) : 0;
}

// A reader over the current TLV's information string: L octets after the header, never more
// than what remains of the LLDPDU (the walker calls handlers only for TLVs that fit).
inline TlvReader tlv_info(const lldp_tlv_ctx_t& ctx)
{
    if (!ctx.tlv || ctx.remain_len < LLDP_TLV_HDR_LEN)
        return TlvReader(nullptr, 0);
    size_t len = tlv_len(ctx);
    size_t room = ctx.remain_len - LLDP_TLV_HDR_LEN;
    return TlvReader(ctx.tlv + LLDP_TLV_HDR_LEN, len < room ? len : room);
}

// A reader over an organizationally specific TLV's subtype information (after OUI and
// subtype); empty when L < 4.
inline TlvReader tlv_org_info(const lldp_tlv_ctx_t& ctx)
{
    TlvReader r = tlv_info(ctx);
    if (r.remaining() < LLDP_ORG_HDR_LEN)
        return TlvReader(nullptr, 0);
    r.skip(LLDP_ORG_HDR_LEN);
    return r;
}
