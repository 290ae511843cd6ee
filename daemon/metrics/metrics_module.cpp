#include "daemon/metrics/metrics_module.h"

namespace l2g::metrics {

bool MetricsModule::load(std::string& err)
{
    static const char* const kEntries[] = {kParseListenSymbol, kCreateEndpointSymbol, nullptr};
    if (!load_module("--metrics", "metrics", L2G_METRICS_MODULE_FROM_PROGRAM, kEntries, module_, err))
        return false;
    parse_ = module_.entry<ParseListenFn>(kParseListenSymbol);
    create_ = module_.entry<CreateEndpointFn>(kCreateEndpointSymbol);
    return true;
}

bool MetricsModule::parse_listen(const std::string& arg, std::string& listen, std::string& err) const
{
    if (parse_ == nullptr) {
        err = "--metrics: the metrics module is not loaded";
        return false;
    }
    return parse_(arg, listen, err);
}

std::unique_ptr<Endpoint> MetricsModule::create(Collect collect) const
{
    if (create_ == nullptr)
        return nullptr;
    return std::unique_ptr<Endpoint>(create_(&collect));
}

}  // namespace l2g::metrics
