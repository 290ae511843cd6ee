// The management socket's mismatch list (request kind 4) and its count of replies by status.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "mgmt/mgmt_client.h"
#include "mgmt/mgmt_io.h"
#include "daemon/mgmt_server.h"
#include "ski/ski_lldp.h"

namespace {

using namespace l2g;

class MismatchRequest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/l2g-mm.XXXXXX";
        dir_ = mkdtemp(tmpl);
        path_ = dir_ + "/s.sock";
        MgmtServer::Hooks hooks;
        hooks.command = [](uint32_t family, uint32_t, uint8_t*, bool& found) {
            found = family == mgmt::kLldpFamily;
            return 0;
        };
        hooks.mismatches = [this] { return list_; };
        mgmt::AccessPolicy policy;
        policy.admin_gid = getgid();
        server_ = std::make_unique<MgmtServer>(path_, policy, hooks, record_);
        std::string err;
        ASSERT_TRUE(server_->start(err)) << err;
    }
    void TearDown() override
    {
        server_.reset();
        rmdir(dir_.c_str());
    }
    std::map<std::string, uint64_t> counts() const
    {
        std::map<std::string, uint64_t> out;
        for (const auto& [k, v] : server_->replies_by_status())
            out[k] = v;
        return out;
    }
    // A request of `kind` with `length` zero octets of payload; the reply's status.
    int32_t raw(uint16_t kind, uint32_t length)
    {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path_.c_str(), sizeof a.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd);
            return -1;
        }
        mgmt::RequestHeader h{mgmt::kMagic, mgmt::kVersion, kind, length};
        std::string payload(length, '\0');
        mgmt::write_all(fd, &h, sizeof h);
        mgmt::write_all(fd, payload.data(), payload.size());
        mgmt::ReplyHeader r{};
        const ssize_t n = recv(fd, &r, sizeof r, MSG_WAITALL);
        // The payload is read too: closing with octets unread would reset the connection.
        std::string rest(n == sizeof r ? r.length : 0, '\0');
        if (!rest.empty())
            recv(fd, rest.data(), rest.size(), MSG_WAITALL);
        close(fd);
        return n == sizeof r ? r.status : -1;
    }

    std::string dir_, path_;
    ConfigRecord record_;
    std::vector<mgmt::MismatchRecord> list_;
    std::unique_ptr<MgmtServer> server_;
};

TEST_F(MismatchRequest, ListComesBackWholeAndInOrder)
{
    mgmt::Client c;
    ASSERT_TRUE(c.connect(path_)) << c.error();
    std::vector<mgmt::MismatchRecord> got;
    ASSERT_TRUE(c.mismatches(got)) << c.error();
    EXPECT_TRUE(got.empty());

    mgmt::MismatchRecord a{};
    a.port = 3;
    a.kind = uint16_t(mgmt::MismatchKind::kNativeVlan);
    a.since = 1767225600;
    std::strcpy(a.port_name, "ge4");
    std::strcpy(a.local, "1");
    std::strcpy(a.neighbor, "10");
    mgmt::MismatchRecord b = a;
    b.kind = uint16_t(mgmt::MismatchKind::kVlanName);
    b.vlan_id = 20;
    std::strcpy(b.local, "data");
    std::strcpy(b.neighbor, "Data");
    list_ = {a, b};
    ASSERT_TRUE(c.mismatches(got)) << c.error();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(std::memcmp(&got[0], &a, sizeof a), 0);
    EXPECT_EQ(std::memcmp(&got[1], &b, sizeof b), 0);
}

TEST_F(MismatchRequest, RepliesAreCountedByStatus)
{
    auto before = counts();
    EXPECT_EQ(before.size(), 5u);
    EXPECT_EQ(raw(uint16_t(mgmt::Kind::kMismatches), 0), int32_t(mgmt::Status::kOk));
    EXPECT_EQ(raw(uint16_t(mgmt::Kind::kMismatches), 4), int32_t(mgmt::Status::kMalformed));
    EXPECT_EQ(raw(77, 0), int32_t(mgmt::Status::kMalformed));
    mgmt::Client c;
    ASSERT_TRUE(c.connect(path_));
    mgmt::CommandResult r;
    EXPECT_FALSE(c.command(SKI_LLDP_ENABLE_GET, {}, r, 99));   // no such family
    auto after = counts();
    EXPECT_EQ(after["ok"] - before["ok"], 1u);
    EXPECT_EQ(after["malformed"] - before["malformed"], 2u);
    EXPECT_EQ(after["unknown_family"] - before["unknown_family"], 1u);
    EXPECT_EQ(after["refused"], before["refused"]);
}

}  // namespace
