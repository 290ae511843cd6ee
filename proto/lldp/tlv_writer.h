// TlvWriter: the bounded writer every transmitted octet goes through.
//
// It owns no memory: it writes into a caller's buffer of fixed capacity and refuses any write
// that would pass the capacity, or the end of the TLV opened by begin(). A refused write marks
// the writer failed (sticky) and writes nothing, so a mistake in a size computation can cut a
// frame short but never corrupt memory or the TLV headers around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class TlvWriter {
public:
    // The largest information string a 9-bit TLV length can describe.
    static constexpr uint32_t kMaxLength = 511;

    TlvWriter(uint8_t* buf, size_t capacity) : buf_(buf), cap_(capacity), limit_(capacity) {}

    size_t offset() const { return off_; }
    bool failed() const { return failed_; }

    // Opens a TLV: writes its header and confines the following writes to its `length` octets.
    // Refused when the length does not fit the header or the TLV does not fit the buffer.
    bool begin(uint8_t type, uint32_t length)
    {
        if (failed_ || type > 127 || length > kMaxLength || !in_tlv_done() || 2 + size_t(length) > cap_ - off_)
            return fail();
        buf_[off_++] = uint8_t((type << 1) | (length >> 8));
        buf_[off_++] = uint8_t(length & 0xFF);
        limit_ = off_ + length;
        open_ = true;
        return true;
    }

    // Closes the open TLV; fails when fewer octets were written than its header announced.
    bool end()
    {
        if (failed_ || !open_ || off_ != limit_)
            return fail();
        open_ = false;
        limit_ = cap_;
        return true;
    }

    // Organizationally specific TLV (type 127): header, OUI and subtype; `length` counts them.
    bool begin_org(const uint8_t (&oui)[3], uint8_t subtype, uint32_t length)
    {
        return begin(127, length) && bytes(oui, 3) && u8(subtype);
    }

    bool u8(uint8_t v) { return put(&v, 1); }
    bool u16(uint16_t v)
    {
        const uint8_t o[2] = {uint8_t(v >> 8), uint8_t(v)};
        return put(o, 2);
    }
    bool u24(uint32_t v)
    {
        const uint8_t o[3] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        return put(o, 3);
    }
    bool u32(uint32_t v)
    {
        const uint8_t o[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        return put(o, 4);
    }
    bool bytes(const void* p, size_t n) { return put(p, n); }

private:
    bool in_tlv_done() const { return !open_; }
    bool fail()
    {
        failed_ = true;
        return false;
    }
    bool put(const void* p, size_t n)
    {
        if (failed_ || n > limit_ - off_)
            return fail();
        if (n != 0)
            std::memcpy(buf_ + off_, p, n);
        off_ += n;
        return true;
    }

    uint8_t* buf_;
    size_t cap_;
    size_t limit_;        // end of the open TLV, or the capacity outside a TLV
    size_t off_ = 0;
    bool open_ = false;
    bool failed_ = false;
};
