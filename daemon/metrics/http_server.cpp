#include "daemon/metrics/http_server.h"

#include <arpa/inet.h>
#include <civetweb.h>

#include <cstring>

namespace l2g::metrics {

bool ipv6_available() { return mg_check_feature(8) != 0; }

bool parse_listen_address(const std::string& arg, std::string& listen, std::string& err)
{
    const size_t colon = arg.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == arg.size()) {
        err = "--metrics " + arg + ": ADDR:PORT is needed";
        return false;
    }
    std::string host = arg.substr(0, colon);
    const std::string port = arg.substr(colon + 1);
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos || std::stoul(port) > 65535) {
        err = "--metrics " + arg + ": bad port " + port;
        return false;
    }
    uint8_t buf[16];
    if (host.front() == '[' && host.back() == ']') {
        if (inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), buf) != 1) {
            err = "--metrics " + arg + ": bad IPv6 address";
            return false;
        }
        if (!ipv6_available()) {
            err = "--metrics " + arg + ": the HTTP library was built without IPv6; give an IPv4 address";
            return false;
        }
    } else if (inet_pton(AF_INET, host.c_str(), buf) != 1) {
        err = "--metrics " + arg + ": an IPv4 address or [IPv6 address] is needed";
        return false;
    }
    // civetweb's own syntax: "+" would mean both families; a bracketed address is IPv6 only.
    listen = host + ":" + port;
    return true;
}

MetricsHttpServer::MetricsHttpServer(std::function<std::string()> render) : render_(std::move(render)) {}

MetricsHttpServer::~MetricsHttpServer() { stop(); }

// Before any handler: anything but /metrics itself is not ours.
int MetricsHttpServer::begin_request(mg_connection* conn)
{
    const mg_request_info* ri = mg_get_request_info(conn);
    if (ri->local_uri == nullptr || std::strcmp(ri->local_uri, "/metrics") != 0) {
        mg_send_http_error(conn, 404, "%s", "Not Found\n");
        return 404;
    }
    if (std::strcmp(ri->request_method, "GET") != 0) {
        mg_response_header_start(conn, 405);
        mg_response_header_add(conn, "Allow", "GET", -1);
        mg_response_header_add(conn, "Content-Length", "0", -1);
        mg_response_header_send(conn);
        return 405;
    }
    return 0;
}

int MetricsHttpServer::handle(mg_connection* conn, void* self)
{
    const std::string body = static_cast<MetricsHttpServer*>(self)->render_();
    mg_response_header_start(conn, 200);
    mg_response_header_add(conn, "Content-Type", "text/plain; version=0.0.4; charset=utf-8", -1);
    mg_response_header_add(conn, "Content-Length", std::to_string(body.size()).c_str(), -1);
    mg_response_header_send(conn);
    mg_write(conn, body.data(), body.size());
    return 200;
}

bool MetricsHttpServer::start(const std::string& listen, std::string& err)
{
    const std::string threads = std::to_string(kThreads);
    const std::string max_request = std::to_string(kMaxRequestOctets);
    const std::string timeout = std::to_string(kRequestTimeoutMs);
    const char* options[] = {
        "listening_ports", listen.c_str(),
        "num_threads", threads.c_str(),
        "max_request_size", max_request.c_str(),
        "request_timeout_ms", timeout.c_str(),
        // One request per connection: an idle client cannot keep a worker.
        "enable_keep_alive", "no",
        nullptr,
    };
    mg_callbacks cb{};
    cb.begin_request = &MetricsHttpServer::begin_request;
    cb.log_message = [](const mg_connection*, const char*) { return 1; };   // no stderr noise
    mg_init_library(0);
    ctx_ = mg_start(&cb, this, options);
    if (ctx_ == nullptr) {
        err = "cannot listen for metrics on " + listen;
        mg_exit_library();
        return false;
    }
    mg_set_request_handler(ctx_, "/metrics", &MetricsHttpServer::handle, this);
    return true;
}

void MetricsHttpServer::stop()
{
    if (ctx_ != nullptr) {
        mg_stop(ctx_);
        ctx_ = nullptr;
        mg_exit_library();
    }
}

int MetricsHttpServer::port() const
{
    if (ctx_ == nullptr)
        return 0;
    mg_server_port ports[4];
    int n = mg_get_server_ports(ctx_, 4, ports);
    return n > 0 ? ports[0].port : 0;
}

}  // namespace l2g::metrics
