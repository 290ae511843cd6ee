// l2g-lldpd under abuse: the management socket against many, idle, slow and refused clients,
// signals, and interface extremes. Each test runs the daemon in namespaces it creates; the
// abusing clients are processes with a throwaway uid.
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <regex>

#include "netns_fixture.h"

namespace {

using namespace l2gtest;
using l2g::mgmt::Block;
using l2g::mgmt::CommandResult;

constexpr uid_t kReader = 64990;      // with the read group only: kReader, kReader + 1, ...
constexpr uid_t kNobody = 64999;      // in no group of the daemon
constexpr int kPerUser = 32;          // connections one uid other than root may hold
constexpr int kUnprivilegedShare = 512 - 128;

int connect_unix(const std::string& path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// Open: the daemon has neither answered nor closed it.
bool still_open(int fd)
{
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    return poll(&p, 1, 0) == 0;
}

// A process with another uid, started by fork; it reports numbers on a pipe.
class AsUser {
public:
    AsUser(uid_t uid, std::vector<gid_t> groups, const std::function<void(int report_fd)>& fn)
    {
        int p[2];
        if (pipe(p) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(p[0]);
            if (setgroups(groups.size(), groups.data()) != 0 || setgid(uid) != 0 || setuid(uid) != 0)
                _exit(90);
            fn(p[1]);
            _exit(0);
        }
        close(p[1]);
        rd_ = p[0];
    }
    ~AsUser()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (rd_ >= 0)
            close(rd_);
    }
    // The next number reported; -1 when the process ended first or took longer than `timeout`.
    long next(std::chrono::milliseconds timeout = 30s)
    {
        long v = -1;
        pollfd p{rd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(timeout.count())) == 1 && read(rd_, &v, sizeof v) == sizeof v)
            return v;
        return -1;
    }

private:
    pid_t pid_ = -1;
    int rd_ = -1;
};

void report(int fd, long v)
{
    if (write(fd, &v, sizeof v) != sizeof v)
        _exit(91);
}

class Abuse : public ::testing::Test {
protected:
    void SetUp() override
    {
        L2G_REQUIRE_NETNS();
        group* g = getgrnam("nogroup");
        if (g == nullptr)
            GTEST_SKIP() << "no group named nogroup here";
        reader_gid_ = g->gr_gid;
        ASSERT_TRUE(switch_and_peer(ns_, peer_));
        // A separate read group opens the socket file to everyone: the credentials check is what
        // refuses a user in no group.
        d_ = std::make_unique<Daemon>(*ns_, dir_, "s", "",
                                      std::vector<std::string>{"--interface", "s0", "--read-group", "nogroup"});
        ASSERT_TRUE(d_->ready()) << d_->log();
    }
    void TearDown() override
    {
        d_.reset();
        peer_.reset();
        ns_.reset();
    }

    // How long root waits for `show statistics`; a failed request counts as forever.
    std::chrono::milliseconds root_statistics()
    {
        auto t0 = std::chrono::steady_clock::now();
        l2g::mgmt::Client c;
        CommandResult r;
        if (!c.connect(d_->socket()) || !c.command(SKI_LLDP_STATISTIC_GET, {}, r) || r.result != 0)
            return std::chrono::milliseconds::max();
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    }

