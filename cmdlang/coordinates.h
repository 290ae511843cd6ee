// Coordinate-based location (LCI) of RFC 3825, as the LLDP-MED Location Identification TLV
// carries it after its data format octet, 16 octets, most significant bit first:
//   latitude resolution (6 bits) | latitude (34) | longitude resolution (6) | longitude (34) |
//   altitude type (4) | altitude resolution (6) | altitude (30) | datum (8)
// Latitude and longitude are two's complement degrees with 25 fraction bits, the altitude two's
// complement with 8 fraction bits, in metres (type 1) or floors (type 2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace l2g::cmdlang {

constexpr size_t kCoordinatesLen = 16;

struct Coordinates {
    double latitude = 0;        // degrees, north positive
    double longitude = 0;       // degrees, east positive
    double altitude = 0;
    uint8_t latitude_res = 34;  // valid bits of each value
    uint8_t longitude_res = 34;
    uint8_t altitude_type = 1;  // 0 none, 1 metres, 2 floors
    uint8_t altitude_res = 30;
    uint8_t datum = 1;          // 1 WGS84, 2 NAD83 with NAVD88, 3 NAD83 with MLLW
};

// Reads 16 octets; false for any other length, and for a latitude, longitude or datum out of
// its range (octets that are not a place).
bool coordinates_decode(const uint8_t* data, size_t len, Coordinates& out);
// Writes 16 octets; false with a sentence when a value is out of its range (latitude -90 to 90,
// longitude -180 to 180, altitude within the 22 integer bits, datum 1-3, altitude type 0-2).
bool coordinates_encode(const Coordinates& c, uint8_t (&out)[kCoordinatesLen], std::string& err);

// "WGS84", "NAD83/NAVD88", "NAD83/MLLW", or nullptr.
const char* datum_name(uint8_t datum);
// "51.507400 N, 0.127800 W, 35.0 m, WGS84" (floors as "floor 3", an unknown datum as "datum 7").
std::string coordinates_text(const Coordinates& c);

}  // namespace l2g::cmdlang
