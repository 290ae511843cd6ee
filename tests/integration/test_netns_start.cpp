// How l2g-lldpd starts and stops: whatever refuses a start (the socket, the startup file) does so
// before the agent sends a frame; interfaces missing at start or appearing later; clients that
// wait for the next change when it stops.
#include <sys/socket.h>
#include <sys/un.h>

#include "netns_capture.h"
#include "netns_fixture.h"

namespace {

using namespace l2gtest;

// A switch on s0 joined to a peer namespace whose p0 end is watched.
class Start : public ::testing::Test {
protected:
    void SetUp() override
    {
        L2G_REQUIRE_NETNS();
        ASSERT_TRUE(switch_and_peer(ns_, peer_));
        cap_ = std::make_unique<Capture>(*peer_, "p0", dir_.file("p0.cap"));
        ASSERT_TRUE(cap_->ok());
    }
    void TearDown() override
    {
        d_.reset();
        cap_.reset();
        peer_.reset();
        ns_.reset();
    }

    TempDir dir_;
    std::unique_ptr<Netns> ns_, peer_;
    std::unique_ptr<Capture> cap_;
    std::unique_ptr<Daemon> d_;
};

// A listening socket at `path`, as a running daemon leaves it.
int listen_at(const std::string& path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

struct RefusedStart {
    const char* name;
    const char* socket;    // under the test folder; "" for the daemon's own
    const char* config;    // startup file text; nullptr for the built-in configuration
    const char* expected;  // in the log
    friend void PrintTo(const RefusedStart& c, std::ostream* os) { *os << c.name; }
};

class RefusedStarts : public Start, public ::testing::WithParamInterface<RefusedStart> {};

// The daemon exits without a frame on the wire: the peer never sees the refused daemon's name,
// not even for a moment.
TEST_P(RefusedStarts, SendNothing)
{
    const RefusedStart& c = GetParam();
    std::vector<std::string> extra = {"--interface", "s0"};
    int other = -1;
    const std::string name = c.name;
    if (name == "socket_in_use") {
        other = listen_at(dir_.file("in-use.sock"));
        ASSERT_GE(other, 0);
    }
    if (name == "not_a_socket")
        dir_.write("plain.sock", "not a socket\n");
    if (*c.socket)
        extra.insert(extra.end(), {"--socket", dir_.file(c.socket)});
    const std::string startup = c.config ? c.config : kFastStartup;
    extra.insert(extra.end(), {"--config", dir_.write("start.conf", startup)});
    d_ = std::make_unique<Daemon>(*ns_, dir_, "s", "[system]\nname = \"intruder\"\n", extra);
    ASSERT_TRUE(d_->proc().wait_exit(10s)) << d_->log();
    EXPECT_NE(d_->proc().exit_code(), 0);
    EXPECT_NE(d_->log().find(c.expected), std::string::npos) << d_->log();
    std::this_thread::sleep_for(1500ms);   // anything still in flight arrives
    EXPECT_TRUE(cap_->frames_from(mac_of(*ns_, "s0")).empty())
        << cap_->frames_from(mac_of(*ns_, "s0")).size() << " frames sent\n" << d_->log();
    if (name == "socket_in_use") {
        struct stat st{};
        EXPECT_EQ(stat(dir_.file("in-use.sock").c_str(), &st), 0) << "the other daemon's socket is left alone";
        close(other);
    }
}
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedStarts,
    ::testing::Values(
        RefusedStart{"socket_in_use", "in-use.sock", nullptr, "is in use by another daemon"},
        RefusedStart{"missing_folder", "no-such-folder/s.sock", nullptr, "no-such-folder/s.sock: No such file"},
        RefusedStart{"not_a_socket", "plain.sock", nullptr, "plain.sock exists and is not a socket"},
        // The agent is switched on by the first line; the third is refused.
        RefusedStart{"policy_slot_empty", "",
                     "configure lldp on tx-interval 2\nconfigure port s0 mode rxtx\n"
                     "configure port s0 med on med-policies 0\n",
                     "start.conf:3: SKI_LLDP_PORT_MED_NETWORK_POLICY_BIND_SET (0x5011) failed with result 399: network policy "
                     "slot 0 holds no policy (configure med policy 0 ... first)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A start that is not refused sends at once, so the test above would see a frame if one were sent.
TEST_F(Start, AcceptedStartSendsAtOnce)
{
    d_ = std::make_unique<Daemon>(*ns_, dir_, "s", "[system]\nname = \"welcome\"\n",
                                  std::vector<std::string>{"--interface", "s0", "--config",
                                                           dir_.write("start.conf", kFastStartup)});
    ASSERT_TRUE(d_->ready()) << d_->log();
    EXPECT_TRUE(wait_until([&] { return !cap_->frames_from(mac_of(*ns_, "s0")).empty(); }, 3s)) << d_->log();
}

// Clients between requests (a watch waiting for the next change) and clients that go away are
// not malformed requests, neither while the daemon runs nor when it stops.
TEST_F(Start, QuietAndClosingClientsAreNotRefused)
{
    d_ = std::make_unique<Daemon>(*ns_, dir_, "s", "", std::vector<std::string>{"--interface", "s0"});
    ASSERT_TRUE(d_->ready()) << d_->log();
    auto connect_to = [&] {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, d_->socket().c_str(), sizeof addr.sun_path - 1);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        return fd;
    };
    close(connect_to());   // connects and goes away
    int reset = connect_to();
    linger lg{1, 0};
    setsockopt(reset, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    close(reset);
    // One that asked once and now waits, and one that never asked.
    l2g::mgmt::Client asked;
    l2g::mgmt::CommandResult r;
    ASSERT_TRUE(asked.connect(d_->socket()) && asked.command(SKI_LLDP_ENABLE_GET, {}, r));
    int quiet = connect_to();
    std::this_thread::sleep_for(300ms);
    d_->proc().stop();
    close(quiet);
    const std::string log = d_->log();
    EXPECT_NE(log.find("stopping on signal"), std::string::npos) << log;
    EXPECT_EQ(log.find("malformed"), std::string::npos) << log;
    EXPECT_EQ(log.find("refused"), std::string::npos) << log;
}

// A port whose interface does not exist yet starts with its link down and is taken up when the
// interface appears, and again after it is deleted and made anew.
TEST_F(Start, PortOfAMissingInterfaceComesUpWhenItAppears)
{
    const std::string conf = dir_.write("start.conf", "configure port all mode rxtx\nconfigure lldp on tx-interval 2\n");
    d_ = std::make_unique<Daemon>(*ns_, dir_, "s", "",
                                  std::vector<std::string>{"--interface", "s0", "--interface", "swp9:ge9", "--config", conf});
    ASSERT_TRUE(d_->ready()) << d_->log();
    for (const char* mac : {"02:00:5e:00:53:09", "02:00:5e:00:53:19"}) {
        ASSERT_TRUE(veth(*ns_, "swp9", *peer_, "q9", mac));
        Capture q9(*peer_, "q9", dir_.file("q9.cap"));
        ASSERT_TRUE(q9.ok());
        EXPECT_TRUE(wait_until([&] { return !q9.frames_from(mac).empty(); }, 5s)) << mac << "\n" << d_->log();
        ASSERT_EQ(ns_->run("ip link del swp9"), 0);
    }
    EXPECT_TRUE(d_->proc().running());
}

// Without a port list the ports are the Ethernet interfaces present at start; one that appears
// later is logged once, however often it comes and goes.
TEST_F(Start, LaterInterfacesAreLoggedOnceWithoutAPortList)
{
    d_ = std::make_unique<Daemon>(*ns_, dir_, "s", "");
    ASSERT_TRUE(d_->ready()) << d_->log();
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(veth(*ns_, "late0", *peer_, "q0"));
        ASSERT_TRUE(wait_until([&] { return d_->log().find("interface late0 appeared") != std::string::npos; }, 3s))
            << d_->log();
        std::this_thread::sleep_for(300ms);
        ASSERT_EQ(ns_->run("ip link del late0"), 0);
    }
    const std::string log = d_->log();
    const std::string line = "interface late0 appeared after the start and is not served";
    size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "logged once:\n" << log;
    EXPECT_EQ(log.find("interface q0"), std::string::npos) << log;
}

// A host with no interface to serve is told so plainly.
TEST(StartWithoutInterfaces, SaysSoInPlainWords)
{
    L2G_REQUIRE_NETNS();
    Netns empty("e");
    ASSERT_TRUE(empty.ok());
    TempDir dir;
    Daemon d(empty, dir, "e", "");
    ASSERT_TRUE(d.proc().wait_exit(10s)) << d.log();
    EXPECT_NE(d.proc().exit_code(), 0);
    EXPECT_NE(d.log().find("no network interface to serve: this host has no Ethernet interface"), std::string::npos)
        << d.log();
}

// The socket appears before the agent is loaded; a stop asked for the moment it appears (as a
// service manager or a script that waits for it may) is a clean stop, not a kill by the signal.
TEST_F(Start, StopAsSoonAsTheSocketAppearsIsClean)
{
    d_ = std::make_unique<Daemon>(*ns_, dir_, "s", "", std::vector<std::string>{"--interface", "s0"});
    struct stat st{};
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (stat(d_->socket().c_str(), &st) != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(200us);
    ASSERT_EQ(stat(d_->socket().c_str(), &st), 0) << d_->log();
    ASSERT_EQ(kill(d_->proc().pid(), SIGTERM), 0);
    ASSERT_TRUE(d_->proc().wait_exit(10s)) << d_->log();
    EXPECT_EQ(d_->proc().exit_code(), 0) << d_->log();
}

}  // namespace
