// The management socket's bulk reads (the neighbors present, the port names) and the CLI over
// them: the golden switch with its neighbors behind a real server, each read compared with the
// same command line sent command by command to the same server.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ctl.h"
#include "cli/tests/mux_transport.h"
#include "cmdlang/cmdlang.h"
#include "daemon/mgmt_server.h"
#include "mgmt/mgmt_client.h"
#include "ski/ski_lldp.h"
#include "support/golden.h"
#include "support/sim_fixture.h"

namespace {

using namespace l2g;

// The socket transport without its bulk reads: what the CLI sends to a daemon that has none.
class CommandByCommand final : public ctl::Transport {
public:
    explicit CommandByCommand(const std::string& path) : s_(ctl::make_socket_transport(path)) {}
    bool command(uint32_t code, const ctl::Block& in, int32_t& result, ctl::Block& out) override
    {
        return s_->command(code, in, result, out);
    }
    bool config_record(std::vector<ctl::Request>& out) override { return s_->config_record(out); }
    bool mismatches(std::vector<ctl::MismatchRow>& out) override { return s_->mismatches(out); }
    bool neighbor_ages(std::map<uint32_t, uint32_t>& out) override { return s_->neighbor_ages(out); }
    std::string error() const override { return s_->error(); }

private:
    std::unique_ptr<ctl::Transport> s_;
};

class BulkRead : public SimFixture {
protected:
    void TearDown() override
    {
        server_.reset();
        if (!dir_.empty())
            rmdir(dir_.c_str());
        SimFixture::TearDown();
    }
    // A server over the agent's multiplexer; `refuse_port` makes the neighbor view of that port
    // fail as a refused command would.
    void serve(int64_t refuse_port = -1)
    {
        char tmpl[] = "/tmp/l2g-bulk.XXXXXX";
        dir_ = mkdtemp(tmpl);
        path_ = dir_ + "/s.sock";
        MgmtServer::Hooks hooks;
        hooks.command = [refuse_port](uint32_t family, uint32_t code, uint8_t* block, bool& found) {
            found = family == mgmt::kLldpFamily;
            uint32_t port = 0;
            std::memcpy(&port, block, sizeof port);
            if (code == SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET && int64_t(port) == refuse_port)
                return int32_t(SYS_ERR_INPUT);
            ski_lldp_param_t p{};
            std::memcpy(p.octets, block, sizeof p.octets);
            const int32_t r = ski_lldp_cmd_mux(code, &p);
            std::memcpy(block, p.octets, sizeof p.octets);
            return r;
        };
        hooks.port_names = [this] {
            std::vector<std::string> out;
            for (uint32_t p = 0; p < sim_.logic_port_num(); ++p) {
                char name[33] = {};
                sim_.port_lport_to_ustr(p, 0, name);
                out.emplace_back(name);
            }
            return out;
        };
        hooks.rx_drops = [this] { return drops_; };
        mgmt::AccessPolicy policy;
        policy.admin_gid = getgid();
        server_ = std::make_unique<MgmtServer>(path_, policy, hooks, record_);
        std::string err;
        ASSERT_TRUE(server_->start(err)) << err;
    }
    void golden_switch()
    {
        golden_model(sim_);
        ASSERT_EQ(load(), 0);
        const char* const configuration[] = {
            "configure lldp on tx-interval 20",
            "configure port ge1,ge2,ge3,ge4 mode rxtx",
            "configure port ge1 tlvs all med on med-tlvs all",
            "configure port ge3 tlvs all med on med-tlvs all",
        };
        cli_test::MuxTransport mux;
        std::string out;
        for (const char* line : configuration)
            ASSERT_EQ(run(mux, line, ctl::Format::kText, out), ctl::kExitOk) << line << "\n" << out;
        golden_neighbors(sim_);
        ASSERT_TRUE(sim_.advance_seconds(25));
    }
    int run(ctl::Transport& t, const std::string& line, ctl::Format f, std::string& out)
    {
        std::vector<std::string> words;
        cmdlang::ParseError e;
        EXPECT_TRUE(cmdlang::split_line(line, words, e)) << line;
        std::ostringstream o, r;
        ctl::Ctl c(t, f, o, r);
        const int rc = c.run(words);
        out = o.str() + r.str();
        return rc;
    }
    uint64_t ok_replies() const
    {
        for (const auto& [k, v] : server_->replies_by_status())
            if (k == "ok")
                return v;
        return 0;
    }

