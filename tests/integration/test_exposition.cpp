// The metrics text: every name with its type and labels, label values from the wire escaped and
// made valid UTF-8, the HTTP endpoint's answers to other paths and methods.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "daemon/metrics/exposition.h"
#include "daemon/metrics/http_server.h"
#include "daemon/metrics/wire_text.h"

namespace {

using namespace l2g::metrics;

template <size_t N>
void put(char (&field)[N], const std::string& s)
{
    std::memset(field, 0, N);
    std::memcpy(field, s.data(), std::min(s.size(), N - 1));
}

display_entry_t neighbor(const std::string& chassis, const std::string& port_id, const std::string& name)
{
    display_entry_t d{};
    d.chassis_subtype = 7;
    put(d.chassis_subtype_str, "Locally assigned");
    put(d.chassis_id_str, chassis);
    d.port_subtype = 5;
    put(d.port_subtype_str, "Interface name");
    put(d.port_id_str, port_id);
    put(d.sys_name, name);
    d.ttl = 97;
    return d;
}

ScrapeData sample_data()
{
    ScrapeData d;
    d.have_agent = true;
    d.enabled = 1;
    d.inserts = 3;
    d.deletes = 2;
    d.drops = 1;
    d.ageouts = 4;
    d.last_change_hundredths = 12345;
    PortSample a;
    a.index = 0;
    a.name = "ge1";
    a.counters = {10, 11, 12, 13, 14, 15, 16};
    a.link_up = true;
    a.mode = 3;
    a.neighbor = neighbor("peer", "eth0", "host");
    PortSample b;
    b.index = 1;
    b.name = "ge2";
    b.mode = 4;
    d.ports = {a, b};
    d.rx_drops = 7;
    d.requests_by_result = {{"ok", 5}, {"refused", 1}};
    l2g::mgmt::MismatchRecord m{};
    m.port = 0;
    m.kind = uint16_t(l2g::mgmt::MismatchKind::kNativeVlan);
    put(m.port_name, "ge1");
    d.mismatches = {m};
    d.version = "0.1.0";
    return d;
}

// The sample lines of a family ("name{labels} value").
std::vector<std::string> samples(const std::string& text, const std::string& name)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name + "{", 0) == 0 || line.rfind(name + " ", 0) == 0)
            out.push_back(line);
    return out;
}

