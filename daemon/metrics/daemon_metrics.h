// The daemon's watch over its agent: the mismatch monitor, always on, and the metrics endpoint
// when --metrics asks for it. Both read the agent only through the command channel.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "daemon/metrics/metrics_module.h"
#include "daemon/metrics/scrape.h"
#include "daemon/mismatch.h"
#include "platform/linux/linux_backend.h"

namespace l2g::metrics {

class DaemonMetrics {
public:
    using RequestCounts = std::function<std::vector<std::pair<std::string, uint64_t>>()>;

    // `nports` logical ports, the last kTrunkSlots of them trunk slots.
    DaemonMetrics(LinuxBackend& backend, uint32_t nports);
    ~DaemonMetrics();

    // Makes the mismatch monitor's first pass; `requests` gives the management replies by status.
    void start(RequestCounts requests);
    // The mismatch monitor's pass, once a second from the daemon's main loop (no thread of its
    // own: one wakeup a second serves this and the neighbor ages).
    void look() { monitor_->poll(); }
    // Serves GET /metrics on `listen` (see MetricsModule::parse_listen) through the module.
    bool serve(const MetricsModule& module, const std::string& listen, std::string& err);
    void stop();

    std::vector<mgmt::MismatchRecord> mismatches() const { return monitor_->records(); }
    // What one scrape reads.
    ScrapeData collect();

private:
    int32_t call(uint32_t code, ski_lldp_param_t& b);

    LinuxBackend& backend_;
    std::vector<PortRef> ports_;
    RequestCounts requests_;
    std::unique_ptr<MismatchMonitor> monitor_;
    std::unique_ptr<Endpoint> http_;
};

}  // namespace l2g::metrics
