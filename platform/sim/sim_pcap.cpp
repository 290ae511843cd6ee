// Pcap writer of the simulated switch (libpcap).
#include "platform/sim/sim_pcap.h"

#include <pcap/pcap.h>

namespace {
constexpr int kSnapLen = 65535;
}

bool SimPcap::open(const std::string& path)
{
    close();
    std::lock_guard lk(mu_);
    pcap_t* p = pcap_open_dead(DLT_EN10MB, kSnapLen);
    if (p == nullptr) {
        error_ = "pcap_open_dead failed";
        return false;
    }
    pcap_dumper_t* d = pcap_dump_open(p, path.c_str());
    if (d == nullptr) {
        error_ = pcap_geterr(p);
        pcap_close(p);
        return false;
    }
    pcap_ = p;
    dumper_ = d;
    usec_ = 0;
    written_ = 0;
    error_.clear();
    return true;
}

void SimPcap::close()
{
    std::lock_guard lk(mu_);
    if (dumper_ != nullptr)
        pcap_dump_close(static_cast<pcap_dumper_t*>(dumper_));
    if (pcap_ != nullptr)
        pcap_close(static_cast<pcap_t*>(pcap_));
    dumper_ = nullptr;
    pcap_ = nullptr;
}

bool SimPcap::is_open() const
{
    std::lock_guard lk(mu_);
    return dumper_ != nullptr;
}

std::string SimPcap::error() const
{
    std::lock_guard lk(mu_);
    return error_;
}

size_t SimPcap::frames_written() const
{
    std::lock_guard lk(mu_);
    return written_;
}

bool SimPcap::write(const uint8_t* octets, size_t length, uint64_t seconds)
{
    std::lock_guard lk(mu_);
    if (dumper_ == nullptr || length > size_t(kSnapLen))
        return false;
    pcap_pkthdr h{};
    ++usec_;
    h.ts.tv_sec = time_t(seconds + usec_ / 1000000);
    h.ts.tv_usec = suseconds_t(usec_ % 1000000);
    h.caplen = h.len = bpf_u_int32(length);
    pcap_dump(static_cast<u_char*>(dumper_), &h, octets);
    pcap_dump_flush(static_cast<pcap_dumper_t*>(dumper_));
    ++written_;
    return true;
}

size_t SimPcap::write_all(const std::vector<SimSwitch::Frame>& frames, uint64_t seconds)
{
    size_t n = 0;
    for (const auto& f : frames)
        n += write(f.octets, seconds) ? 1 : 0;
    return n;
}

int32_t PcapSwitch::nic_pkt_tx(drv_nic_pkt_t* pkt, const uint32_t* port_set, uint32_t a, uint32_t vid,
                               uint32_t flags)
{
    // Written before the base takes the packet; only a frame within its data room is copied.
    if (pkt != nullptr && pkt->data != nullptr && pkt->end != nullptr && pkt->data <= pkt->end &&
        pkt->length <= uint32_t(pkt->end - pkt->data))
        pcap_.write(pkt->data, pkt->length, now_seconds());
    return SimSwitch::nic_pkt_tx(pkt, port_set, a, vid, flags);
}

uint32_t PcapSwitch::inject(uint32_t port, const std::vector<uint8_t>& octets, uint8_t outer_tag, uint8_t inner_tag,
                            uint16_t vid)
{
    pcap_.write(octets, now_seconds());
    return SimSwitch::inject(port, octets, outer_tag, inner_tag, vid);
}
