// Pcap writer of the simulated switch.
#include "platform/sim/sim_pcap.h"

namespace {
constexpr size_t kSnapLen = l2g::PcapFile::kSnapLen;
}

bool SimPcap::open(const std::string& path)
{
    close();
    std::lock_guard lk(mu_);
    std::string err;
    if (!file_.open(path, err)) {
        error_ = err;
        return false;
    }
    usec_ = 0;
    written_ = 0;
    error_.clear();
    return true;
}

void SimPcap::close()
{
    std::lock_guard lk(mu_);
    file_.close();
}

bool SimPcap::is_open() const
{
    std::lock_guard lk(mu_);
    return file_.is_open();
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
    if (!file_.is_open() || length > kSnapLen)
        return false;
    ++usec_;
    if (!file_.write(octets, length, seconds + usec_ / 1000000, uint32_t(usec_ % 1000000)))
        return false;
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