TEST(Exposition, EveryNameWithItsTypeHelpAndLabels)
{
    const std::string text = exposition_text(sample_data());
    struct Want {
        const char* name;
        const char* type;
        std::vector<std::string> lines;
    };
    const std::vector<Want> want = {
        {"l2g_lldp_tx_frames_total", "counter", {"l2g_lldp_tx_frames_total{port=\"ge1\"} 10", "l2g_lldp_tx_frames_total{port=\"ge2\"} 0"}},
        {"l2g_lldp_rx_frames_total", "counter", {"l2g_lldp_rx_frames_total{port=\"ge1\"} 11", "l2g_lldp_rx_frames_total{port=\"ge2\"} 0"}},
        {"l2g_lldp_rx_frames_discarded_total", "counter", {"l2g_lldp_rx_frames_discarded_total{port=\"ge1\"} 12", "l2g_lldp_rx_frames_discarded_total{port=\"ge2\"} 0"}},
        {"l2g_lldp_rx_frames_errors_total", "counter", {"l2g_lldp_rx_frames_errors_total{port=\"ge1\"} 13", "l2g_lldp_rx_frames_errors_total{port=\"ge2\"} 0"}},
        {"l2g_lldp_rx_tlvs_discarded_total", "counter", {"l2g_lldp_rx_tlvs_discarded_total{port=\"ge1\"} 14", "l2g_lldp_rx_tlvs_discarded_total{port=\"ge2\"} 0"}},
        {"l2g_lldp_rx_tlvs_unrecognized_total", "counter", {"l2g_lldp_rx_tlvs_unrecognized_total{port=\"ge1\"} 15", "l2g_lldp_rx_tlvs_unrecognized_total{port=\"ge2\"} 0"}},
        {"l2g_lldp_rx_ageouts_total", "counter", {"l2g_lldp_rx_ageouts_total{port=\"ge1\"} 16", "l2g_lldp_rx_ageouts_total{port=\"ge2\"} 0"}},
        {"l2g_lldp_port_link_up", "gauge", {"l2g_lldp_port_link_up{port=\"ge1\"} 1", "l2g_lldp_port_link_up{port=\"ge2\"} 0"}},
        {"l2g_lldp_port_mode", "gauge", {"l2g_lldp_port_mode{port=\"ge1\"} 3", "l2g_lldp_port_mode{port=\"ge2\"} 4"}},
        {"l2g_lldp_neighbor_info", "gauge",
         {"l2g_lldp_neighbor_info{port=\"ge1\",chassis_id=\"peer\",chassis_id_subtype=\"Locally assigned\","
          "port_id=\"eth0\",port_id_subtype=\"Interface name\",port_description=\"\",system_name=\"host\","
          "system_description=\"\",management_address=\"\",capabilities=\"\"} 1"}},
        {"l2g_lldp_neighbor_ttl_seconds", "gauge", {"l2g_lldp_neighbor_ttl_seconds{port=\"ge1\"} 97"}},
        {"l2g_lldp_remote_inserts_total", "counter", {"l2g_lldp_remote_inserts_total 3"}},
        {"l2g_lldp_remote_deletes_total", "counter", {"l2g_lldp_remote_deletes_total 2"}},
        {"l2g_lldp_remote_drops_total", "counter", {"l2g_lldp_remote_drops_total 1"}},
        {"l2g_lldp_remote_ageouts_total", "counter", {"l2g_lldp_remote_ageouts_total 4"}},
        {"l2g_lldp_remote_last_change_seconds", "gauge", {"l2g_lldp_remote_last_change_seconds 123.45"}},
        {"l2g_lldp_enabled", "gauge", {"l2g_lldp_enabled 1"}},
        {"l2g_lldp_mismatch", "gauge", {"l2g_lldp_mismatch{port=\"ge1\",kind=\"native_vlan\"} 1"}},
        {"l2g_lldpd_rx_frames_dropped_total", "counter", {"l2g_lldpd_rx_frames_dropped_total 7"}},
        {"l2g_lldpd_mgmt_requests_total", "counter",
         {"l2g_lldpd_mgmt_requests_total{result=\"ok\"} 5", "l2g_lldpd_mgmt_requests_total{result=\"refused\"} 1"}},
        {"l2g_lldpd_build_info", "gauge", {"l2g_lldpd_build_info{version=\"0.1.0\"} 1"}},
    };
    ASSERT_EQ(want.size(), metric_docs().size());
    for (size_t i = 0; i < want.size(); ++i) {
        const Want& w = want[i];
        SCOPED_TRACE(w.name);
        EXPECT_STREQ(metric_docs()[i].name, w.name);
        EXPECT_NE(text.find(std::string("# TYPE ") + w.name + " " + w.type + "\n"), std::string::npos);
        EXPECT_NE(text.find(std::string("# HELP ") + w.name + " " + metric_docs()[i].help + "\n"), std::string::npos);
        EXPECT_EQ(samples(text, w.name), w.lines);
    }
}

// The daemon's man page names every metric with its type and HELP text.
TEST(Exposition, ManPageListsEveryNameWithItsHelp)
{
    std::ifstream in(std::string(L2G_SOURCE_DIR) + "/cli/man/l2g-lldpd.8");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string man = ss.str();
    ASSERT_FALSE(man.empty());
    for (const MetricDoc& d : metric_docs()) {
        SCOPED_TRACE(d.name);
        const std::string head = std::string(".BR ") + d.name + " \" (" + d.type;
        const size_t at = man.find(head);
        ASSERT_NE(at, std::string::npos);
        const size_t eol = man.find('\n', at);
        EXPECT_EQ(man.substr(eol + 1, std::strlen(d.help) + 1), std::string(d.help) + "\n");
    }
    EXPECT_NE(man.find("counter reset"), std::string::npos);
}

