// Text that came from the wire, made fit for places that need valid UTF-8 (label values, log
// lines, fixed records handed to clients).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace l2g::metrics {

// The NUL-terminated text in a fixed field of `size` octets (all of it when no NUL ends it).
std::string_view field_text(const char* field, size_t size);

// `in` with every octet that is not part of a well-formed UTF-8 sequence replaced by U+FFFD.
// Overlong forms, surrogates and code points above U+10FFFF count as not well-formed.
std::string valid_utf8(std::string_view in);

// valid_utf8(), then every control character (below 0x20 and 0x7F) replaced by '?': for one
// line of the system log.
std::string log_safe(std::string_view in);

// Copies `in` into a fixed field of `size` octets, NUL-terminated, cutting only between UTF-8
// sequences so that what is left stays valid.
void copy_utf8_field(char* field, size_t size, std::string_view in);

}  // namespace l2g::metrics
