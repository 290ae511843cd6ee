// The metrics module's entry points (metrics_module.h): the exposition served over HTTP.
#include "daemon/metrics/exposition.h"
#include "daemon/metrics/http_server.h"
#include "daemon/metrics/metrics_module.h"

namespace {

class HttpEndpoint final : public l2g::metrics::Endpoint {
public:
    explicit HttpEndpoint(l2g::metrics::Collect collect)
        : http_([collect = std::move(collect)] { return l2g::metrics::exposition_text(collect()); })
    {
    }
    bool start(const std::string& listen, std::string& err) override { return http_.start(listen, err); }
    void stop() override { http_.stop(); }

private:
    l2g::metrics::MetricsHttpServer http_;
};

}  // namespace

#define L2G_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

L2G_MODULE_ENTRY const char* l2g_module_version() { return L2G_VERSION; }

L2G_MODULE_ENTRY bool l2g_metrics_module_parse_listen(const std::string& arg, std::string& listen, std::string& err)
{
    return l2g::metrics::parse_listen_address(arg, listen, err);
}

L2G_MODULE_ENTRY l2g::metrics::Endpoint* l2g_metrics_module_create(l2g::metrics::Collect* collect)
{
    return new HttpEndpoint(std::move(*collect));
}
