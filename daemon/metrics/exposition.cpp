#include "daemon/metrics/exposition.h"

#include <prometheus/text_serializer.h>

#include <cstring>
#include <sstream>

#include "daemon/metrics/wire_text.h"
#include "daemon/mismatch.h"
#include "proto/lldp/lldp_state.h"

namespace l2g::metrics {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

namespace {

enum Family : size_t {
    kTxFrames, kRxFrames, kRxDiscarded, kRxErrors, kRxTlvsDiscarded, kRxTlvsUnrecognized, kRxAgeouts,
    kLinkUp, kMode, kNeighborInfo, kNeighborTtl,
    kInserts, kDeletes, kDrops, kAgeouts, kLastChange, kEnabled,
    kMismatch,
    kRingDrops, kMgmtRequests, kBuildInfo,
    kFamilyCount
};

const std::vector<MetricDoc> kDocs = {
    {"l2g_lldp_tx_frames_total", "counter", "LLDP frames sent on the port."},
    {"l2g_lldp_rx_frames_total", "counter", "LLDP frames received on the port."},
    {"l2g_lldp_rx_frames_discarded_total", "counter", "LLDP frames received on the port and discarded."},
    {"l2g_lldp_rx_frames_errors_total", "counter", "LLDP frames received on the port with errors."},
    {"l2g_lldp_rx_tlvs_discarded_total", "counter", "TLVs received on the port and discarded."},
    {"l2g_lldp_rx_tlvs_unrecognized_total", "counter", "TLVs received on the port that were not recognized."},
    {"l2g_lldp_rx_ageouts_total", "counter", "Neighbors of the port deleted because their TTL ran out."},
    {"l2g_lldp_port_link_up", "gauge", "1 while the port's link is up, else 0."},
    {"l2g_lldp_port_mode", "gauge", "The port's LLDP mode: 1 receive only, 2 transmit only, 3 both, 4 disabled."},
    {"l2g_lldp_neighbor_info", "gauge", "1 while the port holds a neighbor; the labels are what the neighbor advertises."},
    {"l2g_lldp_neighbor_ttl_seconds", "gauge", "Seconds until the port's neighbor ages out."},
    {"l2g_lldp_remote_inserts_total", "counter", "Neighbors inserted into the remote table."},
    {"l2g_lldp_remote_deletes_total", "counter", "Neighbors deleted from the remote table."},
    {"l2g_lldp_remote_drops_total", "counter", "Neighbors that could not be stored in the remote table."},
    {"l2g_lldp_remote_ageouts_total", "counter", "Neighbors deleted from the remote table because their TTL ran out."},
    {"l2g_lldp_remote_last_change_seconds", "gauge",
     "The agent's uptime clock, in seconds, at the last change of the remote table; 0 before the first."},
    {"l2g_lldp_enabled", "gauge", "1 while the LLDP agent is enabled, else 0."},
    {"l2g_lldp_mismatch", "gauge", "1 while the port's neighbor advertises something that differs from the port."},
    {"l2g_lldpd_rx_frames_dropped_total", "counter",
     "Frames for the agent that the kernel dropped before the daemon read them, all ports together."},
    {"l2g_lldpd_mgmt_requests_total", "counter", "Management socket requests answered, by result."},
    {"l2g_lldpd_build_info", "gauge", "Always 1; the label gives the daemon's version."},
};

ClientMetric sample(std::vector<ClientMetric::Label> labels, double v, bool counter)
{
    ClientMetric m;
    m.label = std::move(labels);
    if (counter)
        m.counter.value = v;
    else
        m.gauge.value = v;
    return m;
}

template <size_t N>
std::string label_of(const char (&field)[N])
{
    return valid_utf8(field_text(field, N));
}

}  // namespace

const std::vector<MetricDoc>& metric_docs() { return kDocs; }

std::vector<MetricFamily> build_families(const ScrapeData& d)
{
    std::vector<MetricFamily> f(kFamilyCount);
    for (size_t i = 0; i < kFamilyCount; ++i) {
        f[i].name = kDocs[i].name;
        f[i].help = kDocs[i].help;
        f[i].type = std::strcmp(kDocs[i].type, "counter") == 0 ? MetricType::Counter : MetricType::Gauge;
    }
    auto counter = [&](Family fam, std::vector<ClientMetric::Label> l, double v) {
        f[fam].metric.push_back(sample(std::move(l), v, true));
    };
    auto gauge = [&](Family fam, std::vector<ClientMetric::Label> l, double v) {
        f[fam].metric.push_back(sample(std::move(l), v, false));
    };

    if (d.have_agent) {
        // Per-port series only for the ports that count (trunk slots show up only with a neighbor).
        for (const PortSample& p : d.ports) {
            const std::string port = valid_utf8(p.name);
            if (p.mode != 0) {
                const lldp_port_statistic_t& c = p.counters;
                counter(kTxFrames, {{"port", port}}, c.tx_frames_total);
                counter(kRxFrames, {{"port", port}}, c.rx_frames_total);
                counter(kRxDiscarded, {{"port", port}}, c.rx_frames_discarded);
                counter(kRxErrors, {{"port", port}}, c.rx_frames_errors);
                counter(kRxTlvsDiscarded, {{"port", port}}, c.rx_tlvs_discarded);
                counter(kRxTlvsUnrecognized, {{"port", port}}, c.rx_tlvs_unrecognized);
                counter(kRxAgeouts, {{"port", port}}, c.rx_ageouts);
                gauge(kLinkUp, {{"port", port}}, p.link_up ? 1 : 0);
                gauge(kMode, {{"port", port}}, p.mode);
            }
            if (p.neighbor) {
                const display_entry_t& n = *p.neighbor;
                gauge(kNeighborInfo,
                      {{"port", port},
                       {"chassis_id", label_of(n.chassis_id_str)},
                       {"chassis_id_subtype", label_of(n.chassis_subtype_str)},
                       {"port_id", label_of(n.port_id_str)},
                       {"port_id_subtype", label_of(n.port_subtype_str)},
                       {"port_description", label_of(n.port_desc)},
                       {"system_name", label_of(n.sys_name)},
                       {"system_description", label_of(n.sys_desc)},
                       {"management_address", label_of(n.mgmt_addr_str)},
                       {"capabilities", label_of(n.enabled_capa_str)}},
                      1);
                gauge(kNeighborTtl, {{"port", port}}, n.ttl);
            }
        }
        counter(kInserts, {}, d.inserts);
        counter(kDeletes, {}, d.deletes);
        counter(kDrops, {}, d.drops);
        counter(kAgeouts, {}, d.ageouts);
        gauge(kLastChange, {}, d.last_change_hundredths / 100.0);
        gauge(kEnabled, {}, d.enabled == 1 ? 1 : 0);
    }

    // One series per port and kind, however many VLANs a name finding covers.
    for (size_t i = 0; i < d.mismatches.size(); ++i) {
        const mgmt::MismatchRecord& m = d.mismatches[i];
        if (i > 0 && d.mismatches[i - 1].port == m.port && d.mismatches[i - 1].kind == m.kind)
            continue;
        gauge(kMismatch,
              {{"port", label_of(m.port_name)}, {"kind", mismatch_kind_label(static_cast<mgmt::MismatchKind>(m.kind))}},
              1);
    }
    if (d.rx_drops)
        counter(kRingDrops, {}, double(*d.rx_drops));
    for (const auto& [result, n] : d.requests_by_result)
        counter(kMgmtRequests, {{"result", result}}, double(n));
    gauge(kBuildInfo, {{"version", valid_utf8(d.version)}}, 1);
    return f;
}

std::string exposition_text(const ScrapeData& d)
{
    std::ostringstream out;
    prometheus::TextSerializer().Serialize(out, build_families(d));
    return out.str();
}

}  // namespace l2g::metrics
