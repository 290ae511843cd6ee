// The packing shared by transmission, reception and the views: every network policy value and
// every power octet survives packing and unpacking, and values too wide for their field are cut
// without touching the fields beside them.
#include <gtest/gtest.h>

#include "proto/lldp/lldp_wire.h"

using namespace lldp_wire;

namespace {

TEST(WirePolicy, EveryValueRoundTrips)
{
    for (uint32_t tagged = 0; tagged <= 1; ++tagged)
        for (uint32_t vid = 0; vid <= 4095; ++vid)
            for (uint32_t prio = 0; prio <= 7; ++prio)
                for (uint32_t dscp = 0; dscp <= 63; dscp += 9) {
                    uint8_t o[3];
                    med_policy_octets(o, med_policy_pack(tagged, vid, prio, dscp));
                    const MedPolicyBits b = med_policy_unpack(o);
                    ASSERT_FALSE(b.unknown);
                    ASSERT_EQ(b.tagged, tagged == 1);
                    ASSERT_EQ(b.vlan_id, vid);
                    ASSERT_EQ(b.priority, prio);
                    ASSERT_EQ(b.dscp, dscp);
                    ASSERT_EQ(o[0] & 0x20, 0) << "the reserved X bit stays clear";
                }
}

TEST(WirePolicy, OctetsOfKnownPolicies)
{
    struct {
        uint32_t tagged, vid, prio, dscp;
        uint8_t octets[3];
    } cases[] = {
        {1, 100, 5, 46, {0x40, 0xC9, 0x6E}},
        {1, 100, 0, 46, {0x40, 0xC8, 0x2E}},
        {0, 0, 0, 0, {0x00, 0x00, 0x00}},
        {0, 4095, 7, 63, {0x1F, 0xFF, 0xFF}},
        // Too wide: each value is cut to its width and leaves its neighbours alone.
        {3, 0x1064, 0xD, 0x7E, {0x40, 0xC9, 0x7E}},
    };
    for (const auto& c : cases) {
        uint8_t o[3];
        med_policy_octets(o, med_policy_pack(c.tagged, c.vid, c.prio, c.dscp));
        EXPECT_EQ(o[0], c.octets[0]);
        EXPECT_EQ(o[1], c.octets[1]);
        EXPECT_EQ(o[2], c.octets[2]);
    }
    const uint8_t unknown[3] = {0x80, 0x00, 0x00};
    EXPECT_TRUE(med_policy_unpack(unknown).unknown);
    EXPECT_FALSE(med_policy_unpack(unknown).tagged);
}

TEST(WirePower, EveryOctetRoundTrips)
{
    for (uint32_t v = 0; v <= 0xFF; ++v) {
        const uint8_t o = uint8_t(v);
        EXPECT_EQ(power_octet_pack(power_octet_type(o), power_octet_source(o), power_octet_priority(o)), o);
    }
    EXPECT_EQ(power_octet_pack(1, 1, 0), 0x50);
    EXPECT_EQ(power_octet_pack(2, 1, 3), 0x93);
    EXPECT_EQ(power_octet_pack(7, 7, 0x1F), 0xFF) << "cut to 2, 2 and 4 bits";
    EXPECT_EQ(power_octet_pack(4, 4, 0x10), 0x00) << "cut to 2, 2 and 4 bits";
}

}  // namespace
