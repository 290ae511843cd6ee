// The HTTP side of the metrics: GET /metrics on one address, everything else 404 (405 for other
// methods on /metrics). Requests are bounded in size and time; a few worker threads answer them.
#pragma once

#include <functional>
#include <string>

struct mg_context;
struct mg_connection;

namespace l2g::metrics {

// Whether the HTTP library can listen on IPv6 (Debian 12's civetweb is built without it).
bool ipv6_available();

// "ADDR:PORT" as --metrics takes it: an IPv4 address or a bracketed IPv6 address, and a port.
// Gives civetweb's listening_ports value ("127.0.0.1:9474", "[::1]:9474") or false with a message.
bool parse_listen_address(const std::string& arg, std::string& listen, std::string& err);

class MetricsHttpServer {
public:
    // `render` makes the body of one scrape; it runs on a worker thread.
    explicit MetricsHttpServer(std::function<std::string()> render);
    ~MetricsHttpServer();
    MetricsHttpServer(const MetricsHttpServer&) = delete;
    MetricsHttpServer& operator=(const MetricsHttpServer&) = delete;

    // Listens on `listen` (as parse_listen_address gives it). False with a message when the
    // address cannot be bound.
    bool start(const std::string& listen, std::string& err);
    void stop();
    // The bound port (useful with port 0), or 0.
    int port() const;

    static constexpr int kThreads = 2;
    static constexpr int kMaxRequestOctets = 8192;
    static constexpr int kRequestTimeoutMs = 5000;

private:
    static int handle(mg_connection* conn, void* self);
    static int begin_request(mg_connection* conn);

    std::function<std::string()> render_;
    mg_context* ctx_ = nullptr;
};

}  // namespace l2g::metrics
