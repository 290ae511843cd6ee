#include "platform/sim/sim_ledger.h"

#include <cstdlib>

namespace {
constexpr size_t kQuarantine = 4096;
}  // namespace

SimLedger::~SimLedger()
{
    for (auto& [p, size] : live_allocs_)
        std::free(p);
}

drv_nic_pkt_t* SimLedger::new_packet(uint32_t length, bool allocated)
{
    auto pk = std::make_unique<Packet>();
    pk->room.assign(length, 0);
    drv_nic_pkt_t& p = pk->pkt;
    p.head = pk->room.data();
    p.data = p.head;
    p.tail = p.head;
    p.end = p.head + length;
    p.length = 0;
    p.backend_priv = pk.get();
    drv_nic_pkt_t* raw = &p;
    std::lock_guard lk(mu_);
    quarantine_set_.erase(raw);   // the address may be reused once it left the quarantine
    live_pkts_.emplace(raw, std::move(pk));
    if (allocated)
        ++pkts_allocated_;
    return raw;
}

bool SimLedger::release_locked(drv_nic_pkt_t* p, const char* what)
{
    auto it = live_pkts_.find(p);
    if (it == live_pkts_.end()) {
        pkt_errors_.push_back(std::string(what) + (quarantine_set_.count(p) ? " of a packet already released"
                                                                             : " of a packet the sim never handed out"));
        return false;
    }
    quarantine_set_.insert(p);
    quarantine_.push_back(std::move(it->second));
    live_pkts_.erase(it);
    if (quarantine_.size() > kQuarantine) {
        quarantine_set_.erase(&quarantine_.front()->pkt);
        quarantine_.pop_front();
    }
    return true;
}

bool SimLedger::release(drv_nic_pkt_t* p, const char* what)
{
    std::lock_guard lk(mu_);
    return release_locked(p, what);
}

bool SimLedger::take_for_transmit(drv_nic_pkt_t* p, std::vector<uint8_t>& octets)
{
    std::lock_guard lk(mu_);
    if (live_pkts_.find(p) == live_pkts_.end()) {
        release_locked(p, "transmit");   // records the error
        return false;
    }
    uint32_t len = p->length;
    if (p->data < p->head || p->data > p->end || len > uint32_t(p->end - p->data)) {
        pkt_errors_.push_back("transmit of a frame longer than its data room");
        len = p->data >= p->head && p->data <= p->end ? uint32_t(p->end - p->data) : 0;
    }
    if (len)
        octets.assign(p->data, p->data + len);
    release_locked(p, "transmit");
    return true;
}

void SimLedger::packet_error(std::string text)
{
    std::lock_guard lk(mu_);
    pkt_errors_.push_back(std::move(text));
}

size_t SimLedger::outstanding_packets() const
{
    std::lock_guard lk(mu_);
    return live_pkts_.size();
}

std::vector<std::string> SimLedger::packet_errors() const
{
    std::lock_guard lk(mu_);
    return pkt_errors_;
}

uint64_t SimLedger::packets_allocated() const
{
    std::lock_guard lk(mu_);
    return pkts_allocated_;
}

void* SimLedger::alloc(size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (p == nullptr)
        return nullptr;
    std::lock_guard lk(mu_);
    live_allocs_[p] = size;
    ++allocs_;
    return p;
}

void SimLedger::free(void* p)
{
    if (p == nullptr)
        return;
    std::lock_guard lk(mu_);
    auto it = live_allocs_.find(p);
    if (it == live_allocs_.end()) {
        mem_errors_.push_back("osal_free of a block not from osal_alloc (or freed twice)");
        return;
    }
    live_allocs_.erase(it);
    std::free(p);
}

uint64_t SimLedger::allocs() const
{
    std::lock_guard lk(mu_);
    return allocs_;
}

size_t SimLedger::outstanding_allocs() const
{
    std::lock_guard lk(mu_);
    return live_allocs_.size();
}

std::vector<std::string> SimLedger::memory_errors() const
{
    std::lock_guard lk(mu_);
    return mem_errors_;
}
