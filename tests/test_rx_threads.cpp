// Reception racing the timer, management and other receivers. Meant for ThreadSanitizer: every
// context takes the state lock, so nothing here may be reported as a race, and the table must
// end consistent.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "proto/lldp/proto_lldp.h"
#include "support/frame_builder.h"
#include "support/sim_fixture.h"

using namespace fb;

namespace {

class RxThreads : public RxFixture {};

TEST_F(RxThreads, ReceiversTimerAndManagementShareTheTable)
{
    enable_rx_all();
    constexpr int kFrames = 300;
    std::atomic<bool> stop{false};
    std::vector<std::thread> receivers;
    for (uint32_t port = 0; port < 4; ++port) {
        receivers.emplace_back([port] {
            for (int i = 0; i < kFrames; ++i) {
                const uint16_t ttl_s = uint16_t(i % 3);   // short lives, so the timer removes some
                const std::string name = "eth" + std::to_string(i % 2);
                fb::rx(port, Frame().mandatory(ttl_s, name).add(sys_name("n")).end().build());
            }
        });
    }
    std::thread timer([&] {
        while (!stop.load())
            lldp_timer_tick();
    });
    std::thread management([&] {
        while (!stop.load()) {
            lldp_statistic_t s;
            lldp_statistic_get(&s);
            lldp_portRemoteEntry_clear(1, 0);
            uint32_t t;
            lldp_remoteTableChangeTime_get(&t);
        }
    });
    for (auto& t : receivers)
        t.join();
    stop.store(true);
    timer.join();
    management.join();

    lldp_statistic_t s = stats();
    for (uint32_t port = 0; port < 4; ++port)
        EXPECT_EQ(s.port[port].rx_frames_total, uint32_t(kFrames));
    // Every stored neighbor is either still in its slot or was removed once.
    uint32_t in_use = 0;
    for (uint32_t port = 0; port < 4; ++port)
        in_use += neighbor(port).chassis_id.type != 0;
    EXPECT_EQ(s.rem_tables_inserts, s.rem_tables_deletes + in_use);
    EXPECT_EQ(sim_.outstanding_allocs(), 0u);
}

}  // namespace
