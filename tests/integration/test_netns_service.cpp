// l2g-lldpd as a service: the systemd unit's own command line, readiness through sd_notify, the
// PID file, and the built-in configuration it prints.
#include <sys/socket.h>
#include <sys/un.h>

#include <regex>

#include "daemon/startup_config.h"
#include "netns_fixture.h"

namespace {

using namespace l2gtest;
using l2g::mgmt::Block;
using l2g::mgmt::CommandResult;

std::string trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// The words of the unit's ExecStart=, with the installed program replaced by the one built here,
// the runtime directory by `rundir` and the options of the optional environment file left out
// (a fresh machine has none).
std::vector<std::string> unit_command(const std::string& rundir)
{
    std::istringstream in(read_file(std::string(L2G_SOURCE_DIR) + "/daemon/l2g-lldpd.service"));
    std::string line;
    std::vector<std::string> words;
    while (std::getline(in, line)) {
        if (line.rfind("ExecStart=", 0) != 0)
            continue;
        std::istringstream ws(line.substr(10));
        std::string w;
        while (ws >> w) {
            if (w == "/usr/sbin/l2g-lldpd")
                w = lldpd_binary();
            else if (w[0] == '$')
                continue;
            else if (w.rfind("/run/l2g-lldpd/", 0) == 0)
                w = rundir + w.substr(14);
            words.push_back(w);
        }
    }
    return words;
}

// A datagram socket standing in for the service manager's notification socket.
class NotifySocket {
public:
    explicit NotifySocket(const std::string& path) : path_(path)
    {
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
        ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~NotifySocket()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool ok() const { return ok_; }
    // The next message, or empty after `timeout`.
    std::string next(std::chrono::milliseconds timeout)
    {
        timeval tv{static_cast<time_t>(timeout.count() / 1000), static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buf[4096];
        ssize_t n = recv(fd_, buf, sizeof buf, 0);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
    }

private:
    std::string path_;
    int fd_ = -1;
    bool ok_ = false;
};

class Service : public ::testing::Test {
protected:
    void SetUp() override
    {
        L2G_REQUIRE_NETNS();
        ASSERT_TRUE(switch_and_peer(ns_, peer_));
    }
    void TearDown() override
    {
        // A detached daemon is stopped by the PID it wrote, once it is known to be ours.
        if (detached_ > 0 && read_file("/proc/" + std::to_string(detached_) + "/cmdline").find(lldpd_binary()) == 0) {
            kill(detached_, SIGTERM);
            if (!wait_until([&] { return kill(detached_, 0) != 0; }, 5s))
                kill(detached_, SIGKILL);
        }
        procs_.clear();
        // A sanitizer report from a daemon fails the test that ran it.
        for (const auto& log : logs_) {
            std::string text = read_file(dir_.file(log));
            for (const char* marker : {"ThreadSanitizer", "AddressSanitizer", "LeakSanitizer", "runtime error:"})
                if (text.find(marker) != std::string::npos)
                    ADD_FAILURE() << log << ": l2g-lldpd reported a " << marker << " problem:\n" << text;
        }
        peer_.reset();
        ns_.reset();
    }

    Proc& run(const std::vector<std::string>& argv, const std::string& log)
    {
        logs_.push_back(log);
        procs_.push_back(std::make_unique<Proc>(*ns_, argv, dir_.file(log)));
        return *procs_.back();
    }

    bool answers(const std::string& sock)
    {
        l2g::mgmt::Client c;
        CommandResult r;
        return c.connect(sock) && c.command(SKI_LLDP_ENABLE_GET, {}, r);
    }

    TempDir dir_;
    std::unique_ptr<Netns> ns_, peer_;
    std::vector<std::unique_ptr<Proc>> procs_;
    std::vector<std::string> logs_;
    pid_t detached_ = -1;
};

// The unit as installed on a fresh machine: no platform file, no startup file, no --interface.
// It must start, and say READY=1 only once the startup configuration is applied and the socket
// serves.
TEST_F(Service, UnitCommandStartsWithNoFileAndNotifiesReadyOnceConfigured)
{
    std::vector<std::string> argv = unit_command(dir_.file("run"));
    ASSERT_GE(argv.size(), 2u);
    ASSERT_EQ(argv[0], lldpd_binary()) << "ExecStart= runs /usr/sbin/l2g-lldpd";
    ASSERT_EQ(mkdir(dir_.file("run").c_str(), 0755), 0);
    std::string sock = dir_.file("run/l2g-lldpd.sock");
    ASSERT_NE(std::find(argv.begin(), argv.end(), sock), argv.end()) << "the socket is in the runtime directory";

    NotifySocket notify(dir_.file("notify"));
    ASSERT_TRUE(notify.ok());
    setenv("NOTIFY_SOCKET", dir_.file("notify").c_str(), 1);
    Proc& d = run(argv, "unit.log");
    unsetenv("NOTIFY_SOCKET");

    std::string msg;
    for (int i = 0; i < 20 && d.running() && msg.find("READY=1") == std::string::npos; ++i)
        msg = notify.next(500ms);
    ASSERT_NE(msg.find("READY=1"), std::string::npos) << read_file(dir_.file("unit.log"));
    // Ready means served, with the built-in configuration applied: the agent is on and s0 sends
    // and receives.
    CommandResult r;
    l2g::mgmt::Client c;
    ASSERT_TRUE(c.connect(sock) && c.command(SKI_LLDP_ENABLE_GET, {}, r)) << read_file(dir_.file("unit.log"));
    uint32_t enable = 0;
    std::memcpy(&enable, r.block.data(), 4);
    EXPECT_EQ(enable, 1u);
    Block port{};
    l2g::mgmt::Client c2;
    ASSERT_TRUE(c2.connect(sock) && c2.command(SKI_LLDP_PORT_GET, port, r));
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.block[0], 3) << "rxtx";

    kill(d.pid(), SIGTERM);
    EXPECT_NE(notify.next(5s).find("STOPPING=1"), std::string::npos);
    ASSERT_TRUE(d.wait_exit(10s));
    EXPECT_EQ(d.exit_code(), 0) << read_file(dir_.file("unit.log"));
}

TEST_F(Service, PidFileIsWrittenKeptFromASecondDaemonAndRemovedAtExit)
{
    std::string pidfile = dir_.file("l2g-lldpd.pid");
    std::string bin = lldpd_binary();
    Proc& first = run({bin, "--foreground", "--socket", dir_.file("a.sock"), "--pidfile", pidfile}, "a.log");
    ASSERT_TRUE(wait_until([&] { return answers(dir_.file("a.sock")); }, 10s)) << read_file(dir_.file("a.log"));
    EXPECT_EQ(trim(read_file(pidfile)), std::to_string(first.pid()));

    Proc& second = run({bin, "--foreground", "--socket", dir_.file("b.sock"), "--pidfile", pidfile}, "b.log");
    ASSERT_TRUE(second.wait_exit(10s));
    EXPECT_EQ(second.exit_code(), 1);
    EXPECT_NE(read_file(dir_.file("b.log"))
                  .find(pidfile + ": held by a running l2g-lldpd (pid " + std::to_string(first.pid()) + ")"),
              std::string::npos)
        << read_file(dir_.file("b.log"));
    EXPECT_EQ(trim(read_file(pidfile)), std::to_string(first.pid())) << "the running daemon's file is untouched";
    struct stat st{};
    EXPECT_NE(stat(dir_.file("b.sock").c_str(), &st), 0) << "the refused daemon serves nothing";
    EXPECT_TRUE(answers(dir_.file("a.sock")));

    first.stop();
    EXPECT_EQ(first.exit_code(), 0);
    EXPECT_NE(stat(pidfile.c_str(), &st), 0) << "removed at exit";
}

// A file left by a daemon that died holds no lock: it is taken over. A daemon that refuses its
// start for another reason leaves the file alone.
TEST_F(Service, PidFileOfADeadDaemonIsTakenOverAndAFailedStartLeavesItAlone)
{
    std::string pidfile = dir_.write("l2g-lldpd.pid", "999999\n");
    std::string bin = lldpd_binary();
    std::string bad = dir_.write("bad.conf", "configure lldp tx-interval\n");
    Proc& refused = run({bin, "--foreground", "--socket", dir_.file("r.sock"), "--config", bad, "--pidfile", pidfile},
                        "r.log");
    ASSERT_TRUE(refused.wait_exit(10s));
    EXPECT_NE(refused.exit_code(), 0);
    EXPECT_EQ(read_file(pidfile), "999999\n");

    Proc& d = run({bin, "--foreground", "--socket", dir_.file("a.sock"), "--pidfile", pidfile}, "a.log");
    ASSERT_TRUE(wait_until([&] { return answers(dir_.file("a.sock")); }, 10s)) << read_file(dir_.file("a.log"));
    EXPECT_EQ(read_file(pidfile), std::to_string(d.pid()) + "\n");
    d.stop();
    struct stat st{};
    EXPECT_NE(stat(pidfile.c_str(), &st), 0);
}

// Detached, the file names the process that keeps running, not the one that started it.
TEST_F(Service, PidFileNamesTheDetachedDaemon)
{
    std::string pidfile = dir_.file("l2g-lldpd.pid");
    Proc& starter = run({lldpd_binary(), "--socket", dir_.file("a.sock"), "--pidfile", pidfile}, "a.log");
    ASSERT_TRUE(starter.wait_exit(10s));
    EXPECT_EQ(starter.exit_code(), 0) << read_file(dir_.file("a.log"));
    ASSERT_TRUE(wait_until([&] { return answers(dir_.file("a.sock")); }, 10s));
    pid_t pid = static_cast<pid_t>(std::atoi(trim(read_file(pidfile)).c_str()));
    ASSERT_GT(pid, 0);
    EXPECT_NE(pid, starter.pid());
    ASSERT_NE(read_file("/proc/" + std::to_string(pid) + "/cmdline").find(pidfile), std::string::npos)
        << "PID " << pid << " is not the daemon";
    detached_ = pid;
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    struct stat st{};
    EXPECT_TRUE(wait_until([&] { return stat(pidfile.c_str(), &st) != 0; }, 10s)) << "removed at exit";
}

// The line the daemon logs once it serves, as it reads on standard error.
std::string running_line(const std::string& log)
{
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
        if (line.find("]: running: ") != std::string::npos)
            return line;
    return "";
}

// On a terminal or in a file, log lines carry the time. The journal stamps lines itself and has
// the log lines from the system log: standard error carries only the debug and console lines,
// unstamped, so that nothing shows twice.
TEST_F(Service, LogLinesAreStampedUnlessStandardErrorIsTheJournal)
{
    const std::string stamp = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d )";
    const std::regex stamped_running(stamp + R"(l2g-lldpd\[\d+\]: running: .*)");
    const std::regex stamped_debug(stamp + R"(debug \d+ .*)");
    auto first_debug = [](const std::string& log) {
        std::istringstream in(log);
        std::string line;
        while (std::getline(in, line))
            if (line.find("debug ") != std::string::npos)
                return line;
        return std::string();
    };
    {
        Daemon d(*ns_, dir_, "plain", "", {"--interface", "s0", "--debug"});
        ASSERT_TRUE(d.ready()) << d.log();
        ASSERT_TRUE(wait_until([&] { return !running_line(d.log()).empty(); }, 5s)) << d.log();
        EXPECT_TRUE(std::regex_match(running_line(d.log()), stamped_running)) << d.log();
        EXPECT_TRUE(std::regex_match(first_debug(d.log()), stamped_debug)) << d.log();
    }
    // The daemon's log file is the one the fixture opens: made first, so that its inode is known.
    std::string log = dir_.write("journal.log", "");
    struct stat st{};
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    std::string stream = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    setenv("JOURNAL_STREAM", stream.c_str(), 1);
    Daemon d(*ns_, dir_, "journal", "", {"--interface", "s0", "--debug"});
    unsetenv("JOURNAL_STREAM");
    ASSERT_TRUE(d.ready()) << d.log();
    ASSERT_TRUE(wait_until([&] { return !first_debug(d.log()).empty(); }, 5s)) << d.log();
    EXPECT_EQ(first_debug(d.log()).rfind("debug ", 0), 0u) << d.log();
    EXPECT_EQ(running_line(d.log()), "") << "the journal has it from the system log:\n" << d.log();
}

// The platform file's IEEE power class reaches a neighbor as that class (octet n + 1 on the wire,
// read back by our own receive side).
TEST_F(Service, PlatformPowerClassIsReadAsThatClassByTheNeighbor)
{
    // The receiving end first, and an LLDPDU every 2 seconds, so that none is missed for long.
    Daemon peer(*peer_, dir_, "peer", "", {"--interface", "p0"});
    ASSERT_TRUE(peer.ready()) << peer.log();
    Daemon sw(*ns_, dir_, "sw",
              "[[port]]\ninterface = \"s0\"\npoe = true\npoe_data = { power = 130, class = 2, priority = 1 }\n",
              {"--config", dir_.write("fast.conf", kFastStartup)});
    ASSERT_TRUE(sw.ready()) << sw.log();
    display_entry_t n{};
    ASSERT_TRUE(wait_until([&] { return peer.neighbor(0, n) && n.power_class != 0; }, 10s)) << peer.log();
    EXPECT_EQ(n.power_class, 3);
    EXPECT_STREQ(n.power_class_str, "class2");
}

}  // namespace

// Needs no namespace.
TEST(PrintDefaultConfig, PrintsTheBuiltInStartupLines)
{
    std::string out = capture(l2gtest::lldpd_binary() + " --print-default-config");
    EXPECT_EQ(out, l2g::default_startup_text());
    std::vector<l2g::StartupRequest> reqs;
    std::string err;
    std::vector<std::string> ports = {"ge1"};
    for (int t = 1; t <= 8; ++t)
        ports.push_back("trunk" + std::to_string(t));
    EXPECT_TRUE(l2g::parse_startup_text(out, "printed", ports, reqs, err)) << err;
    EXPECT_FALSE(reqs.empty());
    EXPECT_NE(std::system((l2gtest::lldpd_binary() + " --print-default-config >/dev/full 2>/dev/null").c_str()), 0)
        << "a failed write is an error";
}

// Needs no namespace.
TEST(PrintVersion, TheProjectVersionAndNothingElse)
{
    EXPECT_EQ(capture(l2gtest::lldpd_binary() + " --version"), "l2g-lldpd " L2G_TEST_VERSION "\n");
    EXPECT_NE(capture(l2gtest::lldpd_binary() + " --help").find("  --version "), std::string::npos);
}
