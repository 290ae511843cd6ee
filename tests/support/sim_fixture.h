// Test fixture on the simulated switch.
//
//   class MyTest : public SimFixture {};
//   TEST_F(MyTest, Something) {
//       sim_.set_sys_name("x");          // the switch of this test (28 ports; set_port_num to change)
//       ASSERT_EQ(load(), 0);            // init_module with real threads, then both are asleep
//       sim_.advance_seconds(3);
//   }                                     // TearDown unloads and checks the packet bookkeeping
//
// Each test gets a fresh SimSwitch installed with ScopedPlatform. The agent's state records are
// reset at the start of every test to what a start leaves behind, without registering anything or
// creating threads (so a pass or an operation can be called directly). Test code that owns more
// static state (neighbor table, statistics) registers a reset with sim_fixture_add_reset; the
// resets run at the start and at the end of every test with the test's sim installed, so a reset
// may release blocks with osal_free. Register from a translation unit the test binary links for
// certain (a test file, or a support file that the tests call into).
#pragma once

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/sim/sim_switch.h"

// Zeroes the engine's records of lldp_state.h and writes the start defaults (global values,
// per-port values, mirror destinations and switch MAC read from the installed platform).
void lldp_test_reset_state();

// Adds a reset run by every fixture at the start and end of each test.
void sim_fixture_add_reset(void (*fn)());
void sim_fixture_run_resets();

template <class Base>
class BasicSimFixture : public Base {
protected:
    void SetUp() override
    {
        lldp_test_reset_state();
        sim_fixture_run_resets();
    }

    void TearDown() override
    {
        // Also when a test loaded by hand: the sim cannot be destroyed under running threads.
        if (loaded_ || sim_.live_threads() > 0)
            unload();
        sim_fixture_run_resets();
        EXPECT_TRUE(sim_.clock_errors().empty()) << join(sim_.clock_errors());
        EXPECT_TRUE(sim_.memory_errors().empty()) << join(sim_.memory_errors());
        if (check_packets_) {
            EXPECT_TRUE(sim_.packet_errors().empty()) << join(sim_.packet_errors());
            EXPECT_EQ(sim_.outstanding_packets(), 0u) << "packets neither freed nor transmitted";
        }
    }

    // init_module with real threads; on success waits until both threads sleep.
    int32_t load()
    {
        int32_t rc = init_module_entry();
        if (rc == 0) {
            loaded_ = true;
            EXPECT_TRUE(sim_.wait_threads_asleep());
        }
        return rc;
    }

    // The same for starts expected to fail after a thread was created: undoing such a start
    // waits for the thread's acknowledgement, which needs the clock to run.
    int32_t load_with_clock()
    {
        int32_t rc = sim_.run_with_clock([] { return init_module_entry(); });
        if (rc == 0)
            loaded_ = true;
        return rc;
    }

    // cleanup_module with the clock running until it returns and the threads have ended.
    void unload()
    {
        sim_.run_with_clock([] { cleanup_module_entry(); });
        loaded_ = false;
    }

    static std::string join(const std::vector<std::string>& v)
    {
        std::string s;
        for (const auto& e : v)
            s += e + "\n";
        return s;
    }

    SimSwitch sim_;
    ScopedPlatform use_{sim_};
    bool loaded_ = false;
    bool check_packets_ = true;

private:
    static int32_t init_module_entry();
    static void cleanup_module_entry();
};

using SimFixture = BasicSimFixture<::testing::Test>;
template <class P>
using SimFixtureP = BasicSimFixture<::testing::TestWithParam<P>>;

// ---- implementation ----
int32_t sim_fixture_init_module();
void sim_fixture_cleanup_module();

template <class Base>
int32_t BasicSimFixture<Base>::init_module_entry()
{
    return sim_fixture_init_module();
}

template <class Base>
void BasicSimFixture<Base>::cleanup_module_entry()
{
    sim_fixture_cleanup_module();
}
