// l2g-lldpd on veth interfaces in network namespaces: discovery between two daemons, link and
// port-mode changes, the management socket's checks, and startup failures.
#include <grp.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <unistd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <linux/if_packet.h>
#include <net/if.h>

#include <algorithm>
#include <atomic>
#include <cctype>

#include "netns_capture.h"
#include "netns_fixture.h"

namespace {

using namespace l2gtest;
using l2g::mgmt::Block;
using l2g::mgmt::CommandResult;

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

Block u32_block(uint32_t off, uint32_t v, Block b = {})
{
    std::memcpy(b.data() + off, &v, 4);
    return b;
}

// Two switches joined through a bridge in a third namespace, so that one end's link can go down
// while the other end's stays up (a veth peer would lose its carrier too). The bridge passes
// LLDPDUs (group forward mask bit 14).
class TwoSwitches : public ::testing::Test {
protected:
    void SetUp() override
    {
        L2G_REQUIRE_NETNS();
        a_ = std::make_unique<Netns>("a");
        b_ = std::make_unique<Netns>("b");
        w_ = std::make_unique<Netns>("w");
        ASSERT_TRUE(a_->ok() && b_->ok() && w_->ok());
        ASSERT_EQ(w_->run("ip link add br0 type bridge stp_state 0 group_fwd_mask 0x4000"), 0);
        ASSERT_TRUE(veth(*a_, "a0", *w_, "wa"));
        ASSERT_TRUE(veth(*b_, "b0", *w_, "wb"));
        ASSERT_EQ(w_->run("ip link set wa master br0"), 0);
        ASSERT_EQ(w_->run("ip link set wb master br0"), 0);
        ASSERT_EQ(w_->run("ip link set br0 up"), 0);
        std::string conf = dir_.write("fast.conf", kFastStartup);
        da_ = std::make_unique<Daemon>(*a_, dir_, "a", "[system]\nname = \"swA\"\n",
                                       std::vector<std::string>{"--interface", "a0:A1", "--config", conf});
        db_ = std::make_unique<Daemon>(*b_, dir_, "b", "[system]\nname = \"swB\"\n",
                                       std::vector<std::string>{"--interface", "b0:B1", "--config", conf});
        ASSERT_TRUE(da_->ready()) << da_->log();
        ASSERT_TRUE(db_->ready()) << db_->log();
    }
    void TearDown() override
    {
        // Daemons before their namespaces.
        da_.reset();
        db_.reset();
        w_.reset();
        b_.reset();
        a_.reset();
    }

    bool both_discovered()
    {
        return wait_until([&] { return da_->has_neighbor(0) && db_->has_neighbor(0); }, 15s);
    }

