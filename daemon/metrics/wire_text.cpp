#include "daemon/metrics/wire_text.h"

#include <cstdint>
#include <cstring>

namespace l2g::metrics {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at the start of `s`, or 0 when it is not one.
size_t sequence_length(std::string_view s)
{
    const auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t c = b(0);
    if (c < 0x80)
        return 1;
    size_t n;
    uint8_t lo = 0x80, hi = 0xBF;   // allowed range of the second octet
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            lo = 0xA0;   // overlong below U+0800
        if (c == 0xED)
            hi = 0x9F;   // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            lo = 0x90;   // overlong below U+10000
        if (c == 0xF4)
            hi = 0x8F;   // above U+10FFFF
    } else {
        return 0;
    }
    if (s.size() < n || b(1) < lo || b(1) > hi)
        return 0;
    for (size_t i = 2; i < n; ++i)
        if (b(i) < 0x80 || b(i) > 0xBF)
            return 0;
    return n;
}

}  // namespace

std::string_view field_text(const char* field, size_t size)
{
    const void* nul = std::memchr(field, '\0', size);
    return {field, nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : size};
}

std::string valid_utf8(std::string_view in)
{
    std::string out;
    out.reserve(in.size());
    while (!in.empty()) {
        size_t n = sequence_length(in);
        if (n == 0) {
            out += kReplacement;
            in.remove_prefix(1);
        } else {
            out.append(in.substr(0, n));
            in.remove_prefix(n);
        }
    }
    return out;
}

std::string log_safe(std::string_view in)
{
    std::string out = valid_utf8(in);
    for (char& c : out)
        if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F)
            c = '?';
    return out;
}

void copy_utf8_field(char* field, size_t size, std::string_view in)
{
    if (size == 0)
        return;
    std::memset(field, 0, size);
    size_t used = 0;
    while (!in.empty()) {
        size_t n = sequence_length(in);
        if (n == 0 || used + n > size - 1)
            break;
        std::memcpy(field + used, in.data(), n);
        used += n;
        in.remove_prefix(n);
    }
}

}  // namespace l2g::metrics
