// Cost of frame reception: lldp_pkt_rx on LLDPDUs of the same neighbor, next to the floor that
// every accepted frame costs whatever the code: zeroing one scratch record, comparing it with the
// stored one and copying it in. Compare each figure with BM_Floor for the ratio.
//
//   BM_Rx/frame:0..2   the mandatory TLVs only; a typical host (port description, system name and
//                      description, capabilities, a management address); a long one near the
//                      frame limit.
//   BM_RxMix/host:0..5 the six frames of a typical host mix, each repeated on its own port:
//                      0 a server's LLDP daemon (MAC port ID, two management addresses, IEEE 802.3
//                        MAC/PHY and maximum frame size), 1 a workstation's network manager
//                        (locally assigned chassis ID, interface name), 2 an IP phone (LLDP-MED
//                        capabilities, two network policies, extended power, six inventory
//                        strings), 3 a wireless access point powered over Ethernet (IEEE 802.3
//                        Power via MDI with its extension), 4 a virtualisation host's bridge (port
//                        VLAN ID, three VLAN names, link aggregation), 5 the typical host of
//                        BM_Rx/frame:1.
//   BM_RxMixCycle      the six in turn, each on its own port: time per frame.
//
// BM_Rx and BM_RxMix run on RxQuietSwitch: the simulated switch without its recording (debug
// output is off, as on a switch running without debugging, so sys_dbg formats nothing; system
// log and console are dropped, memory comes straight from malloc, the one packet is reused), so
// the figures are the agent's own. BM_RxRecorded runs on the full SimSwitch for comparison.
//
//   cmake -S . -B build-bench -G Ninja -DL2G_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
//   ninja -C build-bench bench_rx && build-bench/bench/bench_rx
//   bench/rx_ratio.sh build-bench/bench/bench_rx     (the ratios, medians of repeated runs)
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
    // As the daemon's backend: the voice VLAN settings read from its configuration, without the
    // simulation's fault injection and lock.
    int32_t voice_vlan_state_get(uint32_t* state) override { return *state = voice_state, 0; }
    int32_t vlan_voice_vid_get(uint32_t* vid) override { return *vid = voice_vid, 0; }
    int32_t vlan_default_vid_get(uint32_t* vid) override { return *vid = 1, 0; }
    uint32_t voice_state = 1, voice_vid = 100;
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
                            tlv(8, Bytes{17, 2, 0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 0, 0, 0, 9,
                                         0}),
                            tlv(4, std::string(300, 'q')), Bytes{0, 0}}));
    return f;   // about 1450 octets
}

Bytes org(uint32_t oui, uint8_t subtype, const Bytes& body)
{
    Bytes info{uint8_t(oui >> 16), uint8_t(oui >> 8), uint8_t(oui), subtype};
    info.insert(info.end(), body.begin(), body.end());
    return tlv(127, info);
}
Bytes org(uint32_t oui, uint8_t subtype, const std::string& s) { return org(oui, subtype, Bytes(s.begin(), s.end())); }
Bytes ttl(uint16_t seconds) { return tlv(3, Bytes{uint8_t(seconds >> 8), uint8_t(seconds)}); }
Bytes chassis_mac(uint8_t last) { return tlv(1, Bytes{4, 0x52, 0x54, 0x00, 0x12, 0x34, last}); }
Bytes port_mac(uint8_t last) { return tlv(2, Bytes{3, 0x52, 0x54, 0x00, 0x12, 0x34, last}); }
Bytes port_name(const std::string& name)
{
    Bytes info{5};
    info.insert(info.end(), name.begin(), name.end());
    return tlv(2, info);
}
Bytes capa(uint16_t sys, uint16_t enabled)
{
    return tlv(7, Bytes{uint8_t(sys >> 8), uint8_t(sys), uint8_t(enabled >> 8), uint8_t(enabled)});
}
Bytes mgmt_ipv4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t ifindex)
{
    return tlv(8, Bytes{5, 1, a, b, c, d, 2, 0, 0, 0, ifindex, 0});
}
Bytes mgmt_ipv6(uint8_t last, uint8_t ifindex)
{
    return tlv(8, Bytes{17, 2, 0xfd, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, last, 2, 0, 0, 0, ifindex, 0});
}
Bytes mac_phy() { return org(LLDP_OUI_DOT3, 1, Bytes{0x03, 0x6c, 0x01, 0x00, 0x1e}); }   // 1000BASE-T FD
Bytes max_frame(uint16_t size) { return org(LLDP_OUI_DOT3, 4, Bytes{uint8_t(size >> 8), uint8_t(size)}); }
Bytes vlan_name(uint16_t vid, const std::string& name)
{
    Bytes body{uint8_t(vid >> 8), uint8_t(vid), uint8_t(name.size())};
    body.insert(body.end(), name.begin(), name.end());
    return org(LLDP_OUI_DOT1, 3, body);
}
Bytes med_policy(uint8_t app, uint32_t word)
{
    return org(LLDP_OUI_TIA, 2, Bytes{app, uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)});
}
const Bytes kEnd{0, 0};

