// Cost of frame reception: lldp_pkt_rx on three LLDPDUs of the same neighbor (the mandatory TLVs
// only; a typical host with port description, system name and description, capabilities and a
// management address; a long one near the frame limit), next to the floor that every accepted
// frame costs whatever the code: zeroing one scratch record, comparing it with the stored one and
// copying it in. Compare BM_Rx/<frame> with BM_Floor for the ratio.
//
// BM_Rx runs on RxQuietSwitch: the simulated switch without its recording (debug output is off,
// as on a switch running without debugging, so sys_dbg formats nothing; system log and console
// are dropped, memory comes straight from malloc, the one packet is reused), so
// the figures are the agent's own. BM_RxRecorded runs on the full SimSwitch for comparison.
//
//   cmake -S . -B build-bench -G Ninja -DL2G_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   ninja -C build-bench bench_rx && build-bench/bench/bench_rx
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/scratch_pool.h"
#include "platform/sim/sim_switch.h"
#include "proto/lldp/proto_lldp.h"

namespace {

constexpr uint32_t kPort = 3;

class RxQuietSwitch : public SimSwitch {
public:
    using SimSwitch::SimSwitch;
    void debug_line(uint32_t, int32_t, const char*, uint32_t, const char*) override {}
    bool debug_enabled(uint32_t) override { return false; }
    void syslog_line(uint32_t, uint32_t, const char*) override {}
    void console_text(const char*) override {}
    void* mem_alloc(size_t size) override { return std::malloc(size); }
    void mem_free(void* p) override { std::free(p); }
    // As the daemon's backend: the scratch record from the per-thread pool.
    void* scratch_alloc(size_t size) override { return ScratchPool::take(size); }
    void scratch_free(void* p) override { ScratchPool::give(p); }
    int32_t nic_pkt_free(drv_nic_pkt_t*) override { return 0; }
};

using Bytes = std::vector<uint8_t>;

Bytes tlv(uint32_t type, const Bytes& info)
{
    Bytes out(2 + info.size());
    lldp_tlv_header_encode(out.data(), type, uint32_t(info.size()));
    std::copy(info.begin(), info.end(), out.begin() + 2);
    return out;
}
Bytes tlv(uint32_t type, const std::string& s) { return tlv(type, Bytes(s.begin(), s.end())); }
Bytes cat(std::initializer_list<Bytes> parts)
{
    size_t n = 0;
    for (const auto& p : parts)
        n += p.size();
    Bytes out(n);
    size_t at = 0;
    for (const auto& p : parts) {
        std::copy(p.begin(), p.end(), out.begin() + ptrdiff_t(at));
        at += p.size();
    }
    return out;
}

Bytes frame_of(const Bytes& pdu)
{
    return cat({Bytes{0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x88, 0xCC}, pdu});
}

Bytes mandatory()
{
    return cat({tlv(1, Bytes{4, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55}), tlv(2, Bytes{5, 'e', 't', 'h', '0'}),
                tlv(3, Bytes{0x00, 0x78})});
}

Bytes frame_mandatory() { return frame_of(cat({mandatory(), Bytes{0, 0}})); }

Bytes frame_typical()
{
    return frame_of(cat({mandatory(), tlv(4, std::string("enp3s0")), tlv(5, std::string("build-host-17")),
                         tlv(6, std::string("Debian GNU/Linux 12 (bookworm) Linux 6.1.0-18-amd64 x86_64")),
                         tlv(7, Bytes{0x00, 0x80, 0x00, 0x80}),
                         tlv(8, Bytes{5, 1, 192, 168, 1, 17, 2, 0, 0, 0, 2, 0}), Bytes{0, 0}}));
}

Bytes frame_long()
{
    Bytes f = frame_of(cat({mandatory(), tlv(4, std::string(500, 'p')), tlv(5, std::string(64, 'n')),
                            tlv(6, std::string(511, 'd')), tlv(7, Bytes{0x00, 0x14, 0x00, 0x04}),
                            tlv(8, Bytes{5, 1, 10, 0, 0, 1, 2, 0, 0, 0, 1, 0}),
                            tlv(8, Bytes{17, 2, 0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 0, 0,
                                         0, 9, 0}),
                            tlv(4, std::string(300, 'q')), Bytes{0, 0}}));
    return f;   // about 1450 octets
}

Bytes frame_by_index(int64_t i)
{
    switch (i) {
    case 0:
        return frame_mandatory();
    case 1:
        return frame_typical();
    default:
        return frame_long();
    }
}

void agent_on(SimSwitch& sim)
{
    platform_install(&sim);
    LLDP_LOCK();
    lldp_enable = 1;
    lldp_port_entry[kPort].rx_enable = 1;
    for (auto& d : lldp_mirror_dest)
        d = SimSwitch::kNoMirrorPort;
}

void agent_off()
{
    {
        LLDP_LOCK();
        for (auto& e : lldp_db) {
            lldp_vlanNameTlv_free(&e.vlan_name);
            std::memset(static_cast<void*>(&e), 0, sizeof e);
        }
        lldp_enable = 0;
    }
    platform_install(nullptr);
}

template <class Switch>
void run_rx(benchmark::State& state)
{
    Switch sim(28);
    agent_on(sim);
    Bytes frame = frame_by_index(state.range(0));
    std::vector<uint8_t> room(frame);
    drv_nic_pkt_t pkt{};
    for (auto _ : state) {
        pkt = drv_nic_pkt_t{};
        pkt.head = pkt.data = room.data();
        pkt.tail = pkt.end = room.data() + room.size();
        pkt.length = uint32_t(room.size());
        pkt.rx_port = kPort;
        lldp_pkt_rx(&pkt);
        if constexpr (!std::is_same_v<Switch, RxQuietSwitch>)
            if ((state.iterations() & 0xFF) == 0)
                sim.clear_records();
    }
    if (lldp_db[kPort].chassis_id.type == 0 || lldp_statistic.port[kPort].rx_frames_errors != 0)
        state.SkipWithError("the frame was not stored cleanly");
    state.counters["octets"] = double(frame.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
    agent_off();
}

void BM_Rx(benchmark::State& state) { run_rx<RxQuietSwitch>(state); }
void BM_RxRecorded(benchmark::State& state)
{
    // The full sim keeps every released packet for a while: hand it fresh ones.
    SimSwitch sim(28);
    agent_on(sim);
    Bytes frame = frame_by_index(state.range(0));
    uint64_t n = 0;
    for (auto _ : state) {
        drv_nic_pkt_t* pkt = nullptr;
        rsd_nic_pkt_alloc(uint32_t(frame.size()), &pkt);
        std::memcpy(pkt->data, frame.data(), frame.size());
        pkt->length = uint32_t(frame.size());
        pkt->tail = pkt->data + frame.size();
        pkt->rx_port = kPort;
        lldp_pkt_rx(pkt);
        if ((++n & 0xFF) == 0)
            sim.clear_records();
    }
    state.counters["octets"] = double(frame.size());
    agent_off();
}

// What no implementation can avoid: a zeroed scratch record, the octet-wise comparison with the
// stored record and the copy into the table.
void BM_Floor(benchmark::State& state)
{
    static lldp_remote_entry_t stored;
    static lldp_remote_entry_t scratch;
    for (auto _ : state) {
        std::memset(static_cast<void*>(&scratch), 0, sizeof scratch);
        benchmark::ClobberMemory();
        bool differ = std::memcmp(&stored, &scratch, sizeof scratch) != 0;
        benchmark::DoNotOptimize(differ);
        std::memcpy(static_cast<void*>(&stored), &scratch, sizeof scratch);
        benchmark::ClobberMemory();
    }
    state.counters["record_octets"] = double(sizeof(lldp_remote_entry_t));
}

}  // namespace

BENCHMARK(BM_Floor);
BENCHMARK(BM_Rx)->ArgName("frame")->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_RxRecorded)->ArgName("frame")->Arg(0)->Arg(1)->Arg(2);

BENCHMARK_MAIN();
