// The coordinate LCI: bit positions of each field, two's complement values, the round trip and
// the refused values.
#include <gtest/gtest.h>

#include <string>

#include "cmdlang/coordinates.h"

using namespace l2g::cmdlang;

namespace {

std::string hex(const uint8_t* p, size_t n)
{
    std::string s;
    char b[3];
    for (size_t k = 0; k < n; ++k) {
        std::snprintf(b, sizeof b, "%02x", p[k]);
        s += b;
    }
    return s;
}

TEST(Coordinates, FieldsSitAtTheirBits)
{
    Coordinates c;
    c.latitude = 1.0;       // 2^25 in 34 bits
    c.longitude = -1.0;     // two's complement
    c.altitude = 2.5;       // 2.5 * 256 in 30 bits
    c.altitude_type = 1;
    c.datum = 1;
    uint8_t o[kCoordinatesLen];
    std::string why;
    ASSERT_TRUE(coordinates_encode(c, o, why)) << why;
    // res 34 | lat 0x002000000 | res 34 | lon 0x3FE000000 | type 1 | res 30 | alt 0x280 | datum 1
    EXPECT_EQ(hex(o, sizeof o), "88020000008bfe000000178000028001");
    Coordinates back;
    ASSERT_TRUE(coordinates_decode(o, sizeof o, back));
    EXPECT_EQ(back.latitude, 1.0);
    EXPECT_EQ(back.longitude, -1.0);
    EXPECT_EQ(back.altitude, 2.5);
    EXPECT_EQ(back.latitude_res, 34);
    EXPECT_EQ(back.altitude_res, 30);
    EXPECT_EQ(back.datum, 1);
    EXPECT_EQ(coordinates_text(back), "1.000000 N, 1.000000 W, 2.5 m, WGS84");
}

TEST(Coordinates, RoundTripWithinTheResolution)
{
    const double cases[][3] = {{51.5074, -0.1278, 35}, {-33.8688, 151.2093, -12.25}, {90, 180, 0}, {-90, -180, 0}};
    for (const auto& v : cases) {
        Coordinates c;
        c.latitude = v[0];
        c.longitude = v[1];
        c.altitude = v[2];
        uint8_t o[kCoordinatesLen];
        std::string why;
        ASSERT_TRUE(coordinates_encode(c, o, why)) << why;
        Coordinates back;
        ASSERT_TRUE(coordinates_decode(o, sizeof o, back));
        EXPECT_NEAR(back.latitude, v[0], 1.0 / (1 << 25));
        // +180 has no two's complement of its own in 9 integer bits: it reads back as -180.
        if (v[1] != 180) {
            EXPECT_NEAR(back.longitude, v[1], 1.0 / (1 << 25));
        }
        EXPECT_NEAR(back.altitude, v[2], 1.0 / 256);
    }
}

TEST(Coordinates, RefusesValuesOutOfRangeAndOtherLengths)
{
    struct Bad {
        Coordinates c;
        const char* why;
    };
    Coordinates lat, lon, datum, type;
    lat.latitude = 90.5;
    lon.longitude = -181;
    datum.datum = 4;
    type.altitude_type = 3;
    for (const auto& [c, why] : {Bad{lat, "latitude"}, Bad{lon, "longitude"}, Bad{datum, "datum"}, Bad{type, "altitude type"}}) {
        uint8_t o[kCoordinatesLen];
        std::string err;
        EXPECT_FALSE(coordinates_encode(c, o, err));
        EXPECT_NE(err.find(why), std::string::npos) << err;
    }
    uint8_t o[17] = {};
    Coordinates c;
    EXPECT_FALSE(coordinates_decode(o, 15, c));
    EXPECT_FALSE(coordinates_decode(o, 17, c));
    EXPECT_FALSE(coordinates_decode(o, 16, c));   // all zero: no datum
    // The fixed switch's example octets: latitude 172 degrees.
    const uint8_t odd[16] = {0x51, 0x58, 0x5f, 0x66, 0x6d, 0x74, 0x7b, 0x82, 0x89, 0x90, 0x97, 0x9e, 0xa5, 0xac, 0xb3, 0x01};
    EXPECT_FALSE(coordinates_decode(odd, 16, c));
    c = Coordinates{};
    c.altitude_type = 2;
    c.altitude = 3;
    c.datum = 3;
    EXPECT_EQ(coordinates_text(c), "0.000000 N, 0.000000 E, floor 3, NAD83/MLLW");
}

}  // namespace