TEST(Exposition, NeighborSeriesOnlyWhileANeighborIsHeld)
{
    ScrapeData d = sample_data();
    d.ports[0].neighbor.reset();
    const std::string text = exposition_text(d);
    EXPECT_TRUE(samples(text, "l2g_lldp_neighbor_info").empty());
    EXPECT_TRUE(samples(text, "l2g_lldp_neighbor_ttl_seconds").empty());
    // The family is still announced.
    EXPECT_NE(text.find("# TYPE l2g_lldp_neighbor_info gauge\n"), std::string::npos);
}

TEST(Exposition, WithoutTheAgentOnlyTheDaemonSeries)
{
    ScrapeData d = sample_data();
    d.have_agent = false;
    const std::string text = exposition_text(d);
    EXPECT_TRUE(samples(text, "l2g_lldp_tx_frames_total").empty());
    EXPECT_TRUE(samples(text, "l2g_lldp_enabled").empty());
    EXPECT_EQ(samples(text, "l2g_lldpd_build_info").size(), 1u);
    EXPECT_EQ(samples(text, "l2g_lldpd_rx_frames_dropped_total"), (std::vector<std::string>{"l2g_lldpd_rx_frames_dropped_total 7"}))
        << "the receive socket's count is the daemon's";
}

// The value of one label in a sample line, as written (escaped).
std::string raw_label(const std::string& line, const std::string& name)
{
    const std::string key = name + "=\"";
    size_t at = line.find("," + key);
    if (at == std::string::npos)
        at = line.find("{" + key);
    if (at == std::string::npos)
        return "<absent>";
    size_t i = at + 1 + key.size();
    std::string out;
    while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size())
            out += line[i++];
        out += line[i++];
    }
    return out;
}

TEST(Exposition, WireValuesAreEscapedAndMadeValid)
{
    struct Case {
        const char* what;
        std::string wire;
        std::string written;
    };
    const std::string long_id(255, 'x');
    const std::vector<Case> cases = {
        {"quote", "a\"b", "a\\\"b"},
        {"backslash", "a\\b", "a\\\\b"},
        {"newline", "a\nb", "a\\nb"},
        {"all three", "\"\\\n", "\\\"\\\\\\n"},
        {"stray continuation octet", "a\x80z", "a\xEF\xBF\xBDz"},
        {"cut sequence at the end", "ok\xC3", "ok\xEF\xBF\xBD"},
        {"overlong form", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"valid two- and four-octet forms kept", "\xC3\xA9\xF0\x9F\x98\x80", "\xC3\xA9\xF0\x9F\x98\x80"},
        {"255 octets", long_id, long_id},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScrapeData d = sample_data();
        d.ports[0].neighbor = neighbor(c.wire, c.wire, c.wire);
        const auto lines = samples(exposition_text(d), "l2g_lldp_neighbor_info");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(raw_label(lines[0], "chassis_id"), c.written);
        EXPECT_EQ(raw_label(lines[0], "port_id"), c.written);
        // The view keeps 64 octets of the system name.
        if (c.wire.size() < 65)
            EXPECT_EQ(raw_label(lines[0], "system_name"), c.written);
        else
            EXPECT_EQ(raw_label(lines[0], "system_name"), c.written.substr(0, 64));
        // A text without a terminating NUL in its field ends at the field's end.
        EXPECT_EQ(valid_utf8(field_text(c.wire.c_str(), c.wire.size())), valid_utf8(c.wire));
    }
}

