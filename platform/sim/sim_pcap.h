// Pcap files of the simulated switch's frames, for dissectors (tshark) and
// for looking at a run afterwards.
//
//   PcapSwitch sim(28);                   // a SimSwitch that also writes every frame it carries
//   ASSERT_TRUE(sim.pcap_open("run.pcap"));
//   ... frames sent by the agent (and thereby received over cables) and frames injected ...
//   sim.pcap_close();                     // also done by the destructor
//
// Or, after the fact: SimPcap out("sent.pcap"); out.write_all(sim.sent());
// Time stamps are the sim's virtual clock (seconds) plus a running microsecond count, so frames
// keep their order in the file.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/pcap_file.h"
#include "platform/sim/sim_switch.h"

class SimPcap {
public:
    SimPcap() = default;
    explicit SimPcap(const std::string& path) { open(path); }
    ~SimPcap() { close(); }
    SimPcap(const SimPcap&) = delete;
    SimPcap& operator=(const SimPcap&) = delete;

    // Creates (truncates) an Ethernet capture file; false with error() set when it cannot.
    bool open(const std::string& path);
    void close();
    bool is_open() const;
    std::string error() const;

    // Appends one frame; its time stamp is `seconds` and the running microsecond count.
    bool write(const uint8_t* octets, size_t length, uint64_t seconds = 0);
    bool write(const std::vector<uint8_t>& octets, uint64_t seconds = 0)
    {
        return write(octets.data(), octets.size(), seconds);
    }
    // Appends every recorded frame, in order; returns how many were written.
    size_t write_all(const std::vector<SimSwitch::Frame>& frames, uint64_t seconds = 0);
    size_t frames_written() const;

private:
    mutable std::mutex mu_;
    l2g::PcapFile file_;
    uint64_t usec_ = 0;
    size_t written_ = 0;
    std::string error_;
};

// The simulated switch with a capture of every frame it carries: each frame the agent transmits
// (whether or not the transmission is made to fail) and each frame injected by a test. A frame
// delivered over a cable is the transmitted frame, so it is written once.
class PcapSwitch : public SimSwitch {
public:
    using SimSwitch::SimSwitch;

    bool pcap_open(const std::string& path) { return pcap_.open(path); }
    void pcap_close() { pcap_.close(); }
    SimPcap& pcap() { return pcap_; }

    int32_t nic_pkt_tx(drv_nic_pkt_t* pkt, const uint32_t* port_set, uint32_t a, uint32_t vid,
                       uint32_t flags) override;
    uint32_t inject(uint32_t port, const std::vector<uint8_t>& octets, uint8_t outer_tag = 0, uint8_t inner_tag = 0,
                    uint16_t vid = 0);

private:
    SimPcap pcap_;
};