    // A reader that opens `n` connections, sends one octet a second on each when `slow`, and
    // reports how many are still open after `settle` and after `hold`.
    std::unique_ptr<AsUser> holder(uid_t uid, int n, bool slow, std::chrono::milliseconds settle,
                                   std::chrono::milliseconds hold)
    {
        const std::string sock = d_->socket();
        return std::make_unique<AsUser>(uid, std::vector<gid_t>{reader_gid_}, [=](int out) {
            std::vector<int> fds;
            for (int i = 0; i < n; ++i) {
                int fd = connect_unix(sock);
                if (fd >= 0)
                    fds.push_back(fd);
            }
            auto open_count = [&] {
                return std::count_if(fds.begin(), fds.end(), [](int fd) { return still_open(fd); });
            };
            auto t0 = std::chrono::steady_clock::now();
            const char octet = 0x4d;   // the first octet of the magic: a request that never ends
            for (bool reported = false;;) {
                auto t = std::chrono::steady_clock::now() - t0;
                if (!reported && t >= settle) {
                    report(out, open_count());
                    reported = true;
                }
                if (t >= hold)
                    break;
                if (slow)
                    for (int fd : fds)
                        if (still_open(fd))
                            (void)!send(fd, &octet, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                std::this_thread::sleep_for(slow ? 1s : 100ms);
            }
            report(out, open_count());
        });
    }

    gid_t reader_gid_ = 0;
    TempDir dir_;
    std::unique_ptr<Netns> ns_, peer_;
    std::unique_ptr<Daemon> d_;
};

// One reader holds 100 connections, idle or sending an octet a second: it gets kPerUser of
// them, and root is answered within 2 s all the while. A slow request is cut at its deadline
// (5 s for the whole request), not kept alive octet by octet.
TEST_F(Abuse, RootIsAnsweredWhileAReaderHoldsIdleOrSlowConnections)
{
    for (bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "slow" : "idle");
        auto r = holder(kReader, 100, slow, 1500ms, 8s);
        EXPECT_EQ(r->next(), kPerUser) << "connections the reader holds after 1.5 s";
        for (int i = 0; i < 5; ++i) {
            EXPECT_LT(root_statistics(), 2000ms);
            std::this_thread::sleep_for(1s);
        }
        // Idle connections are kept (60 s, nothing presses); slow ones are cut at 5 s.
        EXPECT_EQ(r->next(), slow ? 0 : kPerUser) << "connections the reader holds after 8 s";
    }
    EXPECT_TRUE(d_->proc().running());
    EXPECT_NE(d_->log().find("audit: refused uid=64990 pid="), std::string::npos);
    EXPECT_NE(d_->log().find("too many connections (at most 32 per user)"), std::string::npos) << d_->log();
    EXPECT_NE(d_->log().find("malformed request (not sent whole within 5 s)"), std::string::npos);
}

TEST_F(Abuse, TwoHundredConcurrentRootClientsAreAllServed)
{
    constexpr int kClients = 200;
    std::atomic<int> ready{0}, served{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&] {
            l2g::mgmt::Client c;
            bool connected = c.connect(d_->socket());
            ++ready;
            while (ready.load() < kClients)
                std::this_thread::yield();
            CommandResult r;
            if (connected && c.command(SKI_LLDP_STATISTIC_GET, {}, r) && r.result == 0)
                ++served;
        });
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(served.load(), kClients);
}

// Readers of many uids together cannot take the share kept for root and the admin group; with
// that many connections open the daemon is under pressure and closes idle ones after 2 s.
TEST_F(Abuse, ReadersCannotTakeTheReservedShareAndIdleOnesGoSoonerUnderPressure)
{
    constexpr int kUsers = kUnprivilegedShare / kPerUser + 2;
    std::vector<std::unique_ptr<AsUser>> readers;
    for (int u = 0; u < kUsers; ++u)
        readers.push_back(holder(kReader + u, kPerUser, false, 1000ms, 8s));
    long held = 0;
    for (auto& r : readers)
        held += r->next();
    EXPECT_LE(held, kUnprivilegedShare) << "readers took reserved connections";
    EXPECT_LT(root_statistics(), 2000ms);
    // Under pressure an idle reader is dropped after 2 s instead of 60 s (root's 200 idle
    // connections in TwoHundredConcurrentRootClientsAreAllServed are not).
    long left = 0;
    for (auto& r : readers)
        left += r->next();
    EXPECT_EQ(left, 0) << "idle connections kept under pressure";
    EXPECT_NE(d_->log().find("too many connections of the read group"), std::string::npos) << d_->log();
}

