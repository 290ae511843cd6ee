// The shared fixture: what every test on the simulated switch starts from.
#include <gtest/gtest.h>

#include "proto/lldp/proto_lldp.h"
#include "module/l2g_module.h"
#include "support/sim_fixture.h"

namespace {

int g_resets = 0;
void count_reset() { ++g_resets; }

class FixtureTest : public SimFixture {
protected:
    void SetUp() override
    {
        sim_fixture_add_reset(count_reset);
        sim_fixture_add_reset(count_reset);   // added once only
        // Leftovers of an earlier test that the reset must clear.
        lldp_enable = 1;
        lldp_port_entry[3].tx_enable = 1;
        lldp_send_now[5] = 1;
        lldp_tx_thread_stop.store(-1);
        g_resets = 0;
        SimFixture::SetUp();
    }
};

TEST_F(FixtureTest, StartsFromTheStateAStartLeavesWithoutRegistering)
{
    EXPECT_EQ(g_resets, 1);
    EXPECT_EQ(lldp_enable, 0u);
    EXPECT_EQ(lldp_port_entry[3].tx_enable, 0u);
    EXPECT_EQ(lldp_send_now[5], 0);
    EXPECT_EQ(lldp_tx_thread_stop.load(), 0);
    EXPECT_EQ(lldp_ttl, 120u);
    EXPECT_EQ(lldp_tx_interval, 30u);
    EXPECT_EQ(lldp_mirror_dest[0], SimSwitch::kNoMirrorPort) << "no port is a mirror destination";
    EXPECT_EQ(lldp_sys_mac[0], 0x02);
    EXPECT_TRUE(sim_.registrations().empty());
    EXPECT_EQ(sim_.live_threads(), 0u);
}

TEST_F(FixtureTest, TearDownUnloadsAnAgentLoadedByHand)
{
    ASSERT_EQ(init_module(), 0);
    ASSERT_TRUE(sim_.wait_threads_asleep());
    EXPECT_EQ(sim_.live_threads(), 2u);
    // TearDown must stop both threads; the sim would abort on destruction otherwise.
}

}  // namespace