    TempDir dir_;
    std::unique_ptr<Netns> a_, b_, w_;
    std::unique_ptr<Daemon> da_, db_;
};

TEST_F(TwoSwitches, EachSeesTheOthersChassisPortAndName)
{
    ASSERT_TRUE(both_discovered()) << da_->log() << db_->log();
    struct Side {
        Daemon* d;
        std::string peer_mac, peer_port, peer_name;
    } sides[] = {{da_.get(), mac_of(*b_, "b0"), "B1", "swB"}, {db_.get(), mac_of(*a_, "a0"), "A1", "swA"}};
    for (auto& s : sides) {
        display_entry_t n{};
        ASSERT_TRUE(s.d->neighbor(0, n));
        EXPECT_EQ(n.chassis_subtype, 4);   // MAC address
        EXPECT_EQ(lower(n.chassis_id_str), s.peer_mac);
        EXPECT_STREQ(n.port_id_str, s.peer_port.c_str());
        EXPECT_STREQ(n.sys_name, s.peer_name.c_str());
        // What is left of the peer's time to live: refreshed every 2 s.
        EXPECT_LE(n.ttl, kFastTtl);
        EXPECT_GE(n.ttl, kFastTtl - 4);
    }
}

TEST_F(TwoSwitches, LinkDownRemovesOnlyThatEndsNeighbor)
{
    ASSERT_TRUE(both_discovered());
    ASSERT_EQ(a_->run("ip link set a0 down"), 0);
    EXPECT_TRUE(wait_until([&] { return !da_->has_neighbor(0); }, 5s)) << "A kept its neighbor after link down";
    // B's own link stayed up: it keeps A until A's time to live runs out.
    auto down = std::chrono::steady_clock::now();
    EXPECT_TRUE(db_->has_neighbor(0));
    EXPECT_TRUE(wait_until([&] { return !db_->has_neighbor(0); }, std::chrono::seconds(kFastTtl + 3)));
    EXPECT_GE(std::chrono::steady_clock::now() - down, std::chrono::seconds(kFastTtl - 3))
        << "B dropped A before its time to live ran out";
    EXPECT_TRUE(wait_until([&] { return db_->log().find("LLDP TTL expire and clear neighbor entry port 0") !=
                                        std::string::npos; }, 2s))
        << db_->log();
}

TEST_F(TwoSwitches, ModeFourSendsShutdownThatRemovesUsAtThePeer)
{
    ASSERT_TRUE(both_discovered());
    ASSERT_TRUE(da_->set_port_mode(0, 4));
    EXPECT_TRUE(wait_until([&] { return !db_->has_neighbor(0); }, 5s)) << db_->log();
    // A neither sends nor receives now: B's record ages out there, and B's next LLDPDUs do not
    // bring it back.
    EXPECT_TRUE(wait_until([&] { return !da_->has_neighbor(0); }, std::chrono::seconds(kFastTtl + 3)));
    std::this_thread::sleep_for(3s);
    EXPECT_FALSE(da_->has_neighbor(0));
}

TEST_F(TwoSwitches, StopSendsShutdownToThePeer)
{
    ASSERT_TRUE(both_discovered());
    da_->proc().stop();
    EXPECT_EQ(da_->proc().exit_code(), 0) << da_->log();
    std::string log = da_->log();
    EXPECT_NE(log.find("Exit Switch LLDP Module...."), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("OK\n")) << log;
    EXPECT_TRUE(wait_until([&] { return !db_->has_neighbor(0); }, 5s));
}

TEST_F(TwoSwitches, WritesAreAuditedAndRecorded)
{
    CommandResult r;
    ASSERT_TRUE(da_->command(SKI_LLDP_TX_INTERVAL_SET, u32_block(0, 20), r));
    EXPECT_EQ(r.result, 0);
    EXPECT_FALSE(r.has_block);
    ASSERT_TRUE(da_->command(SKI_LLDP_TX_INTERVAL_SET, u32_block(0, 25), r));
    ASSERT_TRUE(da_->command(SKI_LLDP_STATISTICS_CLEAR, {}, r));
    EXPECT_TRUE(wait_until([&] { return da_->log().find("command SKI_LLDP_TX_INTERVAL_SET (0x5004) result 0") !=
                                        std::string::npos; },
                           2s))
        << da_->log();
    EXPECT_NE(da_->log().find("audit: uid=0 pid="), std::string::npos);
    EXPECT_NE(da_->log().find("(0x5004) result 0 (configure lldp tx-interval)"), std::string::npos) << da_->log();

    l2g::mgmt::Client c;
    ASSERT_TRUE(c.connect(da_->socket()));
    std::vector<l2g::mgmt::ConfigCommand> rec;
    ASSERT_TRUE(c.config_record(rec)) << c.error();
    auto count = [&](uint32_t code) {
        return std::count_if(rec.begin(), rec.end(), [&](const auto& e) { return e.code == code; });
    };
    // The startup configuration (one port), with the client's interval in the place of the
    // startup's, at its latest value; clearing statistics is not configuration.
    EXPECT_EQ(count(SKI_LLDP_PORT_SET), 1);
    EXPECT_EQ(count(SKI_LLDP_ENABLE_SET), 1);
    ASSERT_EQ(count(SKI_LLDP_TX_INTERVAL_SET), 1);
    EXPECT_EQ(count(SKI_LLDP_STATISTICS_CLEAR), 0);
    auto it = std::find_if(rec.begin(), rec.end(), [](const auto& e) { return e.code == SKI_LLDP_TX_INTERVAL_SET; });
    uint32_t v = 0;
    std::memcpy(&v, it->block.data(), 4);
    EXPECT_EQ(v, 25u);
    EXPECT_EQ(rec.size(), 5u);
}

// ---------------------------------------------------------------------------------------------
// One daemon on one veth end
// ---------------------------------------------------------------------------------------------
class OneSwitch : public ::testing::Test {
protected:
    void SetUp() override
    {
        L2G_REQUIRE_NETNS();
        ASSERT_TRUE(switch_and_peer(ns_, peer_));
    }
    void TearDown() override
    {
        d_.reset();
        peer_.reset();
        ns_.reset();
    }
    void start(const std::string& platform, std::vector<std::string> extra = {})
    {
        extra.insert(extra.begin(), {"--interface", "s0"});
        d_ = std::make_unique<Daemon>(*ns_, dir_, "s", platform, extra);
    }

