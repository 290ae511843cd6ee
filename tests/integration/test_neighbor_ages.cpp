// The daemon's neighbor ages: from the first sight of a chassis and port ID on a port, again from
// zero when another neighbor takes the port, gone with the neighbor.
#include <gtest/gtest.h>

#include <cstring>

#include "daemon/neighbor_ages.h"
#include "api/lldp_display.h"

using namespace l2g;
using namespace std::chrono_literals;

namespace {

display_entry_t view(const char* chassis, const char* port = "eth0")
{
    display_entry_t d{};
    d.chassis_subtype = 4;
    d.port_subtype = 5;
    std::strncpy(d.chassis_id_str, chassis, sizeof d.chassis_id_str - 1);
    std::strncpy(d.port_id_str, port, sizeof d.port_id_str - 1);
    return d;
}

TEST(NeighborAges, CountFromFirstSightAndStartAgainForAnotherNeighbor)
{
    NeighborAges a;
    const auto t0 = NeighborAges::Clock::time_point{} + 1000s;
    a.observe(3, view("00:11:22:33:44:55"), t0, 1700000000);
    a.observe(1, view("aa:aa:aa:aa:aa:aa"), t0 + 5s, 1700000005);
    // Seen again, with other fields changed: the same neighbor, still counting from t0.
    display_entry_t renamed = view("00:11:22:33:44:55");
    std::strcpy(renamed.sys_name, "renamed");
    a.observe(3, renamed, t0 + 30s, 1700000030);
    auto ages = a.ages(t0 + 60s);
    ASSERT_EQ(ages.size(), 2u);
    EXPECT_EQ(ages[0].port, 1u);
    EXPECT_EQ(ages[0].age, 55u);
    EXPECT_EQ(ages[1].port, 3u);
    EXPECT_EQ(ages[1].age, 60u);
    EXPECT_EQ(ages[1].first_seen, 1700000000u);

    // Another chassis, or the same chassis from another port, on port 3: a new neighbor.
    a.observe(3, view("00:11:22:33:44:66"), t0 + 70s, 1700000070);
    EXPECT_EQ(a.ages(t0 + 80s)[1].age, 10u);
    a.observe(3, view("00:11:22:33:44:66", "eth1"), t0 + 90s, 1700000090);
    EXPECT_EQ(a.ages(t0 + 90s)[1].age, 0u);
    // An empty slot: the neighbor is gone.
    a.observe(1, display_entry_t{}, t0 + 100s, 1700000100);
    ages = a.ages(t0 + 100s);
    ASSERT_EQ(ages.size(), 1u);
    EXPECT_EQ(ages[0].port, 3u);
}

}  // namespace
