// The transmit side allocates nothing per pass or per frame: neither through the platform's
// osal_alloc nor through the C++ heap. Counted on the packet path of QuietSwitch, which itself
// allocates nothing.
#include <gtest/gtest.h>

#include <memory>

#include "support/new_counter.h"
#include "support/sim_fixture.h"
#include "support/tx_quiet_switch.h"
#include "support/tx_support.h"

namespace {

struct AllocCase {
    const char* name;
    uint32_t ports;
    uint32_t vlans;
    bool med;
};
const AllocCase kCases[] = {
    {"basic_72_ports", 72, 0, false},
    {"med_ieee_200_vlans_72_ports", 72, 200, true},
};
class TxAlloc : public ::testing::TestWithParam<AllocCase> {};

TEST_P(TxAlloc, PassesAllocateNothing)
{
    const AllocCase& c = GetParam();
    auto owner = std::make_unique<QuietSwitch>(c.ports);
    QuietSwitch& sim = *owner;
    ScopedPlatform use(sim);
    lldp_test_reset_state();
    txt::reset_neighbors();
    tx_configure_full(sim, c.vlans, c.med);

    lldp_tx_pass();   // a first pass, so that nothing lazily set up is counted
    ASSERT_EQ(sim.frames(), c.ports);

    const uint64_t os_allocs = sim.allocs();
    g_news = 0;
    g_new_counting = true;
    constexpr int kPasses = 5;
    for (int i = 0; i < kPasses; ++i) {
        tx_make_due(c.ports);
        lldp_tx_pass();
        lldp_timer_tick();
    }
    g_new_counting = false;

    EXPECT_EQ(g_news.load(), 0u) << "operator new during transmit passes";
    EXPECT_EQ(sim.allocs(), os_allocs) << "osal_alloc during transmit passes";
    EXPECT_EQ(sim.frames(), uint64_t(c.ports) * (kPasses + 1));
    EXPECT_EQ(sim.bad(), 0u);
    if (c.med) {
        // The frame is full: the VLAN names overflow the budget.
        EXPECT_GT(sim.last_length(), 1400u);
    }
    txt::reset_neighbors();
}
INSTANTIATE_TEST_SUITE_P(Tx, TxAlloc, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
