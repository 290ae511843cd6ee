// The multiplexer run from several threads at once while the agent's two threads send and age,
// frames arrive over simulated cables and from an injecting thread, and platform events come in.
// Meant to be run under ThreadSanitizer (L2G_SANITIZE=thread), which fails the binary on a race.
#include <atomic>
#include <thread>
#include <vector>

#include "ski/ski_lldp.h"
#include "support/frame_builder.h"
#include "support/test_config_support.h"

using namespace cfgt;

namespace {

class Concurrency : public SimFixture {};

struct Cmd {
    uint32_t code;
    void (*fill)(ski_lldp_param_t&, uint32_t round);
    bool must_succeed;
};

void put32(ski_lldp_param_t& p, uint32_t off, uint32_t v) { ski_lldp_param_write(p, off, v); }

const Cmd kCmds[] = {
    {SKI_LLDP_PORT_TLV_SEL_SET,
     [](ski_lldp_param_t& p, uint32_t r) {
         put32(p, 0, r % 8);
         const lldp_tlv_sel_t sel{1, 1, 1, 1, 1, 1, 1, uint8_t(r & 1)};
         ski_lldp_param_write(p, 4, sel);
     },
     true},
    {SKI_LLDP_PORT_TLV_VLANMASK_SET,
     [](ski_lldp_param_t& p, uint32_t r) {
         put32(p, 0, r % 8);
         lldp_vlan_mask_t m{};
         m.word[0] = (r & 1) ? 0x2u : 0u;
         ski_lldp_param_write(p, 4, m);
     },
     true},
    {SKI_LLDP_PORT_MED_ENABLE_SET, [](ski_lldp_param_t& p, uint32_t r) { put32(p, 0, r % 8), put32(p, 4, r & 1); },
     true},
    {SKI_LLDP_HOLDTIME_SET, [](ski_lldp_param_t& p, uint32_t r) { p.octets[0] = uint8_t(3 + r % 3); }, true},
    {SKI_LLDP_TX_INTERVAL_SET, [](ski_lldp_param_t& p, uint32_t r) { put32(p, 0, 5 + r % 4); }, true},
    {SKI_LLDP_MED_INVENTORY_SET,
     [](ski_lldp_param_t& p, uint32_t r) {
         put32(p, 0, 5 + r % 7);
         const char* s = (r & 1) ? "rev-a" : "revision-b";
         std::memcpy(p.octets + 4, s, std::strlen(s) + 1);
     },
     true},
    {SKI_LLDP_PORT_SET,
     [](ski_lldp_param_t& p, uint32_t r) {
         p.octets[0] = (r & 1) ? LLDP_PORT_MODE_TXRX : LLDP_PORT_MODE_RX;
         put32(p, 4, 6);
     },
     true},
    {SKI_LLDP_PORT_REMOTE_ENTRY_CLEAR, [](ski_lldp_param_t& p, uint32_t) { put32(p, 0, 10), p.octets[4] = 0; }, true},
    {SKI_LLDP_STATISTICS_CLEAR, [](ski_lldp_param_t&, uint32_t) {}, true},
    {SKI_LLDP_PORT_GET, [](ski_lldp_param_t& p, uint32_t r) { put32(p, 4, r % 28); }, true},
    {SKI_LLDP_PORT_ENTRY_GET, [](ski_lldp_param_t& p, uint32_t r) { put32(p, 0, r % 28); }, true},
    {SKI_LLDP_STATISTIC_GET, [](ski_lldp_param_t&, uint32_t) {}, true},
    {SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET,
     [](ski_lldp_param_t& p, uint32_t r) { put32(p, 0, (r & 1) ? 1 : 10), p.octets[4] = 0; }, true},
    {SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET,
     [](ski_lldp_param_t& p, uint32_t r) { put32(p, 0, (r & 1) ? 3 : 10), p.octets[4] = 0; }, true},
    {SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET, [](ski_lldp_param_t& p, uint32_t r) { put32(p, 0, r % 8); }, true},
    {SKI_LLDP_PORT_MED_LOCAL_ENTRY_INFO_GET, [](ski_lldp_param_t& p, uint32_t r) { put32(p, 0, r % 8); }, true},
    {SKI_LLDP_PORT_TLV_OVERLOAD_GET, [](ski_lldp_param_t& p, uint32_t r) { put32(p, 0, r % 8); }, true},
    {SKI_LLDP_REMOTE_TABLE_CHANGE_TIME_GET, [](ski_lldp_param_t&, uint32_t) {}, true},
    {SKI_LLDP_PORT_MED_LOCATION_GET, [](ski_lldp_param_t& p, uint32_t r) { put32(p, 0, r % 8); }, true},
    {0x5200, [](ski_lldp_param_t&, uint32_t) {}, false},
};

TEST_F(Concurrency, MultiplexerFromSeveralThreadsWhileTheAgentRuns)
{
    ASSERT_EQ(load(), 0);
    ASSERT_EQ(lldp_enable_set(1), 0u);
    for (uint32_t p = 0; p < 12; ++p)
        ASSERT_EQ(lldp_port_set(p, LLDP_PORT_MODE_TXRX), 0u);
    sim_.connect(0, 1);
    sim_.connect(2, 3);
    sim_.link_event(0, true);
    sim_.link_event(1, true);
    sim_.link_event(2, true);
    sim_.link_event(3, true);
    ASSERT_TRUE(sim_.advance_seconds(2));
    ASSERT_NE(fb::neighbor(1).chassis_id.type, 0) << "the cable carried no LLDPDU";

    std::atomic<bool> stop{false};
    std::atomic<uint32_t> failures{0};
    std::atomic<uint64_t> commands{0};
    std::vector<std::thread> workers;
    constexpr uint32_t kWorkers = 4;
    constexpr uint32_t kRounds = 150;
    for (uint32_t w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (uint32_t r = 0; r < kRounds; ++r) {
                for (size_t i = 0; i < std::size(kCmds); ++i) {
                    const Cmd& c = kCmds[(i + w * 5) % std::size(kCmds)];
                    ski_lldp_param_t p{};
                    c.fill(p, r + w);
                    const int32_t rc = ski_lldp_cmd_mux(c.code, &p);
                    if (c.must_succeed && rc != 0)
                        failures.fetch_add(1);
                    commands.fetch_add(1);
                }
            }
        });
    }
    // Receive context of its own: a neighbor arriving again and again on port 10.
    std::thread injector([&] {
        const auto frame = fb::Frame().mandatory(120, "uplink").add(fb::sys_name("core")).end().build();
        while (!stop.load())
            fb::rx(10, frame);
    });
    // Platform events from another module's context.
    std::thread events([&] {
        uint32_t i = 0;
        while (!stop.load()) {
            sim_.link_event(5, (i & 1) != 0);
            uint32_t none = 0;
            sys_notifier_event_dispatcher(LLDP_NOTIFY_TYPE_SYSTEM, LLDP_EVENT_SYS_NAME, &none);
            uint32_t pvid[1] = {i % 8};
            sys_notifier_event_dispatcher(LLDP_NOTIFY_TYPE_VLAN, LLDP_EVENT_PVID, pvid);
            ++i;
            std::this_thread::yield();
        }
    });

    // The agent's threads run a virtual second at a time until the workers are done.
    std::thread clock([&] {
        while (!stop.load())
            if (!sim_.advance_seconds(1))
                break;
    });
    for (auto& t : workers)
        t.join();
    stop = true;
    injector.join();
    events.join();
    clock.join();

    EXPECT_EQ(failures.load(), 0u);
    EXPECT_EQ(commands.load(), uint64_t(kWorkers) * kRounds * std::size(kCmds));
    EXPECT_GT(sim_.now_seconds(), 2u);
    EXPECT_FALSE(sim_.sent().empty());
    EXPECT_EQ(sim_.outstanding_allocs(), 0u);
}

}  // namespace
