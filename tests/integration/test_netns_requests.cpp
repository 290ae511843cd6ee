// The daemon's own requests against a neighbor on the wire: how long each neighbor has been
// known, sending now, and the system information set at run time.
#include <arpa/inet.h>
#include <time.h>

#include "netns_capture.h"
#include "netns_fixture.h"

namespace {

using namespace l2gtest;
using l2g::mgmt::Client;

// A switch on s0 (named "sw") and an observing daemon on the peer end p0.
class Requests : public ::testing::Test {
protected:
    void SetUp() override
    {
        L2G_REQUIRE_NETNS();
        ASSERT_TRUE(switch_and_peer(ns_, peer_));
        obs_ = std::make_unique<Daemon>(*peer_, dir_, "p", "", std::vector<std::string>{"--interface", "p0"});
        ASSERT_TRUE(obs_->ready()) << obs_->log();
    }
    void TearDown() override
    {
        d_.reset();
        obs_.reset();
        peer_.reset();
        ns_.reset();
    }
    void start(const std::string& platform, const std::string& startup = kFastStartup)
    {
        d_ = std::make_unique<Daemon>(*ns_, dir_, "s", platform,
                                      std::vector<std::string>{"--interface", "s0", "--config",
                                                               dir_.write("s.conf", startup)});
        ASSERT_TRUE(d_->ready()) << d_->log();
    }
    std::vector<l2g::mgmt::NeighborAge> ages_seen()
    {
        Client c;
        std::vector<l2g::mgmt::NeighborAge> out;
        EXPECT_TRUE(c.connect(obs_->socket()) && c.neighbor_ages(out)) << c.error();
        return out;
    }
    display_entry_t neighbor()
    {
        display_entry_t n{};
        obs_->neighbor(0, n);
        return n;
    }
    l2g::mgmt::SystemInfo change(l2g::mgmt::SystemField f, bool set, const std::string& text = "")
    {
        l2g::mgmt::SystemInfoChange c{};
        c.field = uint32_t(f);
        c.set = set ? 1 : 0;
        std::snprintf(c.text, sizeof c.text, "%s", text.c_str());
        Client cl;
        l2g::mgmt::SystemInfo info{};
        EXPECT_TRUE(cl.connect(d_->socket()) && cl.system_info(&c, info)) << cl.error();
        return info;
    }

    TempDir dir_;
    std::unique_ptr<Netns> ns_, peer_;
    std::unique_ptr<Daemon> obs_, d_;
};

TEST_F(Requests, NeighborAgeCountsFromWhenTheNeighborWasFirstLearnt)
{
    EXPECT_TRUE(ages_seen().empty());
    const uint64_t before = static_cast<uint64_t>(time(nullptr));
    start("[system]\nname = \"sw\"\nmac = \"02:00:5e:00:53:01\"\n");
    // Nobody reads the observer's neighbor views meanwhile: the age still counts from when the
    // neighbor was learnt (its first LLDPDU is sent at once), not from the first question.
    std::this_thread::sleep_for(4500ms);
    auto first = ages_seen();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].port, 0u);
    EXPECT_GE(first[0].first_seen + 1, before);
    EXPECT_LE(first[0].first_seen, before + 3);
    EXPECT_GE(first[0].age, 2u);
    // Refreshed by the next LLDPDUs (2 s apart), the neighbor keeps its time.
    std::this_thread::sleep_for(2500ms);
    auto later = ages_seen();
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].first_seen, first[0].first_seen);
    EXPECT_GE(later[0].age, first[0].age + 2);

    // Another chassis on the same port is another neighbor: its time starts anew.
    d_.reset();   // its shutdown LLDPDU removes it
    ASSERT_TRUE(wait_until([&] { return ages_seen().empty(); }, 3s));
    std::this_thread::sleep_for(1100ms);
    start("[system]\nname = \"sw2\"\nmac = \"02:00:5e:00:53:02\"\n");
    ASSERT_TRUE(wait_until([&] { return obs_->has_neighbor(0); }, 5s));
    auto replaced = ages_seen();
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_GT(replaced[0].first_seen, later[0].first_seen);
    EXPECT_LE(replaced[0].age, 2u);
}

TEST_F(Requests, UpdateSendsAnLldpduNow)
{
    // The built-in interval of 30 s: after the first LLDPDU (sent at once), whatever arrives within
    // a few seconds was sent on request.
    Capture p0(*peer_, "p0", dir_.file("p0.cap"));
    ASSERT_TRUE(p0.ok());
    start("[system]\nname = \"sw\"\n", "configure port all mode rxtx\nconfigure lldp on\n");
    const std::string mac = mac_of(*ns_, "s0");
    ASSERT_TRUE(wait_until([&] { return !p0.frames_from(mac).empty(); }, 5s));
    std::this_thread::sleep_for(2500ms);   // past the least gap after the first LLDPDU
    const size_t before = p0.frames_from(mac).size();
    ASSERT_EQ(before, 1u);
    Client c;
    l2g::mgmt::UpdateRequest all{};
    ASSERT_TRUE(c.connect(d_->socket()) && c.update(all)) << c.error();
    EXPECT_TRUE(wait_until([&] { return p0.frames_from(mac).size() == before + 1; }, 2s)) << p0.frames_from(mac).size();
    EXPECT_NE(d_->log().find("(update)"), std::string::npos) << d_->log();
}

TEST_F(Requests, SystemInformationOverridesAreSentUntilCleared)
{
    using l2g::mgmt::SystemField;
    start("[system]\nname = \"from-file\"\nmgmt_ipv4 = \"192.0.2.1\"\n");
    ASSERT_TRUE(wait_until([&] { return std::string(neighbor().sys_name) == "from-file"; }, 5s));

    auto info = change(SystemField::kName, true, "set-at-run-time");
    EXPECT_EQ(info.result, 0);
    EXPECT_EQ(info.set_mask, 1u);
    EXPECT_STREQ(info.name, "set-at-run-time");
    EXPECT_TRUE(wait_until([&] { return std::string(neighbor().sys_name) == "set-at-run-time"; }, 5s))
        << neighbor().sys_name;
    info = change(SystemField::kMgmtAddress, true, "198.51.100.7");
    EXPECT_EQ(info.result, 0);
    EXPECT_EQ(info.mgmt_ipv4, 0xC6336407u);
    EXPECT_TRUE(wait_until([&] { return std::string(neighbor().mgmt_addr_str) == "198.51.100.7"; }, 5s))
        << neighbor().mgmt_addr_str;

    // Refused: nothing changes.
    for (const char* bad : {"198.51.100", "::1", ""})
        EXPECT_EQ(change(SystemField::kMgmtAddress, true, bad).result, 19) << bad;
    EXPECT_EQ(change(SystemField::kName, true, std::string(200, 'n')).result, 19);
    EXPECT_EQ(change(SystemField(9), true, "x").result, 19);

    info = change(SystemField::kName, false);
    EXPECT_EQ(info.set_mask, 1u << 3) << "the address stays overridden";
    EXPECT_TRUE(wait_until([&] { return std::string(neighbor().sys_name) == "from-file"; }, 5s))
        << neighbor().sys_name;
    info = change(SystemField::kMgmtAddress, false);
    EXPECT_EQ(info.set_mask, 0u);
    EXPECT_TRUE(wait_until([&] { return std::string(neighbor().mgmt_addr_str) == "192.0.2.1"; }, 5s))
        << neighbor().mgmt_addr_str;
    EXPECT_NE(d_->log().find("system information name set result 0 (configure system name)"), std::string::npos)
        << d_->log();
}

}  // namespace