    TempDir dir_;
    std::unique_ptr<Netns> ns_, peer_;
    std::unique_ptr<Daemon> d_;
};

TEST_F(OneSwitch, ConfigDevNullLeavesStartDefaults)
{
    start("", {"--config", "/dev/null"});
    ASSERT_TRUE(d_->ready()) << d_->log();
    CommandResult r;
    ASSERT_TRUE(d_->command(SKI_LLDP_ENABLE_GET, {}, r));
    uint32_t enable = 1;
    std::memcpy(&enable, r.block.data(), 4);
    EXPECT_EQ(enable, 0u);
    ASSERT_TRUE(d_->command(SKI_LLDP_PORT_GET, u32_block(4, 0), r));
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.block[0], 4);   // neither sending nor receiving

    l2g::mgmt::Client c;
    std::vector<l2g::mgmt::ConfigCommand> rec;
    ASSERT_TRUE(c.connect(d_->socket()) && c.config_record(rec));
    EXPECT_TRUE(rec.empty());
}

TEST_F(OneSwitch, BadStartupLineStopsTheDaemonNamingFileAndLine)
{
    std::string conf = dir_.write("startup.conf", "# comment\nraw 0x5001 --u32 0=1\nraw 0x5001 --u32 bad\n");
    start("", {"--config", conf});
    ASSERT_TRUE(d_->proc().wait_exit(10s));
    EXPECT_NE(d_->proc().exit_code(), 0);
    EXPECT_NE(d_->log().find(conf + ":3: "), std::string::npos) << d_->log();
    struct stat st{};
    EXPECT_NE(stat(d_->socket().c_str(), &st), 0) << "the socket must not be served";
}

TEST_F(OneSwitch, FailingStartupCommandStopsTheDaemon)
{
    // Port 99 does not exist: SYS_ERR_PORT_ID.
    std::string conf = dir_.write("startup.conf", "raw 0x5002 --u8 0=3 --u32 4=99\n");
    start("", {"--config", conf});
    ASSERT_TRUE(d_->proc().wait_exit(10s));
    EXPECT_NE(d_->proc().exit_code(), 0);
    EXPECT_NE(d_->log().find(conf + ":1: SKI_LLDP_PORT_SET (0x5002) failed with result 29"), std::string::npos)
        << d_->log();
}

TEST_F(OneSwitch, BadPlatformFileStopsTheDaemonNamingLineAndKey)
{
    start("[system]\nname = \"x\"\nlocaton = \"typo\"\n");
    ASSERT_TRUE(d_->proc().wait_exit(10s));
    EXPECT_NE(d_->proc().exit_code(), 0);
    EXPECT_NE(d_->log().find("s.toml:3: key system.locaton: unknown key"), std::string::npos) << d_->log();
}

TEST_F(OneSwitch, PlatformFileValuesReachTheLocalView)
{
    start("default_vid = 7\n"
          "[system]\nname = \"plat\"\nmgmt_ipv4 = \"192.0.2.7\"\nmac = \"02:00:00:00:77:01\"\n"
          "[[port]]\ninterface = \"s0\"\nname = \"ge7\"\ndescription = \"to the peer\"\nmax_frame_size = 1600\n"
          "mac_phy = { autoneg = true, advertised = 0x6c01, mau_type = 30 }\n");
    ASSERT_TRUE(d_->ready()) << d_->log();
    CommandResult r;
    ASSERT_TRUE(d_->command(SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET, u32_block(0, 0), r));
    ASSERT_EQ(r.result, 0);
    display_entry_t l{};
    std::memcpy(&l, r.block.data() + SKI_LLDP_OFF_LOCAL_VIEW, sizeof l);
    EXPECT_STREQ(l.port_id_str, "ge7");
    EXPECT_STREQ(l.port_desc, "to the peer");
    EXPECT_STREQ(l.sys_name, "plat");
    EXPECT_STREQ(l.mgmt_addr_str, "192.0.2.7");
    EXPECT_EQ(lower(l.chassis_id_str), "02:00:00:00:77:01");
    EXPECT_EQ(l.max_frame_size, 1600);
    EXPECT_EQ(l.pvid, 7);
}