// A refused client that sends its request only after the daemon has looked at it still reads
// the refusal, not a broken pipe.
TEST_F(Abuse, ALateRequestOfARefusedClientReadsTheRefusal)
{
    const std::string sock = d_->socket();
    AsUser late(kNobody, {}, [=](int out) {
        long refused = 0;
        for (int i = 0; i < 5; ++i) {
            int fd = connect_unix(sock);
            if (fd < 0)
                continue;
            std::this_thread::sleep_for(200ms);
            struct {
                l2g::mgmt::RequestHeader h;
                l2g::mgmt::CommandRequest req;
            } m{{l2g::mgmt::kMagic, l2g::mgmt::kVersion, 1, sizeof(l2g::mgmt::CommandRequest)},
                {l2g::mgmt::kLldpFamily, SKI_LLDP_ENABLE_GET, {}}};
            l2g::mgmt::ReplyHeader h{};
            timeval tv{5, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            if (send(fd, &m, sizeof m, MSG_NOSIGNAL) == sizeof m && recv(fd, &h, sizeof h, MSG_WAITALL) == sizeof h &&
                h.status == static_cast<int32_t>(l2g::mgmt::Status::kRefused))
                ++refused;
            close(fd);
        }
        report(out, refused);
    });
    EXPECT_EQ(late.next(), 5);
}

// A flood of connections by a user in no group: one log line per interval with the count of the
// others, served clients answered meanwhile, and the daemon on at most one core.
TEST_F(Abuse, RefusalFloodWritesAFewCountedLines)
{
    auto cpu_ticks = [&] {
        std::istringstream in(read_file("/proc/" + std::to_string(d_->proc().pid()) + "/stat"));
        std::string f;
        long ticks = 0;
        for (int i = 1; i <= 15 && in >> f; ++i)
            if (i == 14 || i == 15)
                ticks += std::stol(f);
        return ticks;
    };
    const std::string sock = d_->socket();
    const long before = cpu_ticks();
    const auto t0 = std::chrono::steady_clock::now();
    AsUser flood(kNobody, {}, [=](int out) {
        long made = 0;
        auto end = std::chrono::steady_clock::now() + 3s;
        while (std::chrono::steady_clock::now() < end && made < 200000) {
            int fd = connect_unix(sock);
            if (fd < 0)
                continue;
            ++made;
            close(fd);
        }
        report(out, made);
    });
    std::chrono::milliseconds worst{0};
    for (int i = 0; i < 4; ++i) {
        worst = std::max(worst, root_statistics());
        std::this_thread::sleep_for(500ms);
    }
    const long made = flood.next();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cores = double(cpu_ticks() - before) / double(sysconf(_SC_CLK_TCK)) / wall;
    ASSERT_GT(made, 100);
    EXPECT_LT(worst, 2000ms);
    EXPECT_LE(cores, 1.2);

    // Every refusal is counted: a line stands for one, or for the number it carries; they add up to the connections,
    // once the interval after the flood has ended.
    const std::regex line(R"(audit: refused uid=64999 pid=\d+: not root and not in the daemon's groups(?: \((\d+) times in the last 5 s\))?\n)");
    long lines = 0, counted = 0;
    wait_until(
        [&] {
            std::string log = d_->log();
            lines = counted = 0;
            for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
                ++lines;
                counted += (*it)[1].matched ? std::stol((*it)[1]) : 1;
            }
            return counted >= made;
        },
        10s);
    EXPECT_EQ(counted, made);
    EXPECT_LE(lines, 4) << "refusals were logged one by one";
}

}  // namespace

namespace {

// A switch and an observer daemon on the other end of its link, which has seen it.
class ObservedSwitch : public ::testing::Test {
protected:
    void SetUp() override
    {
        L2G_REQUIRE_NETNS();
        ASSERT_TRUE(switch_and_peer(ns_, peer_));
    }
    void TearDown() override
    {
        d_.reset();
        obs_.reset();
        peer_.reset();
        ns_.reset();
    }
    // Started after the observer, so that its first LLDPDU (sent at once) is seen.
    void start()
    {
        obs_ = std::make_unique<Daemon>(*peer_, dir_, "p", "", std::vector<std::string>{"--interface", "p0"});
        ASSERT_TRUE(obs_->ready()) << obs_->log();
        d_ = std::make_unique<Daemon>(*ns_, dir_, "s", "", std::vector<std::string>{"--interface", "s0"});
        ASSERT_TRUE(d_->ready()) << d_->log();
        ASSERT_TRUE(wait_until([&] { return obs_->has_neighbor(0); }, 5s)) << d_->log();
    }
    uint32_t seen_max_frame()
    {
        display_entry_t n{};
        return obs_->neighbor(0, n) ? n.max_frame_size : 0;
    }