TEST(Exposition, PromtoolAcceptsTheText)
{
    if (std::system("command -v promtool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "promtool is not installed (scripts/packages.txt lists prometheus)";
    ScrapeData d = sample_data();
    d.ports[0].neighbor = neighbor("a\"b\\c\nd\xff", std::string(255, 'p'), "\xC0sys");
    char path[] = "/tmp/l2g-expo.XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string text = exposition_text(d);
    ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);
    const int rc = std::system((std::string("promtool check metrics < ") + path + " >/dev/null 2>&1").c_str());
    unlink(path);
    EXPECT_EQ(rc, 0) << text;
}

TEST(WireText, CopyCutsBetweenSequences)
{
    char f[5];
    copy_utf8_field(f, sizeof f, "ab\xC3\xA9z");   // 5 octets do not fit in 4
    EXPECT_STREQ(f, "ab\xC3\xA9");
    copy_utf8_field(f, sizeof f, "abc\xC3\xA9");
    EXPECT_STREQ(f, "abc");
    EXPECT_EQ(log_safe("a\nb\x7f\xff"), "a?b?\xEF\xBF\xBD");
}

TEST(ListenAddress, TakesAddressAndPortOnly)
{
    std::string listen, err;
    EXPECT_TRUE(parse_listen_address("127.0.0.1:9474", listen, err));
    EXPECT_EQ(listen, "127.0.0.1:9474");
    // An IPv6 address where the library has IPv6, else a message that says so.
    if (ipv6_available()) {
        EXPECT_TRUE(parse_listen_address("[::1]:9474", listen, err));
        EXPECT_EQ(listen, "[::1]:9474");
    } else {
        EXPECT_FALSE(parse_listen_address("[::1]:9474", listen, err));
        EXPECT_NE(err.find("without IPv6"), std::string::npos) << err;
    }
    for (const char* bad : {"9474", ":9474", "127.0.0.1:", "127.0.0.1:65536", "localhost:9474", "127.0.0.1:94a",
                            "[::1:9474", "0.0.0.0,1.2.3.4:80"})
        EXPECT_FALSE(parse_listen_address(bad, listen, err)) << bad;
}

// One HTTP exchange with the server on 127.0.0.1; the whole reply.
std::string http(int port, const std::string& request)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return "";
    }
    size_t off = 0;
    while (off < request.size()) {
        ssize_t n = send(fd, request.data() + off, request.size() - off, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        off += size_t(n);
    }
    shutdown(fd, SHUT_WR);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0)
        out.append(buf, size_t(n));
    close(fd);
    return out;
}

std::string status_line(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

TEST(MetricsHttp, MetricsOnlyAtTheirPathWithBoundedRequests)
{
    int scrapes = 0;
    MetricsHttpServer srv([&] {
        ++scrapes;
        return std::string("l2g_lldp_enabled 1\n");
    });
    std::string err;
    ASSERT_TRUE(srv.start("127.0.0.1:0", err)) << err;
    const int port = srv.port();
    ASSERT_GT(port, 0);

    const std::string ok = http(port, "GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(status_line(ok), "HTTP/1.1 200 OK");
    EXPECT_NE(ok.find("Content-Type: text/plain; version=0.0.4"), std::string::npos);
    EXPECT_NE(ok.find("\r\n\r\nl2g_lldp_enabled 1\n"), std::string::npos);
    EXPECT_EQ(scrapes, 1);

    for (const char* path : {"/", "/metrics/", "/metrics/x", "/metricsx", "/favicon.ico", "/../etc/passwd"}) {
        const std::string r = http(port, std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(status_line(r).substr(0, 12), "HTTP/1.1 404") << path;
    }
    EXPECT_EQ(status_line(http(port, "POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"))
                  .substr(0, 12),
              "HTTP/1.1 405");
    // A request head larger than the bound is refused without reaching the scrape.
    const std::string big = "GET /metrics HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(3 * MetricsHttpServer::kMaxRequestOctets, 'a') +
                            "\r\nConnection: close\r\n\r\n";
    const std::string r = http(port, big);
    EXPECT_TRUE(r.empty() || status_line(r).substr(0, 12) != "HTTP/1.1 200") << status_line(r);
    EXPECT_EQ(scrapes, 1);
    srv.stop();
}

TEST(MetricsHttp, BusyAddressIsAnError)
{
    MetricsHttpServer a([] { return std::string(); });
    std::string err;
    ASSERT_TRUE(a.start("127.0.0.1:0", err)) << err;
    MetricsHttpServer b([] { return std::string(); });
    EXPECT_FALSE(b.start("127.0.0.1:" + std::to_string(a.port()), err));
    EXPECT_NE(err.find("cannot listen"), std::string::npos);
}

}  // namespace
