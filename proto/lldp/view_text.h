// Bounded writers for the fixed text fields of the information views. Every field a view fills
// crosses to user space as a NUL-terminated string of fixed size, and stored lengths (from a
// neighbor or from the platform) are never trusted to fit: whatever is written is cut to the
// field and the field always ends in a NUL. Also the argument checks all the views share.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "proto/lldp/lldp_state.h"

// Length of a text that may lack its NUL: never reads beyond max octets.
inline size_t view_strnlen(const char* s, size_t max)
{
    size_t n = 0;
    while (n < max && s[n] != '\0')
        ++n;
    return n;
}

// Appends into a fixed buffer. The buffer is NUL-terminated after every call; text that does not
// fit is dropped and remembered as a cut.
class TextWriter {
public:
    TextWriter(char* buf, size_t size) : buf_(buf), size_(size)
    {
        len_ = size_ ? view_strnlen(buf_, size_ - 1) : 0;
        if (size_)
            buf_[len_] = '\0';
    }
    template <size_t N>
    explicit TextWriter(char (&buf)[N]) : TextWriter(buf, N) {}

    // Appends at most max octets of s, stopping at its NUL. False when something was cut.
    bool append(const char* s, size_t max = SIZE_MAX)
    {
        size_t n = view_strnlen(s, max);
        size_t room = room_left();
        bool fits = n <= room;
        if (!fits)
            n = room;
        std::memcpy(buf_ + len_, s, n);
        len_ += n;
        buf_[len_] = '\0';
        if (!fits)
            cut_ = true;
        return fits;
    }

    bool appendf(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        if (size_ == 0)
            return false;
        va_list ap;
        va_start(ap, fmt);
        int n = std::vsnprintf(buf_ + len_, size_ - len_, fmt, ap);
        va_end(ap);
        if (n < 0) {
            buf_[len_] = '\0';
            cut_ = true;
            return false;
        }
        size_t room = room_left();
        bool fits = size_t(n) <= room;
        len_ += fits ? size_t(n) : room;
        if (!fits)
            cut_ = true;
        return fits;
    }

    // Removes the last character, if any.
    void drop_last()
    {
        if (len_ > 0)
            buf_[--len_] = '\0';
    }

    size_t length() const { return len_; }
    size_t room_left() const { return size_ ? size_ - 1 - len_ : 0; }
    bool cut() const { return cut_; }
    const char* c_str() const { return buf_; }

private:
    char* buf_;
    size_t size_;
    size_t len_ = 0;
    bool cut_ = false;
};

// Writes src (at most src_max octets, up to its NUL) into a zeroed field, cut to fit.
template <size_t N>
inline void view_text_set(char (&field)[N], const char* src, size_t src_max = SIZE_MAX)
{
    std::memset(field, 0, N);
    TextWriter(field).append(src, src_max);
}

// A port the views serve: below N and within the slots.
inline bool view_port_ok(uint32_t port) { return port < lldp_port_num() && port < LLDP_PORT_SLOTS; }

// The checks a view makes before it writes, in this order: SYS_ERR_NULL_POINTER for a null
// record, SYS_ERR_PORT_ID for a port it does not serve, SYS_ERR_INPUT for an idx other than 0.
// A refused call leaves the record as it was; otherwise the record is zeroed and 0 returned.
template <class Record>
uint32_t view_open(Record* d, uint32_t port, uint8_t idx = 0)
{
    if (d == nullptr)
        return SYS_ERR_NULL_POINTER;
    if (!view_port_ok(port))
        return SYS_ERR_PORT_ID;
    if (idx != 0)
        return SYS_ERR_INPUT;
    std::memset(d, 0, sizeof *d);
    return SYS_ERR_OK;
}