    std::string dir_, path_;
    std::vector<std::pair<uint32_t, uint64_t>> drops_;   // what the daemon reports of the kernel's drops
    ConfigRecord record_;
    std::unique_ptr<MgmtServer> server_;
};

// The kernel's receive drops cross the socket as the daemon has them, one record of all ports;
// the CLI shows their total (a daemon with a socket per port would send a record a port).
TEST_F(BulkRead, KernelDropsReachTheCliAsOneCountOfAllPorts)
{
    golden_switch();
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint64_t>> records;
        uint64_t total;
    };
    const Case cases[] = {
        {"the receive ring of all ports", {{mgmt::kRxDropsAllPorts, 5000000000ull}}, 5000000000ull},
        {"none dropped", {{mgmt::kRxDropsAllPorts, 0}}, 0},
        {"a record a port", {{0, 3}, {1, 4}}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        drops_ = c.records;
        serve();
        mgmt::Client client;
        ASSERT_TRUE(client.connect(path_)) << client.error();
        std::vector<mgmt::RxDrop> recs;
        ASSERT_TRUE(client.rx_drops(recs)) << client.error();
        ASSERT_EQ(recs.size(), c.records.size());
        EXPECT_EQ(recs[0].port, c.records[0].first);
        EXPECT_EQ(recs[0].drops, c.records[0].second);
        auto sock = ctl::make_socket_transport(path_);
        std::string out;
        ASSERT_EQ(run(*sock, "show statistics ge1", ctl::Format::kKeyValue, out), ctl::kExitOk) << out;
        EXPECT_NE(out.find("statistics.rx_frames_dropped=" + std::to_string(c.total) + "\n"), std::string::npos) << out;
        server_.reset();
        rmdir(dir_.c_str());
        dir_.clear();
    }
}

TEST_F(BulkRead, CliOverTheSocketShowsWhatTheCommandsShow)
{
    golden_switch();
    serve();
    const char* const reads[] = {"show neighbors", "show neighbors --detail", "show neighbors ge1 ge3 ge5",
                                 "show neighbors ge4", "show local ge2 lag1", "get neighbor ge1,ge3,ge4,ge5"};
    for (ctl::Format f : {ctl::Format::kText, ctl::Format::kJson, ctl::Format::kKeyValue}) {
        for (const char* line : reads) {
            CommandByCommand one_by_one(path_);
            auto sock = ctl::make_socket_transport(path_);
            std::string want, got;
            const int want_rc = run(one_by_one, line, f, want);
            EXPECT_EQ(run(*sock, line, f, got), want_rc) << line;
            EXPECT_EQ(got, want) << line;
        }
    }
    // The names and the neighbors with their ages: two requests, whatever the number of ports.
    auto sock = ctl::make_socket_transport(path_);
    std::string out;
    const uint64_t before = ok_replies();
    ASSERT_EQ(run(*sock, "show neighbors --detail", ctl::Format::kJson, out), ctl::kExitOk);
    EXPECT_EQ(ok_replies() - before, 2u);
    EXPECT_NE(out.find("desk-phone"), std::string::npos) << out;
    EXPECT_NE(out.find("build-host"), std::string::npos) << out;
}

TEST_F(BulkRead, ListHoldsOnlyPortsWithANeighborInPortOrder)
{
    golden_switch();
    serve();
    mgmt::Client c;
    ASSERT_TRUE(c.connect(path_)) << c.error();
    std::vector<std::string> names;
    ASSERT_TRUE(c.port_names(names)) << c.error();
    ASSERT_EQ(names.size(), sim_.logic_port_num());
    EXPECT_EQ(names[0], "ge1");

    std::vector<mgmt::NeighborRecord> list;
    mgmt::NeighborsHead head{};
    ASSERT_TRUE(c.neighbors(list, head)) << c.error();
    EXPECT_EQ(head.result, 0);
    ASSERT_FALSE(list.empty());
    uint32_t last = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& n = list[i];
        if (i > 0) {
            EXPECT_GT(n.port, last);
        }
        last = n.port;
        // Each record is the port's own view, octet for octet.
        ski_lldp_param_t p{};
        std::memcpy(p.octets, &n.port, sizeof n.port);
        ASSERT_EQ(ski_lldp_cmd_mux(SKI_LLDP_PORT_REMOTE_ENTRY_INFO_GET, &p), 0);
        EXPECT_EQ(std::memcmp(p.octets + SKI_LLDP_OFF_REMOTE_VIEW, &n.remote, sizeof n.remote), 0) << n.port;
        EXPECT_TRUE(n.remote.chassis_subtype != 0 || n.remote.port_subtype != 0);
        EXPECT_LT(n.age, 5u) << n.port;   // seen first by this request
        ski_lldp_param_t m{};
        std::memcpy(m.octets, &n.port, sizeof n.port);
        ASSERT_EQ(ski_lldp_cmd_mux(SKI_LLDP_PORT_MED_REMOTE_ENTRY_INFO_GET, &m), 0);
        EXPECT_EQ(std::memcmp(m.octets + SKI_LLDP_OFF_REMOTE_VIEW, &n.med, sizeof n.med), 0) << n.port;
    }
    // The quiet port has no neighbor and is left out.
    for (const auto& n : list)
        EXPECT_NE(n.port, kGoldenQuiet);
}

TEST_F(BulkRead, RefusedViewSendsTheCliPortByPort)
{
    golden_switch();
    serve(2);
    mgmt::Client c;
    ASSERT_TRUE(c.connect(path_)) << c.error();
    std::vector<mgmt::NeighborRecord> list;
    mgmt::NeighborsHead head{};
    ASSERT_TRUE(c.neighbors(list, head)) << c.error();
    EXPECT_EQ(head.result, int32_t(SYS_ERR_INPUT));
    EXPECT_EQ(head.failed_port, 2u);
    EXPECT_TRUE(list.empty());

    // The CLI then reports the refusal as it always did.
    auto sock = ctl::make_socket_transport(path_);
    std::string out;
    EXPECT_EQ(run(*sock, "show neighbors", ctl::Format::kText, out), ctl::kExitFailed);
    EXPECT_NE(out.find("error 19 (SYS_ERR_INPUT)"), std::string::npos) << out;
    // A port before the refused one is still shown when asked for alone.
    EXPECT_EQ(run(*sock, "show neighbors ge1", ctl::Format::kText, out), ctl::kExitOk) << out;
}

}  // namespace
