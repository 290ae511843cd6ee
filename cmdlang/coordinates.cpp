#include "cmdlang/coordinates.h"

#include <cmath>
#include <cstdio>

namespace l2g::cmdlang {

namespace {

// 128 bits, most significant first, as two halves.
struct Bits {
    uint64_t hi = 0, lo = 0;

    uint64_t take(unsigned& pos, unsigned n) const
    {
        uint64_t v = 0;
        for (unsigned k = 0; k < n; ++k, ++pos) {
            const uint64_t word = pos < 64 ? hi : lo;
            v = (v << 1) | ((word >> (63 - pos % 64)) & 1);
        }
        return v;
    }
    void put(unsigned& pos, unsigned n, uint64_t v)
    {
        for (unsigned k = 0; k < n; ++k, ++pos) {
            const uint64_t bit = (v >> (n - 1 - k)) & 1;
            uint64_t& word = pos < 64 ? hi : lo;
            word |= bit << (63 - pos % 64);
        }
    }
};

// A two's complement field of `bits` bits with `frac` fraction bits.
double fixed_value(uint64_t raw, unsigned bits, unsigned frac)
{
    int64_t v = int64_t(raw);
    if (raw & (uint64_t(1) << (bits - 1)))
        v -= int64_t(1) << bits;
    return double(v) / double(uint64_t(1) << frac);
}

uint64_t fixed_raw(double value, unsigned bits, unsigned frac)
{
    const int64_t v = std::llround(value * double(uint64_t(1) << frac));
    return uint64_t(v) & ((uint64_t(1) << bits) - 1);
}

}  // namespace

bool coordinates_decode(const uint8_t* data, size_t len, Coordinates& out)
{
    if (len != kCoordinatesLen)
        return false;
    Bits b;
    for (size_t k = 0; k < 8; ++k) {
        b.hi = (b.hi << 8) | data[k];
        b.lo = (b.lo << 8) | data[8 + k];
    }
    unsigned pos = 0;
    out.latitude_res = uint8_t(b.take(pos, 6));
    out.latitude = fixed_value(b.take(pos, 34), 34, 25);
    out.longitude_res = uint8_t(b.take(pos, 6));
    out.longitude = fixed_value(b.take(pos, 34), 34, 25);
    out.altitude_type = uint8_t(b.take(pos, 4));
    out.altitude_res = uint8_t(b.take(pos, 6));
    out.altitude = fixed_value(b.take(pos, 30), 30, 8);
    out.datum = uint8_t(b.take(pos, 8));
    // Octets that give no place on the earth are no coordinates: they are shown as octets.
    return out.latitude >= -90 && out.latitude <= 90 && out.longitude >= -180 && out.longitude <= 180 &&
           datum_name(out.datum) != nullptr;
}

bool coordinates_encode(const Coordinates& c, uint8_t (&out)[kCoordinatesLen], std::string& err)
{
    if (!(c.latitude >= -90 && c.latitude <= 90)) {
        err = "the latitude is from -90 to 90 degrees";
        return false;
    }
    if (!(c.longitude >= -180 && c.longitude <= 180)) {
        err = "the longitude is from -180 to 180 degrees";
        return false;
    }
    if (!(c.altitude > -2097152 && c.altitude < 2097152)) {
        err = "the altitude is from -2097151 to 2097151";
        return false;
    }
    if (c.altitude_type > 2) {
        err = "the altitude type is 0 (none), 1 (metres) or 2 (floors)";
        return false;
    }
    if (c.datum < 1 || c.datum > 3) {
        err = "the datum is WGS84, NAD83/NAVD88 or NAD83/MLLW (1-3)";
        return false;
    }
    if (c.latitude_res > 34 || c.longitude_res > 34 || c.altitude_res > 30) {
        err = "a resolution is more bits than its value has";
        return false;
    }
    Bits b;
    unsigned pos = 0;
    b.put(pos, 6, c.latitude_res);
    b.put(pos, 34, fixed_raw(c.latitude, 34, 25));
    b.put(pos, 6, c.longitude_res);
    b.put(pos, 34, fixed_raw(c.longitude, 34, 25));
    b.put(pos, 4, c.altitude_type);
    b.put(pos, 6, c.altitude_res);
    b.put(pos, 30, fixed_raw(c.altitude, 30, 8));
    b.put(pos, 8, c.datum);
    for (size_t k = 0; k < 8; ++k) {
        out[k] = uint8_t(b.hi >> (56 - 8 * k));
        out[8 + k] = uint8_t(b.lo >> (56 - 8 * k));
    }
    return true;
}

const char* datum_name(uint8_t datum)
{
    switch (datum) {
    case 1:
        return "WGS84";
    case 2:
        return "NAD83/NAVD88";
    case 3:
        return "NAD83/MLLW";
    default:
        return nullptr;
    }
}

std::string coordinates_text(const Coordinates& c)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.6f %c, %.6f %c", std::fabs(c.latitude), c.latitude < 0 ? 'S' : 'N',
                  std::fabs(c.longitude), c.longitude < 0 ? 'W' : 'E');
    std::string s = buf;
    if (c.altitude_type == 1) {
        std::snprintf(buf, sizeof buf, ", %.1f m", c.altitude);
        s += buf;
    } else if (c.altitude_type == 2) {
        std::snprintf(buf, sizeof buf, ", floor %g", c.altitude);
        s += buf;
    }
    const char* d = datum_name(c.datum);
    s += d ? std::string(", ") + d : ", datum " + std::to_string(c.datum);
    return s;
}

}  // namespace l2g::cmdlang
