// Helpers of the transmit tests: a TLV splitter for sent frames, hex, and a fixture that puts a
// port into a transmitting state by writing the state records directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "api/l2g_hex.h"
#include "proto/lldp/lldp_tx_build.h"
#include "proto/lldp/proto_lldp.h"
#include "support/sim_fixture.h"

namespace txt {

inline std::vector<uint8_t> hex(const std::string& s)
{
    std::vector<uint8_t> out;
    int hi = -1;
    for (char c : s) {
        int v = l2g_hex_digit(c);
        if (v < 0)
            continue;
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back(uint8_t(hi << 4 | v));
            hi = -1;
        }
    }
    return out;
}

inline std::string to_hex(const std::vector<uint8_t>& v)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t b : v) {
        s += d[b >> 4];
        s += d[b & 15];
    }
    return s;
}

struct Tlv {
    uint8_t type = 0;
    std::vector<uint8_t> value;   // the information string
    size_t offset = 0;            // frame offset of the header

    // For type 127: OUI as 0xAABBCC and the subtype.
    uint32_t oui() const { return value.size() >= 3 ? uint32_t(value[0]) << 16 | value[1] << 8 | value[2] : 0; }
    uint8_t subtype() const { return value.size() >= 4 ? value[3] : 0; }
    std::vector<uint8_t> org_body() const
    {
        return value.size() >= 4 ? std::vector<uint8_t>(value.begin() + 4, value.end()) : std::vector<uint8_t>{};
    }
    std::string text() const { return std::string(value.begin(), value.end()); }
};

// Splits the LLDPDU of a frame (behind the 14-octet Ethernet header) into its TLVs, up to and
// including End of LLDPDU; a TLV that runs past the frame fails the test.
inline std::vector<Tlv> tlvs(const std::vector<uint8_t>& f)
{
    std::vector<Tlv> out;
    size_t off = 14;
    while (off + 2 <= f.size()) {
        Tlv t;
        t.offset = off;
        t.type = f[off] >> 1;
        size_t len = size_t(f[off] & 1) << 8 | f[off + 1];
        EXPECT_LE(off + 2 + len, f.size()) << "TLV at " << off << " runs past the frame";
        if (off + 2 + len > f.size())
            break;
        t.value.assign(f.begin() + long(off + 2), f.begin() + long(off + 2 + len));
        out.push_back(t);
        off += 2 + len;
        if (t.type == 0)
            break;
    }
    return out;
}

// "1", "2", "3", "127:0x0012bb/1", ... one word per TLV, for order checks.
inline std::string shape(const std::vector<Tlv>& v)
{
    std::string s;
    char buf[32];
    for (const Tlv& t : v) {
        if (!s.empty())
            s += ' ';
        if (t.type == 127)
            std::snprintf(buf, sizeof buf, "%06x/%u", t.oui(), t.subtype());
        else
            std::snprintf(buf, sizeof buf, "%u", t.type);
        s += buf;
    }
    return s;
}

inline std::vector<Tlv> find_all(const std::vector<Tlv>& v, uint8_t type, uint32_t oui = 0, int subtype = -1)
{
    std::vector<Tlv> out;
    for (const Tlv& t : v)
        if (t.type == type && (type != 127 || (t.oui() == oui && (subtype < 0 || t.subtype() == subtype))))
            out.push_back(t);
    return out;
}

constexpr uint32_t kMed = 0x0012BB, kDot3 = 0x00120F, kDot1 = 0x0080C2, kNalvo = 0x024B9D;

// Frees the neighbor table's chained VLAN-name nodes and zeroes it and the statistics.
inline void reset_neighbors()
{
    LLDP_LOCK();
    for (uint32_t p = 0; p < LLDP_PORT_SLOTS; ++p)
        lldp_vlanNameTlv_free(&lldp_db[p].vlan_name);
    std::memset(static_cast<void*>(lldp_db), 0, sizeof lldp_db);
    std::memset(static_cast<void*>(&lldp_statistic), 0, sizeof lldp_statistic);
}

// Puts a neighbor into port's slot as reception would leave it (only what aging looks at).
inline void plant_neighbor(uint32_t port, uint16_t ttl)
{
    LLDP_LOCK();
    lldp_remote_entry_t& r = lldp_db[port];
    r.port = uint8_t(port);
    r.chassis_id.type = 1;
    r.chassis_id.subtype = 4;
    std::snprintf(r.chassis_id.str, sizeof r.chassis_id.str, "02:00:00:00:00:99");
    r.port_id.type = 2;
    std::snprintf(r.port_id.str, sizeof r.port_id.str, "x");
    r.ttl = ttl;
    r.ttl_left = ttl;
}

inline bool neighbor_in_use(uint32_t port)
{
    LLDP_LOCK();
    return lldp_db[port].chassis_id.type != 0;
}

inline uint32_t tx_count(uint32_t port)
{
    LLDP_LOCK();
    return lldp_statistic.port[port].tx_frames_total;
}

// Builds port's LLDPDU without sending it.
inline std::vector<uint8_t> build(uint32_t port, int32_t* used = nullptr, int32_t* limit = nullptr)
{
    LLDP_LOCK();
    LldpduBuild b;
    uint32_t n = lldp_pdu_build(port, b);
    if (used)
        *used = b.used;
    if (limit)
        *limit = b.limit;
    EXPECT_FALSE(b.w.failed()) << "the writer refused a write";
    return std::vector<uint8_t>(b.frame, b.frame + n);
}

}  // namespace txt

// The simulated switch with the agent's records reset; nothing loaded, no threads.
template <class Base>
class TxFixtureT : public BasicSimFixture<Base> {
protected:
    void SetUp() override
    {
        BasicSimFixture<Base>::SetUp();
        txt::reset_neighbors();
    }
    void TearDown() override
    {
        BasicSimFixture<Base>::TearDown();
        txt::reset_neighbors();
    }

    // Agent on; port transmitting and receiving with its link up, all timers free.
    void transmitting(uint32_t port)
    {
        this->sim_.set_link(port, true);
        LLDP_LOCK();
        lldp_enable = 1;
        lldp_port_entry_t& e = lldp_port_entry[port];
        e.tx_enable = 1;
        e.rx_enable = 1;
        e.link_status = 1;
    }
    lldp_port_entry_t& entry(uint32_t port) { return lldp_port_entry[port]; }
};
using TxFixture = TxFixtureT<::testing::Test>;
template <class P>
using TxFixtureP = TxFixtureT<::testing::TestWithParam<P>>;
