// Platform services with a fast path of their own: the per-thread scratch pool a backend may serve
// scratch_alloc from, and the debug gate that spares callers the trace lines nobody keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/platform.h"
#include "platform/scratch_pool.h"
#include "platform/sim/sim_switch.h"
#include "proto/lldp/proto_lldp.h"

namespace {

TEST(ScratchPool, ReleasedBlockServesTheNextRequestItIsLargeEnoughFor)
{
    void* a = ScratchPool::take(3552);
    ASSERT_NE(a, nullptr);
    std::memset(a, 0xAB, 3552);
    ScratchPool::give(a);
    EXPECT_EQ(ScratchPool::take(3552), a);
    ScratchPool::give(a);
    EXPECT_EQ(ScratchPool::take(100), a) << "a smaller request takes the kept block";
    ScratchPool::give(a);
    void* b = ScratchPool::take(8000);
    EXPECT_NE(b, a) << "a larger request gets a block of its own";
    std::memset(b, 0xCD, 8000);
    ScratchPool::give(b);   // the larger of the two is kept
    EXPECT_EQ(ScratchPool::take(8000), b);
    ScratchPool::give(b);
}

TEST(ScratchPool, BlockReleasedOnAnotherThreadStaysUsable)
{
    void* a = ScratchPool::take(64);
    ASSERT_NE(a, nullptr);
    void* other = nullptr;
    std::thread([&] {
        ScratchPool::give(a);          // kept by this thread's pool
        other = ScratchPool::take(64); // and taken again there
        std::memset(other, 0, 64);
        ScratchPool::give(other);      // released when the thread ends
    }).join();
    EXPECT_EQ(other, a);
    void* mine = ScratchPool::take(64);
    ASSERT_NE(mine, nullptr);
    std::memset(mine, 0, 64);
    ScratchPool::give(mine);
    ScratchPool::give(nullptr);
}

// A switch whose debug output can be turned off and on while it is installed.
class GatedSwitch : public SimSwitch {
public:
    bool debug_enabled(uint32_t level) override { return on && level == 5; }
    bool on = false;
};

TEST(DebugGate, FollowsTheInstalledBackend)
{
    GatedSwitch quiet;
    SimSwitch loud;
    {
        ScopedPlatform use(quiet);
        EXPECT_FALSE(sys_dbg_wanted());
        LLDP_DBG(5, -1, "f", 1, "dropped %d\n", 1);
        EXPECT_TRUE(quiet.debug_lines().empty());
        {
            ScopedPlatform inner(loud);
            EXPECT_TRUE(sys_dbg_wanted());
            LLDP_DBG(5, -1, "f", 2, "kept %d\n", 2);
            ASSERT_EQ(loud.debug_lines().size(), 1u);
        }
        EXPECT_FALSE(sys_dbg_wanted()) << "restoring a backend restores its gate";
        quiet.on = true;
        platform_debug_refresh();
        EXPECT_TRUE(sys_dbg_wanted()) << "any level kept opens the gate";
        LLDP_DBG(5, -1, "f", 3, "kept %d\n", 3);
        EXPECT_EQ(quiet.debug_lines().size(), 1u);
        // The gate only spares the call; the backend still decides per level.
        sys_dbg(6, -1, "f", 4, "level %d\n", 6);
        EXPECT_EQ(quiet.debug_lines().size(), 1u);
    }
}

}  // namespace
