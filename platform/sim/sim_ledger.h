// The packet and memory ledger of the simulated switch: every packet handed out (allocated or
// injected) and every block of osal_alloc, until it is released, with the misuse it saw (a
// second release, a release of something never handed out, a frame longer than its room).
// Released packets stay in quarantine for a while, so a stale pointer is still recognised.
// Thread-safe; holds its own lock only for the bookkeeping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

class SimLedger {
public:
    SimLedger() = default;
    ~SimLedger();   // frees the blocks still out
    SimLedger(const SimLedger&) = delete;
    SimLedger& operator=(const SimLedger&) = delete;

    // ---- packets ----
    // A zeroed packet with `length` octets of data room; `allocated` counts it as an
    // rsd_nic_pkt_alloc (injected packets are not).
    drv_nic_pkt_t* new_packet(uint32_t length, bool allocated);
    // Releases a live packet; false (and an error naming `what`) otherwise.
    bool release(drv_nic_pkt_t* p, const char* what);
    // Releases a live packet handed to transmit and gives its frame octets, bounded by the data
    // room; false (and an error) when it is not live.
    bool take_for_transmit(drv_nic_pkt_t* p, std::vector<uint8_t>& octets);
    void packet_error(std::string text);
    size_t outstanding_packets() const;
    std::vector<std::string> packet_errors() const;
    uint64_t packets_allocated() const;

    // ---- memory ----
    void* alloc(size_t size);
    void free(void* p);   // nullptr is ignored
    uint64_t allocs() const;
    size_t outstanding_allocs() const;
    std::vector<std::string> memory_errors() const;

private:
    struct Packet {
        drv_nic_pkt_t pkt{};
        std::vector<uint8_t> room;
    };
    bool release_locked(drv_nic_pkt_t* p, const char* what);

    mutable std::mutex mu_;
    std::map<drv_nic_pkt_t*, std::unique_ptr<Packet>> live_pkts_;
    std::set<drv_nic_pkt_t*> quarantine_set_;
    std::deque<std::unique_ptr<Packet>> quarantine_;
    std::vector<std::string> pkt_errors_;
    uint64_t pkts_allocated_ = 0;

    std::map<void*, size_t> live_allocs_;
    std::vector<std::string> mem_errors_;
    uint64_t allocs_ = 0;
};