TEST_F(OneSwitch, SurvivesMalformedRequests)
{
    start("");
    ASSERT_TRUE(d_->ready()) << d_->log();
    auto raw_send = [&](const void* data, size_t len, bool read_reply) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, d_->socket().c_str(), sizeof addr.sun_path - 1);
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        if (ok && len)
            ok = send(fd, data, len, MSG_NOSIGNAL) == static_cast<ssize_t>(len);
        l2g::mgmt::ReplyHeader h{};
        if (ok && read_reply) {
            timeval tv{8, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            ok = recv(fd, &h, sizeof h, MSG_WAITALL) == sizeof h;
        }
        close(fd);
        return ok ? h.status : -100;
    };
    using l2g::mgmt::RequestHeader;
    const int32_t kMalformed = static_cast<int32_t>(l2g::mgmt::Status::kMalformed);
    // Cut short: half a header, then the client goes away.
    raw_send("\x4d\x47\x32", 3, false);
    // Bad magic.
    RequestHeader bad{0x12345678, l2g::mgmt::kVersion, 1, 0};
    EXPECT_EQ(raw_send(&bad, sizeof bad, true), kMalformed);
    // Oversized: the daemon must not wait for or allocate a gigabyte.
    RequestHeader big{l2g::mgmt::kMagic, l2g::mgmt::kVersion, 1, 1u << 30};
    EXPECT_EQ(raw_send(&big, sizeof big, true), kMalformed);
    // A command of the wrong length.
    struct {
        RequestHeader h;
        uint8_t payload[16];
    } shortcmd{{l2g::mgmt::kMagic, l2g::mgmt::kVersion, 1, 16}, {}};
    EXPECT_EQ(raw_send(&shortcmd, sizeof shortcmd, true), kMalformed);
    // An unknown kind.
    RequestHeader kind{l2g::mgmt::kMagic, l2g::mgmt::kVersion, 99, 0};
    EXPECT_EQ(raw_send(&kind, sizeof kind, true), kMalformed);
    // A payload announced but never sent.
    RequestHeader promise{l2g::mgmt::kMagic, l2g::mgmt::kVersion, 1, sizeof(l2g::mgmt::CommandRequest)};
    EXPECT_EQ(raw_send(&promise, sizeof promise, true), kMalformed);
    // An unknown command family reaches no handler.
    l2g::mgmt::Client c;
    CommandResult r;
    ASSERT_TRUE(c.connect(d_->socket()));
    EXPECT_FALSE(c.command(SKI_LLDP_ENABLE_GET, {}, r, 21));
    EXPECT_EQ(c.last_status(), l2g::mgmt::Status::kUnknownFamily);

    // Nothing of it had an effect, and the daemon still answers, several clients at once.
    std::atomic<int> good{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < 8; ++t)
        clients.emplace_back([&] {
            l2g::mgmt::Client cl;
            if (!cl.connect(d_->socket()))
                return;
            for (int i = 0; i < 25; ++i) {
                CommandResult rr;
                if (cl.command(SKI_LLDP_ENABLE_GET, {}, rr) && rr.result == 0)
                    ++good;
            }
        });
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(good.load(), 200);
    EXPECT_TRUE(d_->proc().running());
    EXPECT_NE(d_->log().find("malformed request (bad magic or version)"), std::string::npos) << d_->log();
}

// Runs fn in a child process with the given uid and supplementary groups; returns its exit code.
int as_user(uid_t uid, std::vector<gid_t> groups, const std::function<int()>& fn)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(groups.size(), groups.data()) != 0 || setgid(uid) != 0 || setuid(uid) != 0)
            _exit(90);
        _exit(fn());
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

constexpr uid_t kThrowaway = 64999;   // a user without an account: in no group of the daemon

