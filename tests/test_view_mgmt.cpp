// The read of every stored management address of a neighbor: both addresses of a frame that
// carries two, the bound the caller gives, and the checks a refused call makes.
#include <gtest/gtest.h>

#include <cstring>

#include "proto/lldp/lldp_view_mgmt.h"
#include "proto/lldp/proto_lldp.h"
#include "support/frame_builder.h"
#include "support/sim_fixture.h"

namespace {

using fb::operator+;

constexpr uint32_t kPort = 2;

fb::Bytes mgmt_ipv6(const uint8_t (&addr)[16], uint8_t if_subtype, uint32_t if_number)
{
    fb::Bytes info{17, 2};
    info.insert(info.end(), addr, addr + 16);
    info.push_back(if_subtype);
    for (int s = 24; s >= 0; s -= 8)
        info.push_back(uint8_t(if_number >> s));
    info.push_back(0);   // no OID
    return fb::tlv(8, info);
}

constexpr uint8_t kV6[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x09};

class MgmtAddrRead : public SimFixture {
protected:
    void receive(const fb::Bytes& extra)
    {
        fb::enable_rx(kPort);
        fb::rx(kPort, fb::Frame().mandatory(120, "eth0").add(extra).end().build());
    }
};

TEST_F(MgmtAddrRead, EveryStoredAddressInOrderOfArrival)
{
    receive(fb::mgmt_ipv4(0xC0A80A05, 2, 7) + mgmt_ipv6(kV6, 3, 9));
    lldp_mgmt_addr_view_t out[4];
    std::memset(out, 0xAB, sizeof out);
    uint32_t n = 99;
    ASSERT_EQ(lldp_portRemoteMgmtAddr_get(kPort, 0, out, 4, &n), SYS_ERR_OK);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(out[0].subtype, 1);
    EXPECT_EQ(out[0].addr_len, 4);
    EXPECT_EQ(out[0].if_subtype, 2);
    EXPECT_EQ(out[0].if_number, 7u);
    const uint8_t v4[16] = {192, 168, 10, 5};
    EXPECT_EQ(std::memcmp(out[0].addr, v4, 16), 0) << "the octets after the address are zero";
    EXPECT_EQ(out[0].reserved, 0);
    EXPECT_EQ(out[1].subtype, 2);
    EXPECT_EQ(out[1].addr_len, 16);
    EXPECT_EQ(out[1].if_subtype, 3);
    EXPECT_EQ(out[1].if_number, 9u);
    EXPECT_EQ(std::memcmp(out[1].addr, kV6, 16), 0);
    // Nothing beyond the stored addresses is written.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&out[2])[0], 0xAB);

    // The caller's bound holds: one place, one address (the first).
    lldp_mgmt_addr_view_t one[1];
    ASSERT_EQ(lldp_portRemoteMgmtAddr_get(kPort, 0, one, 1, &n), SYS_ERR_OK);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(one[0].subtype, 1);
    ASSERT_EQ(lldp_portRemoteMgmtAddr_get(kPort, 0, one, 0, &n), SYS_ERR_OK);
    EXPECT_EQ(n, 0u);
}

TEST_F(MgmtAddrRead, SlotWithoutNeighborOrAddressesGivesNone)
{
    lldp_mgmt_addr_view_t out[2];
    uint32_t n = 5;
    ASSERT_EQ(lldp_portRemoteMgmtAddr_get(kPort, 0, out, 2, &n), SYS_ERR_OK);
    EXPECT_EQ(n, 0u);
    receive({});
    n = 5;
    ASSERT_EQ(lldp_portRemoteMgmtAddr_get(kPort, 0, out, 2, &n), SYS_ERR_OK);
    EXPECT_EQ(n, 0u);
}

TEST_F(MgmtAddrRead, RefusedCallsWriteNothing)
{
    receive(fb::mgmt_ipv4(0xC0A80A05, 2, 7));
    struct Case {
        const char* name;
        uint32_t port;
        uint8_t idx;
        bool null_out, null_count;
        uint32_t want;
    } cases[] = {
        {"null_out", kPort, 0, true, false, SYS_ERR_NULL_POINTER},
        {"null_count", kPort, 0, false, true, SYS_ERR_NULL_POINTER},
        {"port_past_the_last", lldp_port_num(), 0, false, false, SYS_ERR_PORT_ID},
        {"port_past_the_slots", LLDP_PORT_SLOTS, 0, false, false, SYS_ERR_PORT_ID},
        {"huge_port", 0xFFFFFFFFu, 0, false, false, SYS_ERR_PORT_ID},
        {"idx_1", kPort, 1, false, false, SYS_ERR_INPUT},
    };
    for (const auto& c : cases) {
        lldp_mgmt_addr_view_t out[2];
        std::memset(out, 0xAB, sizeof out);
        uint32_t n = 77;
        EXPECT_EQ(lldp_portRemoteMgmtAddr_get(c.port, c.idx, c.null_out ? nullptr : out, 2, c.null_count ? nullptr : &n),
                  c.want)
            << c.name;
        EXPECT_EQ(n, 77u) << c.name;
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(out)[0], 0xAB) << c.name;
    }
}

}  // namespace
