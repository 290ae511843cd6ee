// Civic address location (LCI) of ANSI/TIA-1057, as the LLDP-MED Location Identification TLV
// carries it after its data format octet:
//   LCI length (1) | what (1) | country code (2, ISO 3166 letters) | { CAtype (1) | CAlength (1) |
//   CAvalue (CAlength) }...
// where the LCI length counts every octet after itself. The CAtypes are those of RFC 4776.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace l2g::cmdlang {

struct CivicElement {
    uint8_t type = 0;
    std::string value;
};

struct CivicAddress {
    uint8_t what = 2;              // 0 DHCP server, 1 network element, 2 the client
    std::string country;           // two letters
    std::vector<CivicElement> elements;
};

// Encodes into out (cap octets); false with a sentence when a field does not fit the format or
// the whole LCI would be longer than cap.
bool civic_encode(const CivicAddress& a, uint8_t* out, size_t cap, size_t& len, std::string& err);
// Decodes len octets; false when the octets are not one well-formed LCI (lengths disagree).
bool civic_decode(const uint8_t* data, size_t len, CivicAddress& out);

// "city" for 3, nullptr for a type without a name; the reverse, also taking a number 0-255.
const char* civic_type_name(uint8_t type);
std::optional<uint8_t> civic_type_find(std::string_view word);

}  // namespace l2g::cmdlang