Bytes host_server()
{
    return frame_of(cat({chassis_mac(0x01), port_mac(0x01), ttl(120), tlv(4, std::string("eno1")),
                         tlv(5, std::string("db-07.example.net")),
                         tlv(6, std::string("Debian GNU/Linux 12 (bookworm) Linux 6.1.0-18-amd64 #1 SMP "
                                            "PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01) x86_64")),
                         capa(0x0014, 0x0010), mgmt_ipv4(10, 0, 7, 17, 2), mgmt_ipv6(0x17, 2), mac_phy(),
                         max_frame(1514), kEnd}));
}

Bytes host_workstation()
{
    return frame_of(cat({tlv(1, "\x07" + std::string("4f1c7e0d9a2b4c3e8d5f6a7b8c9d0e1f")), port_name("enp0s31f6"),
                         ttl(120), tlv(5, std::string("ws-0412")), tlv(6, std::string("Fedora Linux 39")),
                         capa(0x0080, 0x0080), kEnd}));
}

Bytes host_phone()
{
    return frame_of(cat({tlv(1, Bytes{5, 1, 10, 1, 20, 33}), port_mac(0x33), ttl(120),
                         tlv(5, std::string("phone-2041")), tlv(6, std::string("VoIP phone 4.2.1")),
                         capa(0x0024, 0x0020), mac_phy(), org(LLDP_OUI_TIA, 1, Bytes{0x00, 0x33, 0x03}),
                         med_policy(1, lldp_wire::med_policy_pack(1, 100, 5, 46)),
                         med_policy(2, lldp_wire::med_policy_pack(1, 100, 4, 32)),
                         org(LLDP_OUI_TIA, 4, Bytes{0x51, 0x00, 0x3c}), org(LLDP_OUI_TIA, 5, std::string("12")),
                         org(LLDP_OUI_TIA, 6, std::string("4.2.1")), org(LLDP_OUI_TIA, 7, std::string("4.2.1-b17")),
                         org(LLDP_OUI_TIA, 8, std::string("FX1234A5BC")),
                         org(LLDP_OUI_TIA, 9, std::string("Phone Works")), org(LLDP_OUI_TIA, 10, std::string("P-200")),
                         kEnd}));
}

Bytes host_access_point()
{
    return frame_of(cat({chassis_mac(0x44), port_name("eth0"), ttl(120), tlv(4, std::string("eth0")),
                         tlv(5, std::string("ap-floor3-east")),
                         tlv(6, std::string("Wireless access point, firmware 6.5.28")), capa(0x0014, 0x0014),
                         mgmt_ipv4(10, 0, 30, 44, 1), mac_phy(),
                         org(LLDP_OUI_DOT3, 2, Bytes{0x0f, 0x01, 0x05, 0x51, 0x00, 0x82, 0x00, 0x82}),
                         max_frame(1522), kEnd}));
}

Bytes host_hypervisor()
{
    return frame_of(cat({chassis_mac(0x55), port_name("vmnic0"), ttl(120), tlv(4, std::string("uplink to core")),
                         tlv(5, std::string("hv-rack2-05")),
                         tlv(6, std::string("Virtualisation host, hypervisor 8.0.2")), capa(0x0004, 0x0004),
                         mgmt_ipv4(10, 0, 2, 55, 3), org(LLDP_OUI_DOT1, 1, Bytes{0x00, 0x0a}),
                         vlan_name(10, "servers"), vlan_name(20, "storage"), vlan_name(30, "vmotion"),
                         org(LLDP_OUI_DOT3, 3, Bytes{0x03, 0x00, 0x00, 0x00, 0x00}), max_frame(9000), kEnd}));
}

