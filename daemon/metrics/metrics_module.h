// The metrics endpoint as a module of its own (metrics.so, see module_loader.h), loaded for
// --metrics only: a daemon without metrics maps neither the HTTP library nor the exposition
// library. The daemon collects what a scrape reads (scrape.h); the module turns it into the
// text exposition and serves it.
//
//   MetricsModule m;
//   if (!m.load(err)) ...                          // while the process has one thread
//   if (!m.parse_listen("127.0.0.1:9474", listen, err)) ...
//   auto ep = m.create([&] { return collect(); });
//   ep->start(listen, err); ... ep->stop();
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "daemon/metrics/scrape.h"
#include "daemon/module_loader.h"

namespace l2g::metrics {

using Collect = std::function<ScrapeData()>;

// What the daemon holds of the HTTP endpoint.
class Endpoint {
public:
    virtual ~Endpoint() = default;
    // Listens on `listen` (as parse_listen gives it); false with a message when it cannot.
    virtual bool start(const std::string& listen, std::string& err) = 0;
    virtual void stop() = 0;
};

// The module's entry points (C names, looked up by dlsym).
using ParseListenFn = bool (*)(const std::string& arg, std::string& listen, std::string& err);
using CreateEndpointFn = Endpoint* (*)(Collect* collect);
inline constexpr const char* kParseListenSymbol = "l2g_metrics_module_parse_listen";
inline constexpr const char* kCreateEndpointSymbol = "l2g_metrics_module_create";

class MetricsModule {
public:
    // Loads the module beside this program. False with a message naming the file when it is
    // missing, cannot be loaded or is from another build.
    bool load(std::string& err);
    // --metrics ADDR:PORT checked and put in the HTTP library's form (parse_listen_address).
    bool parse_listen(const std::string& arg, std::string& listen, std::string& err) const;
    // An endpoint whose scrapes serve collect()'s data; call after load().
    std::unique_ptr<Endpoint> create(Collect collect) const;

private:
    LoadedModule module_;
    ParseListenFn parse_ = nullptr;
    CreateEndpointFn create_ = nullptr;
};

}  // namespace l2g::metrics
