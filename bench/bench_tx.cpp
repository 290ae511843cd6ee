// Cost of the transmit side: building one LLDPDU, and one transmit pass over 72 eligible ports,
// with the basic TLVs only and with LLDP-MED, every IEEE TLV and 200 VLANs in the VLAN set.
// Runs on QuietSwitch, whose packet path allocates nothing; the "news" counter reports the C++
// heap allocations per iteration (expected 0).
//
//   cmake -S . -B build-bench -G Ninja -DL2G_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   ninja -C build-bench bench_tx && build-bench/bench/bench_tx
#include <benchmark/benchmark.h>

#include <memory>

#include "proto/lldp/lldp_tx_build.h"
#include "proto/lldp/proto_lldp.h"
#include "support/new_counter.h"
#include "support/tx_quiet_switch.h"

namespace {

constexpr uint32_t kPorts = 72;

// The start defaults that matter for transmission.
void defaults()
{
    LLDP_LOCK();
    std::memset(static_cast<void*>(lldp_port_entry), 0, sizeof lldp_port_entry);
    std::memset(lldp_send_now, 0, sizeof lldp_send_now);
    std::memset(static_cast<void*>(lldp_med_policy), 0, sizeof lldp_med_policy);
    lldp_ttl = 120;
    lldp_tx_interval = 30;
    lldp_tx_delay = 2;
    lldp_reinit_delay = 2;
    for (uint32_t g = 0; g < LLDP_MIRROR_GROUPS; ++g)
        lldp_mirror_dest[g] = 0xFFFF;
    rsd_sys_macAddr_get(0, lldp_sys_mac);
}

struct Bench {
    std::unique_ptr<QuietSwitch> sim = std::make_unique<QuietSwitch>(kPorts);
    ScopedPlatform use{*sim};
    explicit Bench(bool full)
    {
        g_new_counting = true;
        defaults();
        tx_configure_full(*sim, full ? 200 : 0, full);
    }
};

void report(benchmark::State& state, uint64_t news_before, const QuietSwitch& sim, uint64_t frames)
{
    state.counters["news"] =
        benchmark::Counter(double(g_news.load() - news_before), benchmark::Counter::kAvgIterations);
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["frame_octets"] = double(sim.last_length());
}

void BM_BuildLldpdu(benchmark::State& state)
{
    Bench b(state.range(0) != 0);
    const uint64_t news = g_news.load();
    uint64_t octets = 0;
    for (auto _ : state) {
        LLDP_LOCK();
        LldpduBuild build;
        octets += lldp_pdu_build(0, build);
        benchmark::DoNotOptimize(build.frame);
    }
    state.counters["news"] =
        benchmark::Counter(double(g_news.load() - news), benchmark::Counter::kAvgIterations);
    state.counters["frame_octets"] = double(octets / std::max<uint64_t>(1, state.iterations()));
}
BENCHMARK(BM_BuildLldpdu)->Arg(0)->Arg(1)->ArgName("med_ieee_200_vlans");

void BM_TxPass72Ports(benchmark::State& state)
{
    Bench b(state.range(0) != 0);
    const uint64_t news = g_news.load();
    const uint64_t frames = b.sim->frames();
    for (auto _ : state) {
        tx_make_due(kPorts);
        lldp_tx_pass();
    }
    report(state, news, *b.sim, b.sim->frames() - frames);
    if (b.sim->frames() - frames != uint64_t(state.iterations()) * kPorts)
        state.SkipWithError("not every port sent in every pass");
}
BENCHMARK(BM_TxPass72Ports)->Arg(0)->Arg(1)->ArgName("med_ieee_200_vlans")->Unit(benchmark::kMicrosecond);

// The pass of an idle second: every port eligible, none due (the interval still runs).
void BM_TxPassNoneDue72Ports(benchmark::State& state)
{
    Bench b(false);
    {
        LLDP_LOCK();
        for (uint32_t p = 0; p < kPorts; ++p)
            lldp_port_entry[p].tx_timer = 20;
    }
    const uint64_t news = g_news.load();
    const uint64_t frames = b.sim->frames();
    for (auto _ : state)
        lldp_tx_pass();
    report(state, news, *b.sim, b.sim->frames() - frames);
    if (b.sim->frames() != frames)
        state.SkipWithError("a port sent");
}
BENCHMARK(BM_TxPassNoneDue72Ports)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
