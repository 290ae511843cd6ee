#include "daemon/metrics/daemon_metrics.h"

#include "platform/linux/linux_config.h"

#ifndef L2G_VERSION
#define L2G_VERSION "unknown"
#endif

namespace l2g::metrics {

DaemonMetrics::DaemonMetrics(LinuxBackend& backend, uint32_t nports) : backend_(backend)
{
    std::vector<MismatchMonitor::Port> watched;
    for (uint32_t p = 0; p < nports; ++p) {
        char name[33] = {};
        backend_.port_lport_to_ustr(p, 0, name);
        const bool trunk_slot = nports > kTrunkSlots && p >= nports - kTrunkSlots;
        ports_.push_back(PortRef{p, name, !trunk_slot});
        watched.push_back(MismatchMonitor::Port{p, name});
    }
    monitor_ = std::make_unique<MismatchMonitor>([this](uint32_t code, ski_lldp_param_t& b) { return call(code, b); },
                                                 std::move(watched));
}

DaemonMetrics::~DaemonMetrics() { stop(); }

int32_t DaemonMetrics::call(uint32_t code, ski_lldp_param_t& b)
{
    bool found = false;
    const int32_t r = backend_.call_command(SKI_LLDP_FAMILY, code, b.octets, SKI_LLDP_PARAM_SIZE, found);
    return found ? r : SKI_LLDP_ERR_UNKNOWN_CMD;
}

void DaemonMetrics::start(RequestCounts requests)
{
    requests_ = std::move(requests);
    monitor_->poll();
}

bool DaemonMetrics::serve(const MetricsModule& module, const std::string& listen, std::string& err)
{
    http_ = module.create([this] { return collect(); });
    if (!http_) {
        err = "the metrics module made no endpoint";
        return false;
    }
    return http_->start(listen, err);
}

void DaemonMetrics::stop()
{
    if (http_)
        http_->stop();
    monitor_->stop();
}

ScrapeData DaemonMetrics::collect()
{
    ScrapeData d;
    read_agent([this](uint32_t code, ski_lldp_param_t& b) { return call(code, b); }, ports_, d);
    d.rx_drops = backend_.rx_drops();
    if (requests_)
        d.requests_by_result = requests_();
    d.mismatches = monitor_->records();
    d.version = L2G_VERSION;
    return d;
}

}  // namespace l2g::metrics
