// The Prometheus text exposition of the agent and the daemon: the metric families made from
// what a scrape read (scrape.h). Built into the metrics module (metrics_module.h) and the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <prometheus/metric_family.h>

#include "daemon/metrics/scrape.h"

namespace l2g::metrics {

// The families, in a fixed order; every family is present (perhaps without samples) so that
// its HELP and TYPE lines always appear.
std::vector<prometheus::MetricFamily> build_families(const ScrapeData& d);

// The text exposition (text/plain; version=0.0.4).
std::string exposition_text(const ScrapeData& d);

// The names with their HELP texts, in the order of build_families (for documentation checks).
struct MetricDoc {
    const char* name;
    const char* type;   // "counter" or "gauge"
    const char* help;
};
const std::vector<MetricDoc>& metric_docs();

}  // namespace l2g::metrics
