// Engine start and stop on the simulated switch, with the real threads.
#include <gtest/gtest.h>

#include "module/l2g_module.h"
#include "proto/lldp/proto_lldp.h"
#include "support/sim_fixture.h"

namespace {

class EngineTest : public SimFixture {};

TEST_F(EngineTest, LoadAndUnloadAtLevelTwo)
{
    sim_.set_boot_msg_level(2);
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(sim_.console(), "Init Switch LLDP Module....OK\n");
    EXPECT_EQ(sim_.live_threads(), 2u);
    unload();
    EXPECT_EQ(sim_.console(), "Init Switch LLDP Module....OK\nExit Switch LLDP Module....OK\n");
    EXPECT_EQ(lldp_tx_thread_stop.load(), -1);
    EXPECT_EQ(lldp_timer_thread_stop.load(), -1);
    EXPECT_EQ(sim_.live_threads(), 0u);
    EXPECT_EQ(sim_.nic_handler_count(), 0u);
    EXPECT_TRUE(sim_.observers().empty());
}

}  // namespace