TEST_F(OneSwitch, RefusesAUserOutsideTheGroups)
{
    start("");
    ASSERT_TRUE(d_->ready()) << d_->log();
    int code = as_user(kThrowaway, {}, [&] {
        l2g::mgmt::Client c;
        if (c.connect(d_->socket()))
            return 1;   // the socket's mode must keep it out
        return c.error().find("Permission denied") != std::string::npos ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
}

TEST_F(OneSwitch, ReadGroupReadsButCannotWriteAndOthersAreRefused)
{
    group* g = getgrnam("nogroup");
    if (g == nullptr)
        GTEST_SKIP() << "no group named nogroup here";
    gid_t reader = g->gr_gid;
    start("", {"--read-group", "nogroup"});
    ASSERT_TRUE(d_->ready()) << d_->log();
    const std::string sock = d_->socket();

    // In the read group: reads work, writes are refused and change nothing.
    int code = as_user(kThrowaway, {reader}, [&] {
        l2g::mgmt::Client c;
        CommandResult r;
        if (!c.connect(sock) || !c.command(SKI_LLDP_ENABLE_GET, {}, r))
            return 1;
        if (c.command(SKI_LLDP_ENABLE_SET, u32_block(0, 0), r))
            return 2;
        return c.last_status() == l2g::mgmt::Status::kRefused ? 0 : 3;
    });
    EXPECT_EQ(code, 0);
    // In neither group: refused at once.
    code = as_user(kThrowaway, {}, [&] {
        l2g::mgmt::Client c;
        CommandResult r;
        if (!c.connect(sock))
            return 0;
        if (c.command(SKI_LLDP_ENABLE_GET, {}, r) || c.last_status() != l2g::mgmt::Status::kRefused)
            return 4;
        std::vector<l2g::mgmt::ConfigCommand> rec;
        l2g::mgmt::Client c2;
        if (!c2.connect(sock) || c2.config_record(rec) || c2.last_status() != l2g::mgmt::Status::kRefused)
            return 5;
        return c2.error() == "permission denied by the daemon" ? 0 : 6;
    });
    EXPECT_EQ(code, 0);

    CommandResult r;
    ASSERT_TRUE(d_->command(SKI_LLDP_ENABLE_GET, {}, r));
    uint32_t enable = 0;
    std::memcpy(&enable, r.block.data(), 4);
    EXPECT_EQ(enable, 1u) << "a refused write must not reach the agent";
    std::string log = d_->log();
    EXPECT_NE(log.find("audit: refused uid=64999 pid="), std::string::npos) << log;
    EXPECT_NE(log.find("command SKI_LLDP_ENABLE_SET (0x5001): read access only"), std::string::npos) << log;
    EXPECT_NE(log.find("not root and not in the daemon's groups"), std::string::npos) << log;
}

}  // namespace

namespace {

// An LLDPDU from 02:00:5e:00:53:aa with port ID `port` (subtype 7) and TTL 120, behind `tags`
// (each: TPID and VLAN ID).
std::vector<uint8_t> lldpdu(const std::string& port, std::vector<std::pair<uint16_t, uint16_t>> tags,
                            const std::vector<uint8_t>& extra_tlvs = {})
{
    std::vector<uint8_t> f = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x0E, 0x02, 0x00, 0x5E, 0x00, 0x53, 0xAA};
    for (auto [tpid, vid] : tags)
        f.insert(f.end(), {uint8_t(tpid >> 8), uint8_t(tpid), uint8_t(vid >> 8), uint8_t(vid)});
    f.insert(f.end(), {0x88, 0xCC, 0x02, 0x07, 0x04, 0x02, 0x00, 0x5E, 0x00, 0x53, 0xAA});
    f.insert(f.end(), {0x04, uint8_t(port.size() + 1), 0x07});
    f.insert(f.end(), port.begin(), port.end());
    f.insert(f.end(), {0x06, 0x02, 0x00, 0x78});
    f.insert(f.end(), extra_tlvs.begin(), extra_tlvs.end());
    f.insert(f.end(), {0x00, 0x00});
    while (f.size() < 60)
        f.push_back(0);
    return f;
}

struct TagCase {
    const char* name;
    std::vector<std::pair<uint16_t, uint16_t>> tags;
    friend void PrintTo(const TagCase& c, std::ostream* os) { *os << c.name; }
};
class TaggedFrames : public OneSwitch, public ::testing::WithParamInterface<TagCase> {};

// The kernel may take the outer tag off before the packet socket sees the frame; the agent must
// get it back in the frame to find the Ethertype behind it.
TEST_P(TaggedFrames, AreAcceptedWithTheirTags)
{
    start("", {"--config", dir_.write("rx.conf", "raw 0x5002 --u8 0=1 --u32 4=0\nraw 0x5001 --u32 0=1\n")});
    ASSERT_TRUE(d_->ready()) << d_->log();
    const std::string port = std::string("tag-") + GetParam().name;
    ASSERT_TRUE(send_frame(*peer_, "p0", lldpdu(port, GetParam().tags)));
    ASSERT_TRUE(wait_until([&] { return d_->has_neighbor(0); }, 3s)) << d_->log();
    display_entry_t n{};
    ASSERT_TRUE(d_->neighbor(0, n));
    EXPECT_STREQ(n.port_id_str, port.c_str());
}
INSTANTIATE_TEST_SUITE_P(Cases, TaggedFrames,
                         ::testing::Values(TagCase{"untagged", {}}, TagCase{"dot1q", {{0x8100, 10}}},
                                           TagCase{"priority", {{0x8100, 0}}},
                                           TagCase{"qinq", {{0x88A8, 100}, {0x8100, 10}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OneSwitch, OtherFramesDoNotReachTheAgent)
{
    start("", {"--config", dir_.write("rx.conf", "raw 0x5002 --u8 0=1 --u32 4=0\nraw 0x5001 --u32 0=1\n")});
    ASSERT_TRUE(d_->ready()) << d_->log();
    std::vector<uint8_t> other_dst = lldpdu("x", {});
    other_dst[5] = 0x03;   // 01-80-C2-00-00-03: not the nearest-bridge address
    std::vector<uint8_t> other_type = lldpdu("y", {});
    other_type[12] = 0x08;  // IPv4 Ethertype
    other_type[13] = 0x00;
    ASSERT_TRUE(send_frame(*peer_, "p0", other_dst));
    ASSERT_TRUE(send_frame(*peer_, "p0", other_type));
    std::this_thread::sleep_for(2s);
    EXPECT_FALSE(d_->has_neighbor(0));
    // The port does receive: a proper LLDPDU after them is taken.
    ASSERT_TRUE(send_frame(*peer_, "p0", lldpdu("z", {})));
    EXPECT_TRUE(wait_until([&] { return d_->has_neighbor(0); }, 3s));
}

}  // namespace

namespace {

// A second daemon on the peer's end, as the observer of what the switch sends.
class Observed : public OneSwitch {
protected:
    void SetUp() override
    {
        OneSwitch::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        obs_ = std::make_unique<Daemon>(*peer_, dir_, "p", "", std::vector<std::string>{"--interface", "p0"});
        ASSERT_TRUE(obs_->ready()) << obs_->log();
        // Started second, so its first LLDPDU (sent at once) reaches a listening observer; the
        // next periodic one is 30 s away, so whatever arrives sooner was triggered.
        start("[system]\nname = \"sw\"\n");
        ASSERT_TRUE(d_->ready()) << d_->log();
        ASSERT_TRUE(wait_until([&] { return obs_->has_neighbor(0); }, 5s)) << d_->log();
    }
    void TearDown() override
    {
        obs_.reset();
        OneSwitch::TearDown();
    }
    std::string seen_port_desc()
    {
        display_entry_t n{};
        return obs_->neighbor(0, n) ? n.port_desc : "";
    }
    uint32_t seen_max_frame()
    {
        display_entry_t n{};
        return obs_->neighbor(0, n) ? n.max_frame_size : 0;
    }
    std::unique_ptr<Daemon> obs_;
};

TEST_F(Observed, AliasChangeIsSentAtOnceAsPortDescription)
{
    std::this_thread::sleep_for(2500ms);   // past the least gap between LLDPDUs
    ASSERT_EQ(ns_->run("ip link set s0 alias uplink-to-peer"), 0);
    EXPECT_TRUE(wait_until([&] { return seen_port_desc() == "uplink-to-peer"; }, 5s)) << seen_port_desc();
}

TEST_F(Observed, MtuChangeIsSentAtOnceAsMaximumFrameSize)
{
    EXPECT_EQ(seen_max_frame(), 1500u + 18);
    std::this_thread::sleep_for(2500ms);
    ASSERT_EQ(ns_->run("ip link set s0 mtu 1400"), 0);
    EXPECT_TRUE(wait_until([&] { return seen_max_frame() == 1400u + 18; }, 5s)) << seen_max_frame();
}

TEST_F(Observed, RecreatedInterfaceIsTakenUpAgain)
{
    ASSERT_EQ(ns_->run("ip link del s0"), 0);   // takes p0 with it
    ASSERT_TRUE(wait_until([&] { return !d_->has_neighbor(0); }, 3s));
    ASSERT_TRUE(veth(*ns_, "s0", *peer_, "p0"));
    EXPECT_TRUE(wait_until([&] { return d_->has_neighbor(0) && obs_->has_neighbor(0); }, 15s))
        << d_->log() << obs_->log();
    EXPECT_TRUE(d_->proc().running());
}

// The port follows its interface through a rename made while the link is down: we learn the
// peer again, and the peer receives our LLDPDUs again.
TEST_F(Observed, InterfaceRenamedWhileDownIsServedAgainWhenItComesUp)
{
    auto peer_rx = [&] {
        CommandResult r;
        if (!obs_->command(SKI_LLDP_STATISTIC_GET, {}, r) || r.result != 0)
            return uint32_t{0};
        lldp_statistic_t st{};
        std::memcpy(&st, r.block.data() + SKI_LLDP_OFF_STATISTIC, sizeof st);
        return st.port[0].rx_frames_total;
    };
    ASSERT_EQ(ns_->run("ip link set dev s0 down"), 0);
    ASSERT_TRUE(wait_until([&] { return !d_->has_neighbor(0); }, 15s)) << d_->log();
    ASSERT_EQ(ns_->run("ip link set dev s0 name s9"), 0);
    const uint32_t before = peer_rx();
    ASSERT_EQ(ns_->run("ip link set dev s9 up"), 0);
    EXPECT_TRUE(wait_until([&] { return d_->has_neighbor(0) && peer_rx() > before; }, 15s))
        << d_->log() << obs_->log();
    EXPECT_TRUE(d_->proc().running());
}

}  // namespace

namespace {

// Frames the kernel drops while the daemon does not read (stopped here, so the ring surely fills:
// a burst of several times what the receive ring of all ports holds) are counted in show
// statistics, one count for all ports, and logged once per run of drops.
TEST_F(OneSwitch, KernelDropsAreShownAndLoggedOnce)
{
    std::string ctl = L2G_LLDPD_PATH;
    ctl.replace(ctl.rfind("daemon/l2g-lldpd"), std::string("daemon/l2g-lldpd").size(), "cli/l2g-lldpctl");
    ASSERT_EQ(::access(ctl.c_str(), X_OK), 0) << ctl;
    start("");
    ASSERT_TRUE(d_->ready()) << d_->log();
    const std::string flood = peer_->exec(std::string("python3 ") + L2G_SOURCE_DIR +
                                          "/bench/flood/flood.py send --interface p0 --count 30000 --max-seconds 10");
    auto burst = [&] {
        ASSERT_EQ(::kill(d_->proc().pid(), SIGSTOP), 0);
        const int r = sh(flood);
        ASSERT_EQ(::kill(d_->proc().pid(), SIGCONT), 0);
        ASSERT_EQ(r, 0);
    };
    auto dropped = [&] {
        auto j = nlohmann::json::parse(capture(ctl + " --socket " + d_->socket() + " -f json show statistics s0"),
                                       nullptr, false);
        if (j.is_discarded() || !j["statistics"].contains("rx_frames_dropped"))
            return uint64_t{0};
        return j["statistics"]["rx_frames_dropped"].get<uint64_t>();
    };
    auto lines = [&] {
        const std::string log = d_->log();
        size_t n = 0;
        for (size_t at = log.find("the kernel dropped"); at != std::string::npos;
             at = log.find("the kernel dropped", at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(dropped(), 0u);
    burst();
    ASSERT_TRUE(wait_until([&] { return dropped() > 0; }, 5s)) << d_->log();
    ASSERT_TRUE(wait_until([&] { return lines() == 1; }, 5s)) << d_->log();
    const uint64_t first = dropped();
    burst();   // the same run of drops: no second line
    ASSERT_TRUE(wait_until([&] { return dropped() > first; }, 5s)) << d_->log();
    std::this_thread::sleep_for(2500ms);   // past the next look at the counts
    EXPECT_EQ(lines(), 1u) << d_->log();
    const std::string kv = capture(ctl + " --socket " + d_->socket() + " -f keyvalue show statistics s0");
    EXPECT_NE(kv.find("statistics.rx_frames_dropped="), std::string::npos) << kv;
    EXPECT_TRUE(d_->proc().running());
}

TEST_F(OneSwitch, PowerRequestOfANeighborIsKeptForManagement)
{
    start("[[port]]\ninterface = \"s0\"\nname = \"poe1\"\npoe = true\n",
          {"--config", dir_.write("rx.conf", "raw 0x5002 --u8 0=1 --u32 4=0\nraw 0x5001 --u32 0=1\n")});
    ASSERT_TRUE(d_->ready()) << d_->log();
    // IEEE 802.3 Power via MDI with the extension: a powered device (type 01), source 01,
    // priority 01, asking for 13.0 W.
    const std::vector<uint8_t> power = {0xFE, 0x0C, 0x00, 0x12, 0x0F, 0x02, 0x0F, 0x01,
                                        0x01, 0x55, 0x00, 0x82, 0x00, 0x00};
    ASSERT_TRUE(send_frame(*peer_, "p0", lldpdu("pd", {}, power)));
    ASSERT_TRUE(wait_until([&] { return d_->has_neighbor(0); }, 3s)) << d_->log();
    std::vector<l2g::mgmt::PoeRequest> reqs;
    ASSERT_TRUE(wait_until(
        [&] {
            l2g::mgmt::Client c;
            return c.connect(d_->socket()) && c.poe_requests(reqs) && !reqs.empty();
        },
        3s))
        << d_->log();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].port, 0u);
    EXPECT_STREQ(reqs[0].port_name, "poe1");
    EXPECT_EQ(reqs[0].words[0], 130u);   // requested power, 0.1 W
    EXPECT_NE(d_->log().find("power request on port poe1: power 130"), std::string::npos) << d_->log();
}

}  // namespace

namespace {

TEST_F(OneSwitch, PlatformVlansReachTheLocalView)
{
    start("[[vlan]]\nvid = 10\nname = \"ten\"\nmembers = [\"s0\"]\n"
          "[[vlan]]\nvid = 20\nuntagged = [\"s0\"]\n"
          "[[vlan]]\nvid = 30\nname = \"not ours\"\n"
          "[[port]]\ninterface = \"s0\"\npvid = 20\n",
          {"--config", dir_.write("v.conf", "configure port all mode rxtx tlvs all pvid-tlv on vlan-names 10,20\n"
                                             "configure lldp on\n")});
    ASSERT_TRUE(d_->ready()) << d_->log();
    l2g::mgmt::CommandResult r;
    ASSERT_TRUE(d_->command(SKI_LLDP_PORT_LOCAL_ENTRY_INFO_GET, u32_block(0, 0), r));
    ASSERT_EQ(r.result, 0);
    display_entry_t l{};
    std::memcpy(&l, r.block.data() + SKI_LLDP_OFF_LOCAL_VIEW, sizeof l);
    EXPECT_STREQ(l.vlan_names, "10(ten),20(VLAN0020)");
    EXPECT_EQ(l.pvid, 20);
    // VLAN 30 has no member port here: the agent refuses to name it on the port.
    l2g::mgmt::Block mask{};
    mask[4 + 30 / 8] = uint8_t(1u << (30 % 8));
    ASSERT_TRUE(d_->command(SKI_LLDP_PORT_TLV_VLANMASK_SET, mask, r));
    EXPECT_EQ(r.result, 481);
}

TEST_F(OneSwitch, MirrorDestinationPortSendsNothing)
{
    auto obs = std::make_unique<Daemon>(*peer_, dir_, "p", "", std::vector<std::string>{"--interface", "p0"});
    ASSERT_TRUE(obs->ready()) << obs->log();
    start("[[mirror]]\ngroup = 2\ndestination = \"s0\"\n");
    ASSERT_TRUE(d_->ready()) << d_->log();
    std::this_thread::sleep_for(4s);
    EXPECT_FALSE(obs->has_neighbor(0)) << "an LLDPDU left through the mirror destination";
    obs.reset();
}

}  // namespace

namespace {

TEST_F(OneSwitch, HostNameAndAddressChangesAreSentAtOnce)
{
    auto obs = std::make_unique<Daemon>(*peer_, dir_, "p", "", std::vector<std::string>{"--interface", "p0"});
    ASSERT_TRUE(obs->ready()) << obs->log();
    d_ = std::make_unique<Daemon>(*ns_, dir_, "s", "", std::vector<std::string>{"--interface", "s0"},
                                  /*own_hostname=*/true);
    ASSERT_TRUE(d_->ready()) << d_->log();
    auto seen = [&] {
        display_entry_t n{};
        obs->neighbor(0, n);
        return n;
    };
    ASSERT_TRUE(wait_until([&] { return std::string(seen().sys_name) == "l2g-before"; }, 5s)) << seen().sys_name;

    std::this_thread::sleep_for(2500ms);   // past the least gap between LLDPDUs
    ASSERT_EQ(sh("nsenter --uts --target " + std::to_string(d_->proc().pid()) + " hostname l2g-after"), 0);
    EXPECT_TRUE(wait_until([&] { return std::string(seen().sys_name) == "l2g-after"; }, 6s)) << seen().sys_name;

    std::this_thread::sleep_for(2500ms);
    ASSERT_EQ(ns_->run("ip addr add 192.0.2.9/24 dev s0"), 0);
    EXPECT_TRUE(wait_until([&] { return std::string(seen().mgmt_addr_str) == "192.0.2.9"; }, 5s))
        << seen().mgmt_addr_str;
    obs.reset();
}

}  // namespace