Bytes host_by_index(int64_t i)
{
    switch (i) {
    case 0:
        return host_server();
    case 1:
        return host_workstation();
    case 2:
        return host_phone();
    case 3:
        return host_access_point();
    case 4:
        return host_hypervisor();
    default:
        return frame_typical();
    }
}
constexpr int64_t kHosts = 6;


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

// The host mix's ports: host i on port kMixPort + i.
constexpr uint32_t kMixPort = 8;

void agent_on(SimSwitch& sim)
{
    // As on a switch that serves phones: the voice VLAN is on and the access point's port is a
    // power port, so the LLDP-MED and power paths run as they do there.
    sim.set_voice_vlan(1, 100, voice_vlan_qos_t{6, 46});   // RxQuietSwitch: the same, read directly
    sim.set_port_poe(kMixPort + 3, 1);
    platform_install(&sim);
    LLDP_LOCK();
    lldp_enable = 1;
    lldp_port_entry[kPort].rx_enable = 1;
    for (uint32_t p = kMixPort; p < kMixPort + kHosts; ++p)
        lldp_port_entry[p].rx_enable = 1;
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

// One reusable packet over a copy of a frame, as the driver hands it in.
struct RxPacket {
    explicit RxPacket(const Bytes& frame) : room(frame) {}
    drv_nic_pkt_t* fresh(uint32_t port)
    {
        pkt = drv_nic_pkt_t{};
        pkt.head = pkt.data = room.data();
        pkt.tail = pkt.end = room.data() + room.size();
        pkt.length = uint32_t(room.size());
        pkt.rx_port = port;
        return &pkt;
    }
    Bytes room;
    drv_nic_pkt_t pkt{};
};

bool stored_cleanly(uint32_t port)
{
    return lldp_db[port].chassis_id.type != 0 && lldp_statistic.port[port].rx_frames_errors == 0 &&
           lldp_statistic.port[port].rx_frames_discarded == 0 && lldp_statistic.port[port].rx_tlvs_discarded == 0 &&
           lldp_statistic.port[port].rx_tlvs_unrecognized == 0;
}

template <class Switch>
void run_rx(benchmark::State& state, const Bytes& frame, uint32_t port)
{
    Switch sim(28);
    agent_on(sim);
    RxPacket rx(frame);
    for (auto _ : state) {
        lldp_pkt_rx(rx.fresh(port));
        if constexpr (!std::is_same_v<Switch, RxQuietSwitch>)
            if ((state.iterations() & 0xFF) == 0)
                sim.clear_records();
    }
    if (!stored_cleanly(port))
        state.SkipWithError("the frame was not stored cleanly");
    state.counters["octets"] = double(frame.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
    agent_off();
}

void BM_Rx(benchmark::State& state) { run_rx<RxQuietSwitch>(state, frame_by_index(state.range(0)), kPort); }
void BM_RxMix(benchmark::State& state)
{
    run_rx<RxQuietSwitch>(state, host_by_index(state.range(0)), kMixPort + uint32_t(state.range(0)));
}
// The six hosts' frames in turn, each on its own port, as a switch with those neighbors sees
// them; the figure is the time per frame.
void BM_RxMixCycle(benchmark::State& state)
{
    RxQuietSwitch sim(28);
    agent_on(sim);
    std::vector<RxPacket> rx;
    for (int64_t i = 0; i < kHosts; ++i)
        rx.emplace_back(host_by_index(i));
    for (auto _ : state)
        for (uint32_t i = 0; i < kHosts; ++i)
            lldp_pkt_rx(rx[i].fresh(kMixPort + i));
    for (uint32_t i = 0; i < kHosts; ++i)
        if (!stored_cleanly(kMixPort + i))
            state.SkipWithError("a frame was not stored cleanly");
    state.SetItemsProcessed(int64_t(state.iterations()) * kHosts);
    state.counters["per_frame"] =
        benchmark::Counter(double(state.iterations()) * kHosts, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    agent_off();
}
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
BENCHMARK(BM_RxMix)->ArgName("host")->DenseRange(0, kHosts - 1);
BENCHMARK(BM_RxMixCycle);
BENCHMARK(BM_RxRecorded)->ArgName("frame")->Arg(0)->Arg(1)->Arg(2);

BENCHMARK_MAIN();