    TempDir dir_;
    std::unique_ptr<Netns> ns_, peer_;
    std::unique_ptr<Daemon> d_, obs_;
};

TEST_F(ObservedSwitch, SignalsWithoutMeaningAreIgnored)
{
    start();
    for (int sig : {SIGHUP, SIGPIPE, SIGUSR1, SIGUSR2}) {
        ASSERT_EQ(kill(d_->proc().pid(), sig), 0);
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(d_->proc().running()) << "signal " << sig << " ended the daemon\n" << d_->log();
    }
    CommandResult r;
    EXPECT_TRUE(d_->command(SKI_LLDP_ENABLE_GET, {}, r));
    EXPECT_TRUE(obs_->has_neighbor(0));
}

class StopSignal : public ObservedSwitch, public ::testing::WithParamInterface<int> {};

// Every other signal that would end the process stops the daemon as SIGTERM does: the
// neighbor is told to forget it (its record would otherwise live 120 s) and the socket goes.
TEST_P(StopSignal, StopsCleanly)
{
    const int sig = GetParam() == 0 ? SIGRTMIN : GetParam() == 1 ? SIGRTMAX : GetParam();
    start();
    ASSERT_EQ(kill(d_->proc().pid(), sig), 0);
    ASSERT_TRUE(d_->proc().wait_exit(5s)) << d_->log();
    EXPECT_EQ(d_->proc().exit_code(), 0) << d_->log();
    EXPECT_NE(d_->log().find("stopping on signal " + std::to_string(sig)), std::string::npos) << d_->log();
    struct stat st{};
    EXPECT_NE(stat(d_->socket().c_str(), &st), 0) << "the socket file was left";
    EXPECT_TRUE(wait_until([&] { return !obs_->has_neighbor(0); }, 5s)) << "no shutdown LLDPDU";
}
// 0 and 1 stand for the first and the last real-time signal (not constants in glibc).
INSTANTIATE_TEST_SUITE_P(Signals, StopSignal,
                         ::testing::Values(SIGINT, SIGQUIT, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT,
                                           SIGXCPU, SIGXFSZ, 0, 1),
                         [](const auto& info) {
                             return info.param == 0   ? std::string("RTMIN")
                                    : info.param == 1 ? std::string("RTMAX")
                                                      : std::string(sigabbrev_np(info.param));
                         });

// The Maximum Frame Size field has 16 bits: MTU + 18 beyond it is sent as 65535, not wrapped.
TEST_F(ObservedSwitch, LargestMtuGivesTheLargestFrameSize)
{
    start();
    for (uint32_t mtu : {65535u, 65518u, 65517u}) {
        std::this_thread::sleep_for(2500ms);   // past the least gap between LLDPDUs
        ASSERT_EQ(ns_->run("ip link set s0 mtu " + std::to_string(mtu)), 0);
        const uint32_t want = std::min(mtu + 18, 65535u);
        EXPECT_TRUE(wait_until([&] { return seen_max_frame() == want; }, 5s)) << mtu << ": " << seen_max_frame();
    }
}

}  // namespace

namespace {

// Refusals of the platform file that only the host's interfaces decide still name file, line
// and key. (A port or trunk interface that does not exist yet is no refusal: it is a port whose
// link is down until the interface appears.)
struct HostRefusal {
    const char* name;
    const char* text;
    const char* error;   // after "s.toml:"
    friend void PrintTo(const HostRefusal& c, std::ostream* os) { *os << c.name; }
};
class PlatformRefusal : public ::testing::TestWithParam<HostRefusal> {};
TEST_P(PlatformRefusal, NamesFileLineAndKey)
{
    L2G_REQUIRE_NETNS();
    Netns ns("s"), peer("p");
    ASSERT_TRUE(ns.ok() && peer.ok() && veth(ns, "s0", peer, "p0"));
    TempDir dir;
    Daemon d(ns, dir, "s", GetParam().text);
    ASSERT_TRUE(d.proc().wait_exit(10s)) << d.log();
    EXPECT_NE(d.proc().exit_code(), 0);
    EXPECT_NE(d.log().find(dir.file("s.toml:") + GetParam().error), std::string::npos) << d.log();
}
INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformRefusal,
    ::testing::Values(
        HostRefusal{"vlan_member", "[[port]]\ninterface = \"s0\"\n[[vlan]]\nvid = 5\nmembers = [\"s0\",\n  \"nope\"]\n",
                    "6: key vlan[0].members: vlan 5: no port named \"nope\" in members"},
        HostRefusal{"vlan_untagged", "[[port]]\ninterface = \"s0\"\n[[vlan]]\nvid = 5\n[[vlan]]\nvid = 6\nuntagged = [\"x1\"]\n",
                    "7: key vlan[1].untagged: vlan 6: no port named \"x1\" in untagged"},
        HostRefusal{"mirror_destination", "[[port]]\ninterface = \"s0\"\n[[mirror]]\ngroup = 1\ndestination = \"nope\"\n",
                    "5: key mirror[0].destination: mirror group 1: no port named \"nope\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
